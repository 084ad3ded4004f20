// SPDX-License-Identifier: GPL-3.0-or-later
// How the program starts from a desktop: the platform it asks Qt for, the test named on its
// command line and whether to edit it, and the hand-over of that test to a copy that already runs.
#include "command_line.h"
#include "instance_handover.h"
#include "platform_choice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ormik;
using Request = InstanceHandover::Request;
// Lets a Request travel in a QVariant, which the "request" column of sendToARunningCopy_data()
// needs. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ormik::InstanceHandover::Request)

namespace {

// The length that precedes each message in both directions: four bytes, highest first, so 10
// becomes 00 00 00 0a. With a length of 0 it is a whole message in itself, the answer that means
// success.
QByteArray header(quint32 length)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(length, bytes.data());
    return bytes;
}

// The answer of a running copy to one raw message, read without blocking the event loop that
// serves it; an empty array when the connection was dropped without an answer.
QByteArray answerTo(const QString &socketPath, const QByteArray &message)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(1000))
        return QByteArray("not connected");
    socket.write(message);
    QByteArray answer;
    QDeadlineTimer deadline(20000);
    // The running copy lives in this same thread, so it can accept, read and answer only while
    // qWait() runs the event loop. The loop ends when the copy closes the connection, which it
    // must do after answering as well as when it drops a caller.
    while (socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
        QTest::qWait(10);
        answer += socket.readAll();
    }
    // The texts returned for a failed connection and for one never closed match no expected
    // answer, so neither can pass for a dropped message, which gives an empty array.
    if (socket.state() == QLocalSocket::ConnectedState)
        return QByteArray("still connected");
    // Picks up bytes that arrived together with the disconnect, after the last read in the loop.
    return answer + socket.readAll();
}

// The length counts the payload alone, not its own four bytes: "t/a.tst" goes out as 00 00 00 07
// and then seven bytes.
QByteArray framed(const QByteArray &payload)
{
    return header(quint32(payload.size())) + payload;
}

// What a running copy is asked, as the kind and the path's bytes; a path ending in 'x' cannot be
// opened.
QString answerFor(const Request &request)
{
    // An empty string means that the request succeeded; any other text is the reason sent back to
    // the caller.
    return request.path.endsWith('x') ? QStringLiteral("нет такого файла") : QString();
}

// A running copy's handler that notes each request it is asked.
InstanceHandover::Handler recorder(QByteArrayList &asked)
{
    // The handler keeps a reference to the list, so the list must outlive the InstanceHandover;
    // the tests declare it first for that reason.
    return [&asked](const Request &request) {
        asked << request.payload();
        return answerFor(request);
    };
}

sockaddr_un unixAddress(const QByteArray &native)
{
    // Zeroing the whole structure also supplies the NUL after the path. The copy below has no
    // bound of its own, so the caller must pass a path shorter than sun_path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    return address;
}

