// SPDX-License-Identifier: GPL-3.0-or-later
// Every caption of every window stands whole in its control, measured with the control's font
// against the room its widget style gives the caption. CTest runs this at a display scale of 1 and
// again at a display scale of 2.
#include "../common/main_window_in_folder.h"

#include "about_box.h"
#include "captions.h"
#include "chooser_dialog.h"
#include "dialogs.h"
#include "main_window.h"
#include "option_button.h"
#include "options_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>

using namespace ormik;

namespace {

// Whether `room` is a place where a caption of `control` can be read: within the control, on a
// button within its frame, and on an option clear of the mark the style draws at its left.
QString howRoomIsWrong(const QWidget *control, const QRect &room)
{
    QRect inside = control->rect();
    if (qobject_cast<const QPushButton *>(control)) {
        const int frame =
            control->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, control);
        inside.adjust(frame, frame, -frame, -frame);
    }
    if (!inside.contains(room))
        return QStringLiteral("room %1,%2 %3 x %4 is not within %5,%6 %7 x %8")
            .arg(room.x())
            .arg(room.y())
            .arg(room.width())
            .arg(room.height())
            .arg(inside.x())
            .arg(inside.y())
            .arg(inside.width())
            .arg(inside.height());
    QStyle::PixelMetric mark = QStyle::PM_CustomBase;
    if (qobject_cast<const QCheckBox *>(control))
        mark = QStyle::PM_IndicatorWidth;
    else if (qobject_cast<const QRadioButton *>(control))
        mark = QStyle::PM_ExclusiveIndicatorWidth;
    if (mark != QStyle::PM_CustomBase) {
        const int markWidth = control->style()->pixelMetric(mark, nullptr, control);
        if (room.left() < markWidth)
            return QStringLiteral("room starts at %1, on the mark %2 wide")
                .arg(room.left())
                .arg(markWidth);
    }
    return {};
}

QString captionOf(const QWidget *control)
{
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    return qobject_cast<const QAbstractButton *>(control)->text();
}

// Whether the caption of `control` stands whole in `room` in `font`, as Qt lays out the text the
// control draws: a label with its own alignment and wrapping, a button's caption centred.
// Otherwise, what is too large. One unwrapped line is held to the width alone (a line a shade
// taller than its room loses no letter); lines of their own or wrapped are held to the height too.
QString howCut(const QWidget *control, const QFont &font, const QRect &room)
{
    const QString caption = captionOf(control);
    int flags = Qt::AlignCenter;
    bool wrap = false;
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        wrap = label->wordWrap();
        flags = int(label->alignment()) | (wrap ? int(Qt::TextWordWrap) : 0);
    }
    const QRectF needed = QFontMetricsF(font).boundingRect(QRectF(room), flags, caption);
    const bool heightCounts = wrap || caption.contains(u'\n');
    if (needed.width() > room.width() || (heightCounts && needed.height() > room.height()))
        return QStringLiteral("\"%1\" needs %2 x %3 of %4 x %5")
            .arg(caption)
            .arg(needed.width())
            .arg(needed.height())
            .arg(room.width())
            .arg(room.height());
    return {};
}

} // namespace

class CaptionsTest : public fixtures::MainWindowInFolder {
    Q_OBJECT

private slots:
    void standInFaces_data();
    void standInFaces();
    void everyCaptionIsWhole_data();
    void everyCaptionIsWhole();
    void everyControlIsInTheTable();
    void longFileNameInTheChooser_data();
    void longFileNameInTheChooser();
    void fittingTakesTheLargestWholeSize_data();
    void fittingTakesTheLargestWholeSize();

private:
    void opened() override
    {
        for (const char *name : {"Form2", "Form6", "frmAbout"})
            window(QLatin1String(name));
    }
};

void CaptionsTest::standInFaces_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("family"); // the face the font really draws with
    QTest::addColumn<bool>("bold");

    // Wine's Tahoma, also for "MS Sans Serif" as on Windows (Wine's face of that name is a bitmap
    // face), Liberation for the other two.
    QTest::newRow("step button") << "Form1"
                                 << "Command8"
                                 << "Tahoma" << true;
    QTest::newRow("text area") << "Form1"
                               << "Text1"
                               << "Tahoma" << false;
    QTest::newRow("option") << "Form1"
                            << "Check1"
                            << "Tahoma" << false;
    QTest::newRow("title button") << "Form1"
                                  << "Command1"
                                  << "Liberation Serif" << true;
    QTest::newRow("chooser's button") << "Form2"
                                      << "Command1"
                                      << "Tahoma" << true;
    QTest::newRow("file list") << "Form2"
                               << "File1"
                               << "Tahoma" << false;
    QTest::newRow("options' label") << "Form6"
                                    << "Label1"
                                    << "Liberation Mono" << true;
    QTest::newRow("About text") << "frmAbout"
                                << "lblDisclaimer"
                                << "Tahoma" << false;
    QTest::newRow("About version") << "frmAbout"
                                   << "lblVersion"
                                   << "Tahoma" << false;
}

