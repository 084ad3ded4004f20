// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include "folder_reading.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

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

CommandLine parseCommandLine(const QStringList &arguments, const QList<QByteArray> &native)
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
    if (files.isEmpty() || files.first().isEmpty())
        return result;
    // The file is the last argument that reads as it does (an option before it may read the
    // same only after "--", where the file comes last).
    QByteArray bytes = QFile::encodeName(files.first());
    if (native.size() == arguments.size()) {
        for (qsizetype i = arguments.size() - 1; i > 0; --i) {
            if (arguments[i] == files.first()) {
                bytes = native[i];
                break;
            }
        }
    }
    // Absolute here, since a copy that already runs, in a folder of its own, may open it.
    result.nativeFile = bytes.startsWith('/') ? bytes : joinNative(currentNativeFolder(), bytes);
    result.file = shownPath(result.nativeFile);
    return result;
}

} // namespace ormik
