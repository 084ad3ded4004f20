// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QString>

namespace ormik {

// Removes whatever stands at `path` (a file, a socket, a link, a folder with all it holds)
// without following a link anywhere: the lock's and the hand-over socket's places are cleared so
// of what a copy that is gone, or someone else, left there.
void removeWithoutFollowing(const QByteArray &path);

// Tells whether another copy of the program runs for this user, by a lock file in a folder that
// belongs to the user alone. The lock is held as long as the guard lives; a lock left behind by a
// copy that crashed or was killed is taken over, since its process no longer exists.
class SingleInstanceGuard {
public:
    enum class Result {
        Acquired,          // this is the only copy
        HeldByAnotherCopy, // a running copy holds the lock
        Unavailable,       // no lock can be made (no folder of the user's, no permission)
    };

    // How old a lock file that names no process must be before it is taken over.
    static constexpr int kUnnamedLockAgeMs = 10000;
    static constexpr const char *kLockName = "ormik.lock";

    // An empty or relative `directory` is no place for the lock: the guard then runs unguarded.
    explicit SingleInstanceGuard(const QString &directory = defaultDirectory());

    // The user's runtime folder, or else a folder of the program's in the user's cache; empty
    // when neither is usable.
    static QString defaultDirectory();
    // The choice defaultDirectory() makes, between the runtime folder Qt found (perhaps empty) and
    // the user's cache folder. A folder is usable when its path is absolute and it is a folder
    // owned by the user, not a link, and not writable by others; the cache's folder for the
    // program is made (0700) when missing.
    static QString chooseDirectory(const QString &runtime, const QString &cache);

    Result acquire();
    bool isHeld() const { return m_lock.isLocked(); }
    // Empty when there is no place for the lock.
    QString fileName() const { return m_placed ? m_lock.fileName() : QString(); }

private:
    bool m_placed;
    QLockFile m_lock;
};

} // namespace ormik