void CaptionsTest::standInFaces()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, family);
    QFETCH(bool, bold);

    QWidget *widget = this->window(window)->findChild<QWidget *>(control);
    QVERIFY(widget);
    const QFontInfo info(widget->font());
    QCOMPARE(info.family(), family);
    QCOMPARE(info.bold(), bold);
    // A bitmap face keeps its pixel size at every display scale and prints a point high.
    QVERIFY(QFontDatabase::isSmoothlyScalable(info.family(), info.styleName()));
}

void CaptionsTest::everyCaptionIsWhole_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption"); // empty: the one it has from the start
    QTest::addColumn<qreal>("points");    // the intended size

    const auto row = [](const char *window, const char *control, qreal points,
                        const char *caption = "") {
        QTest::newRow(qPrintable(
            QStringLiteral("%1 %2 %3")
                .arg(QLatin1String(window), QLatin1String(control), QString::fromUtf8(caption))))
            << window << control << QString::fromUtf8(caption) << points;
    };
    row("Form1", "Command1", 36);
    // Every caption the step button shows.
    row("Form1", "Command8", 20.25, "Выбери файл теста");
    row("Form1", "Command8", 20.25, "Начать тестирование");
    row("Form1", "Command8", 20.25, "Следующий вопрос");
    row("Form1", "Command8", 20.25, "Выберите следующий тест");
    row("Form2", "Label1", 15.75);
    row("Form2", "Command1", 8.25);
    row("Form6", "Label1", 12);
    row("Form6", "Check1", 8.25);
    row("Form6", "Check2", 8.25);
    row("Form6", "Check3", 8.25);
    row("Form6", "Command1", 14.25);
    row("frmAbout", "lblTitle", 20.25);
    row("frmAbout", "lblVersion", 8.25);
    row("frmAbout", "lblDisclaimer", 9.75);
    row("frmAbout", "cmdOK", 8.25);
}

// Whole, and at the largest size that is whole: the intended one, or a quarter point more would
// cut.
void CaptionsTest::everyCaptionIsWhole()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, caption);
    QFETCH(qreal, points);

    QWidget *widget = this->window(window)->findChild<QWidget *>(control);
    QVERIFY(widget);
    if (!caption.isEmpty())
        form()->setStepCaption(caption);
    QCOMPARE(captionOf(widget), caption.isEmpty() ? captionOf(widget) : caption);
    QVERIFY(!captionOf(widget).isEmpty());
    // The room the style gives the caption, as the program measures it: the size it fits must be
    // the largest for that very room, and any other reckoning of the button's frame would be off
    // by a pixel or two, enough to turn "a quarter point more would cut" false.
    QRect room = captionRect(widget);
    if (window == u"Form1" && control == u"Command1") {
        // The outline cuts the title button to the tab; its caption, centred in the button,
        // must stand whole in what shows of it, two pixels (an edge) clear of the outline.
        const QRect tab = (MainWindow::outline() & widget->geometry())
                              .boundingRect()
                              .adjusted(2, 2, -2, -2)
                              .translated(-widget->pos());
        const int centre = widget->width() / 2;
        const int half = std::min(centre - tab.left(), tab.right() + 1 - centre);
        room &= QRect(centre - half, tab.top(), 2 * half, tab.height());
    }
    const QString wrongRoom = howRoomIsWrong(widget, room);
    QVERIFY2(wrongRoom.isEmpty(), qPrintable(wrongRoom));
    const QString cut = howCut(widget, widget->font(), room);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    const qreal shown = widget->font().pointSizeF();
    QVERIFY2(shown <= points, qPrintable(QString::number(shown)));
    if (shown < points) {
        QFont larger = widget->font();
        larger.setPointSizeF(shown + 0.25);
        QVERIFY2(!howCut(widget, larger, room).isEmpty(),
                 qPrintable(QStringLiteral("%1 pt would be whole too").arg(shown + 0.25)));
    }
}

