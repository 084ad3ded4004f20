// SPDX-License-Identifier: GPL-3.0-or-later
#include "single_instance_guard.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ormik;

namespace {

// Exercises SingleInstanceGuard against real files, links, sockets and a forked process, and
// checks which of Acquired, HeldByAnotherCopy and Unavailable acquire() returns. Where no process
// has to die, two guards in one process stand in for two copies of the program. The data functions
// fill rows of Place and Stale values; make() turns a Place into something on disk and given()
// into the string handed to chooseDirectory(). Locks are taken in temporary folders, so no test
// depends on what another one left behind.
enum class Place {
    Missing,
    UsersFolder,
    Empty,
    Relative,
    LinkToUsersFolder,
    OpenToOthers,
    OpenToGroup,
    OtherUsersFolder,
    File
};

// Makes `place` at `path`; false when this user cannot make it (another user's folder needs root).
bool make(Place place, const QString &path, const QString &usersFolder)
{
    const QByteArray native = QFile::encodeName(path);
    switch (place) {
    // These three leave the disk as it is; they differ only in the string that given() returns for
    // them.
    case Place::Missing:
    case Place::Empty:
    case Place::Relative:
        return true;
    case Place::UsersFolder:
        return ::mkdir(native.constData(), 0700) == 0;
    case Place::LinkToUsersFolder:
        return ::symlink(QFile::encodeName(usersFolder).constData(), native.constData()) == 0;
    case Place::OpenToOthers:
        // mkdir() loses the umask's bits from its mode, so chmod() sets the exact one: under a
        // umask of 022, mkdir() with 0777 would leave 0755, which others cannot write.
        return ::mkdir(native.constData(), 0700) == 0 && ::chmod(native.constData(), 0777) == 0;
    case Place::OpenToGroup:
        return ::mkdir(native.constData(), 0700) == 0 && ::chmod(native.constData(), 0770) == 0;
    case Place::OtherUsersFolder:
        // The check for root comes first, so that without it nothing is made and the caller can
        // skip the row.
        return ::geteuid() == 0 && ::mkdir(native.constData(), 0700) == 0 &&
               ::chown(native.constData(), 65534, 65534) == 0;
    case Place::File:
        return QFile(path).open(QIODevice::WriteOnly);
    }
    // The switch has no default, so a compiler can warn when a new Place has no case.
    return false;
}

// Missing keeps its absolute path here, which sets a cache yet to be made apart from no cache at
// all (Empty).
QString given(Place place, const QString &path)
{
    switch (place) {
    case Place::Empty:
        return {};
    case Place::Relative:
        return QStringLiteral("relative");
    default:
        return path;
    }
}

// What stands at the lock's path before the guard starts. None of these is itself a regular file,
// even where a link leads to one.
enum class Stale {
    Fifo,
    DanglingLink,
    LinkToAFile,
    LinkToALiveLock,
    EmptyFolder,
    FullFolder,
    Socket
};

} // namespace

// Lets addColumn() and QFETCH carry the enums in a QVariant. The macro specialises a template of
// Qt's, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Stale)

class SingleInstanceGuardTest : public QObject {
    Q_OBJECT
private slots:
    void refusesASecondLockWhileHeld();
    void reclaimsTheLockOfAKilledCopy();
    // Qt Test calls the function with the _data suffix first and then the test once for each row,
    // so the two names must stay matched.
    void takesOverADamagedLockFile_data();
    void takesOverADamagedLockFile();
    void keepsALiveCopysOldLock();
    void placeOfTheLock_data();
    void placeOfTheLock();
    void noPlaceRunsUnguarded();
    void whatIsNoLockIsTakenOver_data();
    void whatIsNoLockIsTakenOver();
};

void SingleInstanceGuardTest::refusesASecondLockWhileHeld()
{
    QCOMPARE(QFileInfo(SingleInstanceGuard().fileName()).path(),
             qEnvironmentVariable("XDG_RUNTIME_DIR"));

    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    // Held by pointer so that its destructor, which gives the lock up, can run in the middle of
    // the test.
    auto first = std::make_unique<SingleInstanceGuard>(runtime.path());
    QCOMPARE(first->acquire(), SingleInstanceGuard::Result::Acquired);
    SingleInstanceGuard second(runtime.path());
    QCOMPARE(second.acquire(), SingleInstanceGuard::Result::HeldByAnotherCopy);
    first.reset(); // the program ends
    // The guard that was just refused tries again: a refusal is not final for the object.
    QCOMPARE(second.acquire(), SingleInstanceGuard::Result::Acquired);

    // A folder that does not exist is reported as such and not as a second copy.
    SingleInstanceGuard nowhere(runtime.filePath(QStringLiteral("missing")));
    QCOMPARE(nowhere.acquire(), SingleInstanceGuard::Result::Unavailable);
}

