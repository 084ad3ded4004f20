// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

class QWidget;

namespace ormik {

// Where a window designed at `designed` (on the screen) stands on a screen whose available area
// is `available`: moved the least needed for its `visible` part (in the window's own
// coordinates) to lie inside, and where that part is larger than the area, with its top left
// corner in view, where a window's title and first controls are. Elsewhere it stays where it
// was designed to stand.
QRect placedInside(const QRect &designed, const QRect &visible, const QRect &available);

// Gives a top-level window its designed place on the screen that holds it, moved as
// placedInside() says; `visible` is the part that shows (the outline of a shaped window), the
// whole window when empty. A frame the window manager gave the window before counts too.
void placeAsDesigned(QWidget *window, const QRect &designed, const QRect &visible = {});

// Keeps Qt's idea of where a top-level window stands equal to X's from its first paint on. A
// window manager that reparents the window (openbox) lets Qt learn its place in a race, which Qt
// loses now and then: it then takes the window for standing at 0,0 until it moves, and so does
// every screen reader or magnifier that asks where a control is. Elsewhere it does nothing.
void keepPlaceKnown(QWidget *window);

} // namespace ormik
