// SPDX-License-Identifier: GPL-3.0-or-later
#include "checker.h"

#include "checker_engine.h"
#include "messages.h"

#include "cp1251.h"

#include <QBuffer>
#include <QIODevice>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace ormik::check {

using namespace detail;

namespace detail {

// Checks a test file in one front-to-back read and turns the outcome into a Report and printable
// text. checkDevice() builds a Checker for one call; its run() scans the encoding, rewinds, passes
// each non-blank line through the layout, character and order checks, then makes the checks that
// need the whole file. Findings go through add() into a bounded heap, and drop() counts the
// overflow by kind. finishFindings() empties both into the report, so it comes last. The format
// functions work from the Report or its parts and keep no state.
Report Checker::run()
{
    // The scan moves the device, so it has to be rewound before the records are read; a failed
    // seek therefore counts as a read error.
    m_utf8 = scanUtf8(m_device);
    if (m_utf8.readError || !m_device.seek(0)) {
        m_report.readError = true;
        return m_report;
    }
    // A UTF-8 file without the mark is read on as UTF-8, as its author meant it, so that one run
    // shows every other mistake too: the encoding finding comes first and says what the program
    // would show instead.
    const bool utf8WithoutMark = m_utf8.looksUtf8;
    DisplayColumns columns(m_device, utf8WithoutMark || m_utf8.byteOrderMark, utf8WithoutMark);
    m_columns = &columns;
    if (utf8WithoutMark) {
        // The same bytes decoded the other way, to show the damage: the letter Ж is the bytes D0
        // 96 in UTF-8, which give "Р–" in Windows-1251.
        const QString garbled =
            decodeCp1251(m_utf8.sample.constData(), std::size_t(m_utf8.sample.size()));
        // The program reads it as UTF-8 too (the rule is scanUtf8()'s); programs that read
        // tests in Windows-1251 alone do not.
        add(m_utf8.line, m_utf8.column, Severity::Warning,
            QStringLiteral("файл в UTF-8 без метки порядка байтов (BOM): ОРМИК прочтёт его как "
                           "UTF-8, а программы, читающие тесты только в Windows-1251, покажут %1 "
                           "вместо %2; чтобы файл везде читался одинаково, переведите его в "
                           "Windows-1251 (ormik-check --convert) или сохраните в UTF-8 с BOM")
                .arg(quote(garbled), quote(QString::fromUtf8(m_utf8.sample))));
    }
    RecordReader reader(&columns);
    while (!reader.atEnd()) {
        m_bomUtf8 = reader.isUtf8(); // known once atEnd() has read the first bytes
        Line line = readLine(reader);
        // Has to follow readLine(), which turns the places of this line's fields into display
        // columns.
        columns.forgetBefore(reader.line());
        if (line.kind == Kind::Blank) {
            // Ten blank lines in a row go through checkLayout() once, and none of them moves
            // m_lastLine.
            if (!m_previousBlank)
                checkLayout(line);
            m_previousBlank = true;
            continue;
        }
        m_previousBlank = false;
        m_lastLine = line.line();
        checkLayout(line);
        checkMarkLookalike(line);
        checkTypographicQuotes(line);
        checkOrder(std::move(line)); // its last use: the order keeps what it needs
    }
    m_columns = nullptr;
    if (reader.hadReadError()) {
        m_report.readError = true;
        return m_report;
    }
    // checkBands() moves m_points into the report, so the points have to be finished before it.
    // Nothing may be added after finishFindings().
    finishOrder();
    finishPoints();
    checkClosingScreen();
    checkBands();
    finishFindings();
    return m_report;
}

namespace {

// Findings at the same line and column keep the order in which they were added. It is a template
// because Kept is private to Checker and cannot be named here.
template <typename Kept> bool before(const Kept &a, const Kept &b)
{
    const Finding &x = a.finding, &y = b.finding;
    if (x.line != y.line)
        return x.line < y.line;
    return x.column != y.column ? x.column < y.column : a.order < b.order;
}

} // namespace

void Checker::add(qint64 line, qint64 column, Severity severity, QString message, const char *file,
                  int at)
{
    (severity == Severity::Error ? m_report.errorCount : m_report.warningCount) += 1;
    Kept kept{{line, column, severity, std::move(message)}, m_added++, FindingKind{file, at}};
    if (m_kept.size() < Report::kMaxFindings) {
        m_kept.push_back(std::move(kept));
        std::push_heap(m_kept.begin(), m_kept.end(), before<Kept>);
        return;
    }
    if (!before(kept, m_kept.front())) {
        drop(std::move(kept));
        return;
    }
    // pop_heap() only moves the latest finding to the back; that slot is then reused, so the size
    // stays at kMaxFindings.
    std::pop_heap(m_kept.begin(), m_kept.end(), before<Kept>);
    Kept last = std::move(m_kept.back());
    m_kept.back() = std::move(kept);
    std::push_heap(m_kept.begin(), m_kept.end(), before<Kept>);
    drop(std::move(last));
}

void Checker::drop(Kept kept)
{
    // A plain search is enough, because a kind is a place in the checks and so their number does
    // not grow with the file.
    for (Dropped &d : m_dropped) {
        if (d.severity == kept.finding.severity && d.kind == kept.kind) {
            ++d.count;
            const Finding &f = kept.finding;
            // A finding pushed out of the heap can stand earlier in the file than one dropped
            // before it, so arrival order does not tell which is first.
            if (f.line < d.first.line || (f.line == d.first.line && f.column < d.first.column))
                d.first = std::move(kept.finding);
            return;
        }
    }
    // A braced list is evaluated left to right, so the severity is read before the finding is
    // moved from.
    m_dropped.push_back({kept.kind, kept.finding.severity, 1, std::move(kept.finding)});
}

void Checker::finishFindings()
{
    std::sort_heap(m_kept.begin(), m_kept.end(), before<Kept>);
    m_report.findings.reserve(m_kept.size());
    for (Kept &k : m_kept)
        m_report.findings.push_back(std::move(k.finding));
    m_kept.clear();
    // Stable, so kinds with equal counts stay in the order in which they first overflowed.
    std::stable_sort(m_dropped.begin(), m_dropped.end(),
                     [](const Dropped &a, const Dropped &b) { return a.count > b.count; });
    for (Dropped &d : m_dropped)
        m_report.unshown.push_back({d.count, std::move(d.first)});
    m_dropped.clear();
}

} // namespace detail

