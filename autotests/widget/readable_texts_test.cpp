// SPDX-License-Identifier: GPL-3.0-or-later
// Texts of the main window that the outline, the text area or the screen could cut: the title on
// the tab, the start notice, a long answer's tooltip, and the title button's focus mark. CTest
// runs this at a display scale of 1 and again at 2.
#include "../common/main_window_in_folder.h"

#include "option_button.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>

using namespace ormik;

namespace {

QString describe(const QRectF &r)
{
    return QStringLiteral("%1,%2 %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QLabel *shownToolTip()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return static_cast<QLabel *>(widget);
    }
    return nullptr;
}

} // namespace

class ReadableTextsTest : public fixtures::MainWindowInFolder {
    Q_OBJECT
private slots:
    void titleStandsWholeOnTheTab();
    void startNoticeIsWhole();
    void longToolTipsWrap_data();
    void longToolTipsWrap();
    void titleButtonShowsItsFocus();
};

// The title is drawn centred in its button, which the outline cuts to the tab: every letter
// must lie within the tab, not under the outline.
void ReadableTextsTest::titleStandsWholeOnTheTab()
{
    auto *title = form()->findChild<QPushButton *>(QStringLiteral("Command1"));
    QVERIFY(title);
    const QFontMetricsF metrics(title->font());
    const QRectF glyphs = metrics.boundingRect(title->text());
    const QRectF button = title->geometry();
    const QRectF drawn(
        button.center().x() - metrics.horizontalAdvance(title->text()) / 2 + glyphs.left(),
        button.center().y() - metrics.height() / 2, glyphs.width(), metrics.height());
    const QRectF tab = (MainWindow::outline() & title->geometry()).boundingRect();
    QVERIFY2(tab.contains(drawn),
             qPrintable(QStringLiteral("«%1» at %2 on the tab %3")
                            .arg(title->text(), describe(drawn), describe(tab))));
}

// Every line of the start notice, descenders included, shows in the text area without a scroll.
void ReadableTextsTest::startNoticeIsWhole()
{
    auto *text = form()->findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    QVERIFY(text);
    QTextCursor cursor(text->document());
    // The notice's last line ends before its closing line break.
    cursor.setPosition(text->document()->lastBlock().previous().position());
    cursor.movePosition(QTextCursor::EndOfBlock);
    const QRect lastLine = text->cursorRect(cursor);
    const QFontMetricsF metrics(text->font());
    const qreal bottom = lastLine.top() + metrics.height();
    QVERIFY2(bottom <= text->viewport()->height(),
             qPrintable(QStringLiteral("the last line ends at %1 of %2")
                            .arg(bottom)
                            .arg(text->viewport()->height())));
    QCOMPARE(text->verticalScrollBar()->value(), 0);
}

void ReadableTextsTest::longToolTipsWrap_data()
{
    QTest::addColumn<QString>("answer");

    QTest::newRow("a long answer of words")
        << QStringLiteral("очень длинный ответ ").repeated(20).trimmed();
    QTest::newRow("a long answer with a break")
        << QStringLiteral("первая строка\n") + QStringLiteral("и ещё слова ").repeated(30);
}

// A cut answer's tooltip holds the whole answer: it wraps at a readable width, inside the screen.
void ReadableTextsTest::longToolTipsWrap()
{
    QFETCH(QString, answer);
    auto *option = form()->findChild<OptionButton *>(QStringLiteral("Check1"));
    QVERIFY(option);
    option->setCaption(answer);
    QVERIFY(option->isCut());
    const QPoint at = option->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, option->mapToGlobal(at));
    QApplication::sendEvent(option, &help);
    QLabel *tip = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (tip = shownToolTip()) != nullptr; }, 5000));
    const QRect screen = option->screen()->availableGeometry();
    const QFontMetrics metrics(tip->font());
    QVERIFY2(tip->width() <= 90 * metrics.averageCharWidth(),
             qPrintable(QStringLiteral("%1 wide").arg(tip->width())));
    QVERIFY2(tip->geometry().left() >= screen.left() && tip->geometry().right() <= screen.right(),
             qPrintable(describe(tip->geometry())));
    QVERIFY2(tip->height() >= 4 * metrics.lineSpacing(), qPrintable(describe(tip->geometry())));
    // The tooltip as a screen reader reads it stays the plain text.
    QVERIFY(option->toolTip().endsWith(answer));
    QToolTip::hideText();
}

// The title button's own edge lies outside the tab; when Tab brings the focus to it, a black
// edge shows round the tab.
void ReadableTextsTest::titleButtonShowsItsFocus()
{
    auto *title = form()->findChild<QPushButton *>(QStringLiteral("Command1"));
    QVERIFY(title);
    const QRect tab =
        (MainWindow::outline() & title->geometry()).boundingRect().translated(-title->pos());
    const auto blackOnTheEdges = [&] {
        const QImage image = title->grab().toImage();
        const qreal scale = image.devicePixelRatio();
        const QPoint centre = tab.center();
        int black = 0;
        for (const QPoint &point :
             {QPoint(tab.left(), centre.y()), QPoint(tab.right(), centre.y()),
              QPoint(centre.x(), tab.top()), QPoint(centre.x(), tab.bottom())})
            black += image.pixelColor(int(point.x() * scale), int(point.y() * scale)) == Qt::black;
        return black;
    };
    form()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form()));
    title->clearFocus();
    QCOMPARE(blackOnTheEdges(), 0);
    title->setFocus(Qt::TabFocusReason);
    QVERIFY(title->hasFocus());
    QCOMPARE(blackOnTheEdges(), 4);
}

QTEST_MAIN(ReadableTextsTest)
#include "readable_texts_test.moc"
