// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window.h"

#include <QApplication>
#include <QCommandLineParser>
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

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("ОРМИК: психологические тесты из файлов .tst"));
    parser.addHelpOption();
    const QCommandLineOption edit(QStringLiteral("edit"),
                                  QStringLiteral("Открыть окно создания теста (с файлом, если он "
                                                 "назван)."));
    parser.addOption(edit);
    parser.addPositionalArgument(QStringLiteral("ФАЙЛ.tst"),
                                 QStringLiteral("Тест, который открыть в окне создания теста."),
                                 QStringLiteral("[ФАЙЛ.tst]"));
    parser.process(app);

    ormik::MainWindow form;
    if (!form.Form_Load())
        return 0;
    form.show();
    if (parser.isSet(edit))
        form.showEditor(parser.positionalArguments().value(0));
    return QApplication::exec();
}
