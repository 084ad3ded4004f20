// SPDX-License-Identifier: GPL-3.0-or-later
// A test taken with the keyboard alone: every key goes to the widget that has the focus, as it
// would from a real keyboard, so a control that cannot be reached or does not answer its key
// shows up as a wrong focus, a wrong selection or a wrong verdict.
#include "../common/fixtures.h"
#include "../common/main_window_in_folder.h"

#include "about_box.h"
#include "chooser_dialog.h"
#include "dialogs.h"
#include "main_window.h"
#include "options_dialog.h"
#include "result_window.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace ormik;

namespace {

// Four questions. The answer to question k is scored with the points of question k + 1, so the
// answers 2, 2, 3 (the fourth is never scored) give 20 + 200 + 3 = 223. Only exactly 223 gets
// verdict 2: below it verdict 1, from 224 on verdicts 3 and 4. A verdict names its score.
const QString kTest = QStringLiteral(
    "\"Вопрос 1\",\"А1\",1,\"Б1\",2,\"В1\",3\r\n"
    "\"Вопрос 2\",\"А2\",10,\"Б2\",20,\"В2\",30\r\n"
    "\"Вопрос 3\",\"А3\",100,\"Б3\",200,\"В3\",300\r\n"
    "\"Вопрос 4\",\"А4\",1,\"Б4\",2,\"В4\",3\r\n"
    "\"Ответ\",\"\",223,223,224,224,225\r\n"
    "\"Теперь можно нажать Ответ\",\"Меньше 223\",\"Ровно 223\",\"Ровно 224\",\"Больше 224\","
    "\"\",\"\"\r\n");

QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(none)");
}

// A key pressed and released on whatever has the focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus, "no widget has the keyboard focus");
    QTest::keyClick(focus, key, modifiers);
}

void tab()
{
    press(Qt::Key_Tab);
}

void backtab()
{
    press(Qt::Key_Backtab, Qt::ShiftModifier);
}

} // namespace

class KeyboardTest : public fixtures::MainWindowInFolder {
    Q_OBJECT

private slots:
    void tabFollowsTheLaidOutOrder();
    void wholeTestByKeyboard();
    void shortcutOpensTheChooser_data();
    void shortcutOpensTheChooser();
    void arrowsStopAtTheGroupsEnds_data();
    void arrowsStopAtTheGroupsEnds();
    void heldEnterPressesOnce_data();
    void heldEnterPressesOnce();
    void heldEnterOnTheFileListConfirmsOnce();
    void chooserKeys_data();
    void chooserKeys();
    void everyControlHasAName();
    void focusComesBackWhenAWindowGoes_data();
    void focusComesBackWhenAWindowGoes();

private:
    template <typename T = QWidget> T *control(const QString &name) const
    {
        return form()->findChild<T *>(name);
    }
    QString label1() const
    {
        return form()->dialogs().chooser()->findChild<QLabel *>(QStringLiteral("Label1"))->text();
    }
    // From the main window with the focus on Command2: Space opens the chooser, and the first
    // Down on the file list selects a.tst. Leaves the focus on the file list.
    void openChooserAndSelectFirstFile();

    void fillFolder() override
    {
        // a.tst is the test; z.tst after it shows that the arrows move the selection.
        for (const char *name : {"a.tst", "z.tst"})
            write(QLatin1String(name), fixtures::cp1251(kTest));
        write(QStringLiteral("readme.txt"), {});
    }
    void opened() override { QVERIFY(QTest::qWaitForWindowActive(form())); }
};

void KeyboardTest::tabFollowsTheLaidOutOrder()
{
    // The only thing a taker can do at first is to choose a test.
    QCOMPARE(focusName(), QStringLiteral("Command2"));

    // Before a test is chosen the step button is disabled and out of the order. The options are
    // one group and so one stop, where the arrows take over.
    const QStringList idle = {"Command3", "Command4", "Command5", "Command6", "Command7",
                              "Check1",   "Text1",    "Command1", "Command2"};
    QStringList seen;
    for (qsizetype i = 0; i < idle.size(); ++i) {
        tab();
        seen << focusName();
    }
    QCOMPARE(seen, idle);

    // Armed, the step button takes the focus at once, and Tab and Shift+Tab run the whole order.
    form()->armQuestionnaire();
    QVERIFY(QTest::qWaitForWindowActive(form()));
    QCOMPARE(focusName(), QStringLiteral("Command8"));
    const QStringList forward = {"Text1",    "Command1", "Command2", "Command3", "Command4",
                                 "Command5", "Command6", "Command7", "Check1",   "Command8"};
    seen.clear();
    for (qsizetype i = 0; i < forward.size(); ++i) {
        tab();
        seen << focusName();
    }
    QCOMPARE(seen, forward);
    QStringList backward(forward.rbegin() + 1, forward.rend());
    backward << forward.last();
    seen.clear();
    for (qsizetype i = 0; i < backward.size(); ++i) {
        backtab();
        seen << focusName();
    }
    QCOMPARE(seen, backward);
}