// A real process is needed here: SIGKILL gives its destructors no chance to remove the lock file.
void SingleInstanceGuardTest::reclaimsTheLockOfAKilledCopy()
{
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    int ready[2];
    QCOMPARE(pipe(ready), 0);
    const pid_t copy = fork();
    QVERIFY(copy >= 0);
    // The child must not leave this block, or it would go on running the tests beside its parent.
    if (copy == 0) {
        // Another copy of the program: it takes the lock and runs until it is killed.
        SingleInstanceGuard guard(runtime.path());
        // The answer goes through the pipe because a failed check in the child would be recorded
        // only in the child's memory.
        const char ok = guard.acquire() == SingleInstanceGuard::Result::Acquired ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        // pause() returns after a handled signal, hence the loop.
        for (;;)
            pause();
    }
    char ok = 0;
    // Blocks until the child has tried for the lock, so the parent's own attempt below cannot come
    // first.
    QCOMPARE(read(ready[0], &ok, 1), ssize_t(1));
    close(ready[0]);
    close(ready[1]);
    QCOMPARE(ok, '1');

    SingleInstanceGuard guard(runtime.path());
    QCOMPARE(guard.acquire(), SingleInstanceGuard::Result::HeldByAnotherCopy);
    kill(copy, SIGKILL);
    // Until it is waited for, a killed child stays a zombie whose process ID still exists, and its
    // lock could still look held.
    QCOMPARE(waitpid(copy, nullptr, 0), copy);
    // Its lock file stays behind, but its process is gone.
    QVERIFY(QFileInfo::exists(guard.fileName()));
    QCOMPARE(guard.acquire(), SingleInstanceGuard::Result::Acquired);
}

void SingleInstanceGuardTest::takesOverADamagedLockFile_data()
{
    // ageSeconds is how far before now the file's time is set. In the row made from
    // kUnnamedLockAgeMs the division drops any part of a second and the 5 more than makes up for
    // it: 2500 ms, for example, would give 2 + 5 = 7 seconds.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("acquired");
    QTest::newRow("empty and old") << QByteArray() << 60 << true;
    QTest::newRow("garbage and old") << QByteArray("\x01\x02not a lock") << 60 << true;
    // QLockFile's own stale age is 30 seconds; the guard's is shorter.
    QTest::newRow("empty, just past the guard's age")
        << QByteArray() << SingleInstanceGuard::kUnnamedLockAgeMs / 1000 + 5 << true;
    // A copy may be between creating the file and writing its process ID.
    QTest::newRow("empty and fresh") << QByteArray() << 0 << false;
}

void SingleInstanceGuardTest::takesOverADamagedLockFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, ageSeconds);
    QFETCH(bool, acquired);
    QTemporaryDir runtime;
    // The guard knows its file's name before it takes the lock, so the damaged file can be put
    // exactly there.
    SingleInstanceGuard guard(runtime.path());
    QFile lock(guard.fileName());
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(content);
    lock.flush(); // the age is set after the write, or the write would renew it
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                             QFileDevice::FileModificationTime));
    lock.close();
    QCOMPARE(guard.acquire(), acquired ? SingleInstanceGuard::Result::Acquired
                                       : SingleInstanceGuard::Result::HeldByAnotherCopy);
}

void SingleInstanceGuardTest::keepsALiveCopysOldLock()
{
    QTemporaryDir runtime;
    SingleInstanceGuard first(runtime.path());
    QCOMPARE(first.acquire(), SingleInstanceGuard::Result::Acquired);
    QFile lock(first.fileName());
    // ReadWrite keeps the content. WriteOnly would empty the file and lose the process ID, which
    // would make this the damaged-lock case.
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                             QFileDevice::FileModificationTime));
    lock.close();
    SingleInstanceGuard second(runtime.path());
    QCOMPARE(second.acquire(), SingleInstanceGuard::Result::HeldByAnotherCopy);
}

