// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told beyond the controls' names: the announcement after each step while
// the keyboard focus stays on the step button, long texts described whole, where the keys land
// in the answers, the kinds of the windows, and what the chooser says of its folder and file.
// The e2e test e2e_screen_reader hears what the real screen reader makes of it.
#include "../common/fixtures.h"
#include "../common/main_window_in_folder.h"

#include "chooser_dialog.h"
#include "dialogs.h"
#include "editor_window.h"
#include "main_window.h"
#include "options_dialog.h"
#include "result_window.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace ormik;

namespace {

// Has no line break of its own, so it reaches more than one line only by wrapping, and the
// description expected of it is this very string.
const QString kLongQuestion = QStringLiteral(
    "Вспомните последний экзамен, к которому вы готовились дольше обычного, и скажите, как "
    "вы себя чувствовали накануне вечером, когда всё уже было повторено");
// Holds a real CR LF inside one quoted field, so the expected descriptions use simplified(), which
// turns the break into a single space.
const QString kLongVerdict = QStringLiteral(
    "Экзамены вызывают у вас сильную тревогу.\r\nВы не обязаны справляться с ней в одиночку: "
    "поговорите с близкими, а если тревога мешает учиться и жить, обратитесь к психологу.");

// Builds a questionnaire of two questions with three answers each; the second question leaves its
// middle answer empty. Three clicks on the step button go through it: question 1, question 2,
// verdict. The same verdict fills four fields, so the tests need not care which of these is
// picked. Both texts are put between the quotes unescaped, so they must not hold a double quote.
QString questionnaire(const QString &firstQuestion, const QString &verdict)
{
    return QStringLiteral("\"%1\",\"А1\",1,\"Б1\",2,\"В1\",3\r\n"
                          "\"Вопрос 2\",\"А2\",1,\"\",2,\"В2\",3\r\n"
                          "\"Ответ\",\"\",100,100,100,100,100\r\n"
                          "\"Теперь можно нажать Ответ\",\"%2\",\"%2\",\"%2\",\"%2\",\"\",\"\"\r\n")
        .arg(firstQuestion, verdict);
}

// What the window has a screen reader told since the last call, as the hidden object that the
// announcement's focus event names: the offscreen platform has no accessibility bridge to catch
// the event itself on.
QStringList announced(QWidget *window)
{
    // Reading also empties: each note found is deleted, so a call whose result is ignored serves
    // to drop what was told before the step under test.
    QStringList told;
    for (QWidget *note : window->findChildren<QWidget *>(QStringLiteral("announcement"))) {
        told << note->accessibleName();
        // findChildren() returned a list of its own, so deleting a child here does not disturb the
        // loop.
        delete note;
    }
    return told;
}

// Gives a readable name even when nothing has the focus, so a failed comparison shows "(none)"
// rather than crashing on a null widget.
QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(none)");
}

} // namespace

// Each test starts from the form of the fixture, brings it to a state through real clicks and
// keys, then reads back what assistive technology would get: the hidden notes through announced(),
// the focus through focusName(), and descriptions, roles and label relations from the widgets. The
// _data functions supply the rows, and QFETCH must name their columns with the same types.
class ScreenReaderTest : public fixtures::MainWindowInFolder {
    Q_OBJECT

private slots:
    void stepIsAnnounced_data();
    void stepIsAnnounced();
    void longTextIsDescribedWhole_data();
    void longTextIsDescribedWhole();
    void keysEnterTheAnswersAtTheChosenOne_data();
    void keysEnterTheAnswersAtTheChosenOne();
    void arrowAtTheEndSelectsAndSaysSo_data();
    void arrowAtTheEndSelectsAndSaysSo();
    void windowsHaveTheirKinds_data();
    void windowsHaveTheirKinds();
    void chooserSaysWhereItStands();
    void fieldsAreNamedInFull_data();
    void fieldsAreNamedInFull();

private:
    // Finds a control of the form by object name and type; the result is null when either does not
    // match, and the callers use it unchecked.
    template <typename T = QWidget> T *control(const QString &name) const
    {
        return form()->findChild<T *>(name);
    }
    // Opens a file and checks the state the tests count their steps from: no error text, an active
    // window and the focus on the step button. No question has been stepped to yet, so the first
    // click shows question 1.
    void start(const QString &file)
    {
        QCOMPARE(form()->openQuestionnaire(path(file)), QString());
        QVERIFY(QTest::qWaitForWindowActive(form()));
        QCOMPARE(focusName(), QStringLiteral("Command8"));
    }

    // chooserSaysWhereItStands() waits for exactly two rows in the file list, so a file added here
    // may need that number changed too.
    void fillFolder() override
    {
        write(QStringLiteral("a.tst"), fixtures::cp1251(questionnaire("Вопрос 1", "Итог")));
        write(QStringLiteral("long.tst"),
              fixtures::cp1251(questionnaire(kLongQuestion, kLongVerdict)));
    }
    // The keyboard focus is read for the whole application, and a widget has it only while its
    // window is active.
    void opened() override { QVERIFY(QTest::qWaitForWindowActive(form())); }
};

