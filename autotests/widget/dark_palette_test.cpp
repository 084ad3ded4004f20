// SPDX-License-Identifier: GPL-3.0-or-later
// Under a dark desktop palette every text that stands on one of the design's fixed grounds keeps
// a fixed colour that reads on it, measured in the pixels drawn; grounds that follow the desktop
// still follow it.
#include "../common/main_window_in_folder.h"

#include "captions.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace ormik;

namespace {

// As a dark desktop theme sets it (qt6ct's "darker" under Fusion): light text on dark grounds.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
    palette.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    palette.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0));
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ToolTipText, QColor(0xf0, 0xf0, 0xf0));
    // setColor() without a group sets the role in all colour groups, so the disabled greys must
    // come after the general colours or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return palette;
}

// Relative luminance and contrast ratio as the WCAG define them.
double luminance(QRgb colour)
{
    // Turns an sRGB channel of 0 to 255 into linear light from 0 to 1: a straight line near black,
    // a power curve above it.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
           0.0722 * channel(qBlue(colour));
}

// The order of the arguments does not matter, as the lighter colour always goes on top. The result
// runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Measured {
    QRgb ground = 0; // the colour most of the room shows
    int legible = 0; // pixels that stand at 4.5:1 or more against it
    double best = 1; // the highest contrast of any pixel against it
};

// Draws the control into an image, counts how often each colour occurs in its text area, takes the
// commonest as the ground and then rates every colour against that. Text must therefore cover less
// of the area than its ground does.
Measured measure(QWidget *control)
{
    QWidget *surface = control;
    QRect room = captionRect(control);
    // A scroll area draws its text in the viewport. Grabbing that alone keeps the frame and the
    // scroll bars out of the count.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(control)) {
        surface = area->viewport();
        room = surface->rect();
    }
    const QImage image = surface->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = image.devicePixelRatio();
    // The image is in device pixels, the room in logical ones. QRect's right and bottom are
    // inclusive, so the edge is scaled one past the end and then stepped back: 10 to 19 at a scale
    // of 1.5 becomes 15 to 29, which is 15 pixels for 10.
    const QRect pixels(
        QPoint(int(room.left() * scale), int(room.top() * scale)),
        QPoint(int((room.right() + 1) * scale) - 1, int((room.bottom() + 1) * scale) - 1));
    QHash<QRgb, int> counts;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    Measured result;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            result.ground = it.key();
        }
    }
    // Needs a pass of its own, because the ground is known only once all counts are compared. The
    // ground itself has a ratio of 1 and never counts as legible.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrast(it.key(), result.ground);
        result.best = std::max(result.best, ratio);
        if (ratio >= 4.5)
            result.legible += it.value();
    }
    return result;
}

// Gives #rrggbb without alpha, the form ground.name() has, so a failed comparison prints two
// readable colours.
QString name(QRgb colour)
{
    return QColor(colour).name();
}

} // namespace

class DarkPaletteTest : public fixtures::MainWindowInFolder {
    Q_OBJECT
private slots:
    void textOnFixedGroundsReads_data();
    void textOnFixedGroundsReads();
    void groundsThatFollowThePaletteFollowIt_data();
    void groundsThatFollowThePaletteFollowIt();

private:
    // This hook sets the palette and puts no files in the folder. The palette goes to the whole
    // application, so it reaches the secondary windows too.
    void fillFolder() override { QApplication::setPalette(darkPalette()); }
    void opened() override
    {
        // The legibility test counts pixels of text, and an empty caption would draw none.
        form()->setOptionCaption(0, QStringLiteral("Крепко и высыпаюсь"));
        form()->setOptionCaption(1, QStringLiteral("Иногда просыпаюсь"));
        form()->setOptionCaption(2, QStringLiteral("Почти не сплю"));
    }
    QWidget *control(const QString &window, const QString &name, bool armed);
};

// Brings the program into the state a row asks for and finds the control by object name. The
// result is null when the window has no such child, so callers check it before measuring.
QWidget *DarkPaletteTest::control(const QString &window, const QString &name, bool armed)
{
    if (armed)
        form()->armQuestionnaire();
    if (window == u"Form5") {
        // The result window's text is measured too, so it is given some before it is shown.
        form()->setClipboardText(QStringLiteral("Вы бодры"));
        form()->showResultWindow();
        return ResultWindow::shared()->findChild<QWidget *>(name);
    }
    // The parameter hides the method of the same name, hence this->.
    return this->window(window)->findChild<QWidget *>(name);
}

