// SPDX-License-Identifier: GPL-3.0-or-later
// The editor window driven as an author would: a whole test typed from nothing and checked by
// the checker and the runner, refused characters, numbers with a comma, undo, the findings
// panel, closing with unsaved changes, «Пройти тест», and the tool buttons of the main window.
#include "../common/fake_view.h"
#include "../common/fixtures.h"
#include "../common/widget_start.h"

#include "about_box.h"
#include "checker.h"
#include "dialogs.h"
#include "draft_file.h"
#include "editor_window.h"
#include "main_window.h"
#include "questionnaire_runner.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <memory>

using namespace ormik;
using namespace ormik::editor;

namespace {

template <typename T> T *child(QWidget *window, const char *name)
{
    auto *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Types a text character by character, as a keyboard layout would deliver it; QTest's own
// typing knows ASCII only. A character beyond 16 bits comes as one key with two code units.
void type(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString typed = text.mid(i, n);
        i += n - 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(widget, &release);
    }
}

// Replaces what a field (a line or a text area) holds by typing, as an author would.
template <typename Edit> void retype(Edit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    type(edit, text);
}

// Answers the next message box with the button of that caption, once it is shown.
void answerNextMessageBox(const QString &button, QString *text = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (text)
            *text = box->text();
        for (QAbstractButton *b : box->buttons()) {
            if (QString(b->text()).remove(u'&') == button) {
                b->click();
                timer->deleteLater();
                timer->stop();
                return;
            }
        }
        qFatal("the message box has no button %s", qPrintable(button));
    });
    timer->start();
}

// Takes a test file through the runner with the given answers (1 to 3) and returns what the
// text area shows at the end.
QString takeWithAnswers(const QString &path, const QList<int> &answers)
{
    InputChannel channel;
    if (channel.open(path) != InputChannel::OpenError::None)
        return QStringLiteral("(cannot open)");
    FakeView view;
    QuestionnaireRunner runner(channel, view);
    runner.step(); // the first question
    for (int answer : answers) {
        view.selected = answer - 1;
        runner.step();
    }
    runner.step(); // past the closing screen: the verdict
    return view.shown;
}

struct Typed {
    QString question;
    QStringList answers;
    QStringList points;
};

} // namespace

class EditorWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void threeQuestionsFromNothing();
    void refusedCharacters_data();
    void refusedCharacters();
    void numbersTakeACommaAsThePoint();
    void bandsMustAscend_data();
    void bandsMustAscend();
    void undoAndRedoEveryEdit();
    void undoStepsAsInATextEditor_data();
    void undoStepsAsInATextEditor();
    void findingGoesToTheQuestion();
    void aNewTestIsNoListOfErrors();
    void thresholdsNotInBandsFormStayAsWritten();
    void closeWithUnsavedChanges_data();
    void closeWithUnsavedChanges();
    void tryingAnUnsavedTestUsesACopy();
    void aFailedSaveSaysSo();
    void toolButtonsOfTheMainWindow();
    void theWindowFitsAndLeavesTheToolStrip();
    void tryingASavedThenChangedTest_data();
    void tryingASavedThenChangedTest();
    void aHandedOverTestAsksBeforeItReplacesUnsavedWork();

private:
    QTemporaryDir m_dir;
};

void EditorWindowTest::initTestCase()
{
    fixtures::startLikeTheProgram();
    QVERIFY(m_dir.isValid());
}

void EditorWindowTest::cleanup()
{
    // Deleting an editor deletes its menus, which are top-level widgets too.
    QList<QPointer<EditorWindow>> editors;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *editor = qobject_cast<EditorWindow *>(w))
            editors << editor;
    }
    for (const QPointer<EditorWindow> &editor : editors)
        delete editor.data();
}

