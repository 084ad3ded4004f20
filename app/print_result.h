// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QtPlugin>

class QPrinter;
class QWidget;

namespace ormik {

// What one printed page of a finished test shows.
struct PrintedResult {
    QString fileName; // the test file's name, without its folder
    QDateTime finished;
    QString verdict;
};

// Printing is rare, and Qt Print Support costs every start its loading and relocation: the
// printing code lives in a module of its own (print_result.cpp), which the program loads on the
// first print. Only this interface crosses between the two; the program never names a type of
// Qt Print Support.
class ResultPrinter {
public:
    virtual ~ResultPrinter() = default;
    // Lays the result out on one page of `printer`, which may be a real printer or a PDF file.
    virtual void print(QPrinter &printer, const PrintedResult &result) const = 0;
    // Asks where to print with the system's print dialog and prints there; false when the user
    // cancelled.
    virtual bool printWithDialog(const PrintedResult &result, QWidget *parent) const = 0;
};

// The printing module, loaded on the first call from the program's folder (the build tree), the
// library folder of the installation, or a folder of QCoreApplication::libraryPaths(), in that
// order; nullptr when none holds a module that loads.
const ResultPrinter *resultPrinter();

// Through the printing module: false when it is missing.
bool printResult(QPrinter &printer, const PrintedResult &result);
// Through the printing module's dialog; false when the user cancelled or the module is missing.
bool printResultWithDialog(const PrintedResult &result, QWidget *parent);

} // namespace ormik

#define ORMIK_RESULT_PRINTER_IID "org.example.ormik.ResultPrinter/1"
Q_DECLARE_INTERFACE(ormik::ResultPrinter, ORMIK_RESULT_PRINTER_IID)