// Goes by the count, not the list: a thousand earlier warnings can fill the list and leave an
// error unshown.
bool Report::hasErrors() const
{
    return errorCount > 0;
}

bool Report::hasWarnings() const
{
    return warningCount > 0;
}

Report checkDevice(QIODevice &device, const Options &options)
{
    return Checker(device, options).run();
}

Report checkBytes(const QByteArray &bytes, const Options &options)
{
    QBuffer device;
    // QBuffer accepts new data only while it is closed, so this comes before open().
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    return checkDevice(device, options);
}

QString formatFinding(const QString &fileName, const Finding &finding)
{
    return QStringLiteral("%1:%2:%3: %4: %5")
        .arg(fileName)
        .arg(finding.line)
        .arg(finding.column)
        .arg(finding.severity == Severity::Error ? QStringLiteral("ошибка")
                                                 : QStringLiteral("предупреждение"),
             finding.message);
}

QString formatBandRows(const BandReport &br)
{
    const bool exact = br.scores.exact;
    QStringList ranges;
    // The widest range has to be known before the first row is written, so that the verdicts line
    // up.
    qsizetype width = 0;
    for (const Band &b : br.bands) {
        ranges << formatRange(b, exact);
        width = std::max(width, ranges.back().size());
    }
    QString out;
    for (std::size_t i = 0; i < br.bands.size(); ++i) {
        const Band &b = br.bands[i];
        out +=
            QStringLiteral("  ") + ranges[qsizetype(i)].leftJustified(width) + QStringLiteral("  ");
        // Verdict 0 means that these scores get none; verdicts 1 to 4 are stored at indexes 0 to
        // 3.
        if (b.verdict == 0)
            out += QStringLiteral("нет вывода: ") + noVerdictShown();
        else
            out += QStringLiteral("вывод %1: %2")
                       .arg(b.verdict)
                       .arg(quote(br.verdicts[std::size_t(b.verdict - 1)]));
        out += u'\n';
    }
    return out;
}

QString formatUnshown(const QString &fileName, const Report &report)
{
    if (report.unshown.empty())
        return {};
    qint64 total = 0;
    for (const UnshownFindings &u : report.unshown)
        total += u.count;
    // Nothing is dropped until kMaxFindings are kept, so that constant is also the number shown:
    // 1200 errors and 100 warnings leave 300 unshown.
    QString out = fileName + QStringLiteral(": … не показано ещё %1 (показаны первые %2 по порядку "
                                            "в файле; всего ошибок %3, предупреждений %4):\n")
                                 .arg(plural(total, "замечание", "замечания", "замечаний"))
                                 .arg(Report::kMaxFindings)
                                 .arg(report.errorCount)
                                 .arg(report.warningCount);
    for (const UnshownFindings &u : report.unshown)
        out += QStringLiteral("  %1 таких, как %2\n")
                   .arg(u.count)
                   .arg(formatFinding(fileName, u.first));
    return out;
}

