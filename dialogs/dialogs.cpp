// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs.h"

#include "about_box.h"
#include "chooser_dialog.h"
#include "options_dialog.h"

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

Dialogs::Dialogs(InputChannel &channel, std::function<void()> armQuestionnaire)
    : m_channel(channel), m_armQuestionnaire(std::move(armQuestionnaire))
{
}

Dialogs::~Dialogs()
{
    closeAndDestroy(m_chooser);
    closeAndDestroy(m_options);
    closeAndDestroy(m_about);
}

ChooserDialog *Dialogs::showChooser()
{
    if (!m_chooser)
        m_chooser = new ChooserDialog(m_channel, m_armQuestionnaire);
    bringToFront(m_chooser);
    return m_chooser;
}

OptionsDialog *Dialogs::showOptions()
{
    if (!m_options)
        m_options = new OptionsDialog;
    bringToFront(m_options);
    return m_options;
}

AboutBox *Dialogs::showAbout()
{
    if (!m_about)
        m_about = new AboutBox;
    bringToFront(m_about);
    return m_about;
}

// Out of line, so that a user of this header needs none of the window classes.
ChooserDialog *Dialogs::chooser() const
{
    return m_chooser;
}

OptionsDialog *Dialogs::options() const
{
    return m_options;
}

AboutBox *Dialogs::about() const
{
    return m_about;
}

} // namespace ormik