void KeyboardTest::openChooserAndSelectFirstFile()
{
    QCOMPARE(focusName(), QStringLiteral("Command2"));
    press(Qt::Key_Space);
    ChooserDialog *chooser = form()->dialogs().chooser();
    QVERIFY(chooser);
    QVERIFY(QTest::qWaitForWindowActive(chooser));
    QCOMPARE(focusName(), QStringLiteral("Dir1"));
    tab();
    QCOMPARE(focusName(), QStringLiteral("Drive1"));
    tab();
    QCOMPARE(focusName(), QStringLiteral("File1"));
    auto *file1 = chooser->findChild<QListView *>(QStringLiteral("File1"));
    QTRY_COMPARE(file1->model()->rowCount(), 2);
    // Tabbing in selects nothing: the label changes on a selection alone.
    QCOMPARE(label1(), QStringLiteral("Выберите желаемый тест"));
    press(Qt::Key_Down);
    QCOMPARE(label1(), QStringLiteral("a.tst"));
}

void KeyboardTest::wholeTestByKeyboard()
{
    auto *step = control<QPushButton>(QStringLiteral("Command8"));
    const auto checked = [this](int number) {
        return control<QRadioButton>(QStringLiteral("Check%1").arg(number))->isChecked();
    };

    openChooserAndSelectFirstFile();
    if (QTest::currentTestFailed())
        return;
    ChooserDialog *chooser = form()->dialogs().chooser();
    press(Qt::Key_Down);
    QCOMPARE(label1(), QStringLiteral("z.tst"));
    press(Qt::Key_Up);
    QCOMPARE(label1(), QStringLiteral("a.tst"));
    tab();
    QCOMPARE(focusName(), QStringLiteral("Command1"));
    press(Qt::Key_Return);
    QVERIFY(!chooser->isVisible());
    QCOMPARE(form()->channel().fileName(), path(QStringLiteral("a.tst")));

    // Back in the main window, Enter on the armed step button starts at once.
    QVERIFY(QTest::qWaitForWindowActive(form()));
    QCOMPARE(focusName(), QStringLiteral("Command8"));
    QCOMPARE(step->text(), QStringLiteral("Начать тестирование"));
    press(Qt::Key_Return);
    QCOMPARE(form()->text(), QStringLiteral("Вопрос 1"));
    QCOMPARE(focusName(), QStringLiteral("Command8"));

    // Question 1: no option picked yet; Shift+Tab enters the answers at the first, whichever
    // side the key comes from, and Down picks Check2.
    backtab();
    QCOMPARE(focusName(), QStringLiteral("Check1"));
    QVERIFY(!checked(1));
    press(Qt::Key_Down);
    QCOMPARE(focusName(), QStringLiteral("Check2"));
    QVERIFY(checked(2));
    tab();
    QCOMPARE(focusName(), QStringLiteral("Command8"));
    press(Qt::Key_Space);
    QCOMPARE(form()->text(), QStringLiteral("Вопрос 2"));

    // Question 2: the runner cleared the selection, so the answers are entered at the first
    // again, not where the last pick was.
    QVERIFY(!checked(1) && !checked(2) && !checked(3));
    backtab();
    QCOMPARE(focusName(), QStringLiteral("Check1"));
    press(Qt::Key_Down);
    QVERIFY(checked(2));
    tab();
    press(Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(form()->text(), QStringLiteral("Вопрос 3"));

    // Question 3: an arrow picks from a cleared selection too.
    QVERIFY(!checked(2));
    backtab();
    QCOMPARE(focusName(), QStringLiteral("Check1"));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    QCOMPARE(focusName(), QStringLiteral("Check3"));
    QVERIFY(checked(3));
    press(Qt::Key_Left);
    QVERIFY(checked(2) && !checked(3));
    press(Qt::Key_Right);
    QVERIFY(checked(3) && !checked(2));
    tab();
    press(Qt::Key_Return);
    QCOMPARE(form()->text(), QStringLiteral("Вопрос 4"));

    // Question 4 is never scored; its step reads the result and the verdict.
    press(Qt::Key_Return);
    QCOMPARE(form()->text(), QStringLiteral("Ровно 223"));
    QCOMPARE(step->text(), QStringLiteral("Выберите следующий тест"));
}

void KeyboardTest::arrowsStopAtTheGroupsEnds_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("key");

    QTest::newRow("Down on the last option") << "Check3" << int(Qt::Key_Down);
    QTest::newRow("Right on the last option") << "Check3" << int(Qt::Key_Right);
    QTest::newRow("Up on the first option") << "Check1" << int(Qt::Key_Up);
    QTest::newRow("Left on the first option") << "Check1" << int(Qt::Key_Left);
}