// What the issue asks for: three questions typed into a new test, saved, and the file passes the
// checker without a finding and gives each verdict to the answers whose points reach its band.
void EditorWindowTest::threeQuestionsFromNothing()
{
    EditorWindow window;
    window.show();
    const QList<Typed> typed = {
        {"Вы легко засыпаете?", {"Да", "Иногда", "Нет"}, {"0", "1", "2"}},
        {"Часто ли вы устаёте к вечеру?", {"Редко", "Бывает", "Почти всегда"}, {"0", "1", "2"}},
        {"Тревожит ли вас, «что скажут»?", {"Нет", "Немного", "Очень"}, {"0", "1,5", "3"}},
    };
    for (int i = 0; i < typed.size(); ++i) {
        if (i > 0)
            QTest::mouseClick(child<QPushButton>(&window, "addQuestion"), Qt::LeftButton);
        QCOMPARE(window.currentQuestion(), i);
        retype(child<QPlainTextEdit>(&window, "questionText"), typed[i].question);
        for (int k = 0; k < 3; ++k) {
            retype(child<QLineEdit>(&window, qPrintable(QStringLiteral("answer%1").arg(k + 1))),
                   typed[i].answers[k]);
            retype(child<QLineEdit>(&window, qPrintable(QStringLiteral("points%1").arg(k + 1))),
                   typed[i].points[k]);
        }
    }
    // Sums run from 0 to 7: below 2, 2 to below 4, 4 to below 6, 6 and more.
    retype(child<QLineEdit>(&window, "bandC"), "6");
    retype(child<QLineEdit>(&window, "bandB"), "4");
    retype(child<QLineEdit>(&window, "bandA"), "2");
    const QStringList verdicts = {"Спокойствие", "Лёгкое напряжение", "Заметный стресс",
                                  "Сильный стресс"};
    for (int v = 0; v < 4; ++v)
        retype(child<QPlainTextEdit>(&window, qPrintable(QStringLiteral("verdict%1").arg(v + 1))),
               verdicts[v]);
    QVERIFY(window.isModified());

    const QString path = m_dir.filePath(QStringLiteral("three.tst"));
    QVERIFY(window.saveTo(path));
    QVERIFY(!window.isModified());
    QVERIFY(window.windowTitle().contains(QStringLiteral("three.tst")));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.endsWith("\r\n"));
    QVERIFY(!bytes.contains("\r\n\r\n"));
    QVERIFY(bytes.contains(fixtures::cp1251(QStringLiteral("«что скажут»"))));
    QVERIFY(file.seek(0));
    const check::Report report = check::checkDevice(file);
    QStringList findings;
    for (const check::Finding &f : report.findings)
        findings << check::formatFinding(QStringLiteral("three.tst"), f);
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));

    // Answer k has points k - 1 (question 3: 0, 1.5, 3).
    QCOMPARE(takeWithAnswers(path, {1, 1, 2}), verdicts[0]); // 1.5
    QCOMPARE(takeWithAnswers(path, {2, 2, 1}), verdicts[1]); // 2
    QCOMPARE(takeWithAnswers(path, {3, 1, 2}), verdicts[1]); // 3.5
    QCOMPARE(takeWithAnswers(path, {2, 1, 3}), verdicts[2]); // 4
    QCOMPARE(takeWithAnswers(path, {3, 3, 2}), verdicts[2]); // 5.5
    QCOMPARE(takeWithAnswers(path, {2, 2, 3}), verdicts[2]); // 5
    QCOMPARE(takeWithAnswers(path, {3, 2, 3}), verdicts[3]); // 6
    QCOMPARE(takeWithAnswers(path, {3, 3, 3}), verdicts[3]); // 7
}

void EditorWindowTest::refusedCharacters_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("reason");
    QTest::newRow("quote in an answer") << "answer1"
                                        << "он \"за\""
                                        << "он за"
                                        << "кавычку";
    QTest::newRow("letter in an answer") << "answer2"
                                         << "Erdős"
                                         << "Erds"
                                         << "«ő»";
    QTest::newRow("quote in the question") << "questionText"
                                           << "\"да\""
                                           << "да"
                                           << "кавычку";
    QTest::newRow("emoji in a verdict")
        << "verdict1" << QString::fromUtf8("ура\xF0\x9F\x98\x80!") << "ура!"
        << "Windows-1251";
    QTest::newRow("quote on the closing screen") << "closingCaption1"
                                                 << "\""
                                                 << ""
                                                 << "кавычку";
}

// What the file cannot hold never gets in, and the author is told why.
void EditorWindowTest::refusedCharacters()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, reason);
    EditorWindow window;
    window.show();
    QWidget *edit = window.findChild<QWidget *>(control);
    QVERIFY(edit);
    if (auto *line = qobject_cast<QLineEdit *>(edit))
        retype(line, typed);
    else
        retype(qobject_cast<QPlainTextEdit *>(edit), typed);
    const QString shown = qobject_cast<QLineEdit *>(edit)
                              ? qobject_cast<QLineEdit *>(edit)->text()
                              : qobject_cast<QPlainTextEdit *>(edit)->toPlainText();
    QCOMPARE(shown, kept);
    QVERIFY2(child<QLabel>(&window, "notice")->text().contains(reason),
             qPrintable(child<QLabel>(&window, "notice")->text()));
    QVERIFY(window.draft().toBytes().has_value());
}

