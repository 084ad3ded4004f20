// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"
#include "instance_handover.h"
#include "main_window.h"
#include "ormik_config.h"
#include "platform_choice.h"
#include "qt_translation.h"
#include "termination_signals.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QIcon>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

// A copy that already runs may still be on its way to listening; it gets a moment.
constexpr int kHandOverPatienceMs = 3000;
constexpr int kHandOverRetryMs = 100;

void sayWhy(const QString &file, const QString &reason)
{
    std::fprintf(stderr, "ormik: %s: %s\n", qPrintable(file), qPrintable(reason));
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray platform = ormik::choosePlatform(
        qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"));
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ormik"));
    QApplication::setApplicationVersion(QStringLiteral(ORMIK_VERSION));
    const ormik::CommandLine commandLine = ormik::parseCommandLine(QApplication::arguments());

    // Fusion draws the design's colours the same under every desktop theme.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The main window is a tool window, which Qt does not count as a window for quitting: the
    // program ends only by its exit button.
    QApplication::setQuitOnLastWindowClosed(false);
    ormik::installQtTranslation();
    // Windows without an icon of their own (the guard's message, the print dialog) take this one.
    // Title bars need no more than these two sizes, and naming the sizes lets QIcon load each
    // picture only when it is drawn, not at start.
    QIcon icon;
    icon.addFile(QStringLiteral(":/app16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/app.png"), QSize(32, 32));
    QApplication::setWindowIcon(icon);

    ormik::MainWindow form;
    // Ended by the session (SIGTERM, SIGHUP), also while it warns of a second copy, the program
    // ends as by its exit button: the windows close and the lock goes with the main window.
    ormik::endOnTerminationSignals(&app, [&form] { form.Command7_Click(); });
    int status = 0;
    // A second copy asked to open a test hands it to the running copy instead of showing the
    // guard's message; without a test, with --edit (the hand-over opens a test to take, not the
    // editor), or with no copy answering, the message stands.
    const auto handOver = [&commandLine, &status] {
        if (commandLine.file.isEmpty() || commandLine.edit)
            return false;
        using ormik::InstanceHandover;
        QDeadlineTimer patience(kHandOverPatienceMs);
        for (;;) {
            QString reason;
            switch (InstanceHandover::send(commandLine.file, &reason)) {
            case InstanceHandover::Sent::Opened:
                return true;
            case InstanceHandover::Sent::NotOpened:
                sayWhy(commandLine.file, reason);
                status = 1;
                return true;
            case InstanceHandover::Sent::NoCopy:
                break;
            }
            if (patience.hasExpired())
                return false;
            QThread::msleep(kHandOverRetryMs);
        }
    };
    if (!form.Form_Load(handOver))
        return status;

    ormik::InstanceHandover handover(
        [&form](const QString &path) { return form.openQuestionnaire(path); });
    // Once the window is up: nothing is handed over before, and a copy that tries meanwhile
    // tries again.
    QTimer::singleShot(0, &handover, [&handover] { handover.listen(); });

    form.show();
    if (commandLine.edit) {
        form.showEditor(commandLine.file);
    } else if (!commandLine.file.isEmpty()) {
        // A test that cannot be opened leaves the program as it starts without one.
        if (const QString reason = form.openQuestionnaire(commandLine.file); !reason.isEmpty())
            sayWhy(commandLine.file, reason);
    }
    return QApplication::exec();
}
