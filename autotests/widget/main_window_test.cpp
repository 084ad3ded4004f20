// SPDX-License-Identifier: GPL-3.0-or-later
#include "../common/fixtures.h"
#include "../common/printed_text.h"
#include "../common/widget_start.h"

#include "main_window.h"
#include "ormik_config.h"
#include "result_printer.h"
#include "result_window.h"
#include "shown_text.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace ormik;

namespace {

// Two questions, then thresholds 5, 10, 15, 15, 25. The answer to question 1 is scored with the
// points of question 2 (10, 20, 30): Check1 gives verdict 2, Check2 verdict 3, Check3 verdict 4.
const QString kTest = QStringLiteral(
    "\"Вопрос 1\",\"А1\",1,\"Б1\",2,\"В1\",3\r\n"
    "\"Вопрос 2\",\"А2\",10,\"Б2\",20,\"В2\",30\r\n"
    "\"Ответ\",\"\",5,10,15,15,25\r\n"
    "\"Теперь можно нажать Ответ\",\"Итог 1\",\"Итог 2\",\"Итог 3, строка 1\r\nстрока 2\","
    "\"Итог 4\",\"\",\"\"\r\n");

const QString kNotice =
    QStringLiteral("ОРМИК Вы можете скачать новейшие версии теста, а так же файлы \r\n"
                   "для проведения дополнительных тестов с " ORMIK_WEBSITE "\r\n");

QList<ResultWindow *> openResultWindows()
{
    QList<ResultWindow *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *form5 = qobject_cast<ResultWindow *>(widget); form5 && form5->isVisible())
            windows << form5;
    }
    return windows;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void outline_data();
    void outline();
    void startState();
    void drag_data();
    void drag();
    void textComesBackUnchanged_data();
    void textComesBackUnchanged();
    void wholeTestsAndTheResultWindow();
    void hugeFieldIsShownCutButKeptWhole();
    void resultWindowKeepsItsTextBoxInPlace();
    void printsTheLastVerdict();
    void printsOnePageOfAnEndlessVerdict();
    void faultyTestGivesNoVerdict();
    void doubleClickTakesOneStep();

private:
    template <typename T = QWidget> T *control(const QString &name)
    {
        return name == QLatin1String("Form1") ? qobject_cast<T *>(m_form.get())
                                              : m_form->findChild<T *>(name);
    }
    void openTest(const QString &file = kTest);
    // Opens `file` and takes it: the step button starts it, then for each question the option
    // named in `answers` is pressed (none where the name is empty: the selection stays as it is)
    // and the step button after it.
    void takeTest(const QStringList &answers, const QString &file = kTest);
    void press(const QString &name);

    std::unique_ptr<MainWindow> m_form;
};

void MainWindowTest::initTestCase()
{
    // As the program does, so the colours below are those a user sees.
    fixtures::startLikeTheProgram();
    // The printing module lies next to the program, not next to the tests.
    QCoreApplication::addLibraryPath(QStringLiteral(ORMIK_PRINT_MODULE_DIR));
}