void EditorWindowTest::numbersTakeACommaAsThePoint()
{
    EditorWindow window;
    window.show();
    auto *points = child<QLineEdit>(&window, "points2");
    retype(points, "-2,5");
    QCOMPARE(points->text(), QStringLiteral("-2.5"));
    QCOMPARE(window.draft().questions[0].answers[1].points.text(), QStringLiteral("-2.5"));
    // Letters are refused; a number not yet finished is marked and not taken.
    retype(points, "7x");
    QCOMPARE(points->text(), QStringLiteral("7"));
    retype(points, "3.");
    QCOMPARE(window.draft().questions[0].answers[1].points.text(), QStringLiteral("3"));
    QVERIFY(!points->styleSheet().isEmpty());
    QVERIFY(
        child<QLabel>(&window, "notice")->text().startsWith(QStringLiteral("Число не закончено")));
    type(points, "25");
    QCOMPARE(window.draft().questions[0].answers[1].points.text(), QStringLiteral("3.25"));
    QVERIFY(points->styleSheet().isEmpty());
    // Finished, the number no longer has the message that it is not.
    QCOMPARE(child<QLabel>(&window, "notice")->text(), QString());
}

void EditorWindowTest::bandsMustAscend_data()
{
    // Typed in order a, b, c over the new test's 1 < 2 < 3.
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("told");
    QTest::newRow("b below a") << QStringList{"1", "0.5", "3"} << "a < b < c";
    QTest::newRow("b equal to c") << QStringList{"1", "3", "3"} << "a < b < c";
    QTest::newRow("a equal to b") << QStringList{"2", "2", "3"} << "a < b < c";
    QTest::newRow("b emptied") << QStringList{"1", "", "3"} << "Граница b не задана";
    QTest::newRow("c emptied") << QStringList{"1", "2", ""} << "Граница c не задана";
    QTest::newRow("ascending") << QStringList{"-1", "0", "2.5"} << "";
}

// Bands that do not ascend are refused, the message says what is wrong, and it leaves once
// the bands are put right.
void EditorWindowTest::bandsMustAscend()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, told);
    EditorWindow window;
    window.show();
    const auto before = window.draft().thresholds;
    const char *names[3] = {"bandA", "bandB", "bandC"};
    for (int i = 0; i < 3; ++i)
        retype(child<QLineEdit>(&window, names[i]), typed[i]);
    auto *notice = child<QLabel>(&window, "notice");
    if (told.isEmpty()) {
        QCOMPARE(notice->text(), QString());
        const auto bands = window.draft().bands();
        QVERIFY(bands.has_value());
        QCOMPARE(window.draft().thresholds[4].text(), typed[2]);
        QCOMPARE(window.draft().thresholds[0].text(), typed[0]);
        return;
    }
    QVERIFY(window.draft().thresholds == before);
    QVERIFY2(notice->text().contains(told), qPrintable(notice->text()));
    // Put right: the message goes, the bands are taken.
    retype(child<QLineEdit>(&window, "bandA"), "1");
    retype(child<QLineEdit>(&window, "bandB"), "2.5");
    retype(child<QLineEdit>(&window, "bandC"), "3");
    QCOMPARE(notice->text(), QString());
    QCOMPARE(window.draft().thresholds[2].text(), QStringLiteral("2.5"));
    QCOMPARE(window.draft().thresholds[3].text(), QStringLiteral("2.5"));
    QVERIFY(window.draft().bands().has_value());
}

