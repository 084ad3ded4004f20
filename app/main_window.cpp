// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window.h"

#include "button_face.h"
#include "captions.h"
#include "chooser_dialog.h"
#include "dialogs.h"
#include "editor_window.h"
#include "option_button.h"
#include "ormik_config.h"
#include "result_printer.h"
#include "result_window.h"
#include "screen_reader.h"
#include "shown_text.h"
#include "single_window.h"
#include "twips.h"
#include "window_fonts.h"
#include "window_manager.h"
#include "window_places.h"
#include "window_setup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPolygon>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include <algorithm>

namespace ormik {

namespace {

// ---- The main window's layout: places in twips, colours as RGB ----------------------------------

constexpr QRect kForm = twipsRect(2715, 945, 8460, 8250);
constexpr QRgb kFormBack = qRgb(255, 224, 192);
const auto kCursor = QStringLiteral(":/cursor.png");
constexpr QPoint kCursorHotSpot{1, 1};

// The outline in pixels. Vertex 1 and the closing edge back to it lie on the line of the edge to
// vertex 2 and add no area.
constexpr QPoint kOutline[] = {{10, 10},   {157, 215}, {392, 215}, {392, 157}, {550, 157},
                               {550, 215}, {524, 215}, {524, 524}, {157, 524}, {157, 215}};

// Command1, the title button on the tab.
constexpr QRect kCommand1 = twipsRect(5760, 2280, 2655, 945);
constexpr QRgb kCommand1Back = qRgb(255, 0, 0);
const auto kCommand1Caption = QStringLiteral(ORMIK_PRODUCT_NAME);
const auto kCommand1ToolTip = QStringLiteral("ОРМИК версии 2.0");
constexpr FontChoice kCommand1Font{u"Times New Roman", 36, true};
// Between the title and the outline that cuts the button, in pixels.
constexpr int kTitleClearance = 2;

// Label2, the tool strip behind the six tool buttons.
constexpr QRect kLabel2 = twipsRect(2280, 3240, 5775, 615);
constexpr QRgb kStripBack = qRgb(255, 128, 0);
const auto kLabel2Name = QStringLiteral("Панель инструментов");

// The tool buttons, in the order they stand on the strip.
constexpr int kToolTop = 3240, kToolSize = 615;
struct ToolButton {
    const char *name;
    int left;
    const char *toolTip;
    const char *picture;
    QSize pictureSize;
};
constexpr ToolButton kToolButtons[] = {
    {"Command2", 2400, "Здесь выбирают тест", ":/floppy.png", {32, 32}},
    {"Command5", 3360, "Режим создания собственного теста", ":/cabinet.png", {32, 32}},
    {"Command4", 4320, "Распечатка результатов", ":/printer.png", {33, 31}},
    {"Command3", 5280, "Опции", ":/spanner.png", {32, 32}},
    {"Command6", 6240, "Информация о программе", ":/info.png", {32, 32}},
    {"Command7", 7200, "До свидания", ":/radiation.png", {32, 32}},
};

// Text1, the text area.
constexpr QRect kText1 = twipsRect(2400, 3960, 5415, 855);
constexpr QRgb kText1Back = qRgb(255, 192, 192);
const auto kText1Name = QStringLiteral("Текст вопроса");
// Two lines, each ended by CR LF.
const auto kStartNotice = QStringLiteral(
    ORMIK_PRODUCT_NAME " Вы можете скачать новейшие версии теста, а так же файлы "
                       "\r\nдля проведения дополнительных тестов с " ORMIK_WEBSITE "\r\n");

// Check1..Check3, the answer options, black on their pink.
constexpr int kOptionLeft = 2400, kOptionWidth = 5415, kOptionHeight = 615;
constexpr QRgb kOptionBack = qRgb(255, 192, 192);
struct Option {
    const char *name;
    int top;
    const char *toolTip;
};
constexpr Option kOptions[] = {
    {"Check1", 4920, "Вариант ответа 1"},
    {"Check2", 5640, "Вариант ответа 2"},
    {"Check3", 6360, "Вариант ответа 3"},
};

// Command8, the step button.
constexpr QRect kCommand8 = twipsRect(2400, 7080, 5415, 615);
constexpr QRgb kCommand8Back = qRgb(255, 192, 255);
const auto kCommand8Caption = QStringLiteral("Выбери файл теста");
const auto kCommand8ArmedCaption = QStringLiteral("Начать тестирование");
constexpr FontChoice kCommand8Font{u"Tahoma", 20.25, true};

// Keyboard order; the strip takes no focus.
constexpr const char *kTabOrder[] = {"Command1", "Command2", "Command3", "Command4",
                                     "Command5", "Command6", "Command7", "Check1",
                                     "Check2",   "Check3",   "Command8", "Text1"};

// Opens the test chooser from anywhere in the window, as Command2 does.
constexpr QKeyCombination kOpenKey = Qt::CTRL | Qt::Key_O;

// The single-instance guard's message.
const auto kGuardTitle = QStringLiteral("Ошибка");
const auto kGuardText = QStringLiteral("Зачем Вам 2 экземпляра - с одним управтесь!");

// ------------------------------------------------------------------------------------------------

// Fills a window, label or option button with its colour, whatever the style.
void fillBackground(QWidget *widget, QRgb colour)
{
    QPalette palette = widget->palette();
    palette.setColor(widget->backgroundRole(), QColor(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The step button. The second click of a double-click is the same intent as the first, not a
// second step: taken as one, it would skip a question the taker never saw. Qt delivers that
// click as a double-click event, which a button otherwise treats as a fresh press; here it is
// swallowed, so the release that follows finds the button up and clicks nothing. Presses at a
// normal pace, the keyboard and the accessible press action are untouched.
class StepButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
};

// -1 for a key that moves up the option group, +1 for one that moves down, 0 for any other.
int optionDirection(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        return -1;
    case Qt::Key_Down:
    case Qt::Key_Right:
        return 1;
    default:
        return 0;
    }
}

// A control keeps every press to itself, even when disabled or when it ignores the button: only
// a press on the window's own surface moves the window.
void keepPresses(QWidget *control)
{
    control->setAttribute(Qt::WA_NoMousePropagation);
}

// Hands the focus on when a window of the program goes while it is active: no window manager
// brings a tool window forward by itself, nor can Alt+Tab reach it, and with none at all nothing
// would have the focus. It goes to the window the one that went belonged to (the editor after
// its file dialogs and questions, the main window after the print dialog), else to the window of
// the program that was active before it, as a window manager's focus order has it, and to the
// main window when no other is left: the main window never rises over the window the user works
// in.
class FocusReturn : public QObject {
public:
    explicit FocusReturn(QWidget *mainWindow) : QObject(mainWindow), m_mainWindow(mainWindow) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (!window->isWindow() || !takesFocus(window))
            return false;
        if (event->type() == QEvent::WindowActivate) {
            m_lastActive.removeIf([window](const QPointer<QWidget> &seen) {
                return seen.isNull() || seen == window;
            });
            m_lastActive.append(window);
            return false;
        }
        // A window manager's own close (Alt+F4 under openbox) takes the focus away by its grab
        // before the window goes, so a window that goes while none is active counts as well.
        if (event->type() != QEvent::Hide || window == m_mainWindow || !m_mainWindow->isVisible())
            return false;
        const QWidget *active = QApplication::activeWindow();
        if (active && active != window)
            return false;
        if (QWidget *next = successor(window))
            next->activateWindow();
        return false;
    }

private:
    // Tooltips and menus never had the focus.
    static bool takesFocus(const QWidget *window)
    {
        const Qt::WindowType type = window->windowType();
        return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
    }

    static bool canTakeFocus(const QWidget *window, const QWidget *going)
    {
        return window && window != going && window->isVisible() && !window->isMinimized() &&
               !isClosedForGood(window);
    }

    QWidget *successor(const QWidget *going)
    {
        if (QWidget *owner = going->parentWidget(); owner && canTakeFocus(owner->window(), going))
            return owner->window();
        for (auto it = m_lastActive.crbegin(); it != m_lastActive.crend(); ++it) {
            if (QWidget *candidate = it->data(); canTakeFocus(candidate, going))
                return candidate;
        }
        return m_mainWindow;
    }

    QWidget *m_mainWindow;
    // The program's windows in the order they were last active, the latest last.
    QList<QPointer<QWidget>> m_lastActive;
};

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      m_dialogs(std::make_unique<Dialogs>(m_channel, [this] { armQuestionnaire(); }))
{
    // Before anything that a screen reader may be told of, which makes its accessible object.
    exposeAs(this, WindowKind::Frame);
    useResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral(ORMIK_PRODUCT_NAME));
    setAccessibleName(QStringLiteral(ORMIK_PRODUCT_NAME));
    // The system neither centres nor cascades the window: it stands where it was designed to,
    // unless its outline would then leave the screen (a small screen, a display scale of 2).
    placeAsDesigned(this, kForm, outline().boundingRect());
    setFixedSize(kForm.size());
    // Where the mask cuts nothing that shows, the window paints its outline itself (paintEvent)
    // and leaves the rest of its rectangle see-through.
    m_paintsOutline = maskLeavesPaintingToWindow();
    if (m_paintsOutline)
        setAttribute(Qt::WA_TranslucentBackground);
    else
        fillBackground(this, kFormBack);
    setCursor(QCursor(picture(kCursor), kCursorHotSpot.x(), kCursorHotSpot.y()));
    // Controls without a font of their own (the text area and the options) take the dialog font.
    setFont(layoutFont(kDialogFont));
    buildControls();
    if (m_paintsOutline) {
        // Nor does the mask cut the controls that overhang the outline (the strip, the title
        // button): each is cut to it by a mask of its own.
        for (QWidget *control : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            const QRegion inside = outline().translated(-control->pos()) & control->rect();
            if (inside != QRegion(control->rect()))
                control->setMask(inside);
        }
    }
    setUpKeyboard();
    qApp->installEventFilter(new FocusReturn(this));
    markFocus(this);
    wrapLongToolTips();
    setText(kStartNotice);
    hideFromTaskbar(this);
    keepPlaceKnown(this);
}

MainWindow::~MainWindow()
{
    // Without asking: the program asks about unsaved work before it ends (closeEditor).
    delete m_editor.window();
}

void MainWindow::buildControls()
{
    // The strip first, so that the tool buttons stand in front of it.
    buildToolStrip();
    buildTextArea();
    buildOptions();
    buildStepButton();
    QWidget *previous = nullptr;
    for (const char *name : kTabOrder) {
        auto *next = findChild<QWidget *>(QString::fromLatin1(name));
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
}

void MainWindow::buildToolStrip()
{
    m_label2 = new QLabel(this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setAccessibleName(kLabel2Name);
    m_label2->setGeometry(kLabel2);
    fillBackground(m_label2, kStripBack);
    m_label2->setCursor(Qt::ArrowCursor);
    keepPresses(m_label2);

    m_command1 = new QPushButton(kCommand1Caption, this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setAccessibleName(kCommand1Caption);
    m_command1->setToolTip(kCommand1ToolTip);
    m_command1->setGeometry(kCommand1);
    setFaceColour(m_command1, QColor(kCommand1Back), ButtonEdge::Raised);
    // The outline cuts the button to the tab, and the caption stands centred in the button:
    // it is fitted to the part of the tab that lies as far left of the centre as right of it,
    // clear of the outline by the width of an edge.
    const QRect shown = (outline() & kCommand1).boundingRect().translated(-kCommand1.topLeft());
    // Its own edge lies outside the tab: the focus shows round the tab instead.
    setShownPart(m_command1, shown);
    const QRect tab =
        shown.adjusted(kTitleClearance, kTitleClearance, -kTitleClearance, -kTitleClearance);
    const int centre = kCommand1.width() / 2;
    const int half = std::min(centre - tab.left(), tab.right() + 1 - centre);
    fitCaption(m_command1, layoutFont(kCommand1Font),
               captionRect(m_command1) & QRect(centre - half, tab.top(), 2 * half, tab.height()));
    m_command1->setCursor(Qt::ArrowCursor);
    keepPresses(m_command1);
    connect(m_command1, &QPushButton::clicked, this, &MainWindow::Command1_Click);

    for (const ToolButton &tool : kToolButtons) {
        auto *button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(tool.name));
        button->setToolTip(QString::fromUtf8(tool.toolTip));
        button->setAccessibleName(button->toolTip());
        button->setGeometry(twipsRect(tool.left, kToolTop, kToolSize, kToolSize));
        setFaceColour(button, QColor(kStripBack), ButtonEdge::Raised);
        button->setIcon(QIcon(picture(QString::fromLatin1(tool.picture))));
        button->setIconSize(tool.pictureSize);
        button->setCursor(Qt::ArrowCursor);
        keepPresses(button);
    }
    // Only Command3 carries the window's own cursor.
    auto *command3 = findChild<QPushButton *>(QStringLiteral("Command3"));
    command3->setCursor(cursor());
    const auto connectTool = [this](const char *name, void (MainWindow::*handler)()) {
        connect(findChild<QPushButton *>(QString::fromLatin1(name)), &QPushButton::clicked, this,
                handler);
    };
    connectTool("Command2", &MainWindow::Command2_Click);
    connectTool("Command3", &MainWindow::Command3_Click);
    connectTool("Command4", &MainWindow::Command4_Click);
    connectTool("Command5", &MainWindow::Command5_Click);
    connectTool("Command6", &MainWindow::Command6_Click);
    connectTool("Command7", &MainWindow::Command7_Click);
}

void MainWindow::buildTextArea()
{
    m_text1 = new QPlainTextEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setAccessibleName(kText1Name);
    m_text1->setGeometry(kText1);
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Text on a fixed ground is fixed too, whatever the desktop's palette.
    QPalette text1Palette = m_text1->palette();
    text1Palette.setColor(QPalette::Base, QColor(kText1Back));
    text1Palette.setColor(QPalette::Text, Qt::black);
    m_text1->setPalette(text1Palette);
    keepPresses(m_text1);
}

void MainWindow::buildOptions()
{
    m_optionGroup = new QButtonGroup(this);
    for (std::size_t i = 0; i < m_options.size(); ++i) {
        const Option &entry = kOptions[i];
        auto *option = new OptionButton(QString::fromUtf8(entry.toolTip), this);
        option->setObjectName(QString::fromLatin1(entry.name));
        option->setGeometry(twipsRect(kOptionLeft, entry.top, kOptionWidth, kOptionHeight));
        fillBackground(option, kOptionBack);
        // All three black: the "default colour" of the other two is the desktop's, light on a
        // dark desktop and unreadable on the fixed pink. The mark is white with a black dot, as
        // under a light palette, so that a chosen option shows under any.
        QPalette palette = option->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        option->setPalette(palette);
        option->setCursor(Qt::ArrowCursor);
        keepPresses(option);
        m_optionGroup->addButton(option, int(i));
        m_options[i] = option;
    }
}

void MainWindow::buildStepButton()
{
    m_command8 = new StepButton(kCommand8Caption, this);
    m_command8->setObjectName(QStringLiteral("Command8"));
    m_command8->setGeometry(kCommand8);
    setFaceColour(m_command8, QColor(kCommand8Back), ButtonEdge::Raised);
    m_command8Font = layoutFont(kCommand8Font);
    fitCaption(m_command8, m_command8Font);
    m_command8->setCursor(Qt::ArrowCursor);
    m_command8->setEnabled(false);
    keepPresses(m_command8);
    connect(m_command8, &QPushButton::clicked, this, &MainWindow::Command8_Click);
}

void MainWindow::setUpKeyboard()
{
    // A text area would take Tab as a character and keep the focus; here Tab goes on to the
    // next control, as the rest of the window's order expects.
    m_text1->setTabChangesFocus(true);
    // Outside a dialog a push button answers Space alone; Enter presses the focused one too.
    for (QPushButton *button : findChildren<QPushButton *>())
        pressOnEnter(button);
    for (QRadioButton *option : m_options)
        option->installEventFilter(this);
    connect(new QShortcut(QKeySequence(kOpenKey), this), &QShortcut::activated, this,
            &MainWindow::Command2_Click);
    // At start the only thing to do is to choose a test.
    findChild<QPushButton *>(QStringLiteral("Command2"))->setFocus(Qt::OtherFocusReason);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window manager gives a tool window no focus when it is mapped (openbox does not), so the
    // window asks for it: Ctrl+O and the keys work at once, without a click first.
    activateWindow();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto &key = static_cast<const QKeyEvent &>(*event);
    // Qt's own arrow keys select the next option only when the one left was selected, so once
    // the runner has cleared the selection they would merely move the focus.
    if (auto *option = qobject_cast<QRadioButton *>(watched)) {
        if (const int direction = optionDirection(key)) {
            pickNeighbourOption(option, direction);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::pickNeighbourOption(QRadioButton *option, int direction)
{
    const auto at = std::find(m_options.begin(), m_options.end(), option);
    const std::ptrdiff_t next = (at - m_options.begin()) + direction;
    if (at == m_options.end())
        return;
    // At the group's ends the arrow stays on the option, and selects it if nothing else did:
    // a key that does nothing would leave a screen reader silent.
    if (next < 0 || next >= std::ptrdiff_t(m_options.size())) {
        if (!option->isChecked()) {
            option->click();
            // A screen reader tells a selection by the arrows from the focus moving, and here
            // the focus stays.
            announce(this, spokenLine(option->text()) + QStringLiteral(", выбрано"));
        }
        return;
    }
    QRadioButton *neighbour = m_options.at(std::size_t(next));
    neighbour->setFocus(direction < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    neighbour->click();
}

// Tab and Shift+Tab into the answers land on the answer chosen, or on the first when none is: Qt
// would land on whichever end the key comes from, on the first press after a step on the last
// answer, and a screen reader user would hear the answers from the bottom up.
bool MainWindow::focusNextPrevChild(bool next)
{
    QWidget *from = focusWidget();
    const auto isOption = [this](const QWidget *widget) {
        return std::find(m_options.begin(), m_options.end(), widget) != m_options.end();
    };
    QWidget *to = from;
    if (from && !isOption(from)) {
        do {
            to = next ? to->nextInFocusChain() : to->previousInFocusChain();
        } while (to != from && !(to->isEnabled() && to->isVisibleTo(this) &&
                                 (to->focusPolicy() & Qt::TabFocus) && isAncestorOf(to)));
    }
    if (to == from || !isOption(to))
        return QWidget::focusNextPrevChild(next);
    QRadioButton *target = m_options.front();
    for (QRadioButton *option : m_options) {
        if (option->isChecked())
            target = option;
    }
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QRegion MainWindow::outline()
{
    // For this outline the odd-even and the winding rule cover the same area.
    return QRegion(QPolygon(QList<QPoint>(std::begin(kOutline), std::end(kOutline))),
                   Qt::OddEvenFill);
}

bool MainWindow::Form_Load(const std::function<bool()> &handOver)
{
    // The mask is in device-independent pixels, so it scales with the display as the controls do.
    setMask(outline());
    return claimOnlyCopy(handOver);
}

bool MainWindow::claimOnlyCopy(const std::function<bool()> &handOver)
{
    if (m_guard.acquire() != SingleInstanceGuard::Result::HeldByAnotherCopy)
        return true;
    if (handOver && handOver())
        return false;
    QMessageBox box(QMessageBox::Warning, kGuardTitle, kGuardText, QMessageBox::Ok);
    box.exec();
    return false;
}

void MainWindow::armQuestionnaire()
{
    m_runner.reset();
    clearOptionSelection();
    m_command8->setEnabled(true);
    setStepCaption(kCommand8ArmedCaption);
    // The chooser hides next. Rather than leave it to a window manager (there may be none) to
    // hand the focus back, the main window takes it, on the step button: Enter starts the test.
    m_command8->setFocus(Qt::OtherFocusReason);
    activateWindow();
}

QString MainWindow::openQuestionnaire(const QString &path)
{
    return openQuestionnaire(QFile::encodeName(path), path);
}

QString MainWindow::openQuestionnaire(const QByteArray &nativePath, const QString &name)
{
    if (const OpenError error = m_channel.replace(nativePath, name); error != OpenError::None)
        return openErrorText(error);
    // As after the chooser's confirm, which hides the chooser; it keeps its state.
    if (QWidget *chooser = m_dialogs->chooser(); chooser && chooser->isVisible())
        chooser->hide();
    bringToFront(this);
    armQuestionnaire();
    return QString();
}

QString MainWindow::text() const
{
    const QString shown = m_text1->toPlainText();
    return shown == m_shownText ? m_text : shown;
}

void MainWindow::setText(const QString &text)
{
    m_text1->setPlainText(shownText(text));
    m_text = text;
    m_shownText = m_text1->toPlainText();
    describeWhole(m_text1);
}

void MainWindow::setOptionCaption(int option, const QString &caption)
{
    m_options.at(std::size_t(option))->setCaption(shownText(caption, kMaxShownCaption));
}

bool MainWindow::isOptionSelected(int option) const
{
    return m_options.at(std::size_t(option))->isChecked();
}

void MainWindow::clearOptionSelection()
{
    // An exclusive group never lets its last checked button go; unchecking needs a moment
    // without exclusivity.
    m_optionGroup->setExclusive(false);
    for (QRadioButton *option : m_options)
        option->setChecked(false);
    m_optionGroup->setExclusive(true);
}

void MainWindow::setStepCaption(const QString &caption)
{
    m_command8->setText(caption);
    fitCaption(m_command8, m_command8Font);
}

bool MainWindow::setClipboardText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(text);
    return clipboard->text() == text;
}

void MainWindow::showResultWindow()
{
    // The runner shows the result window only right after a verdict step, so this is the moment
    // a verdict becomes printable.
    m_lastResult = PrintedResult{QFileInfo(m_channel.fileName()).fileName(),
                                 QDateTime::currentDateTime(), text()};
    m_resultShown = true;
    ResultWindow::showShared();
}

void MainWindow::repaint()
{
    QWidget::repaint();
}

void MainWindow::showFault(const QString &message)
{
    setText(message);
    // The print button prints the verdict of the test just taken or nothing: an earlier test's
    // verdict would pass for this one's.
    m_lastResult.reset();
}

void MainWindow::Command1_Click() {}

void MainWindow::Command2_Click()
{
    m_dialogs->showChooser();
}

void MainWindow::Command3_Click()
{
    m_dialogs->showOptions();
}

void MainWindow::Command4_Click()
{
    if (!m_lastResult)
        return;
    if (const ResultPrinter *printer = resultPrinter())
        printer->printWithDialog(*m_lastResult, this);
}

// The mode its tooltip names: the editor for one's own test.
void MainWindow::Command5_Click()
{
    showEditor();
}

editor::EditorWindow *MainWindow::showEditor(const QString &path)
{
    editor::EditorWindow *editor = m_editor.show([this] {
        // «Пройти тест» opens the test as the chooser's confirm does.
        return new editor::EditorWindow(
            [this](const QString &file) { return openQuestionnaire(file); });
    });
    // A test handed over by another copy (`ormik --edit FILE`) takes the place of the one being
    // written only as the author agrees.
    if (!path.isEmpty() && editor->maybeSave())
        editor->openFile(path);
    return editor;
}

editor::EditorWindow *MainWindow::editorWindow() const
{
    return m_editor.window();
}

bool MainWindow::closeEditor()
{
    editor::EditorWindow *editor = m_editor.window();
    return !editor || editor->close();
}

void MainWindow::Command6_Click()
{
    m_dialogs->showAbout();
}

void MainWindow::Command7_Click()
{
    endProgram();
}

void MainWindow::endProgram()
{
    if (!closeEditor())
        return;
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void MainWindow::Command8_Click()
{
    const QString captionBefore = m_command8->text();
    const QString textBefore = m_text;
    m_resultShown = false;
    m_runner.step();
    announceStep(captionBefore != m_command8->text(), textBefore != m_text);
}

// The keyboard focus stays on the step button, where a sighted taker presses on, so a screen
// reader would say nothing of the new question: the step is told as a sighted taker sees it at
// a glance, the button's new caption, the question whole and its answers. The verdict step says
// nothing here: the result window comes up with the verdict, takes the focus and is read out,
// and a screen reader drops what a window that has just lost the focus tells it. The caption
// "Выберите следующий тест" is heard when the focus comes back to the step button.
void MainWindow::announceStep(bool captionChanged, bool textChanged)
{
    if (m_resultShown)
        return;
    QStringList parts;
    if (captionChanged)
        parts << m_command8->text();
    if (textChanged) {
        parts << spokenLine(m_shownText);
        QStringList answers;
        for (std::size_t i = 0; i < m_options.size(); ++i) {
            const QString caption = spokenLine(m_options[i]->text());
            if (!caption.isEmpty())
                answers << QStringLiteral("%1: %2").arg(i + 1).arg(caption);
        }
        if (!answers.isEmpty())
            parts << QStringLiteral("Ответы. ") + answers.join(QStringLiteral("; "));
    }
    for (QString &part : parts) {
        if (!part.isEmpty() && !QStringLiteral(".?!:;…").contains(part.back()))
            part += u'.';
    }
    announce(this, parts.join(u' '));
}

void MainWindow::Form_MouseDown(QMouseEvent *event)
{
    event->accept();
    if (startSystemMove(this, event->button()) != SystemMove::NotAvailable)
        return;
    m_dragging = true;
    m_dragButton = event->button();
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    Form_MouseDown(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    // Moving by hand follows the pointer only while the button that began it is held; a release
    // that never reached the window (taken by a grab elsewhere) ends it too.
    if (m_dragging && !(event->buttons() & m_dragButton))
        m_dragging = false;
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == m_dragButton || event->buttons() == Qt::NoButton)
        m_dragging = false;
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    if (!m_paintsOutline)
        return QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setClipRegion(outline() & event->region());
    painter.fillRect(rect(), QColor(kFormBack));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The window is never merely closed: a close from the window manager ends the program, as
    // the exit button does, rather than leave it running without a window.
    if (!closeEditor()) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

} // namespace ormik