QString formatBands(const QString &fileName, const Report &report)
{
    if (!report.bands)
        return fileName + QStringLiteral(": таблица выводов не построена: сначала исправьте "
                                         "ошибки в составе и порядке записей\n");
    const BandReport &br = *report.bands;
    QString out = fileName;
    if (br.scores.exact)
        out += QStringLiteral(": достижимые суммы баллов — %1, от %2 до %3\n")
                   .arg(br.scores.values.size())
                   .arg(br.scores.low.toString(), br.scores.high.toString());
    else
        out += QStringLiteral(": различных сумм баллов слишком много, показаны все суммы от %1 до "
                              "%2\n")
                   .arg(br.scores.low.toString(), br.scores.high.toString());
    return out + formatBandRows(br);
}

QString formatPointsHeading(const QString &fileName)
{
    return fileName + QStringLiteral(": сколько баллов на самом деле получает каждый ответ (баллы "
                                     "записи достаются ответу на вопрос перед ней)\n");
}

QString formatPointsRow(std::size_t number, const QuestionPoints &q)
{
    // Appended piece by piece into one string: a table of a million rows is mostly this.
    QString out;
    out.reserve(512);
    out += u"  ";
    out += QString::number(number);
    out += u". «";
    // Texts that are excerpts already are not cut a second time.
    out += q.excerpted ? q.question : excerpt(q.question);
    out += u"» (строка ";
    out += QString::number(q.line);
    out += u")\n";
    if (q.points) {
        for (std::size_t k = 0; k < 3; ++k) {
            out += u"       ответ ";
            out += QChar(u'1' + char16_t(k));
            out += u" «";
            out += q.excerpted ? q.answers[k] : excerpt(q.answers[k]);
            out += u"» — ";
            out += (*q.points)[k].toString();
            out += u'\n';
        }
        out += u"       (баллы — из записи в строке ";
        out += QString::number(q.pointsLine);
        out += u")\n";
        return out;
    }
    // Three like answers mark a closing screen, where losing the answer is expected; otherwise the
    // author is told to add a closing record.
    out += q.sameAnswers ? QStringLiteral("       экран окончания теста: ответ на него не "
                                          "засчитывается (за ним нет записи-вопроса)\n")
                         : QStringLiteral("       ответы на этот вопрос не получают баллов: за ним "
                                          "нет записи-вопроса; нужна закрывающая запись\n");
    return out;
}

// rows is the number of rows already written. At zero no heading is out yet, so the case without
// questions brings its own. A cut table with rows gets only a closing line, and a complete one
// gets an empty string.
QString formatPointsEnd(const QString &fileName, const Report &report, std::size_t rows)
{
    if (report.pointsCutAt > 0 && rows == 0)
        return fileName + QStringLiteral(": таблица баллов не построена: с строки %1 записи "
                                         "сдвинуты; сначала исправьте ошибки в составе записей\n")
                              .arg(report.pointsCutAt);
    if (report.pointsCutAt > 0)
        return QStringLiteral("  … дальше таблицы нет: с строки %1 записи сдвинуты, и баллы "
                              "дальше были бы не те; сначала исправьте ошибки в составе записей\n")
            .arg(report.pointsCutAt);
    if (rows == 0)
        return formatPointsHeading(fileName) + QStringLiteral("  записей-вопросов нет\n");
    return {};
}

QString formatPoints(const QString &fileName, const Report &report)
{
    if (!report.points)
        return fileName + QStringLiteral(": таблица баллов не построена: сначала исправьте "
                                         "ошибки в составе и порядке записей\n");
    const std::vector<QuestionPoints> &questions = *report.points;
    // Returns before the heading is made, since formatPointsEnd() writes its own for zero rows.
    if (questions.empty())
        return formatPointsEnd(fileName, report, 0);
    QString out = formatPointsHeading(fileName);
    for (std::size_t i = 0; i < questions.size(); ++i)
        out += formatPointsRow(i + 1, questions[i]);
    return out;
}

} // namespace ormik::check
