// SPDX-License-Identifier: GPL-3.0-or-later
#include "checker_engine.h"
#include "messages.h"

#include <QStringList>

#include <algorithm>

namespace ormik::check::detail {

// Makes the checks that need the whole file: whether the last question works as a closing screen,
// and which verdict each possible score gets. Both methods run after the last record is read and
// work from what the reading left in the members: the first and last question, the result and
// verdict records, the score builder and the two error flags. They report through add(), and
// checkBands() also hands the points table and the bands to the report.
void Checker::checkClosingScreen()
{
    // The answer to the last question record is never counted, so a well-made test ends with a
    // closing screen whose three answers are one and the same ("Готово"). Three answers that
    // differ mean the author took the last record for a question the user really answers.
    if (m_questionCount < 2 || m_layoutError || !m_lastQuestion || !m_result)
        return;
    const Line &last = *m_lastQuestion;
    // Answers stand in fields 2, 4 and 6, with their points in between. simplified() trims and
    // joins runs of spaces, so answers that differ only in spacing count as the same.
    const QString a = last.field(2).value.text().simplified();
    if (a == last.field(4).value.text().simplified() &&
        a == last.field(6).value.text().simplified())
        return;
    add(last.line(), last.column(), Severity::Warning,
        QStringLiteral("последняя запись-вопрос похожа на настоящий вопрос (у неё разные ответы), "
                       "но ответ на неё не засчитывается: баллы за ответ берутся из следующей "
                       "записи-вопроса, а за этой идёт запись результата. Добавьте после неё "
                       "закрывающую запись с одинаковыми ответами и баллами за этот вопрос, "
                       "например \"Тест окончен. Нажмите кнопку, чтобы узнать результат.\","
                       "\"Готово\",0,\"Готово\",1,\"Готово\",2"));
}

void Checker::checkBands()
{
    // checkClosingScreen() passes over a test with a single question, so this case is reported
    // here, even when the result record is missing.
    if (m_questionCount == 1 && !m_layoutError)
        add(m_firstQuestion->field(1), Severity::Warning,
            QStringLiteral("в тесте одна запись-вопрос: ответ на неё не засчитывается (баллы за "
                           "ответ берутся из следующей записи-вопроса), и сумма баллов всегда 0"));

    const bool computable = !m_layoutError && !m_orderError && m_result && m_verdict;
    if (!computable) {
        // Without bands, empty verdict texts can still be found, provided the record has all seven
        // fields: verdict 1 is field 2 and verdict 4 is field 5.
        if (m_verdict && m_verdict->wellFormed()) {
            for (int k = 1; k <= 4; ++k) {
                if (m_verdict->field(k + 1).value.text().isEmpty())
                    add(m_verdict->field(k + 1), Severity::Error,
                        QStringLiteral("текст вывода %1 (поле %2) пуст").arg(k).arg(k + 1));
            }
        }
        return;
    }
    // Comes before the bands switch, so the points table is filled even when the bands are turned
    // off.
    if (m_options.points)
        m_report.points = std::move(m_points);
    if (!m_options.bands)
        return;

    BandReport br;
    br.scores = m_scores.finish();
    Thresholds t;
    // The five thresholds are fields 3 to 7 of the result record.
    for (int i = 0; i < 5; ++i)
        t[std::size_t(i)] = m_result->field(3 + i).value.number();
    br.bands = verdictBands(br.scores, t);
    for (int k = 0; k < 4; ++k)
        br.verdicts[std::size_t(k)] = m_verdict->field(k + 2).value.text();

    const bool exact = br.scores.exact;
    const QString range =
        QStringLiteral("от %1 до %2").arg(br.scores.low.toString(), br.scores.high.toString());
    if (!exact) {
        // Made only now, yet listed at the record where the scores passed the cap, because add()
        // sorts by place.
        add(m_overflowLine, m_overflowColumn, Severity::Warning,
            QStringLiteral("различных сумм баллов с этой записи больше %1: выводы проверены для "
                           "всех сумм %2, а не только для достижимых")
                .arg(m_options.scoreCap)
                .arg(range));
    }

    // Five places, so that verdict 0, no verdict, can be an index too; only 1 to 4 are read below.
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
    // A gap above 5 and up to 8 inclusive gives 8 as the example, because 5 itself is outside it;
    // if both ends are included, the low one is taken.
    if (firstGap && firstGap->low != firstGap->high &&
        (firstGap->lowIncluded || firstGap->highIncluded))
        example = (firstGap->lowIncluded ? firstGap->low : firstGap->high).toString();
    if (!gaps.isEmpty()) {
        // Five gaps are listed as three ranges and "2 more".
        const qsizetype shown = std::min<qsizetype>(gaps.size(), 3);
        QString list = gaps.mid(0, shown).join(QStringLiteral(", "));
        if (gaps.size() > shown)
            list += QStringLiteral(" и ещё ") +
                    plural(gaps.size() - shown, "промежуток", "промежутка", "промежутков");
        if (!example.isEmpty())
            list += QStringLiteral(" (например, %1)").arg(example);
        // With exact scores some user can really land in the gap, so it is an error; otherwise the
        // gap may hold no reachable score, so it is a warning.
        add(m_result->line(), m_result->column(), exact ? Severity::Error : Severity::Warning,
            (exact ? QStringLiteral("ни одного вывода не получают достижимые суммы баллов %1")
                   : QStringLiteral("ни одного вывода не получат суммы баллов %1, если они "
                                    "достижимы"))
                    .arg(list) +
                QStringLiteral(": ") + noVerdictShown());
    }
    for (int k = 1; k <= 4; ++k) {
        const FieldInfo &f = m_verdict->field(k + 1);
        // A verdict the author wrote but no user can ever see is a mistake; an empty one that no
        // score reaches is the usual way to leave a verdict out.
        const bool written = !f.value.text().trimmed().isEmpty();
        // Inexact scores do not soften this: the bands then cover the whole range from low to
        // high, so a verdict absent there is out of reach for the reachable scores too.
        if (!reached[k])
            add(f, written ? Severity::Error : Severity::Warning,
                QStringLiteral("вывод %1 не получает ни одна %2 сумма баллов (они %3)%4")
                    .arg(k)
                    .arg(exact ? QStringLiteral("достижимая") : QStringLiteral("возможная"))
                    .arg(range)
                    .arg(written ? QStringLiteral(": его текст никто не увидит; проверьте пороги "
                                                  "(ormik-check --bands)")
                                 : QString()));
        else if (f.value.text().isEmpty())
            add(f, Severity::Error,
                QStringLiteral("текст вывода %1 (поле %2) пуст: программа покажет пустой вывод")
                    .arg(k)
                    .arg(k + 1));
    }
    // Moved last, because the checks above read br and firstGap points into its bands.
    m_report.bands = std::move(br);
}

} // namespace ormik::check::detail
