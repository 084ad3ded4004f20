// SPDX-License-Identifier: GPL-3.0-or-later
// What a test taker reads and reaches: answers wrapped whole onto their options, options named
// by their answers, a result window made for reading, a focus mark on every control, the chooser
// confirming as file dialogs do, and Qt's own texts in Russian.
#include "../common/main_window_in_folder.h"

#include "about_box.h"
#include "chooser_dialog.h"
#include "dialogs.h"
#include "main_window.h"
#include "option_button.h"
#include "options_dialog.h"
#include "qt_translation.h"
#include "result_window.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <memory>

using namespace ormik;

namespace {

// WCAG 2 contrast of two colours, from 1 to 21.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
               0.0722 * channel(colour.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString joined(const QStringList &lines)
{
    return lines.join(u' ').simplified();
}

} // namespace

class ReadingTest : public fixtures::MainWindowInFolder {
    Q_OBJECT

private slots:
    void answersWrapOntoTheirOptions_data();
    void answersWrapOntoTheirOptions();
    void anAnswerThatFillsItsOptionIsWhole_data();
    void anAnswerThatFillsItsOptionIsWhole();
    void optionIsNamedByItsAnswer();
    void resultWindowIsForReading();
    void focusMarkShows_data();
    void focusMarkShows();
    void chooserConfirmsADoubleClickedFile_data();
    void chooserConfirmsADoubleClickedFile();
    void chooserListsTakeTheRoom();
    void aboutBoxCannotBeMinimised();
    void qtTextsAreRussian();

private:
    void fillFolder() override
    {
        write(QStringLiteral("a.tst"), "\"Q\",\"A\",1,\"B\",2,\"C\",3\r\n");
    }
    void opened() override { QVERIFY(QTest::qWaitForWindowExposed(form())); }
};

void ReadingTest::answersWrapOntoTheirOptions_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("lines"); // at least this many
    QTest::addColumn<bool>("cut");

    QTest::newRow("short answer on one line") << "Да" << 1 << false;
    QTest::newRow("long answer wraps at word boundaries")
        << "Скорее всего я спокойно разберу пропущенный материал сам, а потом спрошу "
           "преподавателя о том, что осталось непонятным"
        << 2 << false;
    QTest::newRow("long words go to the next line whole")
        << "Достопримечательности Калининградской области восхищают путешественников "
           "круглогодично"
        << 2 << false;
    QTest::newRow("a word longer than a line is broken, not cut")
        << QStringLiteral("Без") + QString(70, u'ш') + QStringLiteral(" пробелов") << 2 << false;
    QTest::newRow("a break in the answer stays a break") << "Первая строка\r\nвторая" << 2 << false;
    QTest::newRow("answer longer than the option holds ends in an ellipsis")
        << QStringLiteral("слово ").repeated(80).trimmed() << 3 << true;
}

void ReadingTest::answersWrapOntoTheirOptions()
{
    QFETCH(QString, answer);
    QFETCH(int, lines);
    QFETCH(bool, cut);

    form()->setOptionCaption(0, answer);
    auto *option = form()->findChild<OptionButton *>(QStringLiteral("Check1"));
    QVERIFY(option);
    const QStringList shown = option->shownLines();
    const QRect room = option->textRect();
    const QFontMetricsF metrics(option->font());
    QVERIFY2(shown.size() >= lines, qPrintable(shown.join(u'|')));
    // Every line within the option's width, every line within its height.
    for (const QString &line : shown)
        QVERIFY2(metrics.horizontalAdvance(line) <= room.width(), qPrintable(line));
    QVERIFY(metrics.height() + (shown.size() - 1) * metrics.lineSpacing() <= room.height());
    QCOMPARE(option->isCut(), cut);
    if (!cut) {
        QString expected = answer;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        QCOMPARE(QString(shown.join(QString())).remove(u' '), QString(expected).remove(u' '));
        // Broken between words wherever a space allows it: joined at the breaks by a space, the
        // lines give the answer back, so no break falls inside a word; and no line would have
        // held the next word as well, so no break comes early.
        if (answer.contains(u' ') && !answer.contains(QString(70, u'ш'))) {
            QCOMPARE(joined(shown), expected.simplified());
            for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
                if (answer.contains(QStringLiteral("\r\n")))
                    break; // a break of the answer's own ends its line early
                const QString longer =
                    shown[i] + u' ' + shown[i + 1].section(u' ', 0, 0, QString::SectionSkipEmpty);
                QVERIFY2(metrics.horizontalAdvance(longer) > room.width(), qPrintable(longer));
            }
        }
        QCOMPARE(option->toolTip(), QStringLiteral("Вариант ответа 1"));
    } else {
        QVERIFY(shown.last().endsWith(QChar(0x2026)));
        QCOMPARE(option->toolTip(), QStringLiteral("Вариант ответа 1\n") + answer);
    }
    // The screen reader reads the whole answer, whatever the screen shows.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(option);
    QCOMPARE(accessible->text(QAccessible::Name), answer);
}