void ScreenReaderTest::stepIsAnnounced_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("told"); // by the last step; empty: nothing

    // The caption is told because this click changes it. The next row expects no caption, as the
    // button then keeps the one it has.
    QTest::newRow("the first step tells the new caption, the question and its answers")
        << 1 << "Следующий вопрос. Вопрос 1. Ответы. 1: А1; 2: Б1; 3: В1.";
    // Answers keep their own numbers: the second of "А2", "", "В2" is empty, so the list goes from
    // 1 straight to 3 and is not renumbered.
    QTest::newRow("a later step tells the question, an empty answer left out")
        << 2 << "Вопрос 2. Ответы. 1: А2; 3: В2.";
    QTest::newRow("the verdict step leaves the telling to the result window") << 3 << "";
}

void ScreenReaderTest::stepIsAnnounced()
{
    QFETCH(int, steps);
    QFETCH(QString, told);

    start(QStringLiteral("a.tst"));
    for (int i = 0; i < steps; ++i) {
        // Drops the notes of the step before, so that after the loop only the last click's remain.
        // With 2 steps, the note for question 1 is thrown away here on the second pass.
        announced(form());
        control<QPushButton>(QStringLiteral("Command8"))->click();
    }
    // An empty row means no note at all, which differs from one note with an empty text.
    QCOMPARE(announced(form()), told.isEmpty() ? QStringList() : QStringList{told});
    // The sighted taker's keys stay as they were: Space steps on.
    if (steps < 3)
        QCOMPARE(focusName(), QStringLiteral("Command8"));
}

void ScreenReaderTest::longTextIsDescribedWhole_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("inResultWindow");
    QTest::addColumn<QString>("described"); // empty: a text read whole on its one line

    // An empty description is an expectation too: a short text must not be given one.
    QTest::newRow("a question on one line") << "a.tst" << 1 << false << "";
    QTest::newRow("a question over lines") << "long.tst" << 1 << false << kLongQuestion;
    QTest::newRow("a verdict over lines, in the text area")
        << "long.tst" << 3 << false << kLongVerdict.simplified();
    QTest::newRow("a verdict over lines, in the result window")
        << "long.tst" << 3 << true << kLongVerdict.simplified();
    QTest::newRow("a short verdict, in the result window") << "a.tst" << 3 << true << "";
}

void ScreenReaderTest::longTextIsDescribedWhole()
{
    QFETCH(QString, file);
    QFETCH(int, steps);
    QFETCH(bool, inResultWindow);
    QFETCH(QString, described);

    start(file);
    for (int i = 0; i < steps; ++i)
        control<QPushButton>(QStringLiteral("Command8"))->click();
    QWidget *window = form();
    if (inResultWindow) {
        // Only fetches the window and does not show it, so the steps themselves must have made it;
        // null fails the next check.
        window = ResultWindow::shared();
        QVERIFY(window);
    }
    // The form and the result window both call their text box Text1, so one lookup serves either.
    auto *box = window->findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    QVERIFY(box);
    QCOMPARE(box->accessibleDescription(), described);
}

void ScreenReaderTest::keysEnterTheAnswersAtTheChosenOne_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<int>("chosen"); // 0: none
    QTest::addColumn<QString>("lands");

    // With nothing chosen, going backwards still lands on the first answer, not on the last one,
    // which is the nearest in reverse order.
    QTest::newRow("Shift+Tab from the step button, none chosen")
        << "Command8" << true << 0 << "Check1";
    QTest::newRow("Shift+Tab from the step button, answer 3 chosen")
        << "Command8" << true << 3 << "Check3";
    QTest::newRow("Tab from the exit button, none chosen") << "Command7" << false << 0 << "Check1";
    QTest::newRow("Tab from the exit button, answer 2 chosen")
        << "Command7" << false << 2 << "Check2";
}

void ScreenReaderTest::keysEnterTheAnswersAtTheChosenOne()
{
    QFETCH(QString, from);
    QFETCH(bool, backwards);
    QFETCH(int, chosen);
    QFETCH(QString, lands);

    start(QStringLiteral("a.tst"));
    control<QPushButton>(QStringLiteral("Command8"))->click();
    // 0 leaves the answers as the step left them; otherwise the number picks Check1 to Check3.
    if (chosen)
        control<QRadioButton>(QStringLiteral("Check%1").arg(chosen))->setChecked(true);
    // The focus is set with a neutral reason, so the only Tab movement is the one made by the key
    // press below.
    control(from)->setFocus(Qt::OtherFocusReason);
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still set.
    QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                    backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(focusName(), lands);
}

void ScreenReaderTest::arrowAtTheEndSelectsAndSaysSo_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("told");

    // Up and Left have no answer before the first, as Down and Right have none after the last, so
    // the key has to act on the answer it is pressed on.
    QTest::newRow("Up on the first") << "Check1" << int(Qt::Key_Up) << "А1, выбрано";
    QTest::newRow("Left on the first") << "Check1" << int(Qt::Key_Left) << "А1, выбрано";
    QTest::newRow("Down on the last") << "Check3" << int(Qt::Key_Down) << "В1, выбрано";
    QTest::newRow("Right on the last") << "Check3" << int(Qt::Key_Right) << "В1, выбрано";
}

