// SPDX-License-Identifier: GPL-3.0-or-later
#include "termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace ormik {

namespace {

int g_signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_requested = 0;

// Async-signal-safe: one write, errno as it was.
void noteSignal(int signal)
{
    const int saved = errno;
    g_requested = 1;
    const char byte = char(signal);
    (void)!::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void endOnTerminationSignals(QObject *owner, std::function<void()> end)
{
    // Non-blocking at both ends: a handler never waits on a full pipe, the reader never on an
    // empty one.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner,
                     [end = std::move(end), ending = false]() mutable {
                         char bytes[16];
                         while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
                         }
                         // A signal while the ending of the one before still waits (the
                         // editor asks whether to save its test) ends every event loop at
                         // once: a session that is going away answers no question.
                         if (ending) {
                             QCoreApplication::exit(0);
                             return;
                         }
                         ending = true;
                         end();
                         ending = false;
                     });
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

bool terminationRequested()
{
    return g_requested != 0;
}

} // namespace ormik