void EditorWindowTest::undoAndRedoEveryEdit()
{
    EditorWindow window;
    window.show();
    QList<QuestionnaireDraft> states{window.draft()};
    retype(child<QPlainTextEdit>(&window, "questionText"), "Первый");
    states << window.draft();
    QTest::mouseClick(child<QPushButton>(&window, "addQuestion"), Qt::LeftButton);
    states << window.draft();
    retype(child<QLineEdit>(&window, "answer1"), "Ответ");
    states << window.draft();
    retype(child<QLineEdit>(&window, "points3"), "9");
    states << window.draft();
    QTest::mouseClick(child<QPushButton>(&window, "moveQuestionUp"), Qt::LeftButton);
    states << window.draft();
    retype(child<QLineEdit>(&window, "bandC"), "8");
    states << window.draft();
    retype(child<QPlainTextEdit>(&window, "verdict4"), "Итог");
    states << window.draft();
    QTest::mouseClick(child<QPushButton>(&window, "removeQuestion"), Qt::LeftButton);
    states << window.draft();
    // Nothing asks before a question goes, so the status line tells the way back.
    QVERIFY2(child<QLabel>(&window, "notice")->text().contains(QStringLiteral("Ctrl+Z")),
             qPrintable(child<QLabel>(&window, "notice")->text()));
    QCOMPARE(window.draft().questions.size(), std::size_t(1));
    QCOMPARE(window.draft().questions[0].text.text(), QStringLiteral("Первый"));

    QUndoStack *undo = window.undoStack();
    // Deleting the old text and typing the new one may be two steps; each state must be met.
    for (qsizetype i = states.size() - 2; i >= 0; --i) {
        while (!(window.draft() == states[i]) && undo->canUndo())
            undo->undo();
        QVERIFY2(window.draft() == states[i], qPrintable(QString::number(i)));
    }
    QVERIFY(!window.isModified());
    QCOMPARE(child<QPlainTextEdit>(&window, "questionText")->toPlainText(), QString());
    while (undo->canRedo())
        undo->redo();
    QVERIFY(window.draft() == states.back());
    // Ctrl+Z in a text box undoes the window's last step.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *verdict = child<QPlainTextEdit>(&window, "verdict1");
    verdict->setFocus();
    type(verdict, "abc");
    QTest::keyClick(verdict, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(window.draft() == states.back());
}

void EditorWindowTest::undoStepsAsInATextEditor_data()
{
    // Each step: what is done | to which control | with what | what that control then shows |
    // which question (from 1) the list then selects.
    //   type: typed on at the end; over: all selected and typed over; back: Backspace n times;
    //   leave: the focus goes elsewhere; add: a new question; row: the list's row clicked.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("overwritten verdict comes back whole") << QStringList{
        "type|verdict1|Старый|Старый|1", "over|verdict1|Новый|Новый|1",
        "undo|verdict1||Старый|1",       "undo|verdict1|||1",
        "redo|verdict1||Старый|1",       "redo|verdict1||Новый|1",
    };
    QTest::newRow("points typed over twice") << QStringList{
        "over|points3|0|0|1", "over|points3|3|3|1", "undo|points3||0|1",
        "undo|points3||2|1",  "redo|points3||0|1",  "redo|points3||3|1",
    };
    QTest::newRow("keystrokes come back together") << QStringList{
        "type|answer1|abc|abc|1",  "undo|answer1|||1",      "redo|answer1||abc|1",
        "type|answer1|de|abcde|1", "undo|answer1||abc|1",   "undo|answer1|||1",
        "redo|answer1||abc|1",     "redo|answer1||abcde|1",
    };
    QTest::newRow("typing after leaving the field is a new step") << QStringList{
        "type|answer2|раз|раз|1", "leave|answer2||раз|1", "type|answer2|два|раздва|1",
        "undo|answer2||раз|1",    "undo|answer2|||1",
    };
    QTest::newRow("a run of Backspace is one step") << QStringList{
        "type|questionText|слово|слово|1", "leave|questionText||слово|1",
        "back|questionText|3|сл|1",        "undo|questionText||слово|1",
        "undo|questionText|||1",           "redo|questionText||слово|1",
        "redo|questionText||сл|1",
    };
    QTest::newRow("undo selects the question of the change") << QStringList{
        "type|questionText|Первый|Первый|1",
        "add|||"
        "|2",
        "type|questionText|Второй|Второй|2",
        "row||1|Первый|1",
        "undo|questionText||"
        "|2",
        "undo|questionText||Первый|1",
        "undo|questionText|||1",
        "redo|questionText||Первый|1",
        "redo|questionText||"
        "|2",
        "redo|questionText||Второй|2",
    };
    QTest::newRow("bands typed and undone") << QStringList{
        "over|bandC|8|8|1", "over|bandB|5|5|1", "undo|bandB||2|1",
        "undo|bandC||3|1",  "redo|bandC||8|1",
    };
}

