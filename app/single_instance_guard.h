// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QString>

namespace ormik {

// Tells whether another copy of the program runs for this user, by a lock file in the user's
// runtime folder. The lock is held as long as the guard lives; a lock left behind by a copy that
// crashed or was killed is taken over, since its process no longer exists.
class SingleInstanceGuard {
public:
    enum class Result {
        Acquired,          // this is the only copy
        HeldByAnotherCopy, // a running copy holds the lock
        Unavailable,       // no lock can be made here (no runtime folder, no permission)
    };

    // How old a lock file that names no process must be before it is taken over.
    static constexpr int kUnnamedLockAgeMs = 10000;

    explicit SingleInstanceGuard(const QString &directory = defaultDirectory());

    // The per-user runtime folder; never a folder that other users share.
    static QString defaultDirectory();

    Result acquire();
    bool isHeld() const { return m_lock.isLocked(); }
    QString fileName() const { return m_lock.fileName(); }

private:
    QLockFile m_lock;
};

} // namespace ormik
