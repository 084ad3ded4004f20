// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace ormik {

// Why a test file did not open, or could not be read once open. One list for the program, the
// editor and the checker, so that all three tell the user the same reason in the same words.
enum class OpenError {
    None,
    AlreadyOpen, // the input channel holds a test already
    NotFound,
    NoPermission,
    Folder,
    NotRegularFile, // a FIFO, a device, a socket
    CannotOpen,
    CannotRead, // opened, but reading failed
};

// The reason as the user reads it, after the file's name; empty for None.
QString openErrorText(OpenError error);

} // namespace ormik
