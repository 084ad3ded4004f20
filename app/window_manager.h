// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>

class QWidget;

namespace ormik {

// What the main window asks of the window manager.

// Hands the window to the window manager's move loop for a press of `button` that is still
// held: the window follows the mouse until that button is released. Returns false where no
// window manager can do it (bare X, or a button it does not know); the caller then moves the
// window itself.
bool startSystemMove(QWidget *window, Qt::MouseButton button);

} // namespace ormik
