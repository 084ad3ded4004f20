// SPDX-License-Identifier: GPL-3.0-or-later
#include "single_instance_guard.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ormik {

namespace {

const QString kCacheFolder = QStringLiteral("ormik");
// How long a start waits for another copy that is clearing the lock's place at the same moment.
constexpr int kPlaceWaitMs = 2000;

// The lock decides which copy runs; in a folder that another user may write to, that user could
// put or take away the lock and so keep the program from starting, or start a second copy.
bool isUsersOwnFolder(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

// Anything at the lock's path that is not a regular file is no lock of a live copy: QLockFile
// would open a FIFO there blocking and never return, and would take a folder or a dangling link
// for a lock held by another copy on every start. It goes, without following links; a regular
// file is left to QLockFile, which knows whether its copy lives.
void clearNonRegular(const QByteArray &path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        removeWithoutFollowing(path);
}

// Copies that start together clear the place and take the lock one at a time, under a lock on
// the folder: otherwise one copy could remove, as stale, the lock file that another has just
// made in the place of a FIFO. A copy that keeps the folder locked for long (stopped, say) does
// not keep the others from starting: they go on after a while without it.
class FolderLock {
public:
    explicit FolderLock(const QString &folder)
        : m_fd(::open(QFile::encodeName(folder).constData(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        const QDeadlineTimer deadline(kPlaceWaitMs);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0 && !deadline.hasExpired())
            QThread::msleep(5);
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // lets go of the lock too
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd;
};

} // namespace

void removeWithoutFollowing(const QByteArray &path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return;
    if (!S_ISDIR(info.st_mode)) {
        ::unlink(path.constData());
        return;
    }
    if (::rmdir(path.constData()) != 0)
        QDir(QFile::decodeName(path)).removeRecursively(); // removes links, never follows them
}

SingleInstanceGuard::SingleInstanceGuard(const QString &directory)
    : m_placed(!directory.isEmpty() && QDir::isAbsolutePath(directory)),
      m_lock(m_placed ? QDir(directory).filePath(QLatin1String(kLockName)) : QString())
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
    return chooseDirectory(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                           QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
}

// Qt gives an empty runtime folder when XDG_RUNTIME_DIR is unusable and its fallback in /tmp
// belongs to someone else (any local user can make it first); a lock path made from that would be
// relative, in whatever folder the program was started from. The current folder is never the
// place: copies started from two folders would both run, and another user's lock in a shared
// folder would keep this copy from starting.
QString SingleInstanceGuard::chooseDirectory(const QString &runtime, const QString &cache)
{
    if (isUsersOwnFolder(runtime))
        return runtime;
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache) || !QDir().mkpath(cache))
        return {};
    const QString folder = QDir(cache).filePath(kCacheFolder);
    const QByteArray native = QFile::encodeName(folder);
    ::mkdir(native.constData(), 0700);
    struct stat info;
    // A folder of the program's that is the user's but open to others is closed again.
    if (::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
        ::chmod(native.constData(), 0700);
    return isUsersOwnFolder(folder) ? folder : QString();
}

SingleInstanceGuard::Result SingleInstanceGuard::acquire()
{
    if (!m_placed)
        return Result::Unavailable;
    if (m_lock.isLocked())
        return Result::Acquired;
    const QString path = m_lock.fileName();
    const FolderLock serialised(QFileInfo(path).path());
    clearNonRegular(QFile::encodeName(path));
    // One attempt, no waiting: of copies started in the same instant, the exclusive creation of
    // the file lets exactly one through. Removing a regular file by force after a failure is
    // deliberately not done: between a copy's creating the file and its taking flock() the file
    // looks unheld, and removing it then would let two copies run.
    if (m_lock.tryLock(0))
        return Result::Acquired;
    return m_lock.error() == QLockFile::LockFailedError ? Result::HeldByAnotherCopy
                                                        : Result::Unavailable;
}

} // namespace ormik