void MainWindowTest::init()
{
    m_form = std::make_unique<MainWindow>();
    QVERIFY(m_form->Form_Load());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void MainWindowTest::cleanup()
{
    m_form.reset();
    for (ResultWindow *window : openResultWindows())
        window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void MainWindowTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");     // pixels: twips / 15
    QTest::addColumn<QPoint>("sample");   // a point of the control where only its face shows
    QTest::addColumn<QColor>("face");     // the colour painted there
    QTest::addColumn<QString>("toolTip"); // also the accessible name, unless a caption is
    QTest::addColumn<QString>("accessibleName");
    // Family and intended size in points, at most which the caption is drawn (smaller where it
    // would be cut); empty: the window's font.
    QTest::addColumn<QString>("font");

    const QColor orange(255, 128, 0), pink(255, 192, 192);
    const auto tool = [&](const char *name, int left, const char *tip) {
        QTest::newRow(name) << name << QRect(left, 216, 41, 41) << QPoint(3, 3) << orange
                            << QString::fromUtf8(tip) << QString::fromUtf8(tip) << QString();
    };
    QTest::newRow("Form1") << "Form1" << QRect(181, 63, 564, 550) << QPoint(300, 518)
                           << QColor(255, 224, 192) << QString() << "ОРМИК" << QString();
    QTest::newRow("Command1") << "Command1" << QRect(384, 152, 177, 63) << QPoint(4, 4)
                              << QColor(255, 0, 0) << "ОРМИК версии 2.0"
                              << "ОРМИК"
                              << "Times New Roman|Liberation Serif 36 bold";
    QTest::newRow("Label2") << "Label2" << QRect(152, 216, 385, 41) << QPoint(60, 20) << orange
                            << QString() << "Панель инструментов" << QString();
    tool("Command2", 160, "Здесь выбирают тест");
    tool("Command5", 224, "Режим создания собственного теста");
    tool("Command4", 288, "Распечатка результатов");
    tool("Command3", 352, "Опции");
    tool("Command6", 416, "Информация о программе");
    tool("Command7", 480, "До свидания");
    QTest::newRow("Text1") << "Text1" << QRect(160, 264, 361, 57) << QPoint(3, 50) << pink
                           << QString() << "Текст вопроса" << QString();
    for (int i = 1; i <= 3; ++i) {
        const QString name = QStringLiteral("Check%1").arg(i);
        const QString tip = QStringLiteral("Вариант ответа %1").arg(i);
        QTest::newRow(qPrintable(name)) << name << QRect(160, 280 + 48 * i, 361, 41)
                                        << QPoint(357, 4) << pink << tip << tip << QString();
    }
    QTest::newRow("Command8") << "Command8" << QRect(160, 472, 361, 41) << QPoint(4, 4)
                              << QColor(255, 192, 255) << QString() << "Выбери файл теста"
                              << "Tahoma|Tahoma 20.25 bold";
}

void MainWindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QPoint, sample);
    QFETCH(QColor, face);
    QFETCH(QString, toolTip);
    QFETCH(QString, accessibleName);
    QFETCH(QString, font);

    QWidget *widget = control(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), place);
    const QImage picture = m_form->grab().toImage();
    QCOMPARE(picture.pixelColor(widget->mapTo(m_form.get(), sample)), face);
    QCOMPARE(widget->toolTip(), toolTip);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    if (!font.isEmpty()) {
        // The intended family where it is installed, else the face of the same widths.
        const QFont f = widget->font();
        const QString family = font.section(u'|', 0, 0);
        const QString standIn = font.section(u'|', 1, 1).section(u' ', 0, -3);
        const qreal points = font.section(u' ', -2, -2).toDouble();
        QCOMPARE(f.family(), QFontDatabase::hasFamily(family) ? family : standIn);
        QCOMPARE(f.bold(), font.endsWith(QLatin1String(" bold")));
        QVERIFY(f.pointSizeF() <= points);
        QVERIFY(f.pointSizeF() >= points * 0.8);
    }
}

void MainWindowTest::outline_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("inside");

    QTest::newRow("body, top left") << QPoint(157, 215) << true;
    QTest::newRow("body, bottom right") << QPoint(523, 523) << true;
    QTest::newRow("tab, top left") << QPoint(392, 157) << true;
    QTest::newRow("tab, beyond the body's right edge") << QPoint(549, 214) << true;
    QTest::newRow("left of the body") << QPoint(20, 100) << false;
    QTest::newRow("above the body, left of the tab") << QPoint(300, 200) << false;
    QTest::newRow("just above the body, left of the tab") << QPoint(391, 214) << false;
    QTest::newRow("right of the tab") << QPoint(550, 180) << false;
    QTest::newRow("below the tab, right of the body") << QPoint(530, 300) << false;
    QTest::newRow("below the body") << QPoint(300, 524) << false;
    QTest::newRow("vertex 1") << QPoint(10, 10) << false;
    // The degenerate edge between vertex 1 and the body must not leave a line of pixels.
    QTest::newRow("on the edge from vertex 1, near it") << QPoint(47, 61) << false;
    QTest::newRow("on the edge from vertex 1, halfway") << QPoint(83, 112) << false;
    QTest::newRow("on the edge from vertex 1, near the body") << QPoint(142, 194) << false;
}