void ScreenReaderTest::arrowAtTheEndSelectsAndSaysSo()
{
    QFETCH(QString, option);
    QFETCH(int, key);
    QFETCH(QString, told);

    start(QStringLiteral("a.tst"));
    control<QPushButton>(QStringLiteral("Command8"))->click();
    auto *picked = control<QRadioButton>(option);
    picked->setFocus(Qt::TabFocusReason);
    // Clears what the step and the focus change told, so that only the key press is judged.
    announced(form());
    QTest::keyClick(picked, Qt::Key(key));
    QVERIFY(picked->isChecked());
    // The focus must not wrap round to the answer at the other end.
    QCOMPARE(focusName(), option);
    QCOMPARE(announced(form()), QStringList{told});
    // Once it is selected, the same key does nothing more, and says nothing.
    QTest::keyClick(picked, Qt::Key(key));
    QCOMPARE(announced(form()), QStringList());
}

void ScreenReaderTest::windowsHaveTheirKinds_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("role");

    QTest::newRow("main window") << "Form1" << int(QAccessible::Window);
    QTest::newRow("chooser") << "Form2" << int(QAccessible::Dialog);
    QTest::newRow("About box") << "frmAbout" << int(QAccessible::Dialog);
    QTest::newRow("options dialog") << "Form6" << int(QAccessible::Dialog);
    QTest::newRow("result window") << "Form5" << int(QAccessible::Window);
}

void ScreenReaderTest::windowsHaveTheirKinds()
{
    QFETCH(QString, window);
    QFETCH(int, role);

    // The local string hides the fixture's window() function, hence this->. The result window is
    // taken from its own class instead.
    QWidget *shown = window == u"Form5" ? ResultWindow::showShared() : this->window(window);
    QVERIFY(shown);
    // Qt keeps the interface and owns it, so it is not deleted here.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(shown);
    QVERIFY(iface);
    QCOMPARE(int(iface->role()), role);
}

void ScreenReaderTest::chooserSaysWhereItStands()
{
    QWidget *chooser = window(QStringLiteral("Form2"));
    auto *dir1 = chooser->findChild<QListView *>(QStringLiteral("Dir1"));
    auto *file1 = chooser->findChild<QListView *>(QStringLiteral("File1"));
    QVERIFY(dir1 && file1);
    // The expected folder is the current directory of the process, so the chooser must stand there
    // when it opens.
    QCOMPARE(dir1->accessibleDescription(),
             QStringLiteral("Открыта папка ") + QDir::current().absolutePath());
    QCOMPARE(file1->accessibleDescription(), QStringLiteral("Файл не выбран"));

    // On Linux a combo box is named by its item; a label names the drive list.
    QAccessibleInterface *drive1 =
        QAccessible::queryAccessibleInterface(chooser->findChild<QWidget *>("Drive1"));
    // Each entry pairs a related interface with its relation; the size is checked before first()
    // is used.
    const auto labels = drive1->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("Диски"));

    // The first arrow in the file list chooses the file it stands on (that a screen reader
    // hears it, e2e_screen_reader holds), and the description names it.
    QTRY_COMPARE(file1->model()->rowCount(file1->rootIndex()), 2);
    file1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(file1, Qt::Key_Down);
    // The current item and the selected one are separate things in a Qt view; the arrow must bring
    // both to the same file.
    QVERIFY(file1->selectionModel()->isSelected(file1->currentIndex()));
    // The name is read from the current row, so the test does not depend on how the two files are
    // sorted.
    QCOMPARE(file1->accessibleDescription(),
             QStringLiteral("Выбран файл ") + file1->currentIndex().data().toString());
}

void ScreenReaderTest::fieldsAreNamedInFull_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name"); // as the label that names it says

    // Field names are object names in the editor; the expected texts are written without the
    // mnemonic ampersand.
    QTest::newRow("points of answer 1") << "points1"
                                        << "Баллы за ответ 1";
    QTest::newRow("points of answer 3") << "points3"
                                        << "Баллы за ответ 3";
    QTest::newRow("closing text") << "closingText"
                                  << "Текст после последнего вопроса";
    QTest::newRow("question text") << "questionText"
                                   << "Текст вопроса";
}

void ScreenReaderTest::fieldsAreNamedInFull()
{
    QFETCH(QString, field);
    QFETCH(QString, name);

    editor::EditorWindow *editor = form()->showEditor();
    auto *widget = editor->findChild<QWidget *>(field);
    QVERIFY2(widget, qPrintable(field));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    const auto labels = iface->relations(QAccessible::Label);
    // A screen reader reads the label's name where there is one, the field's own name where not.
    const QString heard = labels.isEmpty() ? iface->text(QAccessible::Name)
                                           : labels.first().first->text(QAccessible::Name);
    // A label may carry an ampersand for its access key: "&Текст вопроса" is compared as "Текст
    // вопроса".
    QCOMPARE(QString(heard).remove(u'&'), name);
    editor->close();
}

QTEST_MAIN(ScreenReaderTest)
#include "screen_reader_test.moc"