// The sending end blocks, so the running copy's end serves from a thread of its own here.
class ServingCopy {
public:
    explicit ServingCopy(const QString &socketPath)
    {
        // The thread has to run its event loop before the blocking call below, which would
        // otherwise wait for ever.
        m_thread.start();
        m_handover = new InstanceHandover([this](const Request &request) {
            // The handler runs in the serving thread while the test reads the same list through
            // asked().
            const QMutexLocker locked(&m_mutex);
            m_asked << request.payload();
            return answerFor(request);
        });
        // From here on the object's events are delivered in the serving thread, so it may be
        // touched directly only from there.
        m_handover->moveToThread(&m_thread);
        // Listening starts in the object's own thread, since sockets and their notifiers belong to
        // the thread that creates them. The blocking call returns after m_listening is written, so
        // isListening() needs no lock.
        QMetaObject::invokeMethod(
            m_handover, [this, socketPath] { m_listening = m_handover->listen(socketPath); },
            Qt::BlockingQueuedConnection);
    }
    // The order matters: the object is deleted in its own thread while that thread still handles
    // events, then the loop is told to quit, then the thread is awaited, because destroying a
    // QThread that still runs aborts the program. Once this returns, the copy has ended
    // completely.
    ~ServingCopy()
    {
        QMetaObject::invokeMethod(
            m_handover, [this] { delete m_handover; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // The handler holds this object's address, so a copy of it would still record into the first
    // one.
    ServingCopy(const ServingCopy &) = delete;
    ServingCopy &operator=(const ServingCopy &) = delete;

    bool isListening() const { return m_listening; }
    // Returns a copy made under the lock, so the caller can compare it while the serving thread
    // goes on adding.
    QByteArrayList asked() const
    {
        const QMutexLocker locked(&m_mutex);
        return m_asked;
    }

private:
    QThread m_thread;
    // Owned by this object, yet not by a smart pointer: the destructor has to delete it in the
    // serving thread.
    InstanceHandover *m_handover = nullptr;
    bool m_listening = false;
    mutable QMutex m_mutex;
    QByteArrayList m_asked;
};

Request takeTest(const QByteArray &path)
{
    return Request{Request::Kind::TakeTest, path};
}

} // namespace

// Slots with a _data twin run once for each of its rows. The hand-over is tested in two
// arrangements. Where raw bytes matter, the listener shares the test's thread and answerTo() turns
// the event loop; where InstanceHandover::send() is tested, the listener sits in a ServingCopy, as
// send() blocks its thread until it has the answer.
class DesktopStartTest : public QObject {
    Q_OBJECT

private slots:
    void platform_data();
    void platform();
    void commandLine_data();
    void commandLine();
    void commandLineKeepsTheSystemsBytes();
    void handOverAnswers_data();
    void handOverAnswers();
    void handOverDropsASilentCaller();
    void handOverTakesOverWhatIsLeftAtItsPath_data();
    void handOverTakesOverWhatIsLeftAtItsPath();
    void handOverWithoutRunningCopy();
    void sendToARunningCopy_data();
    void sendToARunningCopy();
    void handOverFromADeepFolder();
    void handOverRefusesAnotherUser();
    void handOverRestsWithoutDescriptors();
};

// The first three columns are what the environment offers, an empty array standing for nothing
// set. An empty "platform" means that choosePlatform() asks for nothing and Qt decides.
void DesktopStartTest::platform_data()
{
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("platform");

    // Qt tries the names in a list split by semicolons in order, so Wayland remains as the
    // fallback if X cannot be reached.
    QTest::newRow("a Wayland desktop with Xwayland runs on X")
        << QByteArray() << QByteArray(":0") << QByteArray("wayland-0") << QByteArray("xcb;wayland");
    QTest::newRow("an X desktop runs on X")
        << QByteArray() << QByteArray(":0") << QByteArray() << QByteArray("xcb");
    QTest::newRow("only Wayland is left to Qt")
        << QByteArray() << QByteArray() << QByteArray("wayland-0") << QByteArray();
    // A platform the user has named wins even though both displays are present, so the result is
    // empty and nothing overrides it.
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
    // The expected path is built from the test's own current folder, so the row holds wherever the
    // test is started.
    QTest::newRow("a relative file is made absolute")
        << QStringList{"ormik", "sub/stress.tst"} << QDir::current().filePath("sub/stress.tst")
        << false;
    // After "--" a leading dash no longer marks an option, so "-odd.tst" is taken as a file.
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
    // Called without the native arguments, parseCommandLine() derives the bytes from the decoded
    // name; with no file both sides are empty.
    QCOMPARE(line.nativeFile, QFile::encodeName(file));
}

// Qt reads argv as UTF-8 and loses a name in other bytes; the file opened is argv's own bytes.
void DesktopStartTest::commandLineKeepsTheSystemsBytes()
{
    const QByteArray cp1251 = "/srv/\xf2\xe5\xf1\xf2.tst"; // «тест» in Windows-1251
    const QByteArrayList native{"ormik", "--edit", cp1251};
    QStringList arguments;
    // These bytes are not valid UTF-8, so fromUtf8() puts replacement characters in their place
    // and the name cannot be recovered from the result. This is the loss that the second list
    // makes good.
    for (const QByteArray &argument : native)
        arguments << QString::fromUtf8(argument);
    // The two lists run in parallel: the same arguments in the same order, once decoded and once
    // as bytes.
    const CommandLine line = parseCommandLine(arguments, native);
    QCOMPARE(line.nativeFile, cp1251);
    // The name to show is decoded from Windows-1251, while the name to open above keeps its bytes
    // unchanged.
    QCOMPARE(line.file, QStringLiteral("/srv/тест.tst"));
    QVERIFY(line.edit);

    const QByteArray relative = "\xf2.tst";
    const CommandLine here =
        parseCommandLine({"ormik", QString::fromUtf8(relative)}, {"ormik", relative});
    // Only the folder is encoded; the file's own byte is appended as it came, so the absolute path
    // still names the same file.
    QCOMPARE(here.nativeFile, QFile::encodeName(QDir::currentPath()) + '/' + relative);
}

void DesktopStartTest::handOverAnswers_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArrayList>("asked"); // what the running copy was asked to do
    QTest::addColumn<QByteArray>("answer");

    const QByteArray path = "/home/u/тест.tst";
    QTest::newRow("a test's path is taken and answered with an empty message")
        << framed('t' + path) << QByteArrayList{'t' + path} << header(0);
    QTest::newRow("a path the copy cannot open is answered with why")
        << framed("t/bad.tstx") << QByteArrayList{"t/bad.tstx"} << framed("нет такого файла");
    // The first byte is the kind, so the path here is "a.tst", without a leading slash. The empty
    // list shows that the handler was not called.
    QTest::newRow("a relative path is refused unopened")
        << framed("ta.tst") << QByteArrayList{} << framed("путь к файлу должен быть полным");
    const QByteArray cp1251 = "t/srv/\xf2\xe5\xf1\xf2.tst";
    QTest::newRow("a path in Windows-1251 bytes reaches the copy as those bytes")
        << framed(cp1251) << QByteArrayList{cp1251} << header(0);
    // The kind 'e' may stand alone, which asks for an editor without a file; the kind 't' needs a
    // path, as a later row shows.
    QTest::newRow("the editor without a file") << framed("e") << QByteArrayList{"e"} << header(0);
    QTest::newRow("the editor on a file")
        << framed("e/home/u/a.tst") << QByteArrayList{"e/home/u/a.tst"} << header(0);
    // The recorder returns a reason for this name, yet the caller gets the empty message: the
    // answer is sent without waiting for the handler's result.
    QTest::newRow("the editor is answered before it is opened, whatever the file")
        << framed("e/home/u/bad.tstx") << QByteArrayList{"e/home/u/bad.tstx"} << header(0);
    // Dropped as soon as the header is read, not when the caller's time runs out.
    QTest::newRow("an over-long message is dropped at once, unread")
        << header(1 + InstanceHandover::kMaxPathBytes + 1) + 't' + QByteArray(64, '/')
        << QByteArrayList{} << QByteArray();
    // Dropped and answered differ here: a drop gives no bytes at all, while success gives the four
    // zero bytes of header(0).
    QTest::newRow("an empty message is dropped") << header(0) << QByteArrayList{} << QByteArray();
    QTest::newRow("a test to take with no path is dropped")
        << framed("t") << QByteArrayList{} << QByteArray();
    QTest::newRow("a request of no known kind is dropped")
        << framed("x/a.tst") << QByteArrayList{} << QByteArray();
}

void DesktopStartTest::handOverAnswers()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArrayList, asked);
    QFETCH(QByteArray, answer);

    QTemporaryDir folder;
    QByteArrayList requests;
    // A caller's time far longer than answerTo() waits: every row is answered or dropped on its
    // own account.
    InstanceHandover handover(recorder(requests), nullptr, 600000);
    const QString socketPath = QDir(folder.path()).filePath("ormik.socket");
    QVERIFY(handover.listen(socketPath));
    // Only its owner may connect.
    QCOMPARE(QFileInfo(socketPath).permissions() &
                 (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
             QFile::Permissions());
    QCOMPARE(answerTo(socketPath, message), answer);
    QCOMPARE(requests, asked);
}

