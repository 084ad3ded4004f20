// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs.h"

#include "about_box.h"
#include "chooser_dialog.h"
#include "options_dialog.h"

namespace ormik {

Dialogs::Dialogs(InputChannel &channel, std::function<void()> armQuestionnaire)
    : m_channel(channel), m_armQuestionnaire(std::move(armQuestionnaire))
{
}

Dialogs::~Dialogs()
{
    m_chooser.destroy();
    m_options.destroy();
    m_about.destroy();
}

ChooserDialog *Dialogs::showChooser()
{
    return m_chooser.show([this] { return new ChooserDialog(m_channel, m_armQuestionnaire); });
}

OptionsDialog *Dialogs::showOptions()
{
    return m_options.show([] { return new OptionsDialog; });
}

AboutBox *Dialogs::showAbout()
{
    return m_about.show([] { return new AboutBox; });
}

// Out of line, so that a user of this header needs none of the window classes.
ChooserDialog *Dialogs::chooser() const
{
    return m_chooser.window();
}

OptionsDialog *Dialogs::options() const
{
    return m_options.window();
}

AboutBox *Dialogs::about() const
{
    return m_about.window();
}

} // namespace ormik
