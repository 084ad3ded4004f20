// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "open_error.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

namespace ormik {

// A path as the system gave it, as a QString that gives the same bytes back: valid UTF-8 reads as
// itself, and each byte that is not (a name in Windows-1251 from an old archive, say) becomes the
// lone surrogate U+DC80 to U+DCFF, which no name in UTF-8 can hold. Qt reads argv and directory
// entries as UTF-8 and turns such bytes into U+FFFD for good; a path made here survives the
// QString interfaces between the command line and the open. Every open and write of a test file
// by a QString path goes through nativePath().
QString pathFromNative(const QByteArray &native);
QByteArray nativePath(const QString &path);

// Opens a regular file for reading without ever blocking: folders, FIFOs and devices (also behind
// symbolic links) are refused by looking at what was opened, not at the name, so an entry that
// changes between a check and the open cannot slip through. The path is the bytes the system
// gave, so names that are not valid UTF-8 open too.
std::unique_ptr<QFile> openRegularFile(const QByteArray &nativePath, OpenError &error);

inline std::unique_ptr<QFile> openRegularFile(const QString &path, OpenError &error)
{
    return openRegularFile(nativePath(path), error);
}

} // namespace ormik
