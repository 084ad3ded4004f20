// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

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

} // namespace ormik