void DesktopStartTest::handOverDropsASilentCaller()
{
    QTemporaryDir folder;
    InstanceHandover handover([](const Request &) { return QString(); });
    const QString socketPath = QDir(folder.path()).filePath("ormik.socket");
    QVERIFY(handover.listen(socketPath));
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    QVERIFY(socket.waitForConnected(1000));
    // The header promises 10 bytes and only 6 follow, so the copy keeps waiting for 4 more until
    // its read time runs out. The wait below allows three seconds beyond that time.
    socket.write(header(10) + "t/half"); // and nothing more
    QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QLocalSocket::UnconnectedState,
                             InstanceHandover::kReadTimeoutMs + 3000);
}

// What may occupy the socket's path before listen(). Each kind needs its own care in removal: a
// folder is not removed like a file, and a link must go without its target being touched.
enum class Leftover { File, Socket, EmptyFolder, FullFolder, DanglingLink };
Q_DECLARE_METATYPE(Leftover)

void DesktopStartTest::handOverTakesOverWhatIsLeftAtItsPath_data()
{
    QTest::addColumn<Leftover>("leftover");
    QTest::newRow("a file") << Leftover::File;
    QTest::newRow("the socket of a copy that crashed") << Leftover::Socket;
    QTest::newRow("an empty folder") << Leftover::EmptyFolder;
    QTest::newRow("a folder with files and a link") << Leftover::FullFolder;
    QTest::newRow("a dangling link") << Leftover::DanglingLink;
}