void DarkPaletteTest::textOnFixedGroundsReads_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("armed"); // the step button enabled, as after a test is chosen
    QTest::addColumn<QColor>("ground");

    // Pink has a luminance of about 0.63. The palette's own light text, #f0f0f0 at about 0.87,
    // would reach only 0.92 / 0.68 = 1.4:1 on it, while black reaches about 13.6:1.
    const QColor pink(255, 192, 192);
    // Pure red has a luminance of 0.2126, so white text would stop at 1.05 / 0.2626 = 4.0:1 and
    // fail, while black reaches 5.25:1.
    QTest::newRow("title ОРМИК") << "Form1"
                                 << "Command1" << false << QColor(255, 0, 0);
    QTest::newRow("start notice") << "Form1"
                                  << "Text1" << false << pink;
    QTest::newRow("answer 1") << "Form1"
                              << "Check1" << false << pink;
    QTest::newRow("answer 2") << "Form1"
                              << "Check2" << false << pink;
    QTest::newRow("answer 3") << "Form1"
                              << "Check3" << false << pink;
    // The disabled state has to read as well: the palette's disabled grey, #808080, would give
    // only about 2.7:1 on this ground.
    QTest::newRow("step button, disabled") << "Form1"
                                           << "Command8" << false << QColor(255, 192, 255);
    QTest::newRow("step button, armed") << "Form1"
                                        << "Command8" << true << QColor(255, 192, 255);
    QTest::newRow("chooser's heading") << "Form2"
                                       << "Label1" << false << QColor(128, 255, 128);
    QTest::newRow("chooser's button") << "Form2"
                                      << "Command1" << false << QColor(255, 128, 128);
    const QColor lilac(236, 138, 253);
    QTest::newRow("options' heading") << "Form6"
                                      << "Label1" << false << lilac;
    QTest::newRow("option 1") << "Form6"
                              << "Check1" << false << lilac;
    QTest::newRow("option 2") << "Form6"
                              << "Check2" << false << lilac;
    QTest::newRow("option 3") << "Form6"
                              << "Check3" << false << lilac;
    // The reverse of the red title: this ground has a luminance of about 0.15, so black stops near
    // 4.0:1 and white reaches about 5.2:1.
    QTest::newRow("options' button") << "Form6"
                                     << "Command1" << false << QColor(192, 0, 192);
    const QColor lavender(192, 192, 255);
    QTest::newRow("About's title") << "frmAbout"
                                   << "lblTitle" << false << lavender;
    QTest::newRow("About's version") << "frmAbout"
                                     << "lblVersion" << false << lavender;
    QTest::newRow("About's text") << "frmAbout"
                                  << "lblDisclaimer" << false << lavender;
}

// The ground is the design's, and the text on it stands at 4.5:1 or more: enough of its pixels
// (the cores of the strokes) reach it, not one stray pixel.
void DarkPaletteTest::textOnFixedGroundsReads()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(bool, armed);
    QFETCH(QColor, ground);

    // QFETCH has declared a local string named control, so the method needs this->.
    QWidget *widget = this->control(window, control, armed);
    QVERIFY(widget);
    const Measured seen = measure(widget);
    // The ground comes first, because legible is counted against the ground found in the picture
    // and means little if that is the wrong one.
    QCOMPARE(name(seen.ground), ground.name());
    // The message gives the best ratio as well, which tells text that is too faint from text with
    // too few pixels.
    QVERIFY2(seen.legible >= 20, qPrintable(QStringLiteral("%1 pixels reach 4.5:1, the best %2:1")
                                                .arg(seen.legible)
                                                .arg(seen.best, 0, 'f', 2)));
}

void DarkPaletteTest::groundsThatFollowThePaletteFollowIt_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QColor>("ground");

    // The expected colour comes from the palette the test set, not from the widget's own, so a
    // control that kept a fixed ground cannot agree with itself.
    const QPalette dark = darkPalette();
    QTest::newRow("result window's text") << "Form5"
                                          << "Text1" << dark.color(QPalette::Base);
    QTest::newRow("chooser's file list") << "Form2"
                                         << "File1" << dark.color(QPalette::Base);
    QTest::newRow("chooser's folder list") << "Form2"
                                           << "Dir1" << dark.color(QPalette::Base);
}

void DarkPaletteTest::groundsThatFollowThePaletteFollowIt()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QColor, ground);

    QWidget *widget = this->control(window, control, false);
    QVERIFY(widget);
    const Measured seen = measure(widget);
    QCOMPARE(name(seen.ground), ground.name());
    // The two lists are checked for their ground alone; the result window was given text, so that
    // must read as well.
    if (window == u"Form5")
        QVERIFY2(seen.legible >= 20, qPrintable(QString::number(seen.best)));
}

QTEST_MAIN(DarkPaletteTest)
#include "dark_palette_test.moc"
