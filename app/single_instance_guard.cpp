// SPDX-License-Identifier: GPL-3.0-or-later
#include "single_instance_guard.h"

#include <QDir>
#include <QStandardPaths>

namespace ormik {

SingleInstanceGuard::SingleInstanceGuard(const QString &directory)
    : m_lock(QDir(directory).filePath(QStringLiteral("ormik.lock")))
{
    // The lock lives as long as the program, so its age says nothing: only a lock whose process
    // is gone (or whose process ID now belongs to another program, or that predates a reboot)
    // counts as stale. QLockFile also holds flock() on the file, so a live holder's lock is
    // never removed even by a copy that thinks it stale.
    m_lock.setStaleLockTime(0);
}

QString SingleInstanceGuard::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstanceGuard::Result SingleInstanceGuard::acquire()
{
    if (m_lock.isLocked())
        return Result::Acquired;
    // One attempt, no waiting: of copies started in the same instant, the exclusive creation of
    // the file lets exactly one through. Removing the file by force after a failure is
    // deliberately not done: between a copy's creating the file and its taking flock() the file
    // looks unheld, and removing it then would let two copies run.
    if (m_lock.tryLock(0))
        return Result::Acquired;
    return m_lock.error() == QLockFile::LockFailedError ? Result::HeldByAnotherCopy
                                                        : Result::Unavailable;
}

} // namespace ormik