// Undo and redo step as a text editor does, and every state on the way back and forth is the
// one the author saw: in the control, and in the draft that is saved.
void EditorWindowTest::undoStepsAsInATextEditor()
{
    QFETCH(QStringList, steps);
    EditorWindow window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const auto shown = [&](QWidget *w) {
        if (auto *line = qobject_cast<QLineEdit *>(w))
            return line->text();
        return qobject_cast<QPlainTextEdit *>(w)->toPlainText();
    };
    QWidget *last = nullptr;
    for (const QString &step : steps) {
        const QStringList part = step.split(u'|');
        QCOMPARE(part.size(), 5);
        const QString &verb = part[0];
        QWidget *w = part[1].isEmpty() ? last : child<QWidget>(&window, qPrintable(part[1]));
        if (w)
            last = w;
        auto *line = qobject_cast<QLineEdit *>(w);
        auto *box = qobject_cast<QPlainTextEdit *>(w);
        if (verb == "type" || verb == "over" || verb == "back") {
            w->setFocus();
            if (line && verb == "over")
                line->selectAll();
            else if (line)
                line->end(false);
            if (box)
                box->moveCursor(QTextCursor::End);
            if (box && verb == "over")
                box->selectAll();
            if (verb == "back") {
                for (int i = 0; i < part[2].toInt(); ++i)
                    QTest::keyClick(w, Qt::Key_Backspace);
            } else {
                type(w, part[2]);
            }
        } else if (verb == "leave") {
            child<QWidget>(&window, "questionList")->setFocus();
        } else if (verb == "undo") {
            window.undoStack()->undo();
        } else if (verb == "redo") {
            window.undoStack()->redo();
        } else if (verb == "add") {
            QTest::mouseClick(child<QPushButton>(&window, "addQuestion"), Qt::LeftButton);
        } else if (verb == "row") {
            auto *list = child<QAbstractItemView>(&window, "questionList");
            const QModelIndex row = list->model()->index(part[2].toInt() - 1, 0);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        } else {
            QFAIL(qPrintable(verb));
        }
        const QString where = step + QStringLiteral(" shows «%1», question %2")
                                         .arg(last ? shown(last) : QString())
                                         .arg(window.currentQuestion() + 1);
        QVERIFY2(window.currentQuestion() + 1 == part[4].toInt(), qPrintable(where));
        if (!last)
            continue;
        QVERIFY2(shown(last) == part[3], qPrintable(where));
        // The draft holds what the control shows.
        const QuestionnaireDraft &d = window.draft();
        const auto &q = d.questions[std::size_t(window.currentQuestion())];
        const QString name = last->objectName();
        QString held;
        if (name == "questionText")
            held = q.text.text();
        else if (name.startsWith("answer"))
            held = q.answers[std::size_t(name.right(1).toInt() - 1)].text.text();
        else if (name.startsWith("points"))
            held = q.answers[std::size_t(name.right(1).toInt() - 1)].points.text();
        else if (name.startsWith("verdict"))
            held = d.verdicts[std::size_t(name.right(1).toInt() - 1)].text();
        else if (name.startsWith("band"))
            held = d.thresholds[std::size_t((name.back().unicode() - u'A') * 2)].text();
        QVERIFY2(held == part[3], qPrintable(where + QStringLiteral(", draft «%1»").arg(held)));
    }
}

QStringList findingTexts(QWidget *window)
{
    auto *findings = child<QListWidget>(window, "findings");
    QStringList texts;
    for (int i = 0; i < findings->count(); ++i)
        texts << findings->item(i)->text();
    return texts;
}

// A new test shows no error before anything is typed; an empty text is named once the author
// has left it empty, and every one of them once the test is saved.
void EditorWindowTest::aNewTestIsNoListOfErrors()
{
    EditorWindow window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The first check runs at open, without a pause in typing to wait for.
    QTRY_COMPARE(findingTexts(&window), QStringList{QStringLiteral("Замечаний нет.")});
    child<QLineEdit>(&window, "answer2")->setFocus();
    child<QLineEdit>(&window, "answer3")->setFocus(); // answer 2 left empty
    window.checkNow();
    const QStringList left = findingTexts(&window);
    QVERIFY2(left.size() == 1 && left[0].contains(QStringLiteral("ответ 2")),
             qPrintable(left.join(u'\n')));
    QVERIFY(window.saveTo(m_dir.filePath(QStringLiteral("empty.tst"))));
    const QStringList saved = findingTexts(&window);
    // The question, its three answers and the verdicts that some score reaches.
    QVERIFY2(saved.size() >= 5, qPrintable(saved.join(u'\n')));
    for (const QString &f : saved) {
        QVERIFY2(!f.contains(QStringLiteral("поле")) && !f.contains(QStringLiteral("запис")),
                 qPrintable(f));
    }
}

