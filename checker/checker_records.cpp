// SPDX-License-Identifier: GPL-3.0-or-later
#include "checker_engine.h"
#include "messages.h"

namespace ormik::check::detail {

// Judges the values in question and result records that already have their seven fields, and
// reports through add. Each value is text, a number or empty. Text where a number belongs is an
// error and an empty field a warning, though the findings say both count as 0; the first question
// record is milder, since its points score nothing. The caller tells through the flag whether a
// record is that first one.
void Checker::checkQuestion(const Line &line, bool first)
{
    const FieldInfo &question = line.field(1);
    if (question.value.isNumber())
        add(question, Severity::Warning,
            QStringLiteral("в поле 1 (текст вопроса) стоит число «%1»: похоже, записи сдвинуты "
                           "или пропущен вопрос")
                .arg(question.value.text()));
    else if (question.value.isEmpty())
        add(question, Severity::Warning,
            QStringLiteral("поле 1 (текст вопроса) пусто: программа покажет вопрос без текста"));

    for (int i = 3; i <= kFields; i += 2) {
        const FieldInfo &f = line.field(i);
        const FieldValue &v = f.value;
        // One warning covers the whole record, and empty or zero points pass silently: 0, 5, 3 is
        // reported at field 5 alone.
        if (first) {
            if (v.isText() || (v.isNumber() && v.number() != Decimal())) {
                add(f, Severity::Warning,
                    QStringLiteral("баллы первой записи-вопроса не засчитываются: баллы записи "
                                   "достаются ответу на вопрос перед ней, а перед первым "
                                   "вопросом его нет"));
                return;
            }
            continue;
        }
        if (v.isText()) {
            // The user's text goes in with the last arg call, so a %1 inside it is not taken for a
            // placeholder.
            QString message = QStringLiteral("поле %1 (%2 на предыдущий вопрос) — не число: %3; "
                                             "программа считает его за 0")
                                  .arg(i)
                                  .arg(questionRole(i), quote(v.text()));
            add(f, Severity::Error, message + decimalCommaHint(v.text()));
        } else if (v.isEmpty()) {
            add(f, Severity::Warning,
                QStringLiteral("поле %1 (%2 на предыдущий вопрос) пусто: программа считает его "
                               "за 0")
                    .arg(i)
                    .arg(questionRole(i)));
        }
    }
}

// Fields 3 to 7 hold thresholds 1 to 5, hence i - 2 in the messages. Text and empty fields are
// reported and then left out of the order check.
void Checker::checkResult(const Line &line)
{
    int highest = 0; // the field of the highest threshold so far
    for (int i = 3; i <= kFields; ++i) {
        const FieldInfo &f = line.field(i);
        const FieldValue &v = f.value;
        if (v.isText()) {
            QString message = QStringLiteral("порог %1 (поле %2) — не число: %3; программа "
                                             "считает его за 0")
                                  .arg(i - 2)
                                  .arg(i)
                                  .arg(quote(v.text()));
            add(f, Severity::Error, message + decimalCommaHint(v.text()));
            continue;
        }
        if (v.isEmpty()) {
            add(f, Severity::Warning,
                QStringLiteral("порог %1 (поле %2) пуст: программа считает его за 0")
                    .arg(i - 2)
                    .arg(i));
            continue;
        }
        const FieldValue *top = highest ? &line.field(highest).value : nullptr;
        if (top && v.number() < top->number())
            add(f, Severity::Warning,
                QStringLiteral("порог %1 (%2) меньше порога %3 (%4): пороги должны идти по "
                               "возрастанию")
                    .arg(i - 2)
                    .arg(v.text())
                    .arg(highest - 2)
                    .arg(top->text()));
        // Only a strictly higher number moves the mark, so equal thresholds pass and each later
        // one is held against the highest, not its neighbour: 10, 30, 20, 25 warns at 20 and at
        // 25, both against 30.
        if (!top || v.number() > top->number())
            highest = i;
    }
}

} // namespace ormik::check::detail
