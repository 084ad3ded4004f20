// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace ormik {

void describeCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Прохождение психологических тестов из файлов .tst."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        QStringLiteral("edit"),
        QStringLiteral("Открыть окно «Создание теста», с файлом, если он назван.")));
    parser.addPositionalArgument(QStringLiteral("файл"),
                                 QStringLiteral("Файл теста (.tst), открываемый сразу, как "
                                                "после выбора в окне «Загрузка тестов»."),
                                 QStringLiteral("[файл]"));
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.process(arguments);
    CommandLine result;
    result.edit = parser.isSet(QStringLiteral("edit"));
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "%s: можно открыть только один файл теста\n%s",
                     qPrintable(QCoreApplication::applicationName()),
                     qPrintable(parser.helpText()));
        std::exit(1);
    }
    // Absolute here, since a copy that already runs, in a folder of its own, may open it.
    if (!files.isEmpty() && !files.first().isEmpty())
        result.file = QFileInfo(files.first()).absoluteFilePath();
    return result;
}

} // namespace ormik
