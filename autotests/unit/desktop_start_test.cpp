// SPDX-License-Identifier: GPL-3.0-or-later
// How the program starts from a desktop: the platform it asks Qt for, the test named on its
// command line and whether to edit it, and the hand-over of that test to a copy that already runs.
#include "command_line.h"
#include "instance_handover.h"
#include "platform_choice.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <utility>

using namespace ormik;

namespace {

QByteArray header(quint32 length)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(length, bytes.data());
    return bytes;
}

// The answer of a running copy to one raw message, read without blocking the event loop that
// serves it; a null array when the connection was dropped without an answer.
QByteArray answerTo(const QString &socketPath, const QByteArray &message)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(1000))
        return QByteArray("not connected");
    socket.write(message);
    QByteArray answer;
    QDeadlineTimer deadline(5000);
    while (socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
        QTest::qWait(10);
        answer += socket.readAll();
    }
    answer += socket.readAll();
    return answer;
}

} // namespace

class DesktopStartTest : public QObject {
    Q_OBJECT

private slots:
    void platform_data();
    void platform();
    void commandLine_data();
    void commandLine();
    void handOverAnswers_data();
    void handOverAnswers();
    void handOverDropsASilentCaller();
    void handOverTakesOverAStaleSocket();
    void handOverWithoutRunningCopy();
    void sendToARunningCopy();
};

void DesktopStartTest::platform_data()
{
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("platform");

    QTest::newRow("a Wayland desktop with Xwayland runs on X")
        << QByteArray() << QByteArray(":0") << QByteArray("wayland-0") << QByteArray("xcb;wayland");
    QTest::newRow("an X desktop runs on X")
        << QByteArray() << QByteArray(":0") << QByteArray() << QByteArray("xcb");
    QTest::newRow("only Wayland is left to Qt")
        << QByteArray() << QByteArray() << QByteArray("wayland-0") << QByteArray();
    QTest::newRow("the user's Wayland stands")
        << QByteArray("wayland") << QByteArray(":0") << QByteArray("wayland-0") << QByteArray();
    QTest::newRow("the user's offscreen stands")
        << QByteArray("offscreen") << QByteArray(":0") << QByteArray() << QByteArray();
    QTest::newRow("nothing to reach is left to Qt")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray();
}

void DesktopStartTest::platform()
{
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, platform);
    QCOMPARE(choosePlatform(chosen, display, wayland), platform);
}

void DesktopStartTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("edit"); // the editor opens at start

    QTest::newRow("no file") << QStringList{"ormik"} << QString() << false;
    QTest::newRow("an absolute file") << QStringList{"ormik", "/srv/tests/a b.tst"}
                                      << QStringLiteral("/srv/tests/a b.tst") << false;
    QTest::newRow("a relative file is made absolute")
        << QStringList{"ormik", "sub/stress.tst"} << QDir::current().filePath("sub/stress.tst")
        << false;
    QTest::newRow("a file after --")
        << QStringList{"ormik", "--", "-odd.tst"} << QDir::current().filePath("-odd.tst") << false;
    QTest::newRow("a new test to edit") << QStringList{"ormik", "--edit"} << QString() << true;
    QTest::newRow("a file to edit")
        << QStringList{"ormik", "--edit", "a.tst"} << QDir::current().filePath("a.tst") << true;
}

void DesktopStartTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(bool, edit);
    const CommandLine line = parseCommandLine(arguments);
    QCOMPARE(std::pair(line.file, line.edit), std::pair(file, edit));
}

void DesktopStartTest::handOverAnswers_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("opened"); // what the running copy was asked to open
    QTest::addColumn<QByteArray>("answer");

    const QByteArray path = "/home/u/тест.tst";
    QTest::newRow("a path is opened and answered with an empty message")
        << header(quint32(path.size())) + path << QStringList{QString::fromUtf8(path)} << header(0);
    QTest::newRow("a path the copy cannot open is answered with why")
        << header(9) + "/bad.tstx" << QStringList{"/bad.tstx"}
        << header(quint32(QByteArray("нет такого файла").size())) + "нет такого файла";
    const QByteArray relative = "a.tst";
    const QByteArray why = "путь к файлу должен быть полным";
    QTest::newRow("a relative path is refused unopened")
        << header(quint32(relative.size())) + relative << QStringList{}
        << header(quint32(why.size())) + why;
    QTest::newRow("an over-long message is dropped unread")
        << header(InstanceHandover::kMaxPathBytes + 1) + QByteArray(64, 'x') << QStringList{}
        << QByteArray();
    QTest::newRow("an empty message is dropped") << header(0) << QStringList{} << QByteArray();
}

