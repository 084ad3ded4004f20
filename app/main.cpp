// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window.h"
#include "qt_translation.h"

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
    ormik::installQtTranslation();
    // Windows without an icon of their own (the guard's message, the print dialog) take this one.
    // Title bars need no more than these two sizes, and naming the sizes lets QIcon load each
    // picture only when it is drawn, not at start.
    QIcon icon;
    icon.addFile(QStringLiteral(":/app16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/app.png"), QSize(32, 32));
    QApplication::setWindowIcon(icon);

    ormik::MainWindow form;
    if (!form.Form_Load())
        return 0;
    form.show();
    return QApplication::exec();
}
