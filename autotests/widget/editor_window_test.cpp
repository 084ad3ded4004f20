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
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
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
    void bandsMustAscend();
    void undoAndRedoEveryEdit();
    void findingGoesToTheQuestion();
    void thresholdsNotInBandsFormStayAsWritten();
    void closeWithUnsavedChanges_data();
    void closeWithUnsavedChanges();
    void tryingAnUnsavedTestUsesACopy();
    void aFailedSaveSaysSo();
    void toolButtonsOfTheMainWindow();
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
    type(points, "25");
    QCOMPARE(window.draft().questions[0].answers[1].points.text(), QStringLiteral("3.25"));
    QVERIFY(points->styleSheet().isEmpty());
}

void EditorWindowTest::bandsMustAscend()
{
    EditorWindow window;
    window.show();
    const auto before = window.draft().thresholds;
    retype(child<QLineEdit>(&window, "bandB"), "0.5"); // below a = 1
    QVERIFY(window.draft().thresholds == before);
    QVERIFY(child<QLabel>(&window, "notice")->text().contains(QStringLiteral("a < b < c")));
    retype(child<QLineEdit>(&window, "bandB"), "2.5");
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
