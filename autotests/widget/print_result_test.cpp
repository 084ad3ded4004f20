// SPDX-License-Identifier: GPL-3.0-or-later
#include "../common/printed_text.h"

#include "print_result.h"

#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

using namespace ormik;

class PrintResultTest : public QObject {
    Q_OBJECT
private slots:
    void onePageAndNoMoreIsLaidOut_data();
    void onePageAndNoMoreIsLaidOut();
};

void PrintResultTest::onePageAndNoMoreIsLaidOut_data()
{
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<bool>("whole");   // the whole verdict fits the page
    QTest::addColumn<int>("fullPage"); // a full page shows at least as many letters and digits

    QTest::newRow("a short verdict") << QStringLiteral("Вы бодры!\r\nВторая строка") << true << 0;
    QString words;
    for (int i = 0; words.size() < 1024 * 1024; ++i)
        words += QStringLiteral("слово%1 ").arg(i);
    QTest::newRow("a mebibyte of words") << words << false << 1000;
    QTest::newRow("a mebibyte without a break") << QString(1024 * 1024, u'ж') << false << 1000;
    QString lines;
    for (int i = 0; lines.size() < 1024 * 1024; ++i)
        lines += QStringLiteral("%1\n").arg(i);
    QTest::newRow("a mebibyte of short lines") << lines << false << 30;
}

// A verdict that a hostile file made endless costs seconds to lay out whole, and only its first
// page is printed: no more is laid out than about twice a page, and the page printed is full.
void PrintResultTest::onePageAndNoMoreIsLaidOut()
{
    QFETCH(QString, verdict);
    QFETCH(bool, whole);
    QFETCH(int, fullPage);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const PrintedResult result{QStringLiteral("t.tst"), QDateTime::currentDateTime(), verdict};

    QTextDocument document;
    const qsizetype laidOut = layOutFirstPage(document, printer, result);
    QCOMPARE(document.pageCount() > 1, !whole);
    if (whole)
        QCOMPARE(laidOut, verdict.size() - verdict.count(QStringLiteral("\r\n")));
    else
        QVERIFY(laidOut < verdict.size());
    // All that was laid out, printed whole: the page and the start of a second one, never a
    // third. The pages are counted in the PDF file, not taken from the layout.
    const QString everything =
        fixtures::printedText(result, [](QPrinter &printer, const PrintedResult &r) {
            QTextDocument laidOutDocument;
            layOutFirstPage(laidOutDocument, printer, r);
            laidOutDocument.print(&printer);
        });
    QVERIFY2(!everything.isNull(), "pdftotext (poppler-utils) must be installed");
    QCOMPARE(everything.count(u'\f'), whole ? 1 : 2);

    const QString text = fixtures::printedText(result);
    QVERIFY2(!text.isNull(), "pdftotext (poppler-utils) must be installed");
    QCOMPARE(text.count(u'\f'), 1); // one page
    // The page shows the verdict from its start, as far as the page goes.
    const QString printed = text.mid(text.indexOf(QStringLiteral("Результат:")) + 10)
                                .remove(QRegularExpression(QStringLiteral("\\s")));
    const QString expected = QString(verdict).remove(QRegularExpression(QStringLiteral("\\s")));
    QVERIFY(!printed.isEmpty());
    QVERIFY2(expected.startsWith(printed), qPrintable(printed.left(200)));
    QVERIFY2(printed.size() >= fullPage, qPrintable(printed));
}

QTEST_MAIN(PrintResultTest)
#include "print_result_test.moc"