void EditorWindowTest::findingGoesToTheQuestion()
{
    EditorWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    retype(child<QLineEdit>(&window, "points3"), ""); // an empty score: the checker warns
    QTest::mouseClick(child<QPushButton>(&window, "addQuestion"), Qt::LeftButton);
    QCOMPARE(window.currentQuestion(), 1);
    window.checkNow();
    auto *findings = child<QListWidget>(&window, "findings");
    QListWidgetItem *item = nullptr;
    for (int i = 0; i < findings->count(); ++i) {
        if (findings->item(i)->text().startsWith(QStringLiteral("Вопрос 1, баллы за ответ 3")))
            item = findings->item(i);
    }
    QVERIFY2(item, qPrintable(findings->count() ? findings->item(0)->text() : QString()));
    QTest::mouseClick(findings->viewport(), Qt::LeftButton, {},
                      findings->visualItemRect(item).center());
    QCOMPARE(window.currentQuestion(), 0);
    QCOMPARE(window.focusWidget(), child<QLineEdit>(&window, "points3"));

    // Debounced: the panel follows once typing pauses.
    retype(child<QLineEdit>(&window, "points3"), "4");
    QVERIFY(findings->findItems(QStringLiteral("Вопрос 1, баллы"), Qt::MatchStartsWith).size() ==
            1);
    QTRY_VERIFY(
        findings->findItems(QStringLiteral("Вопрос 1, баллы"), Qt::MatchStartsWith).isEmpty());
}

void EditorWindowTest::thresholdsNotInBandsFormStayAsWritten()
{
    const QByteArray bytes = fixtures::cp1251(
        QStringLiteral("\"Вопрос\",\"а\",0,\"б\",0,\"в\",0\r\n"
                       "\"Конец\",\"г\",10,\"г\",22,\"г\",27\r\n"
                       "\"Ответ\",\"\",10,15,20,25,30\r\n"
                       "\"Теперь можно нажать Ответ\",\"1\",\"2\",\"3\",\"4\",\"\",\"\"\r\n"));
    const QString path = m_dir.filePath(QStringLiteral("gaps.tst"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    EditorWindow window;
    window.show();
    QVERIFY(window.openFile(path));
    window.checkNow();
    QVERIFY(child<QLineEdit>(&window, "threshold2")->isVisible());
    QCOMPARE(child<QLineEdit>(&window, "threshold2")->text(), QStringLiteral("15"));
    // The checker's table says what the thresholds do: 10 gets no verdict.
    QVERIFY2(child<QLabel>(&window, "thresholdsExplained")
                 ->text()
                 .contains(QStringLiteral("нет вывода")),
             qPrintable(child<QLabel>(&window, "thresholdsExplained")->text()));
    const QString copy = m_dir.filePath(QStringLiteral("gaps-copy.tst"));
    QVERIFY(window.saveTo(copy));
    QFile saved(copy);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), bytes);
}

void EditorWindowTest::closeWithUnsavedChanges_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    QTest::newRow("cancel") << "Отмена" << false << false;
    QTest::newRow("discard") << "Не сохранять" << true << false;
    QTest::newRow("save") << "Сохранить" << true << true;
}

void EditorWindowTest::closeWithUnsavedChanges()
{
    QFETCH(QString, button);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    const QString path = m_dir.filePath(QStringLiteral("close.tst"));
    QFile::remove(path);
    EditorWindow window;
    window.show();
    QVERIFY(window.saveTo(path));
    QVERIFY(window.close()); // nothing changed: no question
    window.show();
    retype(child<QLineEdit>(&window, "answer1"), "изменено");
    QString asked;
    answerNextMessageBox(button, &asked);
    QCOMPARE(window.close(), closes);
    QCOMPARE(asked, QStringLiteral("Сохранить изменения?"));
    const auto reopened = openDraft(path);
    QVERIFY(reopened.draft);
    QCOMPARE(reopened.draft->questions[0].answers[0].text.text() == QStringLiteral("изменено"),
             saved);
}