void DesktopStartTest::handOverAnswers()
{
    QFETCH(QByteArray, message);
    QFETCH(QStringList, opened);
    QFETCH(QByteArray, answer);

    QTemporaryDir folder;
    QStringList asked;
    InstanceHandover handover([&asked](const QString &path) {
        asked << path;
        return path.endsWith(u'x') ? QStringLiteral("нет такого файла") : QString();
    });
    const QString socketPath = QDir(folder.path()).filePath("ormik.socket");
    QVERIFY(handover.listen(socketPath));
    // Only its owner may connect.
    QCOMPARE(QFileInfo(socketPath).permissions() &
                 (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
             QFile::Permissions());
    QCOMPARE(answerTo(socketPath, message), answer);
    QCOMPARE(asked, opened);
}

void DesktopStartTest::handOverDropsASilentCaller()
{
    QTemporaryDir folder;
    InstanceHandover handover([](const QString &) { return QString(); });
    const QString socketPath = QDir(folder.path()).filePath("ormik.socket");
    QVERIFY(handover.listen(socketPath));
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    QVERIFY(socket.waitForConnected(1000));
    socket.write(header(10) + "/half"); // and nothing more
    QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QLocalSocket::UnconnectedState,
                             InstanceHandover::kReadTimeoutMs + 3000);
}

void DesktopStartTest::handOverTakesOverAStaleSocket()
{
    QTemporaryDir folder;
    const QString socketPath = QDir(folder.path()).filePath("ormik.socket");
    // A copy that crashed leaves a file behind at the socket's path.
    QFile leftover(socketPath);
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    QStringList asked;
    InstanceHandover handover([&asked](const QString &path) {
        asked << path;
        return QString();
    });
    QVERIFY(handover.listen(socketPath));
    QCOMPARE(answerTo(socketPath, header(6) + "/a.tst"), header(0));
    QCOMPARE(asked, QStringList{"/a.tst"});
}

void DesktopStartTest::handOverWithoutRunningCopy()
{
    QTemporaryDir folder;
    QCOMPARE(InstanceHandover::send("/a.tst", nullptr, QDir(folder.path()).filePath("none")),
             InstanceHandover::Sent::NoCopy);
    QCOMPARE(InstanceHandover::send("/a.tst", nullptr, QString()), InstanceHandover::Sent::NoCopy);
}

// The sending end blocks, so the running copy's end serves from a thread of its own here.
void DesktopStartTest::sendToARunningCopy()
{
    QTemporaryDir folder;
    const QString socketPath = QDir(folder.path()).filePath("ormik.socket");
    QThread thread;
    thread.start();
    QStringList asked; // written by the serving thread while the sender waits for its answer
    auto *handover = new InstanceHandover([&asked](const QString &path) {
        asked << path;
        return path.endsWith(u'x') ? QStringLiteral("нет такого файла") : QString();
    });
    handover->moveToThread(&thread);
    bool listening = false;
    QMetaObject::invokeMethod(
        handover, [&] { listening = handover->listen(socketPath); }, Qt::BlockingQueuedConnection);
    QVERIFY(listening);

    QString reason;
    QCOMPARE(InstanceHandover::send("/tests/тест один.tst", &reason, socketPath),
             InstanceHandover::Sent::Opened);
    QCOMPARE(InstanceHandover::send("/tests/bad.tstx", &reason, socketPath),
             InstanceHandover::Sent::NotOpened);
    QCOMPARE(reason, QStringLiteral("нет такого файла"));
    const QString tooLong = u'/' + QString(InstanceHandover::kMaxPathBytes, u'a');
    QCOMPARE(InstanceHandover::send(tooLong, &reason, socketPath),
             InstanceHandover::Sent::NotOpened);
    QCOMPARE(asked, QStringList({"/tests/тест один.tst", "/tests/bad.tstx"}));

    QMetaObject::invokeMethod(
        handover, [handover] { delete handover; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    // The copy that ends takes its socket with it.
    QVERIFY(!QFileInfo::exists(socketPath));
    QCOMPARE(InstanceHandover::send("/tests/a.tst", &reason, socketPath),
             InstanceHandover::Sent::NoCopy);
}

QTEST_GUILESS_MAIN(DesktopStartTest)
#include "desktop_start_test.moc"
