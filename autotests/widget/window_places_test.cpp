// SPDX-License-Identifier: GPL-3.0-or-later
// Windows that stand at a designed spot stay there where the screen holds them, and are moved
// the least needed where it does not (a small screen, a display scale of 2). CTest runs this at
// a display scale of 1 and again at 2.
#include "../common/main_window_in_folder.h"

#include "about_box.h"
#include "chooser_dialog.h"
#include "dialogs.h"
#include "main_window.h"
#include "window_places.h"

#include <QScreen>
#include <QTest>

using namespace ormik;

namespace {

// The designed places in pixels, at 15 twips to the pixel.
constexpr QRect kMainWindow(181, 63, 564, 550);
constexpr QRect kChooser(321, 233, 312, 213);
constexpr QRect kAbout(156, 129, 382, 237);

} // namespace

class WindowPlacesTest : public fixtures::MainWindowInFolder {
    Q_OBJECT
private slots:
    void movedTheLeastNeeded_data();
    void movedTheLeastNeeded();
    void windowsStandInsideTheScreen_data();
    void windowsStandInsideTheScreen();
};

void WindowPlacesTest::movedTheLeastNeeded_data()
{
    QTest::addColumn<QRect>("designed");
    QTest::addColumn<QRect>("visible"); // in the window's own coordinates
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("placed"); // the window's top left corner

    const QRect outline = MainWindow::outline().boundingRect();
    QCOMPARE(outline, QRect(QPoint(157, 157), QPoint(549, 523)));
    const QRect whole(QPoint(0, 0), kChooser.size());
    const QRect desk1280(0, 0, 1280, 1024);
    const QRect desk1024(0, 0, 1024, 768);
    // 1280 x 1024 at a display scale of 2, with a panel of 30 pixels at the bottom.
    const QRect scaled(0, 0, 640, 497);

    QTest::newRow("main window on 1280 x 1024")
        << kMainWindow << outline << desk1280 << QPoint(181, 63);
    QTest::newRow("main window on 1024 x 768")
        << kMainWindow << outline << desk1024 << QPoint(181, 63);
    QTest::newRow("chooser on 1024 x 768") << kChooser << whole << desk1024 << QPoint(321, 233);
    QTest::newRow("About box on 1024 x 768")
        << kAbout << QRect(QPoint(0, 0), kAbout.size()) << desk1024 << QPoint(156, 129);
    // Its outline ends at 181 + 549 = 730 and 63 + 523 = 586: 91 and 90 pixels too far; the
    // see-through corner of the window may leave the screen.
    QTest::newRow("main window at scale 2")
        << kMainWindow << outline << scaled << QPoint(181 - 91, 63 - 90);
    // Its frame's right edge at 321 + 312 = 633, four pixels past a screen 630 wide.
    QTest::newRow("chooser with a frame round it")
        << kChooser << whole.adjusted(-1, -20, 1, 1) << QRect(0, 0, 630, 497) << QPoint(317, 233);
    QTest::newRow("a window larger than the screen keeps its top left in view")
        << kChooser << whole << QRect(400, 300, 200, 100) << QPoint(400, 300);
    QTest::newRow("a screen to the right of the first")
        << QRect(1300, 10, 100, 100) << QRect(0, 0, 100, 100) << QRect(1280, 0, 640, 512)
        << QPoint(1300, 10);
    QTest::newRow("left of the screen")
        << QRect(-50, 10, 100, 100) << QRect(0, 0, 100, 100) << desk1024 << QPoint(0, 10);
}

void WindowPlacesTest::movedTheLeastNeeded()
{
    QFETCH(QRect, designed);
    QFETCH(QRect, visible);
    QFETCH(QRect, available);
    QFETCH(QPoint, placed);

    const QRect result = placedInside(designed, visible, available);
    QCOMPARE(result.size(), designed.size());
    QCOMPARE(result.topLeft(), placed);
}

void WindowPlacesTest::windowsStandInsideTheScreen_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QRect>("designed");
    QTest::newRow("main window") << "Form1" << kMainWindow;
    QTest::newRow("chooser") << "Form2" << kChooser;
    QTest::newRow("About box") << "frmAbout" << kAbout;
}

// The windows as the program makes them, on the screen the test runs on (800 x 600 pixels, so
// 400 x 300 at a display scale of 2).
void WindowPlacesTest::windowsStandInsideTheScreen()
{
    QFETCH(QString, window);
    QFETCH(QRect, designed);

    QWidget *top = nullptr;
    if (window == u"Form1")
        top = form();
    else if (window == u"Form2")
        top = form()->dialogs().showChooser();
    else
        top = form()->dialogs().showAbout();
    QVERIFY(top);
    const QRect available = top->screen()->availableGeometry();
    const QRect visible = window == u"Form1" ? MainWindow::outline().boundingRect() : top->rect();
    const QRect shown = visible.translated(top->pos());
    const bool fits =
        visible.width() <= available.width() && visible.height() <= available.height();
    if (available.contains(visible.translated(designed.topLeft()))) {
        QCOMPARE(top->geometry(), designed); // nothing moves where the screen holds it
    } else if (fits) {
        QVERIFY2(available.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(shown.x())
                                                           .arg(shown.y())
                                                           .arg(shown.width())
                                                           .arg(shown.height())));
    } else {
        QVERIFY(available.contains(shown.topLeft()));
    }
}

QTEST_MAIN(WindowPlacesTest)
#include "window_places_test.moc"