void EditorWindowTest::tryingAnUnsavedTestUsesACopy()
{
    QStringList taken;
    EditorWindow window([&](const QString &path) {
        taken << path;
        return QString();
    });
    window.show();
    retype(child<QPlainTextEdit>(&window, "questionText"), "Несохранённый");
    QTest::mouseClick(child<QPushButton>(&window, "tryQuestionnaire"), Qt::LeftButton);
    QCOMPARE(taken.size(), 1);
    QVERIFY(window.isModified()); // the author's file is not written behind their back
    const auto copy = openDraft(taken[0]);
    QVERIFY2(copy.draft, qPrintable(copy.error));
    QVERIFY(*copy.draft == window.draft());

    QVERIFY(window.isMinimized()); // out of the way of the main window
    window.showNormal();
    const QString path = m_dir.filePath(QStringLiteral("saved.tst"));
    QVERIFY(window.saveTo(path));
    QTest::mouseClick(child<QPushButton>(&window, "tryQuestionnaire"), Qt::LeftButton);
    QCOMPARE(taken.size(), 2);
    QCOMPARE(taken[1], path);

    // F5 from a text box, as the menu says.
    window.showNormal();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *verdict = child<QPlainTextEdit>(&window, "verdict4");
    verdict->setFocus();
    QTest::keyClick(verdict, Qt::Key_F5);
    QCOMPARE(taken.size(), 3);
}

void EditorWindowTest::aFailedSaveSaysSo()
{
    EditorWindow window;
    window.show();
    retype(child<QLineEdit>(&window, "answer1"), "изменено");
    QString told;
    answerNextMessageBox(QStringLiteral("OK"), &told);
    QVERIFY(!window.saveTo(m_dir.filePath(QStringLiteral("нет такой папки/тест.tst"))));
    QVERIFY2(told.contains(QStringLiteral("не сохранён")) &&
                 told.contains(QStringLiteral("остался как был")),
             qPrintable(told));
    QVERIFY(window.isModified());
    QVERIFY(window.filePath().isEmpty());
}

// Command5 opens the one editor, Command6 still the About box; «Пройти тест» arms the main
// window's step button on the edited test; the exit button asks about unsaved work first.
void EditorWindowTest::toolButtonsOfTheMainWindow()
{
    auto form = std::make_unique<MainWindow>();
    QVERIFY(form->Form_Load());
    form->show();
    auto *command5 = child<QPushButton>(form.get(), "Command5");
    QTest::mouseClick(command5, Qt::LeftButton);
    QTest::mouseClick(command5, Qt::LeftButton);
    QList<EditorWindow *> editors;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *e = qobject_cast<EditorWindow *>(w); e && e->isVisible())
            editors << e;
    }
    QCOMPARE(editors.size(), 1);
    QCOMPARE(form->dialogs().about(), nullptr);
    QTest::mouseClick(child<QPushButton>(form.get(), "Command6"), Qt::LeftButton);
    QVERIFY(form->dialogs().about() && form->dialogs().about()->isVisible());

    EditorWindow *editor = editors.front();
    retype(child<QPlainTextEdit>(editor, "questionText"), "Вопрос из редактора");
    QTest::mouseClick(child<QPushButton>(editor, "tryQuestionnaire"), Qt::LeftButton);
    auto *command8 = child<QPushButton>(form.get(), "Command8");
    QVERIFY(command8->isEnabled());
    QCOMPARE(command8->text(), QStringLiteral("Начать тестирование"));
    QTest::mouseClick(command8, Qt::LeftButton);
    QCOMPARE(child<QPlainTextEdit>(form.get(), "Text1")->toPlainText(),
             QStringLiteral("Вопрос из редактора"));

    // Cancel keeps the program and the editor; the main window stays as it was.
    answerNextMessageBox(QStringLiteral("Отмена"));
    form->Command7_Click();
    QVERIFY(form->editorWindow() && form->editorWindow()->isVisible());
    answerNextMessageBox(QStringLiteral("Не сохранять"));
    QVERIFY(form->close());
    QVERIFY(!form->editorWindow() || !form->editorWindow()->isVisible());
}

