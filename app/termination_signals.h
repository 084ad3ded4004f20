// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QObject;

namespace ormik {

// Runs `end` on the window's thread when the program gets SIGTERM or SIGHUP (a session logging
// out, `kill`), so that it ends as its exit button ends it and lets go of its lock. The signal
// handler only writes a byte to a pipe; everything else happens in the event loop, where it is
// safe. A second signal while `end` still runs (it waits on a question to the user) ends every
// event loop without it. Call once, from the window's thread; `owner` keeps the pipe's notifier.
void endOnTerminationSignals(QObject *owner, std::function<void()> end);

// Whether SIGTERM or SIGHUP has come since endOnTerminationSignals(). A signal that comes while a
// message box of the start runs its own event loop ends only that loop: the start asks this
// before it enters the program's loop, and a start that waits for a running copy asks it while
// it waits.
bool terminationRequested();

} // namespace ormik