void MainWindowTest::outline()
{
    QFETCH(QPoint, point);
    QFETCH(bool, inside);

    const QRegion body(157, 215, 367, 309), tab(392, 157, 158, 58);
    QCOMPARE(m_form->mask(), body.united(tab));
    QCOMPARE(m_form->mask().contains(point), inside);
}

void MainWindowTest::startState()
{
    auto *step = control<QPushButton>(QStringLiteral("Command8"));
    QVERIFY(!step->isEnabled());
    QCOMPARE(step->text(), QStringLiteral("Выбери файл теста"));
    QTest::mouseClick(step, Qt::LeftButton);
    QCOMPARE(m_form->text(), kNotice);
    QCOMPARE(control<QPlainTextEdit>(QStringLiteral("Text1"))->toPlainText(),
             QString(kNotice).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    for (const char *name : {"Check1", "Check2", "Check3"}) {
        auto *option = control<QRadioButton>(QString::fromLatin1(name));
        QVERIFY(option->text().isEmpty());
        QVERIFY(!option->isChecked());
    }
    for (const char *name : {"Form1", "Command3"}) {
        const QCursor cursor = control(QString::fromLatin1(name))->cursor();
        QCOMPARE(cursor.shape(), Qt::BitmapCursor);
        QCOMPARE(cursor.hotSpot(), QPoint(1, 1));
        QCOMPARE(cursor.pixmap().size(), QSize(32, 32));
    }
    // Each tool button's picture is read at its size (the printer's is 33 x 31).
    for (const char *name :
         {"Command2", "Command5", "Command4", "Command3", "Command6", "Command7"}) {
        const auto *button = control<QPushButton>(QString::fromLatin1(name));
        QCOMPARE(button->icon().availableSizes(), QList<QSize>{button->iconSize()});
    }
    QVERIFY(openResultWindows().isEmpty());
}

void MainWindowTest::drag_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("at"); // in the control
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("moves");

    QTest::newRow("left button on the body's margin")
        << "Form1" << QPoint(158, 400) << Qt::LeftButton << true;
    QTest::newRow("right button below the step button")
        << "Form1" << QPoint(300, 518) << Qt::RightButton << true;
    QTest::newRow("middle button on the body's margin")
        << "Form1" << QPoint(522, 300) << Qt::MiddleButton << true;
    QTest::newRow("strip between two tool buttons")
        << "Label2" << QPoint(60, 20) << Qt::LeftButton << false;
    QTest::newRow("text area") << "Text1" << QPoint(100, 20) << Qt::LeftButton << false;
    QTest::newRow("text area, right button")
        << "Text1" << QPoint(100, 20) << Qt::RightButton << false;
    QTest::newRow("option") << "Check2" << QPoint(300, 20) << Qt::LeftButton << false;
    QTest::newRow("option, right button")
        << "Check2" << QPoint(300, 20) << Qt::RightButton << false;
    QTest::newRow("disabled step button")
        << "Command8" << QPoint(20, 20) << Qt::LeftButton << false;
    QTest::newRow("title button") << "Command1" << QPoint(20, 20) << Qt::LeftButton << false;
}

void MainWindowTest::drag()
{
    QFETCH(QString, name);
    QFETCH(QPoint, at);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, moves);

    // Offscreen there is no window manager to move the window, so this drives the window's own
    // following of the mouse.
    QWidget *target = control(name);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(target))
        target = area->viewport(); // where a press on the text area lands
    const QPoint start = m_form->pos(), by(40, 25);
    QTest::mousePress(target, button, {}, at);
    QTest::mouseMove(target, at + by);
    QTest::mouseRelease(target, button, {}, at + by);
    QCOMPARE(m_form->pos(), moves ? start + by : start);
    // After the release the window no longer follows the mouse.
    QTest::mouseMove(target, at);
    QCOMPARE(m_form->pos(), moves ? start + by : start);
}