void ReadingTest::anAnswerThatFillsItsOptionIsWhole_data()
{
    QTest::addColumn<int>("more"); // lines beyond those the option holds
    QTest::addColumn<bool>("cut");
    QTest::newRow("as many lines as the option holds") << 0 << false;
    QTest::newRow("one line more") << 1 << true;
}

// An answer of as many lines as its option has room for is shown whole, without "…"; one line
// more is cut in the last line the option holds.
void ReadingTest::anAnswerThatFillsItsOptionIsWhole()
{
    QFETCH(int, more);
    QFETCH(bool, cut);

    auto *option = form()->findChild<OptionButton *>(QStringLiteral("Check1"));
    QVERIFY(option);
    const QRect room = option->textRect();
    const QFontMetricsF metrics(option->font());
    // Lines are drawn one line spacing apart, the last one a whole line high.
    int holds = 1;
    while (metrics.height() + holds * metrics.lineSpacing() <= room.height())
        ++holds;
    QVERIFY2(holds >= 2, qPrintable(QString::number(holds)));

    // Each line as wide as a line of the option takes, so that nothing more fits either way.
    QStringList lines;
    for (int i = 1; i <= holds + more; ++i) {
        QString line = QStringLiteral("строка %1").arg(i);
        while (metrics.horizontalAdvance(line + QStringLiteral(" слово")) <= room.width())
            line += QStringLiteral(" слово");
        lines << line;
    }
    const QString answer = lines.join(QStringLiteral("\r\n"));
    form()->setOptionCaption(0, answer);
    QCOMPARE(option->isCut(), cut);
    QCOMPARE(option->shownLines().size(), holds);
    if (cut) {
        QCOMPARE(option->shownLines().mid(0, holds - 1), lines.mid(0, holds - 1));
        QVERIFY(option->shownLines().last().endsWith(QChar(0x2026)));
        QCOMPARE(option->toolTip(), QStringLiteral("Вариант ответа 1\n") + answer);
    } else {
        QCOMPARE(option->shownLines(), lines);
        QCOMPARE(option->toolTip(), QStringLiteral("Вариант ответа 1"));
    }
}

void ReadingTest::optionIsNamedByItsAnswer()
{
    for (int i = 0; i < 3; ++i) {
        auto *option = form()->findChild<OptionButton *>(QStringLiteral("Check%1").arg(i + 1));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(option);
        const QString tip = QStringLiteral("Вариант ответа %1").arg(i + 1);
        // No caption yet: the tooltip names the option.
        QCOMPARE(accessible->text(QAccessible::Name), tip);
        QCOMPARE(accessible->text(QAccessible::Description), tip);
        form()->setOptionCaption(i, QStringLiteral("Ответ %1").arg(i + 1));
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Ответ %1").arg(i + 1));
        QCOMPARE(accessible->text(QAccessible::Description), tip);
        form()->setOptionCaption(i, QString());
        QCOMPARE(accessible->text(QAccessible::Name), tip);
    }
}

