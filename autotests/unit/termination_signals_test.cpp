// SPDX-License-Identifier: GPL-3.0-or-later
// The program ended by the session: SIGTERM and SIGHUP run its ending on the window's thread, and
// a second signal ends it even while the first one's ending waits on a question.
#include "termination_signals.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace ormik;

class TerminationSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void aSecondSignalEndsAWaitingEnding();
};

void TerminationSignalsTest::aSecondSignalEndsAWaitingEnding()
{
    QObject owner;
    int endings = 0;
    bool questionEnded = false;
    // The first ending asks a question that nobody answers; the session signals again meanwhile.
    endOnTerminationSignals(&owner, [&] {
        if (++endings == 1)
            QTimer::singleShot(0, [] { ::raise(SIGHUP); });
        QEventLoop question;
        question.exec();
        questionEnded = true;
    });
    QVERIFY(!terminationRequested());
    bool stuck = false;
    // Only so that a failure ends the test instead of hanging it.
    QTimer::singleShot(60000, [&stuck] {
        stuck = true;
        QCoreApplication::exit(1);
    });
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    const int status = QCoreApplication::exec(); // the program's own loop
    QVERIFY(!stuck);
    QCOMPARE(status, 0);
    QCOMPARE(endings, 1);
    QVERIFY(questionEnded);
    QVERIFY(terminationRequested());
}

QTEST_GUILESS_MAIN(TerminationSignalsTest)
#include "termination_signals_test.moc"
