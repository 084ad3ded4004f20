// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;

namespace ormik {

// What the program was asked to do at start. The parser is set up in one place, so an option
// added later (a mode of its own, say) lands beside the ones here.
struct CommandLine {
    QString file;      // a test to open at start, made absolute; empty when none was named
    bool edit = false; // --edit: the editor opens at start, on `file` when one is named
};

// Sets up `parser` with the program's options and arguments.
void describeCommandLine(QCommandLineParser &parser);

// Reads the program's command line (`arguments` as QCoreApplication::arguments() gives them);
// --help and --version, or a command line it cannot read, print their text and end the
// program, as command-line programs do.
CommandLine parseCommandLine(const QStringList &arguments);

// Whether the command line may be one that the program answers without a window (an option, or
// more than one test named): it is then read before any display is asked for.
bool mayAnswerByItself(int argc, const char *const *argv);

// Reads the command line before a QGuiApplication exists, as parseCommandLine() does, except
// that an option the parser does not know but the windowing part of Qt does (-platform, -style)
// is left to that part: nothing is known yet, and the command line is read again once the
// application has taken those options out.
std::optional<CommandLine> parseCommandLineEarly(const QStringList &arguments);

} // namespace ormik