void ReadingTest::resultWindowIsForReading()
{
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("Строка вердикта %1").arg(i);
    const QString verdict = lines.join(QStringLiteral("\r\n"));
    QGuiApplication::clipboard()->setText(verdict);
    ResultWindow *window = ResultWindow::showShared();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *box = window->findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    QVERIFY(box->isEnabled());
    QVERIFY(box->isReadOnly());

    // The text in the normal text colour, legible on its background.
    const QImage picture = box->viewport()->grab().toImage();
    const QColor back = box->palette().color(QPalette::Base);
    QColor darkest = back;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y).lightness() < darkest.lightness())
                darkest = picture.pixelColor(x, y);
    QVERIFY2(contrast(darkest, back) >= 4.5,
             qPrintable(QStringLiteral("%1 on %2").arg(darkest.name(), back.name())));

    // A verdict longer than the window scrolls to its end.
    QScrollBar *bar = box->verticalScrollBar();
    QVERIFY(bar->isEnabled());
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QTextCursor end(box->document());
    end.movePosition(QTextCursor::End);
    QVERIFY(box->viewport()->rect().contains(box->cursorRect(end).center()));

    // Selectable and copyable by keyboard, never editable.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_X);
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(box->toPlainText(), lines.join(u'\n'));
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), lines.join(u'\n'));
}

void ReadingTest::focusMarkShows_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");

    for (const char *name : {"Command1", "Command2", "Command5", "Command4", "Command3", "Command6",
                             "Command7", "Check1", "Command8", "Text1"})
        QTest::newRow(qPrintable(QStringLiteral("Form1 %1").arg(QLatin1String(name))))
            << "Form1" << name;
    for (const char *name : {"Dir1", "Drive1", "File1", "Command1"})
        QTest::newRow(qPrintable(QStringLiteral("Form2 %1").arg(QLatin1String(name))))
            << "Form2" << name;
    for (const char *name : {"Check1", "Check3", "Command1"})
        QTest::newRow(qPrintable(QStringLiteral("Form6 %1").arg(QLatin1String(name))))
            << "Form6" << name;
    QTest::newRow("frmAbout cmdOK") << "frmAbout"
                                    << "cmdOK";
}

// Focused, the control shows a mark that it does not show otherwise, in a colour that stands
// out from what it covers (3:1, the least for a focus mark).
void ReadingTest::focusMarkShows()
{
    QFETCH(QString, window);
    QFETCH(QString, control);

    form()->armQuestionnaire(); // the step button takes the focus once enabled
    QWidget *top = this->window(window);
    QVERIFY(QTest::qWaitForWindowActive(top));
    auto *widget = top->findChild<QWidget *>(control);
    QVERIFY(widget);
    // The focus comes by the Tab key, as the keyboard's user brings it: styles mark the focus
    // of some controls only then.
    widget->clearFocus();
    QTRY_VERIFY(!widget->hasFocus());
    const QRect place(widget->mapTo(top, QPoint(-3, -3)), widget->size() + QSize(6, 6));
    const QImage without = top->grab(place).toImage();
    for (int i = 0; i < 20 && !widget->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : top,
                        Qt::Key_Tab);
    QVERIFY(widget->hasFocus());
    const QImage with = top->grab(place).toImage();
    QCOMPARE(with.size(), without.size());

    int marked = 0;
    double best = 1;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) == without.pixel(x, y))
                continue;
            const double ratio = contrast(with.pixelColor(x, y), without.pixelColor(x, y));
            if (ratio >= 3) {
                ++marked;
                best = std::max(best, ratio);
            }
        }
    }
    // At least a dotted line along one side of the caption.
    QVERIFY2(marked >= 20, qPrintable(QStringLiteral("%1 pixels of the mark stand out, "
                                                     "the best at %2:1")
                                          .arg(marked)
                                          .arg(best)));
}

void ReadingTest::chooserConfirmsADoubleClickedFile_data()
{
    QTest::addColumn<bool>("onFile");
    QTest::newRow("double-click on a file") << true;
    QTest::newRow("double-click below the files") << false;
}

