// SPDX-License-Identifier: GPL-3.0-or-later
#include "checker.h"

#include "checker_engine.h"
#include "messages.h"

#include "cp1251.h"

#include <QIODevice>
#include <QStringList>

#include <algorithm>

namespace ormik::check {

using namespace detail;

namespace detail {

// Reads one questionnaire from a device, gathers everything wrong with it into a report, and turns
// such reports into text. The device is passed over twice: a raw UTF-8 scan, then record by
// record, with findings added to m_report as lines arrive. finishOrder() and checkBands() follow
// the loop because they judge the records as a whole, and the sort comes after them. A read error
// in either pass returns at once with readError set. The two format functions work from the
// finished report alone and never touch the device.
Report Checker::run()
{
    m_utf8 = scanUtf8(m_device);
    if (m_utf8.readError || !m_device.seek(0)) {
        m_report.readError = true;
        return m_report;
    }
    RecordReader reader(&m_device);
    while (!reader.atEnd()) {
        m_bomUtf8 = reader.isUtf8(); // known once atEnd() has read the first bytes
        const Line line = readLine(reader);
        if (line.kind == Kind::Blank) {
            // Of a run of blank lines only the first reaches checkLayout(), so three in a row are
            // checked once. Blank lines skip the mark and order checks and leave m_lastLine on the
            // last record.
            if (!m_previousBlank)
                checkLayout(line);
            m_previousBlank = true;
            continue;
        }
        m_previousBlank = false;
        m_lastLine = line.line();
        checkLayout(line);
        checkMarkLookalike(line);
        checkOrder(line);
    }
    if (reader.hadReadError()) {
        m_report.readError = true;
        return m_report;
    }
    if (m_utf8.looksUtf8 && !reader.isUtf8()) {
        // Every other finding would only be a consequence of the garbled text.
        m_report.findings.clear();
        // The same sample bytes are decoded both ways, so the message can show what the program
        // would display next to what was written.
        const QString garbled =
            decodeCp1251(m_utf8.sample.constData(), std::size_t(m_utf8.sample.size()));
        add(m_utf8.line, m_utf8.column, Severity::Error,
            QStringLiteral("файл похож на UTF-8 без метки порядка байтов (BOM): программа читает "
                           "его как Windows-1251 и покажет %1 вместо %2; сохраните файл в "
                           "Windows-1251 или в UTF-8 с BOM")
                .arg(quote(garbled), quote(QString::fromUtf8(m_utf8.sample))));
        return m_report;
    }
    finishOrder();
    checkBands();
    // checkBands() adds findings for records read long before, so the list is not yet in file
    // order: one at 2:3 added after one at 5:1 has to move ahead of it. The stable sort keeps
    // findings at the same position in the order they were added.
    std::stable_sort(m_report.findings.begin(), m_report.findings.end(),
                     [](const Finding &a, const Finding &b) {
                         return a.line != b.line ? a.line < b.line : a.column < b.column;
                     });
    return m_report;
}

} // namespace detail

bool Report::hasErrors() const
{
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding &f) { return f.severity == Severity::Error; });
}

Report checkDevice(QIODevice &device, std::size_t scoreCap)
{
    return Checker(device, scoreCap).run();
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

QString formatBands(const QString &fileName, const Report &report)
{
    if (!report.bands)
        return fileName + QStringLiteral(": таблица выводов не построена: сначала исправьте "
                                         "ошибки в составе и порядке записей\n");
    const BandReport &br = *report.bands;
    const bool exact = br.scores.exact;
    QString out = fileName;
    // The count is printed only here because values stays empty once the number of sums has passed
    // the cap; low and high are filled in both cases.
    if (exact)
        out += QStringLiteral(": достижимые суммы баллов — %1, от %2 до %3\n")
                   .arg(br.scores.values.size())
                   .arg(br.scores.low.toString(), br.scores.high.toString());
    else
        out += QStringLiteral(": различных сумм баллов слишком много, показаны все суммы от %1 до "
                              "%2\n")
                   .arg(br.scores.low.toString(), br.scores.high.toString());
    QStringList ranges;
    // The first pass formats each range and finds the widest, so that the second can pad them and
    // line up the verdict column. ranges holds one entry per band in the same order, which lets
    // index i serve both.
    qsizetype width = 0;
    for (const Band &b : br.bands) {
        ranges << formatRange(b, exact);
        width = std::max(width, ranges.back().size());
    }
    for (std::size_t i = 0; i < br.bands.size(); ++i) {
        const Band &b = br.bands[i];
        out +=
            QStringLiteral("  ") + ranges[qsizetype(i)].leftJustified(width) + QStringLiteral("  ");
        // Verdict 0 means that no verdict applies. The others count from 1 while the array counts
        // from 0, so verdict 1 prints verdicts[0].
        if (b.verdict == 0)
            out += QStringLiteral("нет вывода: программа покажет «%1»").arg(kVerdictMark);
        else
            out += QStringLiteral("вывод %1: %2")
                       .arg(b.verdict)
                       .arg(quote(br.verdicts[std::size_t(b.verdict - 1)]));
        out += u'\n';
    }
    return out;
}

} // namespace ormik::check
