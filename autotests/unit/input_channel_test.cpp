// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a test file (what is refused, and without blocking), one test open at a time, and the
// bound on what one press of the step button reads.
#include "../common/fake_view.h"
#include "../common/fixtures.h"

#include "input_channel.h"
#include "questionnaire_runner.h"
#include "record_kind.h"
#include "regular_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace ormik;

// Checks the input channel with memory buffers and with files in temporary folders. Beside the
// error code of open() and replace(), the tests look at the state the channel is left in: whether
// it is open, which name it bears and which record comes next. The allowance test also puts the
// questionnaire runner and a fake view on top of the channel, since a press of the button reads
// several records. The path tests use no channel and only turn bytes into a QString and back.
class InputChannelTest : public QObject {
    Q_OBJECT

private slots:
    void pathsKeepTheSystemsBytes_data();
    void pathsKeepTheSystemsBytes();
    void onePressReadsOneAllowance_data();
    void onePressReadsOneAllowance();
    void open_data();
    void open();
    void openTwiceIsRefused();
    void replaceKeepsTheOpenTestOnFailure();
};

// Both rows read the same bytes and differ only in who reads them, the runner or a plain loop. The
// plain loop shows that the file itself does not stop a press before Q2.
void InputChannelTest::onePressReadsOneAllowance_data()
{
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("reachesQ2");
    // Result records of 10 MiB each (their field 2 is capped in the value, not in what is read)
    // take a press of the step button through all of them in one go.
    QTest::newRow("each record with an allowance of its own reads on to the question")
        << false << true;
    QTest::newRow("a press shares one allowance and stops at its end") << true << false;
}

void InputChannelTest::onePressReadsOneAllowance()
{
    QFETCH(bool, shared);
    QFETCH(bool, reachesQ2);
    // Two such records hold 20 MiB, more than one shared allowance takes, while each one alone can
    // be read past.
    const QByteArray big(10 * 1024 * 1024, 'x');
    // The long field is unquoted ASCII, and the six commas give the seven fields of a record.
    const QByteArray result =
        fixtures::cp1251(QStringLiteral("\"Ответ\",")) + big + ",1,1,1,1,1\r\n";
    const QByteArray bytes = "\"Q1\",a,1,b,2,c,3\r\n" + result + result + "\"Q2\",a,1,b,2,c,3\r\n";

    InputChannel channel;
    QCOMPARE(channel.open(fixtures::buffer(bytes), "big"), InputChannel::OpenError::None);
    FakeView view;
    QuestionnaireRunner runner(channel, view);
    // Two presses, or the same reads as two presses make without the allowance the runner starts.
    const auto press = [&] {
        if (shared) {
            runner.step();
            return;
        }
        // Imitates a press: each record's first field goes to the view until a question is met. If
        // the input ends first, the view keeps the last field read.
        while (!channel.atEnd()) {
            view.shown = channel.readRecord().field(1).text();
            if (recordKind(view.shown) == RecordKind::Question)
                return;
        }
    };
    press();
    QCOMPARE(view.shown, QStringLiteral("Q1"));
    press();
    // Compared as booleans, so the shared row passes only if Q2 was not reached.
    QCOMPARE(view.shown == QStringLiteral("Q2"), reachesQ2);
    // Past the allowance the rest of the file is its end: the question after it never comes.
    QVERIFY(channel.atEnd());
}

void InputChannelTest::open_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("reason"); // as the program, the editor and ormik-check word it
    using E = InputChannel::OpenError;
    QTest::newRow("regular file") << "good.tst" << int(E::None) << QString();
    QTest::newRow("folder") << "folder.tst" << int(E::Folder) << "это папка, а не файл теста";
    QTest::newRow("FIFO is refused without blocking")
        << "fifo.tst" << int(E::NotRegularFile) << "это не обычный файл";
    QTest::newRow("link to a device")
        << "zero.tst" << int(E::NotRegularFile) << "это не обычный файл";
    QTest::newRow("missing file") << "gone.tst" << int(E::NotFound) << "нет такого файла";
    QTest::newRow("empty name") << "" << int(E::CannotOpen) << "не удаётся открыть файл";
    QTest::newRow("unreadable file")
        << "secret.tst" << int(E::NoPermission) << "нет права читать файл";
}

