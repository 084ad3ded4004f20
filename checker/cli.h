// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

namespace ormik::check {

// Exit statuses of ormik-check.
constexpr int kExitClean = 0;   // no errors (warnings allowed)
constexpr int kExitErrors = 1;  // at least one file has errors
constexpr int kExitFailure = 2; // wrong usage, or a file could not be opened or read

// The whole program: `arguments` without the program name; findings and the verdict tables go
// to `out`, usage and I/O failures to `err`. Returns the exit status.
int runChecker(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace ormik::check