// On a screen smaller than its comfortable size (the offscreen screen is 800×600) the editor
// opens inside the available area and leaves the main window's tool buttons uncovered.
void EditorWindowTest::theWindowFitsAndLeavesTheToolStrip()
{
    auto form = std::make_unique<MainWindow>();
    QVERIFY(form->Form_Load());
    form->show();
    QTest::mouseClick(child<QPushButton>(form.get(), "Command5"), Qt::LeftButton);
    EditorWindow *editor = form->editorWindow();
    QVERIFY(editor && editor->isVisible());
    const QRect area = editor->screen()->availableGeometry();
    QVERIFY2(area.contains(editor->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3×%4")
                            .arg(editor->frameGeometry().x())
                            .arg(editor->frameGeometry().y())
                            .arg(editor->frameGeometry().width())
                            .arg(editor->frameGeometry().height())));
    for (const char *name : {"Command2", "Command5", "Command6", "Command7"}) {
        auto *button = child<QPushButton>(form.get(), name);
        const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
        QVERIFY2(!editor->frameGeometry().intersects(at), name);
    }
    // Nothing is cut: what does not fit scrolls.
    QVERIFY(editor->minimumSizeHint().width() <= area.width());
    QVERIFY(editor->minimumSizeHint().height() <= area.height());
    QVERIFY(!editor->isModified()); // closes without asking
    QVERIFY(form->close());
}

void EditorWindowTest::tryingASavedThenChangedTest_data()
{
    QTest::addColumn<bool>("savedAgain");
    QTest::newRow("saved again") << true;
    QTest::newRow("changed since the save") << false;
}

// The main window takes the test as the editor shows it, not the file as it was when first
// taken.
void EditorWindowTest::tryingASavedThenChangedTest()
{
    QFETCH(bool, savedAgain);
    auto form = std::make_unique<MainWindow>();
    QVERIFY(form->Form_Load());
    form->show();
    EditorWindow *editor = form->showEditor();
    QVERIFY(editor);
    const QString path = m_dir.filePath(QStringLiteral("taken-twice.tst"));
    QFile::remove(path);
    retype(child<QPlainTextEdit>(editor, "questionText"), "Как было");
    QVERIFY(editor->saveTo(path));
    auto *command8 = child<QPushButton>(form.get(), "Command8");
    auto *text1 = child<QPlainTextEdit>(form.get(), "Text1");
    QTest::mouseClick(child<QPushButton>(editor, "tryQuestionnaire"), Qt::LeftButton);
    QTest::mouseClick(command8, Qt::LeftButton);
    QCOMPARE(text1->toPlainText(), QStringLiteral("Как было"));

    editor->showNormal();
    retype(child<QPlainTextEdit>(editor, "questionText"), "Как стало");
    if (savedAgain)
        QVERIFY(editor->save());
    QTest::mouseClick(child<QPushButton>(editor, "tryQuestionnaire"), Qt::LeftButton);
    QCOMPARE(command8->text(), QStringLiteral("Начать тестирование"));
    QTest::mouseClick(command8, Qt::LeftButton);
    QCOMPARE(text1->toPlainText(), QStringLiteral("Как стало"));
    // An answer armed for a question never asked would answer the next test's.
    if (editor->isModified())
        answerNextMessageBox(QStringLiteral("Не сохранять"));
    QVERIFY(form->close());
}

// `ormik --edit FILE` while the program runs opens FILE in the running copy's editor; what the
// author has not saved there is not thrown away unasked.
void EditorWindowTest::aHandedOverTestAsksBeforeItReplacesUnsavedWork()
{
    const QString path = m_dir.filePath(QStringLiteral("handed.tst"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(fixtures::cp1251(
        QStringLiteral("\"Вопрос\",\"а\",0,\"б\",1,\"в\",2\r\n"
                       "\"Конец\",\"Готово\",0,\"Готово\",1,\"Готово\",2\r\n"
                       "\"Ответ\",\"\",0,0,1,1,2\r\n"
                       "\"Теперь можно нажать Ответ\",\"1\",\"2\",\"3\",\"4\",\"\",\"\"\r\n")));
    file.close();

    auto form = std::make_unique<MainWindow>();
    QVERIFY(form->Form_Load());
    form->show();
    EditorWindow *editor = form->showEditor();
    auto *question = child<QPlainTextEdit>(editor, "questionText");
    retype(question, "Ещё не сохранён");
    QVERIFY(editor->isModified());

    answerNextMessageBox(QStringLiteral("Отмена"));
    QCOMPARE(form->showEditor(path), editor);
    QCOMPARE(editor->filePath(), QString());
    QCOMPARE(question->toPlainText(), QStringLiteral("Ещё не сохранён"));

    answerNextMessageBox(QStringLiteral("Не сохранять"));
    form->showEditor(path);
    QCOMPARE(editor->filePath(), path);
    QVERIFY(!editor->isModified());
}

QTEST_MAIN(EditorWindowTest)
#include "editor_window_test.moc"