void MainWindowTest::textComesBackUnchanged_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("the result record's mark") << QStringLiteral("Ответ");
    QTest::newRow("CR LF inside and at the end") << QStringLiteral("строка 1\r\nстрока 2\r\n");
    QTest::newRow("LF alone") << QStringLiteral("a\nb");
    QTest::newRow("CR alone") << QStringLiteral("a\rb");
    QTest::newRow("empty") << QString();
}

void MainWindowTest::textComesBackUnchanged()
{
    QFETCH(QString, text);

    m_form->setText(text);
    QCOMPARE(m_form->text(), text);
    // Once the user edits the text area, what it holds is the text.
    auto *text1 = control<QPlainTextEdit>(QStringLiteral("Text1"));
    text1->moveCursor(QTextCursor::End);
    QTest::keyClicks(text1, QStringLiteral("z"));
    QCOMPARE(m_form->text(), text1->toPlainText());
    QVERIFY(m_form->text().endsWith(u'z'));
}

void MainWindowTest::openTest(const QString &file)
{
    m_form->channel().close();
    QCOMPARE(m_form->channel().open(fixtures::buffer(fixtures::cp1251(file)), "t.tst"),
             InputChannel::OpenError::None);
    m_form->armQuestionnaire();
}

void MainWindowTest::takeTest(const QStringList &answers, const QString &file)
{
    openTest(file);
    press(QStringLiteral("Command8"));
    for (const QString &answer : answers) {
        if (!answer.isEmpty())
            press(answer);
        press(QStringLiteral("Command8"));
    }
}

void MainWindowTest::press(const QString &name)
{
    QWidget *widget = control(name);
    QVERIFY(widget->isEnabled());
    // Anywhere on the control, not only on its caption.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() - 10, 10));
}

void MainWindowTest::wholeTestsAndTheResultWindow()
{
    auto *step = control<QPushButton>(QStringLiteral("Command8"));
    const QString verdict3 = QStringLiteral("Итог 3, строка 1\r\nстрока 2");

    openTest();
    QCOMPARE(step->text(), QStringLiteral("Начать тестирование"));
    press("Command8");
    QCOMPARE(m_form->text(), QStringLiteral("Вопрос 1"));
    QCOMPARE(control<QRadioButton>(QStringLiteral("Check3"))->text(), QStringLiteral("В1"));
    QCOMPARE(step->text(), QStringLiteral("Следующий вопрос"));
    press("Check2");
    QVERIFY(m_form->isOptionSelected(1));
    press("Command8");
    QCOMPARE(m_form->text(), QStringLiteral("Вопрос 2"));
    QVERIFY(!m_form->isOptionSelected(1)); // each question starts with nothing selected
    press("Check1");
    QVERIFY(openResultWindows().isEmpty());
    press("Command8");

    QCOMPARE(m_form->text(), verdict3);
    QCOMPARE(QGuiApplication::clipboard()->text(), verdict3);
    QCOMPARE(step->text(), QStringLiteral("Выберите следующий тест"));
    QList<ResultWindow *> windows = openResultWindows();
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows[0], ResultWindow::shared());
    QCOMPARE(windows[0]->text(), verdict3);
    // For reading: never editable, yet not greyed out as a disabled box would be.
    auto *resultText = windows[0]->findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    QVERIFY(resultText->isReadOnly());
    QVERIFY(resultText->isEnabled());

    // A second test while the window is open refreshes that same window.
    QPointer<ResultWindow> first = windows[0];
    takeTest({"Check3", ""});
    QCOMPARE(m_form->text(), QStringLiteral("Итог 4"));
    QCOMPARE(openResultWindows(), QList<ResultWindow *>({first.data()}));
    QCOMPARE(first->text(), QStringLiteral("Итог 4"));

    // Closed by the user, it is destroyed, and the next verdict creates it again.
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    QVERIFY(!ResultWindow::shared());
    takeTest({"Check1", ""});
    QCOMPARE(m_form->text(), QStringLiteral("Итог 2"));
    windows = openResultWindows();
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows[0]->text(), QStringLiteral("Итог 2"));
    const auto *box = windows[0]->findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    QVERIFY(!box->toPlainText().contains(QStringLiteral("(Text)")));
}

