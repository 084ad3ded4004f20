// SPDX-License-Identifier: GPL-3.0-or-later
// The single-instance guard on its own: a lock file in a folder of the test's, held, left behind
// by a killed copy, damaged or old.
#include "single_instance_guard.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace ormik;

class SingleInstanceGuardTest : public QObject {
    Q_OBJECT

private slots:
    void guardRefusesASecondLockWhileHeld();
    void guardReclaimsTheLockOfAKilledCopy();
    void guardTakesOverADamagedLockFile_data();
    void guardTakesOverADamagedLockFile();
    void guardKeepsALiveCopysOldLock();
};

void SingleInstanceGuardTest::guardRefusesASecondLockWhileHeld()
{
    QCOMPARE(QFileInfo(SingleInstanceGuard().fileName()).path(),
             qEnvironmentVariable("XDG_RUNTIME_DIR"));

    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    auto first = std::make_unique<SingleInstanceGuard>(runtime.path());
    QCOMPARE(first->acquire(), SingleInstanceGuard::Result::Acquired);
    SingleInstanceGuard second(runtime.path());
    QCOMPARE(second.acquire(), SingleInstanceGuard::Result::HeldByAnotherCopy);
    first.reset(); // the program ends
    QCOMPARE(second.acquire(), SingleInstanceGuard::Result::Acquired);

    SingleInstanceGuard nowhere(runtime.filePath(QStringLiteral("missing")));
    QCOMPARE(nowhere.acquire(), SingleInstanceGuard::Result::Unavailable);
}

void SingleInstanceGuardTest::guardReclaimsTheLockOfAKilledCopy()
{
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    int ready[2];
    QCOMPARE(pipe(ready), 0);
    const pid_t copy = fork();
    QVERIFY(copy >= 0);
    if (copy == 0) {
        // Another copy of the program: it takes the lock and runs until it is killed.
        SingleInstanceGuard guard(runtime.path());
        const char ok = guard.acquire() == SingleInstanceGuard::Result::Acquired ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        for (;;)
            pause();
    }
    char ok = 0;
    QCOMPARE(read(ready[0], &ok, 1), ssize_t(1));
    close(ready[0]);
    close(ready[1]);
    QCOMPARE(ok, '1');

    SingleInstanceGuard guard(runtime.path());
    QCOMPARE(guard.acquire(), SingleInstanceGuard::Result::HeldByAnotherCopy);
    kill(copy, SIGKILL);
    QCOMPARE(waitpid(copy, nullptr, 0), copy);
    // Its lock file stays behind, but its process is gone.
    QVERIFY(QFileInfo::exists(guard.fileName()));
    QCOMPARE(guard.acquire(), SingleInstanceGuard::Result::Acquired);
}

void SingleInstanceGuardTest::guardTakesOverADamagedLockFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("acquired");
    QTest::newRow("empty and old") << QByteArray() << 60 << true;
    // QLockFile's own stale age is 30 seconds; the guard's is shorter.
    QTest::newRow("empty, just past the guard's age")
        << QByteArray() << SingleInstanceGuard::kUnnamedLockAgeMs / 1000 + 5 << true;
    QTest::newRow("garbage and old") << QByteArray("\x01\x02not a lock") << 60 << true;
    // A copy may be between creating the file and writing its process ID.
    QTest::newRow("empty and fresh") << QByteArray() << 0 << false;
}

void SingleInstanceGuardTest::guardTakesOverADamagedLockFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, ageSeconds);
    QFETCH(bool, acquired);
    QTemporaryDir runtime;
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

void SingleInstanceGuardTest::guardKeepsALiveCopysOldLock()
{
    QTemporaryDir runtime;
    SingleInstanceGuard first(runtime.path());
    QCOMPARE(first.acquire(), SingleInstanceGuard::Result::Acquired);
    QFile lock(first.fileName());
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                             QFileDevice::FileModificationTime));
    lock.close();
    SingleInstanceGuard second(runtime.path());
    QCOMPARE(second.acquire(), SingleInstanceGuard::Result::HeldByAnotherCopy);
}

QTEST_GUILESS_MAIN(SingleInstanceGuardTest)
#include "single_instance_guard_test.moc"
