// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "single_window.h"

#include <functional>

namespace ormik {

class InputChannel;
class ChooserDialog;
class OptionsDialog;
class AboutBox;

// The secondary windows of the main window: each exists at most once, has no owner window and is
// shown modeless. The chooser is hidden after a confirm and keeps its state; the options dialog
// and the About box are destroyed on close and created afresh on the next show.
class Dialogs {
public:
    // `armQuestionnaire` runs after the chooser has opened a new test on `channel`: the main window
    // resets the runner, clears the answer selection and arms the step button.
    Dialogs(InputChannel &channel, std::function<void()> armQuestionnaire);
    ~Dialogs(); // closes every window still open

    ChooserDialog *showChooser(); // Command2
    OptionsDialog *showOptions(); // Command3
    AboutBox *showAbout();        // Command6

    // The windows that exist at the moment, or null.
    ChooserDialog *chooser() const;
    OptionsDialog *options() const;
    AboutBox *about() const;

private:
    InputChannel &m_channel;
    std::function<void()> m_armQuestionnaire;
    SingleWindow<ChooserDialog> m_chooser;
    SingleWindow<OptionsDialog> m_options;
    SingleWindow<AboutBox> m_about;
};

} // namespace ormik