// Only the copy that holds the lock listens, so whatever is at the socket's path is stale.
void DesktopStartTest::handOverTakesOverWhatIsLeftAtItsPath()
{
    QFETCH(Leftover, leftover);
    QTemporaryDir folder;
    QTemporaryDir elsewhere; // what a link points to stays as it is
    const QString socketPath = QDir(folder.path()).filePath("ormik.socket");
    const QByteArray native = QFile::encodeName(socketPath);
    const QString kept = QDir(elsewhere.path()).filePath("kept");
    // Opening for writing creates the file, and the temporary QFile closes it at once; only its
    // existence matters at the end.
    QVERIFY(QFile(kept).open(QIODevice::WriteOnly));
    switch (leftover) {
    case Leftover::File:
        QVERIFY(QFile(socketPath).open(QIODevice::WriteOnly));
        break;
    // bind() creates the socket's file and close() does not remove it, so this leaves what a
    // killed process leaves: a path that refuses connections and on which another bind() fails.
    case Leftover::Socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = unixAddress(native);
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        break;
    }
    case Leftover::EmptyFolder:
        QVERIFY(QDir().mkdir(socketPath));
        break;
    // The link leads to the folder that holds "kept". A removal that followed links would delete
    // that file, which the check at the end would notice.
    case Leftover::FullFolder:
        QVERIFY(QDir().mkpath(socketPath + "/inner"));
        QVERIFY(QFile(socketPath + "/inner/f").open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(elsewhere.path(), socketPath + "/link"));
        break;
    // An existence check that follows the link finds nothing here, yet the name is taken and
    // bind() would fail on it.
    case Leftover::DanglingLink:
        QVERIFY(QFile::link(QDir(elsewhere.path()).filePath("none"), socketPath));
        break;
    }
    QByteArrayList asked;
    InstanceHandover handover(recorder(asked));
    QVERIFY(handover.listen(socketPath));
    QCOMPARE(answerTo(socketPath, framed("t/a.tst")), header(0));
    QCOMPARE(asked, QByteArrayList{"t/a.tst"});
    QVERIFY(QFileInfo::exists(kept));
    // The link's target must not have come into being either, as it would if something had been
    // created through the link.
    QVERIFY(!QFileInfo::exists(QDir(elsewhere.path()).filePath("none")));
}

void DesktopStartTest::handOverWithoutRunningCopy()
{
    QTemporaryDir folder;
    // A path with nothing at it and no path at all both count as no running copy, which is an
    // outcome of its own and not a failure to open. The reason pointer may be null.
    QCOMPARE(
        InstanceHandover::send(takeTest("/a.tst"), nullptr, QDir(folder.path()).filePath("none")),
        InstanceHandover::Sent::NoCopy);
    QCOMPARE(InstanceHandover::send(takeTest("/a.tst"), nullptr, QString()),
             InstanceHandover::Sent::NoCopy);
}

void DesktopStartTest::sendToARunningCopy_data()
{
    QTest::addColumn<Request>("request");
    // The outcome is stored as an int, so the enum needs no metatype declaration of its own.
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QByteArrayList>("asked");

    const auto opened = int(InstanceHandover::Sent::Opened);
    const auto notOpened = int(InstanceHandover::Sent::NotOpened);
    const QByteArray path = "/tests/тест один.tst";
    QTest::newRow("a test is taken")
        << takeTest(path) << opened << QString() << QByteArrayList{'t' + path};
    QTest::newRow("a test that cannot be opened says why")
        << takeTest("/tests/bad.tstx") << notOpened << QStringLiteral("нет такого файла")
        << QByteArrayList{"t/tests/bad.tstx"};
    const QByteArray cp1251 = "/tests/\xf2\xe5\xf1\xf2.tst";
    QTest::newRow("a name in Windows-1251 bytes arrives as those bytes")
        << takeTest(cp1251) << opened << QString() << QByteArrayList{'t' + cp1251};
    // The two ends agree on the bound: the longest path one takes, the other sends.
    const QByteArray longest = '/' + QByteArray(InstanceHandover::kMaxPathBytes - 1, 'a');
    // The slash and kMaxPathBytes - 1 letters make exactly kMaxPathBytes. With the kind byte the
    // payload is one more, the largest the receiver takes; handOverAnswers_data() announces one
    // byte beyond that and is dropped.
    QTest::newRow("a path of exactly the longest length is sent and taken")
        << takeTest(longest) << opened << QString() << QByteArrayList{'t' + longest};
    // The refusal comes before anything is sent, so the running copy records no request.
    QTest::newRow("a path one byte longer is refused by the sender")
        << takeTest(longest + 'a') << notOpened << QStringLiteral("путь к файлу слишком длинный")
        << QByteArrayList{};
    QTest::newRow("the editor without a file")
        << Request{Request::Kind::Edit, {}} << opened << QString() << QByteArrayList{"e"};
    QTest::newRow("the editor on a file")
        << Request{Request::Kind::Edit, path} << opened << QString() << QByteArrayList{'e' + path};
}

