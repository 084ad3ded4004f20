// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs.h"

#include "form2.h"
#include "form6.h"
#include "frm_about.h"

namespace ormik {

namespace {

// Shows a window that may be hidden, minimised or behind others, and gives it the focus.
void bringToFront(QWidget *window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

// close() alone would leave a delete-on-close window to an event loop that may never run again.
void closeAndDestroy(QWidget *window)
{
    if (!window)
        return;
    const QPointer<QWidget> alive(window);
    window->close();
    delete alive.data();
}

} // namespace

Dialogs::Dialogs(TestChannel &channel, std::function<void()> armNewTest)
    : m_channel(channel), m_armNewTest(std::move(armNewTest))
{
}

Dialogs::~Dialogs()
{
    closeAndDestroy(m_chooser);
    closeAndDestroy(m_options);
    closeAndDestroy(m_about);
}

Form2 *Dialogs::showTestChooser()
{
    if (!m_chooser)
        m_chooser = new Form2(m_channel, m_armNewTest);
    bringToFront(m_chooser);
    return m_chooser;
}

Form6 *Dialogs::showOptions()
{
    if (!m_options)
        m_options = new Form6;
    bringToFront(m_options);
    return m_options;
}

FrmAbout *Dialogs::showAbout()
{
    if (!m_about)
        m_about = new FrmAbout;
    bringToFront(m_about);
    return m_about;
}

// Out of line, so that a user of this header needs none of the window classes.
Form2 *Dialogs::testChooser() const
{
    return m_chooser;
}

Form6 *Dialogs::options() const
{
    return m_options;
}

FrmAbout *Dialogs::about() const
{
    return m_about;
}

} // namespace ormik