void ReadingTest::chooserConfirmsADoubleClickedFile()
{
    QFETCH(bool, onFile);

    ChooserDialog *chooser = form()->dialogs().showChooser();
    auto *file1 = chooser->findChild<QListView *>(QStringLiteral("File1"));
    QTRY_COMPARE(file1->model()->rowCount(), 1);
    const QRect row = file1->visualRect(file1->model()->index(0, 0));
    const QPoint at = onFile ? row.center() : QPoint(row.center().x(), row.bottom() + 40);
    QTest::mouseClick(file1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(file1->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(form()->channel().isOpen(), onFile);
    QCOMPARE(chooser->isVisible(), !onFile);
    QCOMPARE(form()->findChild<QPushButton *>(QStringLiteral("Command8"))->isEnabled(), onFile);
}

void ReadingTest::chooserListsTakeTheRoom()
{
    ChooserDialog *chooser = form()->dialogs().showChooser();
    QVERIFY(QTest::qWaitForWindowExposed(chooser));
    const auto place = [chooser](const char *name) {
        return chooser->findChild<QWidget *>(QLatin1String(name))->geometry();
    };
    // At the laid-out size, the laid-out places (twips / 15).
    QCOMPARE(chooser->size(), QSize(312, 213));
    QCOMPARE(place("Label1"), QRect(0, 16, 313, 33));
    QCOMPARE(place("Dir1"), QRect(0, 56, 113, 141));
    QCOMPARE(place("Drive1"), QRect(0, 192, 113, 21));
    QCOMPARE(place("File1"), QRect(120, 56, 185, 123));
    QCOMPARE(place("Command1"), QRect(120, 184, 185, 25));

    chooser->resize(612, 413);
    QTRY_COMPARE(chooser->size(), QSize(612, 413));
    // The lists share the room; what stands below them moves down, nothing leaves the window or
    // covers a list.
    QVERIFY(place("Dir1").width() > 113 && place("Dir1").height() == 141 + 200);
    QVERIFY(place("File1").width() > 185 && place("File1").height() == 123 + 200);
    QCOMPARE(place("Dir1").width() + place("File1").width(), 113 + 185 + 300);
    QCOMPARE(place("Command1").top(), 184 + 200);
    QCOMPARE(place("Drive1").top(), 192 + 200);
    QVERIFY(!place("File1").intersects(place("Command1")));
    QVERIFY(!place("Dir1").intersects(place("File1")));
    // The label is laid out a pixel wider than the window; the rest stands inside it.
    for (const char *name : {"Dir1", "Drive1", "File1", "Command1"})
        QVERIFY2(chooser->rect().contains(place(name)), name);
    QCOMPARE(place("Label1").width(), 313 + 300);
}

void ReadingTest::aboutBoxCannotBeMinimised()
{
    AboutBox *about = form()->dialogs().showAbout();
    const Qt::WindowFlags flags = about->windowFlags();
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
}

// The print dialog and a text area's menu, as the program sets Qt up.
void ReadingTest::qtTextsAreRussian()
{
    QVERIFY(installQtTranslation());
    QPrinter printer;
    QPrintDialog dialog(&printer);
    dialog.show();
    QStringList buttons;
    for (QDialogButtonBox *box : dialog.findChildren<QDialogButtonBox *>())
        for (QAbstractButton *button : box->buttons())
            buttons << button->text().remove(u'&');
    QVERIFY2(buttons.contains(QStringLiteral("Печать")) &&
                 buttons.contains(QStringLiteral("Отмена")),
             qPrintable(buttons.join(u'|')));
    for (const QString &text : std::as_const(buttons))
        QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(text));
    dialog.reject();

    auto *text1 = form()->findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    std::unique_ptr<QMenu> menu(text1->createStandardContextMenu());
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const QString text = action->text().remove(u'&').section(u'\t', 0, 0); // no shortcut
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("^[^A-Za-z]+$"))),
                 qPrintable(text));
    }
}

QTEST_MAIN(ReadingTest)
#include "reading_test.moc"