// The table above holds every control with a caption of every window.
void CaptionsTest::everyControlIsInTheTable()
{
    QStringList listed;
    for (const char *name :
         {"Form1 Command1", "Form1 Command8", "Form2 Label1", "Form2 Command1", "Form6 Label1",
          "Form6 Check1", "Form6 Check2", "Form6 Check3", "Form6 Command1", "frmAbout lblTitle",
          "frmAbout lblVersion", "frmAbout lblDisclaimer", "frmAbout cmdOK"})
        listed << QString::fromLatin1(name);
    QStringList missing;
    for (const char *windowName : {"Form1", "Form2", "Form6", "frmAbout"}) {
        QWidget *top = window(QString::fromLatin1(windowName));
        QVERIFY(top);
        for (QWidget *widget : top->findChildren<QWidget *>()) {
            // The answer options lay their captions out themselves; see the main window's tests.
            if (qobject_cast<OptionButton *>(widget) ||
                (!qobject_cast<QLabel *>(widget) && !qobject_cast<QAbstractButton *>(widget)))
                continue;
            // A label never shown (one that names a control to a screen reader) has no room.
            if (widget->isHidden())
                continue;
            if (captionOf(widget).isEmpty())
                continue;
            const QString name = QString::fromLatin1(windowName) + u' ' + widget->objectName();
            if (!listed.contains(name))
                missing << name;
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

void CaptionsTest::longFileNameInTheChooser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("whole"); // false: too long even at the smallest size

    QTest::newRow("short") << "a.tst" << true;
    QTest::newRow("wider than the label at the intended size")
        << "тревожность_перед_экзаменом_для_студентов.tst" << true;
    QTest::newRow("too long for any size") << QString(120, u'ж') + QStringLiteral(".tst") << false;
}

// The label names the selected file whole, smaller where it must be; a name too long for that
// is cut in the middle, with ".tst" still in view and the whole name in the tooltip.
void CaptionsTest::longFileNameInTheChooser()
{
    QFETCH(QString, name);
    QFETCH(bool, whole);

    write(name, {});
    reopen();
    ChooserDialog *chooser = form()->dialogs().chooser();
    auto *file1 = chooser->findChild<QListView *>(QStringLiteral("File1"));
    QTRY_COMPARE(file1->model()->rowCount(), 1);
    file1->setCurrentIndex(file1->model()->index(0, 0));
    auto *label1 = chooser->findChild<QLabel *>(QStringLiteral("Label1"));
    const QString cut = howCut(label1, label1->font(), label1->contentsRect());
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    if (whole) {
        QCOMPARE(label1->text(), name);
        QVERIFY(label1->toolTip().isEmpty());
    } else {
        QVERIFY(label1->text().contains(QChar(0x2026)));
        QVERIFY(label1->text().endsWith(QStringLiteral(".tst")));
        QCOMPARE(label1->toolTip(), name);
    }
    QVERIFY(QFile::remove(path(name)));
}

void CaptionsTest::fittingTakesTheLargestWholeSize_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("width");  // 0: every width from 20 to 420 pixels
    QTest::addColumn<int>("height"); // 0: every height from 6 to 160 pixels

    // Hinting makes a line's width grow unevenly with the size, so a first guess from the
    // widths falls on either side of the answer somewhere in a sweep.
    QTest::newRow("one line, narrower and narrower") << "Выберите следующий тест" << 0 << 40;
    QTest::newRow("lines of their own, narrower and narrower")
        << "Начать\nтестирование" << 0 << 400;
    QTest::newRow("lines of their own, lower and lower") << "Первая\nвторая\nтретья" << 1000 << 0;
    QTest::newRow("a single line is held to its width alone") << "Выберите тест" << 1000 << 0;
}

// A control's caption gets the largest size, in quarter points up to the one intended, at which
// it stands whole; one that is whole at no size gets the smallest and is reported cut.
void CaptionsTest::fittingTakesTheLargestWholeSize()
{
    QFETCH(QString, caption);
    QFETCH(int, width);
    QFETCH(int, height);

    // The face and size of the step button, the largest shrinking caption.
    QFont font =
        window(QStringLiteral("Form1"))->findChild<QWidget *>(QStringLiteral("Command8"))->font();
    font.setPointSizeF(20.25);
    QLabel label(caption);
    label.setWordWrap(false);
    const int last = width == 0 ? 420 : 160;
    for (int size = width == 0 ? 20 : 6; size <= last; ++size) {
        label.setFixedSize(width == 0 ? size : width, height == 0 ? size : height);
        const QRect room = label.contentsRect();
        const QString where = QStringLiteral("in %1 x %2").arg(room.width()).arg(room.height());
        const bool whole = fitCaption(&label, font);
        const qreal shown = label.font().pointSizeF();
        const QString cut = howCut(&label, label.font(), room);
        QVERIFY2(whole == cut.isEmpty(), qPrintable(where + u' ' + cut));
        QVERIFY2(shown <= font.pointSizeF() && shown >= kSmallestCaptionPoints,
                 qPrintable(QStringLiteral("%1 pt %2").arg(shown).arg(where)));
        if (!whole)
            QVERIFY2(shown == kSmallestCaptionPoints, qPrintable(where));
        if (whole && shown < font.pointSizeF()) {
            QFont larger = label.font();
            larger.setPointSizeF(shown + 0.25);
            QVERIFY2(!howCut(&label, larger, room).isEmpty(),
                     qPrintable(QStringLiteral("%1 pt was chosen %2, but %3 pt is whole too")
                                    .arg(shown)
                                    .arg(where)
                                    .arg(shown + 0.25)));
        }
    }
}

QTEST_MAIN(CaptionsTest)
#include "captions_test.moc"
