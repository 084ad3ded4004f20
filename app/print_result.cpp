// SPDX-License-Identifier: GPL-3.0-or-later
#include "print_result.h"

#include "ormik_config.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>

namespace ormik {

namespace {

// The margin that QTextDocument::print() gives a document it paginates itself.
constexpr qreal kMarginInches = 2 / 2.54;
// The first try at the verdict's length, in characters and in lines; each try after doubles both.
// A page holds a few thousand characters or a few dozen lines, so a page is full after a handful
// of tries, whether the verdict's lines are long or short.
constexpr qsizetype kFirstTry = 2048;
constexpr qsizetype kFirstTryLines = 16;

// The sizes of the page's texts, in points.
constexpr qreal kTitlePoints = 20;
constexpr qreal kLabelPoints = 11;
constexpr qreal kBodyPoints = 13;
// Where the program's own face is not scalable: one that every Debian desktop has.
const auto kFallbackFamily = QStringLiteral("DejaVu Sans");

// The page is set in the program's face where it is made of outlines. A bitmap face is laid out
// at its pixel size in the printer's pixels (a point high on paper), cannot be embedded, and
// drawn at that resolution it spoils the glyphs the screen has cached.
QFont pageFont()
{
    QFont font = QGuiApplication::font();
    const QFontInfo drawn(font);
    if (!QFontDatabase::isSmoothlyScalable(drawn.family(), drawn.styleName()))
        font = QFont(kFallbackFamily);
    font.setPointSizeF(kBodyPoints);
    font.setWeight(QFont::Normal);
    return font;
}

// Built block by block from plain text, so that nothing in a verdict is taken for markup.
void build(QTextDocument &document, qreal margin, const PrintedResult &result,
           const QStringList &lines)
{
    document.clear(); // which also clears the margin
    document.setDefaultFont(pageFont());
    QTextFrameFormat frame = document.rootFrame()->frameFormat();
    frame.setMargin(margin);
    document.rootFrame()->setFrameFormat(frame);
    QTextCursor cursor(&document);
    QTextCharFormat title;
    title.setFontPointSize(kTitlePoints);
    title.setFontWeight(QFont::Bold);
    QTextCharFormat label;
    label.setFontPointSize(kLabelPoints);
    // Grey, yet dark enough to read on white (7:1).
    label.setForeground(QColor(0x59, 0x59, 0x59));
    QTextCharFormat body;
    body.setFontPointSize(kBodyPoints);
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
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(lines[i], body);
    }
}

} // namespace

qsizetype layOutFirstPage(QTextDocument &document, QPrinter &printer, const PrintedResult &result)
{
    // Laid out for the printer's page, the document is paginated already and print() takes it as
    // it is, with no copy laid out again.
    document.documentLayout()->setPaintDevice(&printer);
    document.setPageSize(printer.pageLayout().paintRectPixels(printer.resolution()).size());
    // The layout scales the lengths it is given by the printer's resolution against the one Qt
    // takes for the screen.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal margin = kMarginInches * (screen ? screen->logicalDotsPerInchY() : 96);

    QString verdict = result.verdict;
    verdict.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // Only the first page is printed, and a hostile file can make a verdict endless: laying all
    // of a mebibyte out takes seconds. The verdict goes in a piece at a time, each twice as long
    // as the one before, until the page is full; what was laid out is then at most about twice
    // what one page holds.
    qsizetype characters = kFirstTry;
    qsizetype lines = kFirstTryLines;
    for (;;) {
        qsizetype length = std::min(verdict.size(), characters);
        // Each line takes a line of the page however short it is: a piece of short lines is
        // bounded by their count, or its first try alone would run to many pages.
        qsizetype lineEnd = -1;
        for (qsizetype i = 0; i < lines; ++i) {
            lineEnd = verdict.indexOf(u'\n', lineEnd + 1);
            if (lineEnd < 0)
                break;
        }
        if (lineEnd >= 0)
            length = std::min(length, lineEnd);
        if (length < verdict.size() && length > 0 && verdict.at(length - 1).isHighSurrogate())
            --length;
        build(document, margin, result, verdict.left(length).split(u'\n'));
        if (length == verdict.size() || document.pageCount() > 1)
            return length;
        characters *= 2;
        lines *= 2;
    }
}

void printResult(QPrinter &printer, const PrintedResult &result)
{
    QTextDocument document;
    layOutFirstPage(document, printer, result);
    // One page, even for a verdict that a hostile file made endless.
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(1, 1);
    document.print(&printer);
}

bool printResultWithDialog(const PrintedResult &result, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral(ORMIK_PRODUCT_NAME " — ") + result.fileName);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Распечатка результатов"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    printResult(printer, result);
    return true;
}

} // namespace ormik