void KeyboardTest::arrowsStopAtTheGroupsEnds()
{
    QFETCH(QString, option);
    QFETCH(int, key);

    auto *picked = control<QRadioButton>(option);
    picked->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    QVERIFY(picked->isChecked());
    press(Qt::Key(key));
    QCOMPARE(focusName(), option);
    for (const char *name : {"Check1", "Check2", "Check3"})
        QCOMPARE(control<QRadioButton>(QLatin1String(name))->isChecked(), option == name);
}

void KeyboardTest::heldEnterPressesOnce_data()
{
    QTest::addColumn<bool>("inChooser"); // else the main window's title button
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("Return, main window") << false << int(Qt::Key_Return) << 0;
    QTest::newRow("keypad Enter, main window")
        << false << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Return, chooser") << true << int(Qt::Key_Return) << 0;
}

// A held key sends presses marked as repeats until it is let go; only the first one counts.
void KeyboardTest::heldEnterPressesOnce()
{
    QFETCH(bool, inChooser);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    QWidget *window = form();
    if (inChooser) {
        window = form()->dialogs().showChooser();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    auto *button = window->findChild<QPushButton *>(QStringLiteral("Command1"));
    button->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), button);
    QSignalSpy clicks(button, &QPushButton::clicked);
    const auto modifier = Qt::KeyboardModifiers(modifiers);
    for (const bool repeat : {false, true, true, true}) {
        QKeyEvent held(QEvent::KeyPress, key, modifier, QString(), repeat);
        QApplication::sendEvent(button, &held);
    }
    QKeyEvent release(QEvent::KeyRelease, key, modifier);
    QApplication::sendEvent(button, &release);
    QCOMPARE(clicks.size(), 1);
}

// The repeats of a held Enter on the file list do not confirm the file again: that would open it
// anew and take the taker back to the start of a test already begun.
void KeyboardTest::heldEnterOnTheFileListConfirmsOnce()
{
    openChooserAndSelectFirstFile();
    if (QTest::currentTestFailed())
        return;
    QWidget *file1 = QApplication::focusWidget();
    QCOMPARE(focusName(), QStringLiteral("File1"));
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(file1, &first);
    QVERIFY(form()->channel().isOpen());
    auto *step = control<QPushButton>(QStringLiteral("Command8"));
    step->click(); // the test begins while the key is still held
    const QString begun = step->text();
    QVERIFY(begun != QStringLiteral("Начать тестирование"));
    for (int i = 0; i < 3; ++i) {
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(file1, &held);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(file1, &release);
    QCOMPARE(step->text(), begun);
}

void KeyboardTest::shortcutOpensTheChooser_data()
{
    QTest::addColumn<int>("backtabs"); // from Command2
    QTest::addColumn<QString>("focus");

    QTest::newRow("on the choose button") << 0 << "Command2";
    QTest::newRow("on the title button") << 1 << "Command1";
    QTest::newRow("in the text area") << 2 << "Text1";
}

void KeyboardTest::shortcutOpensTheChooser()
{
    QFETCH(int, backtabs);
    QFETCH(QString, focus);

    for (int i = 0; i < backtabs; ++i)
        backtab();
    QCOMPARE(focusName(), focus);
    press(Qt::Key_O, Qt::ControlModifier);
    ChooserDialog *chooser = form()->dialogs().chooser();
    QVERIFY(chooser);
    QVERIFY(chooser->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(chooser));
    QCOMPARE(focusName(), QStringLiteral("Dir1"));
    QCOMPARE(form()->text().left(5), QStringLiteral("ОРМИК")); // nothing typed into Text1
}

void KeyboardTest::chooserKeys_data()
{
    QTest::addColumn<int>("tabs"); // from the file list
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("confirms");

    const int keypad = int(Qt::KeypadModifier);
    // Enter on the selected file confirms it, as in every file dialog.
    QTest::newRow("Return on the file list") << 0 << "File1" << int(Qt::Key_Return) << 0 << true;
    QTest::newRow("Enter on the file list") << 0 << "File1" << int(Qt::Key_Enter) << keypad << true;
    QTest::newRow("Escape on the file list") << 0 << "File1" << int(Qt::Key_Escape) << 0 << false;
    QTest::newRow("Return on the folder list") << 2 << "Dir1" << int(Qt::Key_Return) << 0 << false;
    QTest::newRow("Enter on the folder list")
        << 2 << "Dir1" << int(Qt::Key_Enter) << keypad << false;
    QTest::newRow("Escape on the folder list") << 2 << "Dir1" << int(Qt::Key_Escape) << 0 << false;
    QTest::newRow("Return on the drive list") << 3 << "Drive1" << int(Qt::Key_Return) << 0 << false;
    QTest::newRow("Escape on the drive list") << 3 << "Drive1" << int(Qt::Key_Escape) << 0 << false;
    QTest::newRow("Escape on the button") << 1 << "Command1" << int(Qt::Key_Escape) << 0 << false;
    QTest::newRow("Return on the button") << 1 << "Command1" << int(Qt::Key_Return) << 0 << true;
    QTest::newRow("Enter on the button") << 1 << "Command1" << int(Qt::Key_Enter) << keypad << true;
    QTest::newRow("Space on the button") << 1 << "Command1" << int(Qt::Key_Space) << 0 << true;
}

void KeyboardTest::chooserKeys()
{
    QFETCH(int, tabs);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, confirms);

    openChooserAndSelectFirstFile();
    if (QTest::currentTestFailed())
        return;
    for (int i = 0; i < tabs; ++i)
        tab();
    QCOMPARE(focusName(), focus);
    press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    auto *step = control<QPushButton>(QStringLiteral("Command8"));
    QCOMPARE(form()->dialogs().chooser()->isVisible(), !confirms);
    QCOMPARE(form()->channel().isOpen(), confirms);
    QCOMPARE(step->isEnabled(), confirms);
    QCOMPARE(label1(), QStringLiteral("a.tst")); // no key there lost the selection
    if (confirms) {
        QVERIFY(QTest::qWaitForWindowActive(form()));
        QCOMPARE(focusName(), QStringLiteral("Command8"));
    }
}