void MainWindowTest::printsTheLastVerdict()
{
    QVERIFY(!m_form->lastResult()); // before any verdict the print button has nothing to print
    takeTest({"Check2", "Check1"});
    QVERIFY(m_form->lastResult());
    QCOMPARE(m_form->lastResult()->fileName, QStringLiteral("t.tst"));
    QCOMPARE(m_form->lastResult()->verdict, m_form->text());

    PrintedResult result = *m_form->lastResult();
    result.finished = QDateTime(QDate(2026, 12, 22), QTime(14, 5));
    const QString text = fixtures::printedText(result);
    QVERIFY2(!text.isNull(), "pdftotext (poppler-utils) must be installed");
    QCOMPARE(text.count(u'\f'), 1); // one page
    for (const QString &expected : {QStringLiteral("ОРМИК"), QStringLiteral("t.tst"),
                                    QStringLiteral("22 декабря 2026, 14:05"),
                                    QStringLiteral("Итог 3, строка 1"), QStringLiteral("строка 2")})
        QVERIFY2(text.contains(expected), qPrintable(expected + " not in: " + text));

    // The print button prints through the module the program loads on the first print.
    const ResultPrinter *module = resultPrinter();
    QVERIFY2(module, "no printing module loads from " ORMIK_PRINT_MODULE_DIR);
    QCOMPARE(fixtures::printedText(result,
                                   [module](QPrinter &printer, const PrintedResult &what) {
                                       module->print(printer, what);
                                   }),
             text);
}

void MainWindowTest::printsOnePageOfAnEndlessVerdict()
{
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << QStringLiteral("строка %1").arg(i);
    const QString text = fixtures::printedText(PrintedResult{
        QStringLiteral("t.tst"), QDateTime::currentDateTime(), lines.join(QStringLiteral("\r\n"))});
    QVERIFY2(!text.isNull(), "pdftotext (poppler-utils) must be installed");
    QCOMPARE(text.count(u'\f'), 1);
    QVERIFY(text.contains(QStringLiteral("строка 1\n")));
    QVERIFY(!text.contains(QStringLiteral("строка 300")));
}

// After a good test, a test whose score falls between the bands: the taker reads why there is no
// verdict, and neither the clipboard, nor the result window, nor the print button passes the
// earlier verdict or the verdict record's mark off as this test's verdict.
void MainWindowTest::faultyTestGivesNoVerdict()
{
    takeTest({"Check1", ""});
    QCOMPARE(m_form->text(), QStringLiteral("Итог 2"));
    QVERIFY(m_form->lastResult());
    ResultWindow *window = ResultWindow::shared();
    QVERIFY(window);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    takeTest({"Check1", ""}, QString(kTest).replace(QStringLiteral("5,10,15,15,25"),
                                                    QStringLiteral("5,100,200,300,400")));
    const QString shown = control<QPlainTextEdit>(QStringLiteral("Text1"))->toPlainText();
    QVERIFY2(shown.startsWith(QStringLiteral("Этот файл теста не даёт здесь вывода")),
             qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("(10)")) &&
                 shown.contains(QStringLiteral("ormik-check")),
             qPrintable(shown));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Итог 2"));
    QVERIFY(openResultWindows().isEmpty());
    QVERIFY(!m_form->lastResult());
    QCOMPARE(control<QPushButton>(QStringLiteral("Command8"))->text(),
             QStringLiteral("Выберите следующий тест"));
}