void DesktopStartTest::sendToARunningCopy()
{
    QFETCH(Request, request);
    QFETCH(int, sent);
    QFETCH(QString, reason);
    QFETCH(QByteArrayList, asked);

    QTemporaryDir folder;
    const QString socketPath = QDir(folder.path()).filePath("ormik.socket");
    {
        // The inner scope ends the copy before the checks below it, which look at what remains
        // after its end.
        ServingCopy copy(socketPath);
        QVERIFY(copy.isListening());
        QString why;
        // Blocks this thread until the answer is there; the copy can give it because it serves
        // from its own thread.
        QCOMPARE(int(InstanceHandover::send(request, &why, socketPath)), sent);
        QCOMPARE(why, reason);
        // The editor is answered before it is opened.
        QTRY_COMPARE_WITH_TIMEOUT(copy.asked(), asked, 20000);
    }
    // The copy that ends takes its socket with it.
    QVERIFY(!QFileInfo::exists(socketPath));
    QCOMPARE(InstanceHandover::send(takeTest("/a.tst"), nullptr, socketPath),
             InstanceHandover::Sent::NoCopy);
}

// A socket's address holds at most 107 bytes of path; a deeper runtime folder still serves, the
// socket still in that folder.
void DesktopStartTest::handOverFromADeepFolder()
{
    QTemporaryDir folder;
    QString deep = folder.path();
    // Measured in encoded bytes, since the address is limited in bytes and not in characters. In
    // UTF-8 each step adds 13 bytes: a folder of 20 bytes grows in 8 steps to 124.
    while (QFile::encodeName(deep).size() <= 120)
        deep += QStringLiteral("/глубже");
    QVERIFY(QDir().mkpath(deep));
    const QString socketPath = QDir(deep).filePath("ormik.socket");
    QVERIFY(QFile::encodeName(socketPath).size() > 107);
    {
        ServingCopy copy(socketPath);
        QVERIFY(copy.isListening());
        struct stat info;
        // lstat() does not follow links, so a link in this folder to a socket kept elsewhere would
        // fail the next check.
        QCOMPARE(::lstat(QFile::encodeName(socketPath).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        // The mask 077 covers the rights of group and others, none of which may be set.
        QCOMPARE(info.st_mode & 077, 0u);
        QCOMPARE(InstanceHandover::send(takeTest("/a.tst"), nullptr, socketPath),
                 InstanceHandover::Sent::Opened);
        // No wait is needed here: a test is taken before it is answered, because the answer
        // carries the handler's result.
        QCOMPARE(copy.asked(), QByteArrayList{"t/a.tst"});
    }
    QVERIFY(!QFileInfo::exists(socketPath));
}

// Another user who reaches the socket (here opened to everyone on purpose) is not served.
void DesktopStartTest::handOverRefusesAnotherUser()
{
    if (::geteuid() != 0)
        QSKIP("needs root to connect as another user");
    QTemporaryDir folder;
    // A QTemporaryDir is open to its owner alone; 0711 lets another user pass through it to the
    // socket without listing it.
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0711) == 0);
    const QString socketPath = QDir(folder.path()).filePath("ormik.socket");
    QByteArrayList asked;
    InstanceHandover handover(recorder(asked));
    QVERIFY(handover.listen(socketPath));
    const QByteArray native = QFile::encodeName(socketPath);
    // With the file's rights out of the way, the refusal has to come from the running copy itself.
    QVERIFY(::chmod(native.constData(), 0666) == 0);

    // Exit status: 0 dropped unanswered, 1 answered, 2 could not connect. The child only makes
    // system calls: this process has other threads, and one may hold the allocator's lock.
    const sockaddr_un address = unixAddress(native);
    // Built before the fork, like the address, so that the child has nothing left to allocate.
    const QByteArray message = framed("t/a.tst");
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The group goes first, because a process that has given up root may no longer change it.
        // Status 3 means that the switch failed, so the test cannot pass while still running as
        // root.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            ::_exit(2);
        if (::write(fd, message.constData(), std::size_t(message.size())) != message.size())
            ::_exit(0); // already dropped
        // read() returns 0 when the copy closes the connection and a negative value on an error;
        // both count as dropped, and only a received byte counts as an answer.
        char byte;
        ::_exit(::read(fd, &byte, 1) > 0 ? 1 : 0);
    }
    int status = -1;
    // Once the child is reaped, another waitpid() for it would fail, so the flag keeps the
    // condition true. While the macro waits it also runs the event loop, in which the listener
    // deals with the child.
    bool reaped = false; // the macro asks once more at its end
    QTRY_VERIFY_WITH_TIMEOUT(reaped || (reaped = ::waitpid(child, &status, WNOHANG) == child),
                             20000);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(asked, QByteArrayList{});
}

