// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include "folder_reading.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ormik {

// Turns the program's arguments into a CommandLine, by two routes that share one parser setup and
// one reader. parseCommandLineEarly() inspects the result of parse() and may give nullopt, leaving
// the decision to a later reading; parseCommandLine() lets process() end the program on help,
// version or an error. Both finish in readParsed(), which finds the file's original bytes and
// makes the path absolute.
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

namespace {

// Options that QGuiApplication and QApplication take out of the command line themselves.
constexpr QStringView kWindowingOptions[] = {
    u"platform",        u"platformpluginpath",
    u"platformtheme",   u"plugin",
    u"qwindowgeometry", u"geometry",
    u"qwindowicon",     u"icon",
    u"qwindowtitle",    u"title",
    u"display",         u"name",
    u"style",           u"stylesheet",
    u"session",         u"reverse",
    u"widgetcount",     u"nograb",
    u"dograb",          u"sync",
    u"qmljsdebugger",
};

bool isWindowingOption(const QString &name)
{
    return std::find(std::begin(kWindowingOptions), std::end(kWindowingOptions), name) !=
           std::end(kWindowingOptions);
}

// Expects a parser that has already parsed `arguments`. More than one file ends the program here
// with status 1, since the parser itself accepts extra positional arguments.
CommandLine readParsed(const QCommandLineParser &parser, const QStringList &arguments,
                       const QList<QByteArray> &native)
{
    CommandLine result;
    result.edit = parser.isSet(QStringLiteral("edit"));
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "%s: можно открыть только один файл теста\n%s",
                     qPrintable(QCoreApplication::applicationName()),
                     qPrintable(parser.helpText()));
        std::exit(1);
    }
    // An empty file argument counts as none, or joining it would name the current folder; `edit`
    // is already set.
    if (files.isEmpty() || files.first().isEmpty())
        return result;
    // The file is the last argument that reads as it does (an option before it may read the
    // same only after "--", where the file comes last).
    QByteArray bytes = QFile::encodeName(files.first());
    // Indices correspond only when the lengths agree; an empty `native` keeps the encoded name.
    // With {ormik, --edit, a.tst} the search starts at 2 and takes native[2]; index 0, the
    // program's name, is never tried.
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

} // namespace

CommandLine parseCommandLine(const QStringList &arguments, const QList<QByteArray> &native)
{
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.process(arguments);
    return readParsed(parser, arguments, native);
}

// `ormik a.tst` gives false, `ormik --help` and `ormik --edit a.tst` true. argv[1] is read only
// when argc is 2.
bool mayAnswerByItself(int argc, const char *const *argv)
{
    if (argc > 2)
        return true;
    return argc == 2 && argv[1][0] == '-';
}

std::optional<CommandLine> parseCommandLineEarly(const QStringList &arguments,
                                                 const QList<QByteArray> &native)
{
    QCommandLineParser parser;
    describeCommandLine(parser);
    const bool understood = parser.parse(arguments);
    // Tested before `understood`, so --version is answered even beside an unknown option;
    // showVersion() and showHelp() do not return.
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp();
    if (!understood) {
        const QStringList unknown = parser.unknownOptionNames();
        // all_of() is true for an empty list, so the emptiness check keeps other failures, such as
        // `--edit=x`, from returning nullopt.
        if (!unknown.isEmpty() && std::all_of(unknown.begin(), unknown.end(), isWindowingOption))
            return std::nullopt;
        // What the parser says of it, and the end, as it would say later.
        parser.process(arguments);
    }
    return readParsed(parser, arguments, native);
}

} // namespace ormik
