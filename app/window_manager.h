// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>

class QWidget;

namespace ormik {

// What the main window asks of the window manager.

// Whether a window's mask only decides where it takes the mouse, not what shows of it: so on
// Wayland, where a window that is to look cut must paint only its outline on a translucent
// background.
bool maskLeavesPaintingToWindow();

enum class SystemMove {
    Started,      // the window manager moves the window until the button is released
    ButtonUp,     // the button was released before the move could start: nothing to move
    NotAvailable, // no window manager can do it (bare X, or a button it does not know)
};

// Hands the window to the window manager's move loop for a press of `button`, only while that
// button is still held, and sees that the loop ends when it is released, however soon. On
// NotAvailable the caller moves the window itself.
SystemMove startSystemMove(QWidget *window, Qt::MouseButton button);

} // namespace ormik
