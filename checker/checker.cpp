// SPDX-License-Identifier: GPL-3.0-or-later
#include "checker.h"

#include "checker_engine.h"
#include "messages.h"

#include "cp1251.h"

#include <QBuffer>
#include <QIODevice>
#include <QStringList>

#include <algorithm>

namespace ormik::check {

using namespace detail;

namespace detail {

Report Checker::run()
{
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
        columns.forgetBefore(reader.line());
        if (line.kind == Kind::Blank) {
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
    finishOrder();
    checkClosingScreen();
    checkBands();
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

bool Report::hasWarnings() const
{
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding &f) { return f.severity == Severity::Warning; });
}

Report checkDevice(QIODevice &device, const Options &options)
{
    return Checker(device, options).run();
}

Report checkBytes(const QByteArray &bytes, const Options &options)
{
    QBuffer device;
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

QString formatPoints(const QString &fileName, const Report &report)
{
    if (!report.points)
        return fileName + QStringLiteral(": таблица баллов не построена: сначала исправьте "
                                         "ошибки в составе и порядке записей\n");
    QString out = fileName + QStringLiteral(": сколько баллов на самом деле получает каждый "
                                            "ответ (баллы записи достаются ответу на вопрос "
                                            "перед ней)\n");
    const std::vector<QuestionPoints> &questions = *report.points;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const QuestionPoints &q = questions[i];
        out +=
            QStringLiteral("  %1. %2 (строка %3)\n").arg(i + 1).arg(quote(q.question)).arg(q.line);
        if (q.points) {
            for (std::size_t k = 0; k < 3; ++k)
                out += QStringLiteral("       ответ %1 %2 — %3\n")
                           .arg(k + 1)
                           .arg(quote(q.answers[k]), (*q.points)[k].toString());
            out += QStringLiteral("       (баллы — из записи в строке %1)\n").arg(q.pointsLine);
            continue;
        }
        const bool closing = q.answers[0].simplified() == q.answers[1].simplified() &&
                             q.answers[0].simplified() == q.answers[2].simplified();
        out += closing
                   ? QStringLiteral("       экран окончания теста: ответ на него не засчитывается "
                                    "(за ним нет записи-вопроса)\n")
                   : QStringLiteral("       ответы на этот вопрос не получают баллов: за ним "
                                    "нет записи-вопроса; нужна закрывающая запись\n");
    }
    if (questions.empty())
        out += QStringLiteral("  записей-вопросов нет\n");
    return out;
}

} // namespace ormik::check
