// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace ormik {

// The platform to ask Qt for, from the environment at start, or an empty text to leave the
// choice to Qt.
//
// The window is cut to an outline, stands at a fixed place, stays out of the taskbar and is
// moved by its body: all of it works on X, while a Wayland compositor keeps the place and the
// taskbar to itself. So where the user has not chosen (`QT_QPA_PLATFORM` unset or empty) and an
// X server is there to reach (`DISPLAY`, which a Wayland desktop sets for Xwayland), the program
// runs on X, falling back to Wayland should X refuse it. Where only Wayland is there, or the
// user chose a platform, that choice stands.
inline QByteArray choosePlatform(const QByteArray &chosen, const QByteArray &display,
                                 const QByteArray &waylandDisplay)
{
    if (!chosen.isEmpty() || display.isEmpty())
        return QByteArray();
    return waylandDisplay.isEmpty() ? QByteArrayLiteral("xcb") : QByteArrayLiteral("xcb;wayland");
}

} // namespace ormik