void SingleInstanceGuardTest::placeOfTheLock_data()
{
    QTest::addColumn<Place>("runtime");
    QTest::addColumn<Place>("cache");
    QTest::addColumn<QString>("chosen"); // "runtime", "cache" or "" (unguarded)

    QTest::newRow("the user's runtime folder")
        << Place::UsersFolder << Place::UsersFolder << "runtime";
    QTest::newRow("no runtime folder: the cache") << Place::Empty << Place::UsersFolder << "cache";
    QTest::newRow("no runtime folder and a cache yet to be made")
        << Place::Empty << Place::Missing << "cache";
    QTest::newRow("a relative runtime folder") << Place::Relative << Place::UsersFolder << "cache";
    // Refused although the link leads to a folder of the user's own.
    QTest::newRow("a runtime folder that is a link")
        << Place::LinkToUsersFolder << Place::UsersFolder << "cache";
    QTest::newRow("a runtime folder open to others")
        << Place::OpenToOthers << Place::UsersFolder << "cache";
    // The group's other members could take the lock away or put one there.
    QTest::newRow("a runtime folder its group may write (0770)")
        << Place::OpenToGroup << Place::UsersFolder << "cache";
    QTest::newRow("another user's runtime folder")
        << Place::OtherUsersFolder << Place::UsersFolder << "cache";
    QTest::newRow("a runtime folder that is a file")
        << Place::File << Place::UsersFolder << "cache";
    QTest::newRow("no runtime folder, no cache") << Place::Empty << Place::Empty << "";
    QTest::newRow("no runtime folder, a relative cache") << Place::Empty << Place::Relative << "";
    QTest::newRow("no runtime folder, a cache that is a file") << Place::Empty << Place::File << "";
}

// The lock's folder is always one of the user's own, never a relative one and so never the
// current folder; the cache's folder for the program is the user's alone.
void SingleInstanceGuardTest::placeOfTheLock()
{
    QFETCH(Place, runtime);
    QFETCH(Place, cache);
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString runtimePath = dir.filePath(QStringLiteral("runtime"));
    const QString cachePath = dir.filePath(QStringLiteral("cache"));
    const QString usersFolder = dir.filePath(QStringLiteral("mine"));
    QVERIFY(QDir().mkdir(usersFolder));
    // A false from make() skips the row; without root that is what happens to the one with
    // OtherUsersFolder.
    if (!make(runtime, runtimePath, usersFolder) || !make(cache, cachePath, usersFolder))
        QSKIP("this row needs root to make another user's folder");

    const QString place =
        SingleInstanceGuard::chooseDirectory(given(runtime, runtimePath), given(cache, cachePath));
    const QString cacheFolder = QDir(cachePath).filePath(QStringLiteral("ormik"));
    // For "a relative runtime folder" the call gets "relative" and the cache's full path, and the
    // answer must be the ormik folder inside that cache.
    QCOMPARE(place, chosen == "runtime" ? runtimePath
                    : chosen == "cache" ? cacheFolder
                                        : QString());
    // Qt's flags keep the group's rights in 0x0070 and the others' in 0x0007. A folder of mode
    // 0700 leaves nothing under the mask, while 0750 would leave 0x0050.
    if (chosen == "cache")
        QCOMPARE(QFileInfo(cacheFolder).permissions() & 0x0077, QFileDevice::Permissions());
    // Also shows that the chosen folder exists, since a guard on a missing one reports
    // Unavailable.
    if (!place.isEmpty())
        QCOMPARE(SingleInstanceGuard(place).acquire(), SingleInstanceGuard::Result::Acquired);
}

