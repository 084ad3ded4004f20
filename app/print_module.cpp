// SPDX-License-Identifier: GPL-3.0-or-later
// The printing module: the printing code and Qt Print Support with it, which the program loads
// on the first print (print_module_loader.cpp).
#include "print_result.h"
#include "result_printer.h"

#include <QObject>

namespace ormik {

class PrintModule : public QObject, public ResultPrinter {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ORMIK_RESULT_PRINTER_IID)
    Q_INTERFACES(ormik::ResultPrinter)

public:
    void print(QPrinter &printer, const PrintedResult &result) const override
    {
        printResult(printer, result);
    }
    bool printWithDialog(const PrintedResult &result, QWidget *parent) const override
    {
        return printResultWithDialog(result, parent);
    }
};

} // namespace ormik

#include "print_module.moc"
