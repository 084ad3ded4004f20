// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "print_result.h"

#include <QtPlugin>

class QPrinter;
class QWidget;

namespace ormik {

// Printing is rare, and Qt Print Support costs every start its loading and relocation: the
// printing code (print_result.h) lives in a module of its own, which the program loads on the
// first print. Only this interface crosses between the two; the program itself never calls a
// function of Qt Print Support.
class ResultPrinter {
public:
    virtual ~ResultPrinter() = default;
    // printResult() in the module.
    virtual void print(QPrinter &printer, const PrintedResult &result) const = 0;
    // printResultWithDialog() in the module.
    virtual bool printWithDialog(const PrintedResult &result, QWidget *parent) const = 0;
};

// The printing module, loaded on the first call from the program's folder (the build tree), the
// library folder of the installation, or a folder of QCoreApplication::libraryPaths(), in that
// order; nullptr when none holds a module that loads.
const ResultPrinter *resultPrinter();

} // namespace ormik

#define ORMIK_RESULT_PRINTER_IID "org.example.ormik.ResultPrinter/1"
Q_DECLARE_INTERFACE(ormik::ResultPrinter, ORMIK_RESULT_PRINTER_IID)
