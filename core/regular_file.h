// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "open_error.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

namespace ormik {

// Opens a regular file for reading without ever blocking: folders, FIFOs and devices (also behind
// symbolic links) are refused by looking at what was opened, not at the name, so an entry that
// changes between a check and the open cannot slip through. The path is the bytes the system
// gave, so names that are not valid UTF-8 open too.
std::unique_ptr<QFile> openRegularFile(const QByteArray &nativePath, OpenError &error);

inline std::unique_ptr<QFile> openRegularFile(const QString &path, OpenError &error)
{
    return openRegularFile(QFile::encodeName(path), error);
}

} // namespace ormik