void InputChannelTest::open()
{
    QFETCH(QString, entry);
    QFETCH(int, expected);
    QFETCH(QString, reason);
    if (entry == QLatin1String("secret.tst") && ::geteuid() == 0)
        QSKIP("root reads every file");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir d(dir.path());
    {
        // The enclosing block closes both files before the channel opens them. Until then the
        // written bytes may still sit in QFile's buffer.
        QFile good(d.filePath("good.tst"));
        QVERIFY(good.open(QIODevice::WriteOnly));
        good.write("a,b,c,d,e,f,g\r\n");
        QFile secret(d.filePath("secret.tst"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("x");
        // Comes after the opening, because permission bits are checked when a file is opened; the
        // handle already held can still write its byte out.
        secret.setPermissions(QFileDevice::Permissions());
    }
    QVERIFY(d.mkdir("folder.tst"));
    // Nothing writes to this FIFO, so a plain blocking open for reading would hang the test
    // instead of failing it.
    QCOMPARE(::mkfifo(QFile::encodeName(d.filePath("fifo.tst")).constData(), 0600), 0);
    // The link has to be judged by its target: /dev/zero never ends, so reading it as a test would
    // find no end of file.
    QVERIFY(QFile::link("/dev/zero", d.filePath("zero.tst")));

    InputChannel channel;
    // Joined to the folder, an empty entry would name the folder itself and give a different
    // error, so it is passed on as an empty path.
    const QString path = entry.isEmpty() ? QString() : d.filePath(entry);
    const InputChannel::OpenError error = channel.open(path);
    QCOMPARE(int(error), expected);
    QCOMPARE(openErrorText(error), reason);
    QCOMPARE(channel.isOpen(), expected == int(InputChannel::OpenError::None));
    if (channel.isOpen()) {
        // Fields count from 1, so field 7 is the last of the seven letters.
        QCOMPARE(channel.readRecord().field(7).text(), QStringLiteral("g"));
        QVERIFY(channel.atEnd());
    }
}

void InputChannelTest::openTwiceIsRefused()
{
    InputChannel channel;
    QCOMPARE(channel.open(fixtures::buffer("first,,,,,,"), "a"), InputChannel::OpenError::None);
    // The second device must be turned away without disturbing the first, whose record is still
    // the next one read.
    QCOMPARE(channel.open(fixtures::buffer("second,,,,,,"), "b"),
             InputChannel::OpenError::AlreadyOpen);
    QCOMPARE(channel.readRecord().field(1).text(), QStringLiteral("first"));
    channel.close();
    QVERIFY(!channel.isOpen());
    // A closed channel counts as being at its end, so a loop on atEnd() stops.
    QVERIFY(channel.atEnd());
    QCOMPARE(channel.open(fixtures::buffer("second,,,,,,"), "b"), InputChannel::OpenError::None);
    QCOMPARE(channel.readRecord().field(1).text(), QStringLiteral("second"));
}

void InputChannelTest::replaceKeepsTheOpenTestOnFailure()
{
    QTemporaryDir dir;
    const QString next = QDir(dir.path()).filePath("next.tst");
    QFile f(next);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("next,,,,,,\r\n");
    f.close();

    InputChannel channel;
    // With two records, one is read before the failed replacements and one after them, which shows
    // that the reading position survives too.
    QCOMPARE(channel.open(fixtures::buffer("first,,,,,,\r\nsecond,,,,,,\r\n"), "a"),
             InputChannel::OpenError::None);
    QCOMPARE(channel.readRecord().field(1).text(), QStringLiteral("first"));
    QCOMPARE(channel.replace(dir.path()), InputChannel::OpenError::Folder);
    QCOMPARE(channel.replace(QDir(dir.path()).filePath("gone.tst")),
             InputChannel::OpenError::NotFound);
    QCOMPARE(channel.fileName(), QStringLiteral("a"));
    QCOMPARE(channel.readRecord().field(1).text(), QStringLiteral("second"));
    // A replacement that succeeds needs no close() before it, unlike open().
    QCOMPARE(channel.replace(next), InputChannel::OpenError::None);
    QCOMPARE(channel.fileName(), next);
    QCOMPARE(channel.readRecord().field(1).text(), QStringLiteral("next"));
}

void InputChannelTest::pathsKeepTheSystemsBytes_data()
{
    QTest::addColumn<QByteArray>("native");
    QTest::addColumn<bool>("utf8"); // reads as QString::fromUtf8() does

    QTest::newRow("ASCII") << QByteArray("/srv/tests/a b.tst") << true;
    QTest::newRow("UTF-8 Cyrillic") << QStringLiteral("/srv/тест.tst").toUtf8() << true;
    // Four bytes become a surrogate pair in the QString and must come back as the same four.
    QTest::newRow("a character past the BMP") << QByteArray("/srv/\xF0\x9F\x98\x80.tst") << true;
    QTest::newRow("Windows-1251 Cyrillic")
        << fixtures::cp1251(QStringLiteral("/srv/тест.tst")) << false;
    QTest::newRow("UTF-8 and Windows-1251 in one path")
        << QStringLiteral("/srv/папка/").toUtf8() + fixtures::cp1251(QStringLiteral("тест"))
        << false;
    QTest::newRow("a UTF-8 character cut at the end") << QByteArray("/srv/\xD0") << false;
    // Decoded by pattern alone, the three bytes would give U+DCF2, a surrogate, which valid UTF-8
    // cannot hold.
    QTest::newRow("a surrogate encoded in UTF-8") << QByteArray("/srv/\xED\xB3\xB2") << false;
    // Without the shortest-form rule these two bytes would decode to 0x2F, a slash, and the path
    // would gain a separator its bytes do not have.
    QTest::newRow("an overlong slash") << QByteArray("/srv/\xC0\xAF") << false;
    // The lambda is called on the spot and gives a slash followed by the 128 bytes from 0x80 to
    // 0xFF.
    QTest::newRow("every byte above ASCII") << [] {
        QByteArray all("/");
        for (int b = 0x80; b <= 0xFF; ++b)
            all += char(b);
        return all;
    }() << false;
}

// A path from argv or a directory entry survives the QString interfaces on its way to the open.
void InputChannelTest::pathsKeepTheSystemsBytes()
{
    QFETCH(QByteArray, native);
    QFETCH(bool, utf8);
    const QString path = pathFromNative(native);
    // Holds for each row, valid UTF-8 or not: the trip through QString must lose no byte.
    // fromUtf8() alone would put replacement characters for bad bytes, from which they cannot be
    // recovered.
    QCOMPARE(nativePath(path), native);
    if (utf8)
        QCOMPARE(path, QString::fromUtf8(native));
    else
        QVERIFY(path != QString::fromUtf8(native));
    // Only the bytes that are no UTF-8 change; a slash stays a slash.
    QCOMPARE(path.count(u'/'), native.count('/'));
}

QTEST_GUILESS_MAIN(InputChannelTest)
#include "input_channel_test.moc"
