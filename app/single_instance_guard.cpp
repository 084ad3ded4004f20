// SPDX-License-Identifier: GPL-3.0-or-later
#include "single_instance_guard.h"

#include <QDir>
#include <QStandardPaths>

namespace ormik {

SingleInstanceGuard::SingleInstanceGuard(const QString &directory)
    : m_lock(QDir(directory).filePath(QStringLiteral("ormik.lock")))
{
    // A lock whose process is gone (or whose process ID now belongs to another program, or that
    // predates a reboot) is taken over at once. A lock file that names no process at all (empty
    // or damaged, as a copy killed between creating and writing it leaves behind) would block
    // every later start; it counts as stale once it is older than a start can take. A live
    // holder is safe even then: QLockFile holds flock() on the file, and a stale lock is only
    // removed by whoever can take that lock.
    m_lock.setStaleLockTime(kUnnamedLockAgeMs);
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
