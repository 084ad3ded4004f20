// SPDX-License-Identifier: GPL-3.0-or-later
#include "result_window.h"

#include "design.h"
#include "shown_text.h"
#include "twips.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QPlainTextEdit>
#include <QPointer>

// The icon sits in an object library that ends up inside this static library; naming its
// initialiser makes the linker keep it in every program that links it.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace ormik {

namespace {

const auto kCaption = QStringLiteral("Ответ");
// The picture of the main window's Command6, with a small version drawn for title bars.
const auto kIcon = QStringLiteral(":/info.png");
const auto kSmallIcon = QStringLiteral(":/info16.png");
constexpr QSize kClientSize = twipsRect(0, 0, 5685, 4140).size();
constexpr QRect kText1 = twipsRect(120, 120, 5415, 3975);
const auto kText1Name = QStringLiteral("Текст ответа");

QPointer<ResultWindow> s_shared;

} // namespace

ResultWindow::ResultWindow(QWidget *parent) : QWidget(parent), m_text1(new QPlainTextEdit(this))
{
    initResources();
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(kCaption);
    QIcon icon(kIcon);
    icon.addFile(kSmallIcon);
    setWindowIcon(icon);
    resize(kClientSize);

    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setAccessibleName(kText1Name);
    // No layout: the text box keeps its designed place and size when the window is resized.
    m_text1->setGeometry(kText1);
    m_text1->setFrameShape(QFrame::NoFrame);
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The user may not change the verdict, but must be able to read all of it: read-only, not
    // disabled, which would grey the text and the scroll bar out. The text can still be selected
    // and copied, by mouse and by keyboard.
    m_text1->setReadOnly(true);
    m_text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text1->setFont(designFont(kDialogFont));

    Form_Load();
}

void ResultWindow::Form_Load()
{
    fill();
}

void ResultWindow::fill()
{
    // The clipboard may hold no text at all; then the box is simply empty.
    m_text = QGuiApplication::clipboard()->text();
    m_text1->setPlainText(shownText(m_text));
}

QString ResultWindow::text() const
{
    return m_text;
}

ResultWindow *ResultWindow::showShared()
{
    // A window closed by the user is hidden at once but deleted only later by the event loop;
    // such a window is already gone for the user, so a new one takes its place.
    if (s_shared && s_shared->isVisible()) {
        s_shared->fill();
    } else {
        s_shared = new ResultWindow;
        s_shared->setAttribute(Qt::WA_DeleteOnClose);
    }
    s_shared->setWindowState(s_shared->windowState() & ~Qt::WindowMinimized);
    s_shared->show();
    s_shared->raise();
    s_shared->activateWindow();
    return s_shared;
}

ResultWindow *ResultWindow::shared()
{
    return s_shared && s_shared->isVisible() ? s_shared.data() : nullptr;
}

} // namespace ormik
