// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace ormik {

// What the program was asked to do at start. The parser is set up in one place, so an option
// added later (a mode of its own, say) lands beside the ones here.
struct CommandLine {
    QString file;          // a test to open at start, made absolute, as the user reads its name
    QByteArray nativeFile; // the same by the bytes the system gave, which is what opens it
    bool edit = false;     // --edit: the editor opens at start, on `file` when one is named
};

// Sets up `parser` with the program's options and arguments.
void describeCommandLine(QCommandLineParser &parser);

// Reads the program's command line (`arguments` as QCoreApplication::arguments() gives them);
// --help and --version, or a command line it cannot read, print their text and end the
// program, as command-line programs do. `native` is argv itself, one for one with `arguments`:
// Qt decodes argv as UTF-8, so a file name in other bytes (Windows-1251 from an old archive) is
// found only there. Without it the file's bytes are its name's UTF-8.
CommandLine parseCommandLine(const QStringList &arguments, const QList<QByteArray> &native = {});

} // namespace ormik
