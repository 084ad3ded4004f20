// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

class QPrinter;
class QTextDocument;
class QWidget;

namespace ormik {

// What one printed page of a finished test shows.
struct PrintedResult {
    QString fileName; // the test file's name, without its folder
    QDateTime finished;
    QString verdict;
};

// Lays the result out on one page of `printer`, which may be a real printer or a PDF file.
void printResult(QPrinter &printer, const PrintedResult &result);

// Lays the result out in `document` for the first page of `printer`, and no further: a verdict
// longer than the page is cut a little past the page's end. Gives how many characters of the
// verdict (line ends written as one '\n') went into the document.
qsizetype layOutFirstPage(QTextDocument &document, QPrinter &printer, const PrintedResult &result);

// Asks where to print with the system's print dialog and prints there; false when the user
// cancelled.
bool printResultWithDialog(const PrintedResult &result, QWidget *parent);

} // namespace ormik