// A double-click on the step button is one step; a click at a normal pace after it, Space, Enter
// and the accessible press action each take one step more.
void MainWindowTest::doubleClickTakesOneStep()
{
    auto *step = control<QPushButton>(QStringLiteral("Command8"));
    openTest(QStringLiteral("\"Вопрос 1\",\"А\",1,\"Б\",2,\"В\",3\r\n"
                            "\"Вопрос 2\",\"А\",1,\"Б\",2,\"В\",3\r\n"
                            "\"Вопрос 3\",\"А\",1,\"Б\",2,\"В\",3\r\n"
                            "\"Вопрос 4\",\"А\",1,\"Б\",2,\"В\",3\r\n"
                            "\"Вопрос 5\",\"А\",1,\"Б\",2,\"В\",3\r\n"
                            "\"Вопрос 6\",\"А\",1,\"Б\",2,\"В\",3\r\n"));
    const QPoint at(step->width() - 10, 10);
    // As Qt delivers a double-click: press, release, double-click, release.
    QTest::mouseClick(step, Qt::LeftButton, {}, at);
    QTest::mouseDClick(step, Qt::LeftButton, {}, at);
    QTest::mouseRelease(step, Qt::LeftButton, {}, at);
    QCOMPARE(m_form->text(), QStringLiteral("Вопрос 1"));
    QVERIFY(!step->isDown());

    QTest::mouseClick(step, Qt::LeftButton, {}, at);
    QCOMPARE(m_form->text(), QStringLiteral("Вопрос 2"));
    step->setFocus();
    QTest::keyClick(step, Qt::Key_Space);
    QCOMPARE(m_form->text(), QStringLiteral("Вопрос 3"));
    QTest::keyClick(step, Qt::Key_Return);
    QCOMPARE(m_form->text(), QStringLiteral("Вопрос 4"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(step);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(m_form->text(), QStringLiteral("Вопрос 5")); // an animated click, a moment later
    // A second double-click later is again one step.
    QTest::mouseClick(step, Qt::LeftButton, {}, at);
    QTest::mouseDClick(step, Qt::LeftButton, {}, at);
    QTest::mouseRelease(step, Qt::LeftButton, {}, at);
    QCOMPARE(m_form->text(), QStringLiteral("Вопрос 6"));
}

void MainWindowTest::hugeFieldIsShownCutButKeptWhole()
{
    // A mebibyte without a break would freeze the text layout for minutes.
    const QString huge(1024 * 1024, u'x');
    m_form->setText(huge);
    m_form->setOptionCaption(0, huge);
    QCOMPARE(m_form->text(), huge);
    const auto *text1 = control<QPlainTextEdit>(QStringLiteral("Text1"));
    QVERIFY(text1->toPlainText().size() <= kMaxShownText + 1);
    QVERIFY(text1->toPlainText().startsWith(huge.left(kMaxShownText)));
    QVERIFY(control<QRadioButton>(QStringLiteral("Check1"))->text().size() <= kMaxShownCaption + 1);

    QVERIFY(m_form->setClipboardText(huge));
    m_form->showResultWindow();
    QCOMPARE(ResultWindow::shared()->text(), huge);
    const auto *box = ResultWindow::shared()->findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    QVERIFY(box->toPlainText().size() <= kMaxShownText + 1);
}

void MainWindowTest::resultWindowKeepsItsTextBoxInPlace()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("вердикт"));
    ResultWindow *window = ResultWindow::showShared();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("Ответ"));
    QCOMPARE(window->size(), QSize(379, 276));
    QVERIFY(!window->parentWidget());
    auto *box = window->findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    QCOMPARE(box->toPlainText(), QStringLiteral("вердикт"));
    for (const QSize size : {QSize(800, 600), QSize(120, 90)}) {
        window->resize(size);
        QCOMPARE(box->geometry(), QRect(8, 8, 361, 265));
    }
    QCOMPARE(ResultWindow::showShared(), window);
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
