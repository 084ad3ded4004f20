// SPDX-License-Identifier: GPL-3.0-or-later
// What a printed result shows, read back by pdftotext (poppler-utils) rather than by Qt, so that
// a fault in the printing cannot hide itself.
#pragma once

#include "print_result.h"

#include <QPrinter>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace fixtures {

// Prints `result` to a PDF file and gives its text, each page ended by a form feed; a null string
// when pdftotext is missing.
inline QString printedText(const ormik::PrintedResult &result)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("result.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ormik::printResult(printer, result);
    QProcess toText;
    toText.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!toText.waitForFinished(20000) || toText.exitCode() != 0)
        return {};
    return QString::fromUtf8(toText.readAllStandardOutput());
}

} // namespace fixtures
