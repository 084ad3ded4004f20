// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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

// Whether the command line may be one that the program answers without a window (an option, or
// more than one test named): it is then read before any display is asked for.
bool mayAnswerByItself(int argc, const char *const *argv);

// Reads the command line before a QGuiApplication exists, as parseCommandLine() does, except
// that an option the parser does not know but the windowing part of Qt does (-platform, -style)
// is left to that part: nothing is known yet, and the command line is read again once the
// application has taken those options out.
std::optional<CommandLine> parseCommandLineEarly(const QStringList &arguments,
                                                 const QList<QByteArray> &native = {});

} // namespace ormik
