// SPDX-License-Identifier: GPL-3.0-or-later
// The printing module: the one part of the program that links Qt Print Support. The program loads
// it on the first print (print_module_loader.cpp).
#include "print_result.h"

#include "ormik_config.h"

#include <QLocale>
#include <QObject>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>

namespace ormik {

namespace {

void printOnOnePage(QPrinter &printer, const PrintedResult &result)
{
    // Built block by block from plain text, so that nothing in a verdict is taken for markup.
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat title;
    title.setFontPointSize(20);
    title.setFontWeight(QFont::Bold);
    QTextCharFormat label;
    label.setFontPointSize(11);
    label.setForeground(Qt::darkGray);
    QTextCharFormat body;
    body.setFontPointSize(13);
    QTextBlockFormat spaced;
    spaced.setTopMargin(12);

    cursor.insertText(QStringLiteral(ORMIK_PRODUCT_NAME), title);
    cursor.insertBlock(spaced);
    cursor.insertText(QStringLiteral("Тест: ") + result.fileName, body);
    cursor.insertBlock();
    const QString when =
        QLocale(QLocale::Russian).toString(result.finished, QStringLiteral("d MMMM yyyy, HH:mm"));
    cursor.insertText(QStringLiteral("Дата и время: ") + when, body);
    cursor.insertBlock(spaced);
    cursor.insertText(QStringLiteral("Результат:"), label);
    cursor.insertBlock();
    QString verdict = result.verdict;
    verdict.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList lines = verdict.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(lines[i], body);
    }
    // One page, even for a verdict that a hostile file made endless.
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(1, 1);
    document.print(&printer);
}

bool printWithSystemDialog(const PrintedResult &result, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral(ORMIK_PRODUCT_NAME " — ") + result.fileName);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Распечатка результатов"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    printOnOnePage(printer, result);
    return true;
}

} // namespace

class PrintModule : public QObject, public ResultPrinter {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ORMIK_RESULT_PRINTER_IID)
    Q_INTERFACES(ormik::ResultPrinter)

public:
    void print(QPrinter &printer, const PrintedResult &result) const override
    {
        printOnOnePage(printer, result);
    }
    bool printWithDialog(const PrintedResult &result, QWidget *parent) const override
    {
        return printWithSystemDialog(result, parent);
    }
};

} // namespace ormik

#include "print_result.moc"
