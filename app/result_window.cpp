// SPDX-License-Identifier: GPL-3.0-or-later
#include "result_window.h"

#include "screen_reader.h"
#include "shown_text.h"
#include "single_window.h"
#include "twips.h"
#include "window_fonts.h"
#include "window_setup.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QPlainTextEdit>

namespace ormik {

namespace {

const auto kCaption = QStringLiteral("Ответ");
// The picture of the main window's Command6, with a small version drawn for title bars.
const auto kIcon = QStringLiteral(":/info.png");
const auto kSmallIcon = QStringLiteral(":/info16.png");
constexpr QSize kClientSize = twipsRect(0, 0, 5685, 4140).size();
constexpr QRect kText1 = twipsRect(120, 120, 5415, 3975);
const auto kText1Name = QStringLiteral("Текст ответа");

SingleWindow<ResultWindow> s_shared;

} // namespace

ResultWindow::ResultWindow(QWidget *parent) : QWidget(parent), m_text1(new QPlainTextEdit(this))
{
    exposeAs(this, WindowKind::Frame); // before anything makes its accessible object
    useResources();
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
    m_text1->setFont(layoutFont(kDialogFont));
    markFocus(this);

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
    // The box takes the focus when the window comes up and is read out then.
    describeWhole(m_text1);
}

QString ResultWindow::text() const
{
    return m_text;
}

ResultWindow *ResultWindow::showShared()
{
    if (ResultWindow *open = s_shared.window())
        open->fill();
    return s_shared.show([] { return new ResultWindow; });
}

ResultWindow *ResultWindow::shared()
{
    return s_shared.window();
}

} // namespace ormik
