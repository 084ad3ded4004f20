// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"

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
    QIcon icon;
    for (const char *size : {"16", "", "64", "128", "256"})
        icon.addFile(QStringLiteral(":/app%1.png").arg(QLatin1String(size)));
    QApplication::setWindowIcon(icon);

    ormik::Form1 form;
    if (!form.Form_Load())
        return 0;
    form.show();
    return QApplication::exec();
}