// With every descriptor in use a caller cannot be accepted; the listener rests rather than
// trying again at once, which would burn a core, and serves the caller once descriptors free.
void DesktopStartTest::handOverRestsWithoutDescriptors()
{
    QTemporaryDir folder;
    const QString socketPath = QDir(folder.path()).filePath("ormik.socket");
    QByteArrayList asked;
    InstanceHandover handover(recorder(asked));
    QVERIFY(handover.listen(socketPath));

    const QByteArray native = QFile::encodeName(socketPath);
    const int caller = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = unixAddress(native);
    // The kernel completes the connection and buffers the message before anyone accepts, so the
    // caller is already waiting when the descriptors run out.
    QCOMPARE(::connect(caller, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    const QByteArray message = framed("t/a.tst");
    QCOMPARE(::write(caller, message.constData(), std::size_t(message.size())), message.size());

    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &before), 0);
    const int spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    QVERIFY(spare >= 0);
    rlimit few = before;
    // The limit is one above the highest number allowed. With spare = 12 it becomes 28, so at most
    // the numbers up to 27 remain to be filled, however high the system's own limit is.
    few.rlim_cur = rlim_t(spare + 16);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &few), 0);
    QList<int> held{spare};
    // Each call takes the lowest free number, gaps below spare included, until none is left and
    // the call fails.
    for (int fd; (fd = ::fcntl(spare, F_DUPFD_CLOEXEC, 0)) >= 0;)
        held << fd;
    // Closes the held descriptors and puts the old limit back; both are needed before anything can
    // be accepted as usual. Only the soft limit was lowered, so no privilege is needed to raise it
    // again.
    const auto release = [&] {
        for (int fd : held)
            ::close(fd);
        held.clear();
        ::setrlimit(RLIMIT_NOFILE, &before);
    };
    // User and system time of the whole process, all threads together, in milliseconds.
    const auto cpuMs = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    };
    const qint64 cpuBefore = cpuMs();
    QElapsedTimer wall;
    wall.start();
    // The event loop runs here with the caller still pending, so a listener that retried at once
    // would do so for the whole wait.
    QTest::qWait(1500);
    const qint64 cpu = cpuMs() - cpuBefore;
    const qint64 waited = wall.elapsed();
    // Comes before the checks, because a failed check leaves the function and the rest of the run
    // would be short of descriptors. For a wait of 1500 ms the check below fails from 750 ms of
    // processor time upwards.
    release();
    // A listener that spins uses the whole of the time waited; one that rests next to none.
    QVERIFY2(cpu * 2 < waited,
             qPrintable(QStringLiteral("%1 ms of processor time in %2 ms").arg(cpu).arg(waited)));
    QVERIFY(asked.isEmpty());

    // The caller neither reconnects nor sends again: the connection made before the shortage is
    // the one served.
    QTRY_COMPARE_WITH_TIMEOUT(asked, QByteArrayList{"t/a.tst"}, 20000);
    // Filled with ff, so the zeros compared below can only come from the bytes read.
    QByteArray answer(4, '\xff');
    pollfd entry{caller, POLLIN, 0};
    QVERIFY(::poll(&entry, 1, 20000) == 1);
    QCOMPARE(::read(caller, answer.data(), 4), 4);
    QCOMPARE(answer, header(0));
    ::close(caller);
}

QTEST_GUILESS_MAIN(DesktopStartTest)
#include "desktop_start_test.moc"
