// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QObject;

namespace ormik {

// Runs `end` on the window's thread when the program gets SIGTERM or SIGHUP (a session logging
// out, `kill`), so that it ends as its exit button ends it and lets go of its lock. The signal
// handler only writes a byte to a pipe; everything else happens in the event loop, where it is
// safe. Call once, from the window's thread; `owner` keeps the pipe's notifier.
void endOnTerminationSignals(QObject *owner, std::function<void()> end);

} // namespace ormik
