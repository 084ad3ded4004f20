// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace ormik {

// What became of a write, and why it failed when it did; the target is untouched on failure.
struct WriteResult {
    enum class Error {
        None,
        CannotCreate,  // no temporary file beside the target
        CannotWrite,   // the bytes did not all reach the temporary file
        CannotBackUp,  // Backup::Keep, and the copy of the old file could not be made
        CannotReplace, // the temporary file could not take the target's place
    };
    Error error = Error::None;
    QString path;   // the file the failure concerns: the target, or its backup
    QString detail; // the system's reason, where it gave one

    bool ok() const { return error == Error::None; }
};

enum class Backup {
    None,
    Keep, // the target as it was stays beside it as target + ".bak"
};

// Every test file that ОРМИК writes goes through here. The bytes (already in the program's
// encoding) go to a temporary file beside the target, which replaces the target only when every
// byte is on disk, so that the author's file is either untouched or replaced whole.
WriteResult writeQuestionnaireFile(const QString &target, const QByteArray &bytes,
                                   Backup backup = Backup::None);

// The failure as the author reads it; empty for a write that succeeded.
QString writeErrorText(const WriteResult &result);

} // namespace ormik
