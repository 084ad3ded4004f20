// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionnaire_runner.h"

#include "verdict.h"

#include <optional>

namespace ormik {

QuestionnaireRunner::QuestionnaireRunner(InputChannel &channel, RunnerView &view)
    : m_channel(channel), m_view(view)
{
}

void QuestionnaireRunner::reset()
{
    m_score = DecimalSum();
    m_threshold1 = FieldValue();
    m_verdicts = {};
    m_fault = Fault::None;
}

QString QuestionnaireRunner::faultMessage(Fault fault, const DecimalSum &score)
{
    QString why;
    switch (fault) {
    case Fault::None:
        return QString();
    case Fault::ScoreMeetsNoCondition:
        why = QStringLiteral("набранные баллы (%1) не подходят ни к одному из его выводов")
                  .arg(score.toString());
        break;
    case Fault::NoResultRecord:
        why = QStringLiteral("перед его выводами нет записи «Ответ» с границами баллов");
        break;
    case Fault::NoVerdictRecord:
        why = QStringLiteral("после записи «Ответ» в нём нет выводов");
        break;
    }
    return QStringLiteral("Этот файл теста не даёт здесь вывода: %1. Автор теста может найти "
                          "ошибку программой ormik-check.")
        .arg(why);
}

void QuestionnaireRunner::reportFault(Fault fault)
{
    m_fault = fault;
    m_view.showFault(faultMessage(fault, m_score));
    m_view.setStepCaption(kCaptionChooseNextTest);
    m_view.repaint();
}

void QuestionnaireRunner::step()
{
    if (!m_channel.isOpen() || m_fault != Fault::None)
        return;
    // However many records this press takes in, it reads a bounded number of bytes, so the
    // window answers again within a moment on any file.
    m_channel.startAllowance();
    // The thresholds beyond the first live for one step only: a verdict record finds them only
    // when the result record was read in the same step.
    std::optional<StepThresholds> thresholds;
    for (;;) {
        const QString shown = m_view.text();
        if (recordKind(shown) == RecordKind::Question)
            m_view.setStepCaption(kCaptionNextQuestion);
        if (m_channel.atEnd()) {
            // Only a question ends a step, so a result record read in this step is the last.
            if (recordKind(shown) == RecordKind::Result && thresholds)
                reportFault(Fault::NoVerdictRecord);
            return;
        }
        const TestRecord record = m_channel.readRecord();
        m_view.setText(record.field(1).text());
        // The kind is told by what the text area shows, not by the field itself.
        const RecordKind kind = recordKind(m_view.text());
        if (kind == RecordKind::Result) {
            m_threshold1 = record.field(3);
            thresholds = {record.number(4), record.number(5), record.number(6), record.number(7)};
            continue;
        }
        if (kind == RecordKind::Verdict) {
            if (!thresholds) {
                reportFault(Fault::NoResultRecord);
                return;
            }
            verdictStep(record, *thresholds);
            if (m_fault != Fault::None || m_channel.atEnd())
                return;
            continue;
        }
        questionStep(record);
        return;
    }
}

void QuestionnaireRunner::questionStep(const TestRecord &record)
{
    for (int option = 0; option < 3; ++option)
        m_view.setOptionCaption(option, record.field(2 + 2 * option).text());
    // Setting the captions keeps the selection, so the answer chosen to the previous question is
    // scored with the points of the record just read.
    for (int option = 0; option < 3; ++option) {
        if (m_view.isOptionSelected(option))
            m_score += record.field(3 + 2 * option).number();
    }
    m_view.clearOptionSelection();
}

void QuestionnaireRunner::verdictStep(const TestRecord &record, const StepThresholds &t)
{
    for (int n = 0; n < 4; ++n)
        m_verdicts[std::size_t(n)] = record.field(2 + n);

    const Thresholds thresholds{m_threshold1.number(), t.t2, t.t3, t.t4, t.t5};
    // A score that meets no condition would leave the verdict record's own mark standing as if
    // it were the verdict.
    const int verdict = verdictNumber(m_score, thresholds);
    if (verdict == 0) {
        reportFault(Fault::ScoreMeetsNoCondition);
        return;
    }
    m_view.setText(m_verdicts[std::size_t(verdict - 1)].text());

    m_view.setClipboardText(m_view.text());
    m_view.setStepCaption(kCaptionChooseNextTest);
    m_view.showResultWindow();
    m_view.repaint();
}

} // namespace ormik
