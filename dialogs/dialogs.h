// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>

#include <functional>

namespace ormik {

class TestChannel;
class Form2;
class Form6;
class FrmAbout;

// The secondary windows of the main window: each exists at most once, has no owner window and is
// shown modeless. The chooser is hidden after a confirm and keeps its state; the options dialog
// and the About box are destroyed on close and created afresh on the next show.
class Dialogs {
public:
    // `armNewTest` runs after the chooser has opened a new test on `channel`: the main window
    // resets the runner, clears the answer selection and arms the step button.
    Dialogs(TestChannel &channel, std::function<void()> armNewTest);
    ~Dialogs(); // closes every window still open

    Form2 *showTestChooser(); // Command2
    Form6 *showOptions();     // Command3
    FrmAbout *showAbout();    // Command5 and Command6

    // The windows that exist at the moment, or null.
    Form2 *testChooser() const;
    Form6 *options() const;
    FrmAbout *about() const;

private:
    TestChannel &m_channel;
    std::function<void()> m_armNewTest;
    QPointer<Form2> m_chooser;
    QPointer<Form6> m_options;
    QPointer<FrmAbout> m_about;
};

} // namespace ormik
