// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

class QTextStream;

namespace ormik::check {

// Exit statuses of ormik-check.
constexpr int kExitClean = 0;   // no errors (warnings allowed)
constexpr int kExitErrors = 1;  // at least one file has errors
constexpr int kExitFailure = 2; // wrong usage, or a file could not be opened or read

// Opens a test file for reading without ever blocking: folders, FIFOs and devices are refused.
// On failure returns nothing and sets `error` to a message for the user.
std::unique_ptr<QFile> openQuestionnaire(const QString &path, QString &error);

// The whole program: `arguments` without the program name; findings and the verdict tables go
// to `out`, usage and I/O failures to `err`. Returns the exit status.
int runChecker(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace ormik::check
