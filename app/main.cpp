// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window.h"
#include "termination_signals.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Fusion draws the design's colours the same under every desktop theme.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The main window is a tool window, which Qt does not count as a window for quitting: the
    // program ends only by its exit button.
    QApplication::setQuitOnLastWindowClosed(false);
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
    if (!form.Form_Load())
        return 0;
    form.show();
    return QApplication::exec();
}
