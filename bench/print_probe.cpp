// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the result of a test whose verdict a hostile file made a mebibyte long, to a PDF file
// as the print dialog would to a printer: the median time of five prints, for each of three
// shapes of verdict (words, no break at all, short lines). Printing runs on the window's thread,
// so this is how long the window stops answering.
//   print_probe [--summary FILE]

#include "print_result.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr qsizetype kVerdictSize = 1024 * 1024;
constexpr int kRuns = 5;

qint64 medianPrintMs(const QString &verdict, const QString &pdf)
{
    std::vector<qint64> times;
    for (int run = 0; run < kRuns; ++run) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QElapsedTimer timer;
        timer.start();
        ormik::printResult(printer, {QStringLiteral("t.tst"), {}, verdict});
        times.push_back(timer.elapsed());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const qsizetype summaryAt = arguments.indexOf(QStringLiteral("--summary"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("result.pdf"));

    QString words;
    for (int i = 0; words.size() < kVerdictSize; ++i)
        words += QStringLiteral("слово%1 ").arg(i);
    QString lines;
    for (int i = 0; lines.size() < kVerdictSize; ++i)
        lines += QStringLiteral("строка %1\r\n").arg(i);
    qint64 worst = 0;
    for (const auto &[name, verdict] :
         {std::pair{"words", words}, std::pair{"no_break", QString(kVerdictSize, u'ж')},
          std::pair{"lines", lines}}) {
        const qint64 ms = medianPrintMs(verdict, pdf);
        std::fprintf(stderr, "print_1mib_%s: %lld ms\n", name, static_cast<long long>(ms));
        worst = std::max(worst, ms);
    }
    if (summaryAt > 0 && summaryAt + 1 < arguments.size()) {
        std::ofstream out(QFile::encodeName(arguments.at(summaryAt + 1)).constData());
        out << "print_1mib_ms=" << worst << '\n';
    }
    return 0;
}