// With no place for the lock the program runs unguarded; the lock is not made in the current
// folder.
void SingleInstanceGuardTest::noPlaceRunsUnguarded()
{
    QTemporaryDir current;
    QVERIFY(current.isValid());
    const QString before = QDir::currentPath();
    // A failing check returns early, so the way back is set up before the change. Declared after
    // the temporary folder, it runs before that folder is removed.
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    QVERIFY(QDir::setCurrent(current.path()));
    // "." does exist, so it has to be refused for being relative and not for being missing.
    for (const QString &place : {QString(), QStringLiteral("relative"), QStringLiteral(".")}) {
        SingleInstanceGuard guard(place);
        QCOMPARE(guard.acquire(), SingleInstanceGuard::Result::Unavailable);
        QVERIFY(guard.fileName().isEmpty());
    }
    // QDir::System makes the list include FIFOs, sockets and dangling links too.
    QCOMPARE(QDir(current.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList());
}

void SingleInstanceGuardTest::whatIsNoLockIsTakenOver_data()
{
    QTest::addColumn<Stale>("stale");
    QTest::newRow("a FIFO") << Stale::Fifo;
    QTest::newRow("a dangling link") << Stale::DanglingLink;
    QTest::newRow("a link to a file") << Stale::LinkToAFile;
    // Even when it points at the lock that a live copy holds elsewhere: only a regular file at
    // the lock's own path is a second copy.
    QTest::newRow("a link to a live copy's lock") << Stale::LinkToALiveLock;
    QTest::newRow("an empty folder") << Stale::EmptyFolder;
    QTest::newRow("a folder with files") << Stale::FullFolder;
    QTest::newRow("a socket") << Stale::Socket;
}

// Whatever is at the lock's path and is no regular file goes, without following links, and the
// lock is taken: a FIFO would block the start for ever, the rest would warn of a second copy on
// every start.
void SingleInstanceGuardTest::whatIsNoLockIsTakenOver()
{
    QFETCH(Stale, stale);
    QTemporaryDir runtime;
    QTemporaryDir elsewhere;
    QVERIFY(runtime.isValid() && elsewhere.isValid());
    SingleInstanceGuard guard(runtime.path());
    const QByteArray lock = QFile::encodeName(guard.fileName());
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    // Made for every row, so that the check at the end that it still exists holds for all of them.
    QVERIFY(QFile(target).open(QIODevice::WriteOnly));
    SingleInstanceGuard live(elsewhere.path());
    switch (stale) {
    case Stale::Fifo:
        QCOMPARE(::mkfifo(lock.constData(), 0600), 0);
        break;
    case Stale::DanglingLink:
        // A relative target is looked up from the link's own folder, where nothing is called
        // "gone".
        QCOMPARE(::symlink("gone", lock.constData()), 0);
        break;
    case Stale::LinkToAFile:
        QCOMPARE(::symlink(QFile::encodeName(target).constData(), lock.constData()), 0);
        break;
    case Stale::LinkToALiveLock:
        QCOMPARE(live.acquire(), SingleInstanceGuard::Result::Acquired);
        QCOMPARE(::symlink(QFile::encodeName(live.fileName()).constData(), lock.constData()), 0);
        break;
    case Stale::EmptyFolder:
        QCOMPARE(::mkdir(lock.constData(), 0700), 0);
        break;
    case Stale::FullFolder:
        QCOMPARE(::mkdir(lock.constData(), 0700), 0);
        // With a file inside, rmdir() alone would fail, so the guard has to empty the folder
        // first.
        QVERIFY(
            QFile(QFile::decodeName(lock) + QStringLiteral("/inner")).open(QIODevice::WriteOnly));
        // A removal that followed links would reach the target from inside the folder.
        QCOMPARE(::symlink(QFile::encodeName(target).constData(), (lock + "/link").constData()), 0);
        break;
    case Stale::Socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, to leave room for the terminating zero: with the 108 bytes of Linux, a
        // path of 107 fits and one of 108 does not.
        QVERIFY(size_t(lock.size()) < sizeof(address.sun_path));
        std::copy(lock.begin(), lock.end(), address.sun_path);
        // bind() creates the socket's file, and closing the descriptor does not remove it.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        ::close(fd);
        break;
    }
    }

    // A FIFO opened blocking would hang here; the alarm ends the test instead.
    ::alarm(20);
    // The result is kept and compared only after the alarm is off; a failing QCOMPARE here would
    // return with the alarm still set to end a later test.
    const SingleInstanceGuard::Result result = guard.acquire();
    ::alarm(0);
    QCOMPARE(result, SingleInstanceGuard::Result::Acquired);
    struct stat info;
    // lstat() looks at the path itself. stat() would follow a link left in place and report the
    // regular file behind it.
    QCOMPARE(::lstat(lock.constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    // Nothing that a link pointed at was touched.
    QVERIFY(QFileInfo::exists(target));
    if (stale == Stale::LinkToALiveLock)
        QVERIFY(live.isHeld() && QFileInfo::exists(live.fileName()));
    // A second guard being refused shows that the new file works as a lock.
    SingleInstanceGuard second(runtime.path());
    QCOMPARE(second.acquire(), SingleInstanceGuard::Result::HeldByAnotherCopy);
}

QTEST_GUILESS_MAIN(SingleInstanceGuardTest)
#include "single_instance_guard_test.moc"
