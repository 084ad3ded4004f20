// SPDX-License-Identifier: GPL-3.0-or-later
#include "checker_engine.h"
#include "messages.h"

#include <QStringList>

#include <algorithm>

namespace ormik::check::detail {

// Works out which verdict each score gets, then reports scores left without a verdict and verdicts
// that no score gets. Points and thresholds are taken from the stored records, passed through
// ReachableScores::build() and verdictBands(), and the resulting bands are scanned once for both
// kinds of finding. The layout and order flags must be final by then, so run() calls this after
// finishOrder(). If they rule the calculation out, only empty verdict texts are reported and
// m_report.bands stays unset.
void Checker::checkBands()
{
    if (m_questions.size() == 1 && !m_layoutError)
        add(m_questions.front().field(1), Severity::Warning,
            QStringLiteral("в тесте одна запись-вопрос: ответ на неё не засчитывается (баллы за "
                           "ответ берутся из следующей записи-вопроса), и сумма баллов всегда 0"));

    // The code below dereferences m_result and m_verdict without another test, so both have to be
    // part of this condition.
    const bool computable = !m_layoutError && !m_orderError && m_result && m_verdict;
    if (!computable) {
        if (m_verdict && m_verdict->wellFormed()) {
            for (int k = 1; k <= 4; ++k) {
                // Verdict k sits in field k + 1: verdict 1 is field 2 and verdict 4 is field 5.
                if (m_verdict->field(k + 1).value.text().isEmpty())
                    add(m_verdict->field(k + 1), Severity::Error,
                        QStringLiteral("текст вывода %1 (поле %2) пуст").arg(k).arg(k + 1));
            }
        }
        return;
    }

    // The answer to question k is scored with the points of question record k + 1, so the first
    // record's points never count.
    std::vector<RecordPoints> counted;
    counted.reserve(m_questions.size());
    // Starting at 1 makes counted[i] come from m_questions[i + 1]. Three questions give two
    // entries; a single question gives none, which leaves 0 as the only sum.
    for (std::size_t i = 1; i < m_questions.size(); ++i) {
        const Line &q = m_questions[i];
        counted.push_back(
            {q.field(3).value.number(), q.field(5).value.number(), q.field(7).value.number()});
    }
    BandReport br;
    br.scores = ReachableScores::build(counted, m_cap);
    Thresholds t;
    for (int i = 0; i < 5; ++i)
        t[std::size_t(i)] = m_result->field(3 + i).value.number();
    br.bands = verdictBands(br.scores, t);
    for (int k = 0; k < 4; ++k)
        br.verdicts[std::size_t(k)] = m_verdict->field(k + 2).value.text();

    const bool exact = br.scores.exact;
    const QString range =
        QStringLiteral("от %1 до %2").arg(br.scores.low.toString(), br.scores.high.toString());
    if (!exact) {
        // overflowAt is an index into counted, which lacks the first question, hence the + 1: an
        // overflow at 0 points to the second question record.
        const Line &at = m_questions[br.scores.overflowAt + 1];
        add(at.line(), at.column(), Severity::Warning,
            QStringLiteral("различных сумм баллов с этой записи больше %1: выводы проверены для "
                           "всех сумм %2, а не только для достижимых")
                .arg(m_cap)
                .arg(range));
    }

    // Indexed by verdict number, with slot 0 for scores that get no verdict.
    bool reached[5] = {};
    QStringList gaps;
    const Band *firstGap = nullptr;
    for (const Band &b : br.bands) {
        reached[b.verdict] = true;
        if (b.verdict != 0)
            continue;
        gaps << formatRange(b, exact);
        if (!firstGap)
            firstGap = &b;
    }
    // An example score, unless the first gap is one score anyway or has no closed end.
    QString example;
    // With exact scores both ends of a band are reachable sums, so the low one is used: a gap from
    // 3 to 5 gives 3. In the other case a band can be open at one end or both, and only an end
    // that belongs to it may serve as the example.
    if (firstGap && firstGap->low != firstGap->high &&
        (firstGap->lowIncluded || firstGap->highIncluded))
        example = (firstGap->lowIncluded ? firstGap->low : firstGap->high).toString();
    if (!gaps.isEmpty()) {
        // At most three gaps are spelled out; with five, the list ends by saying that two more
        // exist.
        const qsizetype shown = std::min<qsizetype>(gaps.size(), 3);
        QString list = gaps.mid(0, shown).join(QStringLiteral(", "));
        if (gaps.size() > shown)
            list += QStringLiteral(" и ещё ") +
                    plural(gaps.size() - shown, "промежуток", "промежутка", "промежутков");
        if (!example.isEmpty())
            list += QStringLiteral(" (например, %1)").arg(example);
        // A gap is an error only when the scores are exact. Otherwise the bands cover the whole
        // range, and the sums in the gap may be ones that no set of answers gives.
        add(m_result->line(), m_result->column(), exact ? Severity::Error : Severity::Warning,
            (exact ? QStringLiteral("ни одного вывода не получают достижимые суммы баллов %1")
                   : QStringLiteral("ни одного вывода не получат суммы баллов %1, если они "
                                    "достижимы"))
                    .arg(list) +
                QStringLiteral(": программа покажет «%1»").arg(kVerdictMark));
    }
    for (int k = 1; k <= 4; ++k) {
        const FieldInfo &f = m_verdict->field(k + 1);
        // An empty text is reported only for a verdict that some score gets; for an unreached one
        // the warning stands alone.
        if (!reached[k])
            add(f, Severity::Warning,
                QStringLiteral("вывод %1 не получает ни одна %2 сумма баллов (они %3)")
                    .arg(k)
                    .arg(exact ? QStringLiteral("достижимая") : QStringLiteral("возможная"))
                    .arg(range));
        else if (f.value.text().isEmpty())
            add(f, Severity::Error,
                QStringLiteral("текст вывода %1 (поле %2) пуст: программа покажет пустой вывод")
                    .arg(k)
                    .arg(k + 1));
    }
    // The move has to stay last, since firstGap points into br.bands and the messages above read
    // br.scores.
    m_report.bands = std::move(br);
}

} // namespace ormik::check::detail
