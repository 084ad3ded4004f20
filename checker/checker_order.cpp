// SPDX-License-Identifier: GPL-3.0-or-later
#include "checker_engine.h"
#include "messages.h"

#include <QScopeGuard>

namespace ormik::check::detail {

void Checker::checkOrder(Line line)
{
    switch (m_phase) {
    case Phase::Questions:
        if (line.kind == Kind::Question) {
            takeQuestion(std::move(line));
        } else if (line.kind == Kind::Result) {
            m_result = std::move(line);
            m_phase = Phase::AfterResult;
        } else {
            m_orderError = true;
            m_verdict = line;
            m_phase = Phase::AfterVerdict;
            add(line.line(), line.column(), Severity::Error,
                QStringLiteral("перед записью вывода нет записи результата «%1»: ")
                        .arg(kResultMark) +
                    noVerdictShown());
        }
        break;
    case Phase::AfterResult:
        if (line.kind == Kind::Verdict) {
            m_verdict = line;
            m_phase = Phase::AfterVerdict;
            break;
        }
        m_orderError = true;
        m_phase = Phase::ResultInterrupted;
        add(line.line(), line.column(), Severity::Error,
            QStringLiteral("сразу за записью результата должна идти запись вывода «%1», а здесь "
                           "%2: программа забудет пороги 2–5")
                .arg(kVerdictMark, line.kind == Kind::Result
                                       ? QStringLiteral("ещё одна запись результата")
                                       : QStringLiteral("запись-вопрос")));
        break;
    case Phase::ResultInterrupted:
        if (line.kind == Kind::Verdict) {
            m_verdict = line;
            m_phase = Phase::AfterVerdict;
        }
        break;
    case Phase::AfterVerdict:
        m_phase = Phase::Trailing;
        add(line.line(), line.column(), Severity::Error,
            QStringLiteral("после записи вывода идут ещё записи: программа прочтёт их в том же "
                           "шаге, и вместо вывода на экране окажется их поле 1") +
                invisibleBytesNote(line));
        break;
    case Phase::Trailing:
        break;
    }
}

namespace {

bool sameAnswers(const Line &question)
{
    const QString first = question.field(2).value.text().simplified();
    return first == question.field(4).value.text().simplified() &&
           first == question.field(6).value.text().simplified();
}

} // namespace

void Checker::takeQuestion(Line line)
{
    ++m_questionCount;
    if (!m_firstQuestion)
        m_firstQuestion = line;
    // Kept by moving, once everything else has read it: a copy of every line costs as much as
    // a good part of reading it.
    const auto keep = qScopeGuard([&] {
        if (m_lastQuestion)
            m_spareFields.swap(m_lastQuestion->fields);
        m_lastQuestion = std::move(line);
    });
    // A shifted record holds other fields than its points; the bands are not built then.
    if (m_layoutError || !line.wellFormed())
        return;
    const RecordPoints points{line.field(3).value.number(), line.field(5).value.number(),
                              line.field(7).value.number()};
    // The answer to question k is scored with the points of question record k + 1, so the first
    // record's points never count.
    if (m_questionCount > 1 && m_options.bands && m_scores.add(points)) {
        m_overflowLine = line.line();
        m_overflowColumn = line.column();
    }
    if (m_options.pointsRow) {
        // The question before gets its points now, and its row goes out at once.
        if (m_pendingRow) {
            m_pendingRow->points = points;
            m_pendingRow->pointsLine = line.line();
            m_options.pointsRow(*m_pendingRow);
        }
        // Only what the table quotes of each text.
        const auto shown = [&](int field) { return excerpt(line.field(field).value.textView()); };
        m_pendingRow = QuestionPoints{
            line.line(), shown(1), {shown(2), shown(4), shown(6)}, std::nullopt, 0, false, true};
    }
    if (m_options.points) {
        if (!m_points.empty()) {
            m_points.back().points = points;
            m_points.back().pointsLine = line.line();
        }
        m_points.push_back(
            {line.line(),
             line.field(1).value.text(),
             {line.field(2).value.text(), line.field(4).value.text(), line.field(6).value.text()},
             std::nullopt,
             0,
             sameAnswers(line)});
    }
}

void Checker::finishPoints()
{
    if (!m_options.pointsRow)
        return;
    // After a shift the record that follows the last question is not what the author wrote, so
    // the last row is not known either.
    if (m_layoutError) {
        m_report.pointsCutAt = m_firstShift;
    } else if (m_pendingRow) {
        m_pendingRow->sameAnswers = sameAnswers(*m_lastQuestion);
        m_options.pointsRow(*m_pendingRow);
    }
    m_pendingRow.reset();
}

void Checker::finishOrder()
{
    const qint64 line = m_lastLine > 0 ? m_lastLine : 1;
    switch (m_phase) {
    case Phase::Questions:
        m_orderError = true;
        add(line, 1, Severity::Error,
            QStringLiteral("нет записи результата (поле 1 — «%1»): программа не покажет вывод")
                .arg(kResultMark));
        add(line, 1, Severity::Error,
            QStringLiteral("нет записи вывода (поле 1 — «%1»)").arg(kVerdictMark));
        break;
    case Phase::AfterResult:
        m_orderError = true;
        add(m_result->line(), m_result->column(), Severity::Error,
            QStringLiteral("за записью результата нет записи вывода (поле 1 — «%1»): ")
                    .arg(kVerdictMark) +
                noVerdictShown());
        break;
    case Phase::ResultInterrupted:
        add(line, 1, Severity::Error,
            QStringLiteral("нет записи вывода (поле 1 — «%1»)").arg(kVerdictMark));
        break;
    default:
        break;
    }
}

} // namespace ormik::check::detail