void KeyboardTest::everyControlHasAName()
{
    // Every window that the main window opens, with every control a screen reader can meet. The
    // inner parts of the lists and the text areas have no object name; a frame or an etched line
    // takes no focus and shows nothing to read, and readers pass over it.
    const QList<QWidget *> windows = {form(), form()->dialogs().showChooser(),
                                      form()->dialogs().showOptions(),
                                      form()->dialogs().showAbout()};
    QStringList nameless;
    for (QWidget *window : windows) {
        QList<QWidget *> widgets = window->findChildren<QWidget *>();
        widgets.prepend(window);
        for (QWidget *widget : std::as_const(widgets)) {
            if (widget->objectName().isEmpty() || widget->objectName().startsWith(u"qt_"))
                continue;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(accessible);
            const QAccessible::Role role = accessible->role();
            if (widget->focusPolicy() == Qt::NoFocus &&
                (role == QAccessible::Border || role == QAccessible::Client))
                continue;
            if (accessible->text(QAccessible::Name).trimmed().isEmpty())
                nameless << window->objectName() + u'.' + widget->objectName();
        }
    }
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral(", "))));
}

void KeyboardTest::focusComesBackWhenAWindowGoes_data()
{
    QTest::addColumn<QString>("window"); // "Form5" is the result window
    QTest::addColumn<QString>("button"); // pressed to close it; empty: its close box

    QTest::newRow("the chooser, by its close box") << "Form2"
                                                   << "";
    QTest::newRow("the options, by «П р и н я т ь»") << "Form6"
                                                     << "Command1";
    QTest::newRow("the options, by their close box") << "Form6"
                                                     << "";
    QTest::newRow("the About box, by OK") << "frmAbout"
                                          << "cmdOK";
    QTest::newRow("the About box, by its close box") << "frmAbout"
                                                     << "";
    QTest::newRow("the result window, by its close box") << "Form5"
                                                         << "";
}

// The main window is a tool window, which neither a window manager nor Alt+Tab brings forward:
// when another window of the program goes, the main window takes the keyboard back itself.
void KeyboardTest::focusComesBackWhenAWindowGoes()
{
    QFETCH(QString, window);
    QFETCH(QString, button);

    QWidget *other = window == u"Form5" ? ResultWindow::showShared() : this->window(window);
    QVERIFY(other && other != form());
    other->activateWindow();
    // Generous waits: a loaded machine can be slow to hand the activation over.
    QVERIFY(QTest::qWaitForWindowActive(other, 20000));
    QCOMPARE(QApplication::activeWindow(), other);

    if (button.isEmpty()) {
        QVERIFY(other->close());
    } else {
        auto *push = other->findChild<QPushButton *>(button);
        QVERIFY(push);
        QTest::mouseClick(push, Qt::LeftButton);
    }
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), form(), 20000);
    // Keys go to the main window's controls again.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus && form()->isAncestorOf(focus), qPrintable(focusName()));
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
