// SPDX-License-Identifier: GPL-3.0-or-later
#include "field_validators.h"

#include "text_rules.h"

namespace ormik::editor {

namespace {

// Checks each edit of a line edit, reporting a refusal's reason through the callback given to the
// constructor.
const auto kNumberRefused = QStringLiteral("Здесь нужно число: цифры, минус впереди и одна "
                                           "десятичная точка (запятая станет точкой).");

} // namespace

TextValidator::TextValidator(std::function<void(const QString &)> refused, QObject *parent)
    : QValidator(parent), m_refused(std::move(refused))
{
}

QValidator::State TextValidator::validate(QString &input, int &) const
{
    const QString problem = textProblem(input);
    if (problem.isEmpty())
        return Acceptable;
    m_refused(problem);
    return Invalid;
}

NumberValidator::NumberValidator(std::function<void(const QString &)> refused, QObject *parent)
    : QValidator(parent), m_refused(std::move(refused))
{
}

QValidator::State NumberValidator::validate(QString &input, int &) const
{
    // Changes the field's own text, as `input` is passed by reference: "1,5" becomes "1.5" before
    // it is parsed.
    input.replace(u',', u'.');
    const TypedNumber n = typedNumber(input);
    if (n.ok)
        return Acceptable;
    // An unfinished number must pass silently, or the author could not type on to a complete one.
    if (n.partial)
        return Intermediate;
    m_refused(kNumberRefused);
    return Invalid;
}

} // namespace ormik::editor
