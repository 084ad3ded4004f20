// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QValidator>

#include <functional>

namespace ormik::editor {

// Refuses a keystroke or a paste that the file could not hold, and says why through `refused`.
class TextValidator : public QValidator {
public:
    TextValidator(std::function<void(const QString &)> refused, QObject *parent);
    State validate(QString &input, int &position) const override;

private:
    std::function<void(const QString &)> m_refused;
};

// A decimal number with a point; a typed comma becomes the point. What typing on can still
// complete ("-", "1.") is let through, and the window marks it.
class NumberValidator : public QValidator {
public:
    NumberValidator(std::function<void(const QString &)> refused, QObject *parent);
    State validate(QString &input, int &position) const override;

private:
    std::function<void(const QString &)> m_refused;
};

} // namespace ormik::editor
