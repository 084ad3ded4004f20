// SPDX-License-Identifier: GPL-3.0-or-later
// Writes that nothing planted at or beside the target can redirect: links at -o, links to the
// file converted in place and at its .bak, two conversions of one file at once, the owner kept by
// root, and a user without privileges in a sticky shared folder.
#include "../common/fixtures.h"

#include "../common/checker_program.h"

#include "cli.h"
#include "draft_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using namespace ormik::check;

namespace {

// Every row holds Cyrillic letters, so the UTF-8 bytes of original() and the cp1251 bytes of
// wanted() always differ. Any character added here must exist in cp1251 as well, or wanted() could
// no longer express it.
const QString kText =
    QStringLiteral("\"Как дела?\",\"Хорошо\",0,\"Так себе\",0,\"Плохо\",0\n"
                   "\"Конец\",\"Готово\",0,\"Готово\",1,\"Готово\",2\n"
                   "\"Ответ\",\"\",1,1,2,2,2\n"
                   "\"Теперь можно нажать Ответ\",\"Вывод 1\",\"Вывод 2\",\"Вывод 3\","
                   "\"Вывод 4\",\"\",\"\"\n");

QByteArray original()
{
    return kText.toUtf8(); // UTF-8 with LF ends: a conversion changes it
}

// The bytes a conversion must produce, compared exactly. The replace works on a copy because
// QString::replace changes its object and kText is const, and it runs before encoding, so each LF
// becomes CRLF.
QByteArray wanted()
{
    return fixtures::cp1251(QString(kText).replace(u'\n', QStringLiteral("\r\n")));
}

// It matches neither original() nor wanted(), so a write that went through a link to this file
// shows up as a plain byte difference.
const QByteArray kVictim = "#!/bin/sh\necho someone else's file\n";

using checker_program::readFile;
using checker_program::writeFile;

// lstat looks at the name itself where stat would follow it, so a dangling link still counts as a
// link. A missing name gives false.
bool isLink(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The target is stored as text and not checked, so it may be missing or relative; a relative one
// is resolved from the link's own folder. The link name must be free, since symlink does not
// overwrite. A failed QCOMPARE here only leaves this helper: the test is marked failed but its
// caller carries on.
void makeLink(const QString &target, const QString &link)
{
    QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
             0);
}

// Gives back the exit status and, when `out` is set, the text the tests search for messages.
// `inChild` is for changes that must not touch the test process itself, such as dropping root or
// lowering a resource limit.
int run(const QStringList &arguments, QString *out = nullptr,
        const std::function<void()> &inChild = {})
{
    return checker_program::status(arguments, out, inChild);
}

// The tool as `nobody`, as the red team's victim.
void becomeNobody()
{
    // The order matters: groups go first, then the group ids, then the user ids, because once root
    // is given up the process may no longer change its groups. Setting the real, effective and
    // saved ids together leaves no way back to root. If a step fails, _exit stops the child at
    // once, so the tool does not run with root's rights.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0)
        ::_exit(127);
}

// Hidden and System are needed to see what a plain listing drops: leftover dot files and dangling
// links. Folders are left out. Sorting by name lets the tests compare against fixed lists, so any
// stray temporary or backup file fails them.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// Each test builds its own temporary folder, so no state passes between tests. The usual path is
// to plant files and links, start the tool through run(), then check the exit status, the message,
// the bytes of each file and finally the folder listing; editorSaveRefusesALink instead calls the
// editor's functions in this process. A slot ending in _data supplies the rows for the slot of the
// same name. Tests that need root skip themselves when they lack it.
class SafeWriteTest : public QObject {
    Q_OBJECT

private slots:
    void linkAtTheOutputIsRefused_data();
    void linkAtTheOutputIsRefused();
    void emptyOutputNameIsRefused_data();
    void emptyOutputNameIsRefused();
    void editorSaveRefusesALink();
    void inPlaceConvertsTheFileALinkNames();
    void plantedBackupLinkIsReplacedNotFollowed();
    void concurrentConversionsKeepTheOriginal();
    void rootKeepsTheOwner();
    void stickyFolderAsAnotherUser();
    void systemReasonsAreRussian_data();
    void systemReasonsAreRussian();
};

// Column names and types must match the QFETCH lines of the test. For --template even a dangling
// link must be reported as already there, which a check that follows links would miss, since
// QFile::exists is false for a dangling link.
void SafeWriteTest::linkAtTheOutputIsRefused_data()
{
    QTest::addColumn<bool>("makeTemplate");
    QTest::addColumn<bool>("dangling");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("phrase");

    QTest::newRow("--convert -o a link to someone's file")
        << false << false << kExitFailure << QStringLiteral("символическая ссылка");
    QTest::newRow("--convert -o a dangling link")
        << false << true << kExitFailure << QStringLiteral("символическая ссылка");
    QTest::newRow("--template -o a link to someone's file")
        << true << false << kExitFailure << QStringLiteral("уже есть");
    QTest::newRow("--template -o a dangling link")
        << true << true << kExitFailure << QStringLiteral("уже есть");
}

void SafeWriteTest::linkAtTheOutputIsRefused()
{
    QFETCH(bool, makeTemplate);
    QFETCH(bool, dangling);
    QFETCH(int, status);
    QFETCH(QString, phrase);

    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.tst"));
    const QString victim = dir.filePath(QStringLiteral("victim.sh"));
    const QString out = dir.filePath(QStringLiteral("out.tst"));
    writeFile(in, original());
    if (!dangling)
        writeFile(victim, kVictim);
    // The link is made in both cases; when `dangling` is set, its target simply was never written.
    makeLink(victim, out);

    QString text;
    const QStringList arguments =
        makeTemplate ? QStringList{QStringLiteral("--template"), QStringLiteral("-o"), out}
                     : QStringList{QStringLiteral("--convert"), QStringLiteral("-o"), out, in};
    QCOMPARE(run(arguments, &text), status);
    QVERIFY2(text.contains(phrase), qPrintable(text));
    QVERIFY(isLink(out));
    // Opening a dangling link for writing with creation allowed would create its target, so the
    // absence of victim.sh shows that the link was not followed.
    if (dangling)
        QVERIFY(!QFile::exists(victim));
    else
        QCOMPARE(readFile(victim), kVictim);
    QCOMPARE(readFile(in), original());
    const QStringList left = entries(dir.path());
    QCOMPARE(left, dangling ? QStringList({QStringLiteral("in.tst"), QStringLiteral("out.tst")})
                            : QStringList({QStringLiteral("in.tst"), QStringLiteral("out.tst"),
                                           QStringLiteral("victim.sh")}));
}

// The temporary folder does not exist yet when the rows are built, so "in.tst" stands in the list
// as a placeholder that the test swaps for the full path.
void SafeWriteTest::emptyOutputNameIsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--convert") << QStringList{QStringLiteral("--convert"), QStringLiteral("-o"),
                                              QString(), QStringLiteral("in.tst")};
    QTest::newRow("--template") << QStringList{QStringLiteral("--template"),
                                               QStringLiteral("--output"), QString()};
}

// An empty name once meant "no -o": the file was converted in place.
void SafeWriteTest::emptyOutputNameIsRefused()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.tst"));
    writeFile(in, original());
    // The replacement looks inside every argument. The empty name has nothing to match and stays
    // empty, and the --template row, which has no input file, is left as it was.
    arguments.replaceInStrings(QStringLiteral("in.tst"), in);
    QString text;
    QCOMPARE(run(arguments, &text), kExitFailure);
    QVERIFY2(text.contains(QStringLiteral("нужно имя файла, а не пустая строка")),
             qPrintable(text));
    QCOMPARE(readFile(in), original());
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("in.tst")});
}

// «Сохранить» in the editor writes through the same writer as -o.
void SafeWriteTest::editorSaveRefusesALink()
{
    const ormik::editor::OpenedDraft opened = ormik::editor::readDraft(wanted());
    // The draft is dereferenced further down, so a failed read has to end the test here.
    QVERIFY2(opened.draft, qPrintable(opened.error));
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim.sh"));
    const QString link = dir.filePath(QStringLiteral("saved.tst"));
    writeFile(victim, kVictim);
    makeLink(victim, link);
    // saveDraft reports through its return value: text on failure, an empty string on success, as
    // the second save below expects.
    const QString error = ormik::editor::saveDraft(*opened.draft, link);
    QVERIFY2(error.contains(QStringLiteral("символическая ссылка")), qPrintable(error));
    QCOMPARE(readFile(victim), kVictim);
    QVERIFY(isLink(link));

    // An ordinary file at the name is replaced, keeping its mode.
    const QString plain = dir.filePath(QStringLiteral("plain.tst"));
    writeFile(plain, "old");
    // 0604 is an unlikely mode for a newly made file: with the common umask 022 it would be 0644.
    // Finding 0604 after the save therefore shows that the mode was carried over.
    QCOMPARE(::chmod(QFile::encodeName(plain).constData(), 0604), 0);
    QCOMPARE(ormik::editor::saveDraft(*opened.draft, plain), QString());
    QVERIFY(ormik::editor::readDraft(readFile(plain)).draft);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(plain).constData(), &st), 0);
    // st_mode also holds the file type; the mask keeps the permission, setuid, setgid and sticky
    // bits.
    QCOMPARE(st.st_mode & 07777, mode_t(0604));
    QCOMPARE(entries(dir.path()),
             QStringList({QStringLiteral("plain.tst"), QStringLiteral("saved.tst"),
                          QStringLiteral("victim.sh")}));
}

void SafeWriteTest::inPlaceConvertsTheFileALinkNames()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("links")));
    const QString real = dir.filePath(QStringLiteral("real/t.tst"));
    const QString link = dir.filePath(QStringLiteral("links/link.tst"));
    writeFile(real, original());
    // Relative on purpose: it leads to real/t.tst only when resolved from the links folder, not
    // from the tool's working directory.
    makeLink(QStringLiteral("../real/t.tst"), link);

    QString text;
    QCOMPARE(run({QStringLiteral("--convert"), link}, &text), kExitClean);
    QCOMPARE(readFile(real), wanted());
    // The copy holds the old bytes, beside the file and not beside the link.
    QCOMPARE(readFile(real + QStringLiteral(".bak")), original());
    QVERIFY(!isLink(real + QStringLiteral(".bak")));
    // The message must give the path of the real file's copy, so someone who passed the link can
    // find it.
    QVERIFY2(text.contains(QStringLiteral("сохранён как %1.bak").arg(real)), qPrintable(text));
    QVERIFY(isLink(link));
    QCOMPARE(entries(dir.filePath(QStringLiteral("links"))),
             QStringList{QStringLiteral("link.tst")});
    QCOMPARE(entries(dir.filePath(QStringLiteral("real"))),
             QStringList({QStringLiteral("t.tst"), QStringLiteral("t.tst.bak")}));
}

// Opening the .bak name for writing would pass through the link and overwrite victim.sh. The test
// therefore wants three things together: the victim unchanged, the link gone, and an ordinary file
// with the old bytes in its place.
void SafeWriteTest::plantedBackupLinkIsReplacedNotFollowed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.tst"));
    const QString victim = dir.filePath(QStringLiteral("victim.sh"));
    writeFile(path, original());
    writeFile(victim, kVictim);
    makeLink(victim, path + QStringLiteral(".bak"));

    QCOMPARE(run({QStringLiteral("--convert"), path}), kExitClean);
    QCOMPARE(readFile(path), wanted());
    QCOMPARE(readFile(victim), kVictim);
    QVERIFY(!isLink(path + QStringLiteral(".bak")));
    QCOMPARE(readFile(path + QStringLiteral(".bak")), original());
}

// Unserialised, the second run read the file before the first replaced it and backed up the
// converted text over the original about half the time.
void SafeWriteTest::concurrentConversionsKeepTheOriginal()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.tst"));
    // A race shows only in some runs. At the rate of about one half given above, 40 good rounds by
    // luck alone would have a chance of about 1 in 2^40.
    for (int round = 0; round < 40; ++round) {
        // A copy left from the previous round would satisfy the .bak check below without this
        // round having made one. In the first round there is nothing to remove, and the result is
        // ignored.
        QFile::remove(path + QStringLiteral(".bak"));
        writeFile(path, original());
        // Each thread writes only to its own slot, so no lock is needed, and the slots are read
        // only after both joins.
        int status[2] = {-1, -1};
        QString text[2];
        std::thread first([&] { status[0] = run({QStringLiteral("--convert"), path}, &text[0]); });
        std::thread second([&] { status[1] = run({QStringLiteral("--convert"), path}, &text[1]); });
        // Both joins must come before the first QCOMPARE: a failing one returns from the test, and
        // destroying a thread that is still joinable ends the whole program.
        first.join();
        second.join();
        QCOMPARE(status[0], kExitClean);
        QCOMPARE(status[1], kExitClean);
        QCOMPARE(readFile(path), wanted());
        QCOMPARE(readFile(path + QStringLiteral(".bak")), original());
        // One converted it; the other found it converted already.
        QCOMPARE(int(text[0].contains(QStringLiteral("ничего не изменено"))) +
                     int(text[1].contains(QStringLiteral("ничего не изменено"))),
                 1);
        // The two are t.tst and t.tst.bak; a lock or temporary file left in the folder would make
        // it three.
        QCOMPARE(entries(dir.path()).size(), 2);
    }
}

void SafeWriteTest::rootKeepsTheOwner()
{
    if (::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.tst"));
    writeFile(path, original());
    const QByteArray native = QFile::encodeName(path);
    // The tool runs as root here, so a file it creates would belong to root unless the owner is
    // set again. Both the replaced file and its .bak must end up with 65534.
    QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(native.constData(), 0640), 0);

    QCOMPARE(run({QStringLiteral("--convert"), path}), kExitClean);
    QCOMPARE(readFile(path), wanted());
    for (const QString &file : {path, path + QStringLiteral(".bak")}) {
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_uid, uid_t(65534));
        QCOMPARE(st.st_gid, gid_t(65534));
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
    }
}

// The red team's setting: a folder every user may write, with the sticky bit, where another user
// (root here) plants links at the names the victim (`nobody`) writes.
void SafeWriteTest::stickyFolderAsAnotherUser()
{
    if (::geteuid() != 0)
        QSKIP("needs root to plant files as another user and to run the tool as nobody");
    QTemporaryDir dir;
    // QTemporaryDir creates its folder for the owner only, and `nobody` could not reach the shared
    // folder inside it.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString shared = dir.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(shared));
    // With the sticky bit, an entry can be removed or renamed only by its owner, the folder's
    // owner or a privileged process. `nobody` may thus create files here but not remove root's
    // links.
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const auto asNobody = [](const QString &file) {
        QCOMPARE(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
    };
    const QString in = shared + QStringLiteral("/in.tst");
    const QString precious = shared + QStringLiteral("/precious.sh");
    writeFile(in, original());
    asNobody(in);
    writeFile(precious, kVictim);
    // The victim belongs to `nobody`, so its permissions would not stop a write through a link.
    // Folder and links are both root's, a case in which Linux's protected_symlinks setting still
    // lets links be followed. Unchanged bytes thus depend on how the tool opens the name.
    asNobody(precious);
    makeLink(precious, shared + QStringLiteral("/out.tst"));
    makeLink(precious, in + QStringLiteral(".bak"));

    QString text;
    QCOMPARE(run({QStringLiteral("--convert"), QStringLiteral("-o"),
                  shared + QStringLiteral("/out.tst"), in},
                 &text, becomeNobody),
             kExitFailure);
    QVERIFY2(text.contains(QStringLiteral("символическая ссылка")), qPrintable(text));
    QCOMPARE(readFile(precious), kVictim);

    // The planted .bak cannot be replaced (the folder is sticky and the link is not nobody's),
    // nor is it written through: the conversion stops with the file as it was.
    QCOMPARE(run({QStringLiteral("--convert"), in}, &text, becomeNobody), kExitFailure);
    QVERIFY2(text.contains(QStringLiteral("не удаётся сохранить копию")) &&
                 text.contains(QStringLiteral("нет прав")) &&
                 text.contains(QStringLiteral("файл не изменён")),
             qPrintable(text));
    QCOMPARE(readFile(precious), kVictim);
    QCOMPARE(readFile(in), original());
    // in.tst.bak in this list is still the planted link, and no temporary file is left beside it.
    QCOMPARE(entries(shared),
             QStringList({QStringLiteral("in.tst"), QStringLiteral("in.tst.bak"),
                          QStringLiteral("out.tst"), QStringLiteral("precious.sh")}));
}

// Exactly one flag is set per row: the first limits the size of a file the tool may write, the
// second limits the space it writes to.
void SafeWriteTest::systemReasonsAreRussian_data()
{
    QTest::addColumn<bool>("sizeLimit");
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("phrase");
    QTest::newRow("ulimit -f") << true << false << QStringLiteral("ulimit -f");
    QTest::newRow("full disk") << false << true
                               << QStringLiteral("нет свободного места на устройстве");
}

// Qt's English ("Unknown error", "No space left on device") never reaches the author.
void SafeWriteTest::systemReasonsAreRussian()
{
    QFETCH(bool, sizeLimit);
    QFETCH(bool, fullDisk);
    QFETCH(QString, phrase);

    QTemporaryDir dir;
    QString folder = dir.path();
    const QString small = dir.filePath(QStringLiteral("small"));
    if (fullDisk) {
        QVERIFY(QDir().mkdir(small));
        // Skipping here returns before the guard below exists, so no unmount is tried for a mount
        // that failed.
        if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("cannot mount a small tmpfs here (needs root)");
        folder = small;
    }
    // Declared after `dir`, so it is destroyed first: the file system is unmounted before
    // QTemporaryDir deletes the tree. It also runs when a failing check returns early.
    const auto unmount = qScopeGuard([&] {
        if (fullDisk)
            ::umount(QFile::encodeName(small).constData());
    });
    const QString path = folder + QStringLiteral("/t.tst");
    // 40 KB: fits the small file system once, not twice (the file, its copy and the new one).
    QByteArray big;
    // Whole copies are appended, so the result passes 40960 bytes by less than one copy.
    while (big.size() < 40 * 1024)
        big += original();
    writeFile(path, big);

    QString text;
    const auto limit = [] {
        // The limit is 4096 bytes per file, far below the 40 KB to be written. Going over it
        // raises SIGXFSZ, which kills a process by default, or gives EFBIG when the signal is
        // ignored; the test expects an ordinary failure exit with a message. The limit is set in
        // the child, so the test's own writes are not affected.
        const rlimit four{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &four);
    };
    // Both branches are wrapped in std::function because a lambda and an empty function have no
    // common type for the conditional. The empty one means no hook is run.
    QCOMPARE(run({QStringLiteral("--convert"), path}, &text,
                 sizeLimit ? std::function<void()>(limit) : std::function<void()>()),
             kExitFailure);
    QVERIFY2(text.contains(phrase) && text.contains(QStringLiteral("файл не изменён")),
             qPrintable(text));
    // Leaving out the first letter catches both cases: "rror" matches "Error" and "error", "able"
    // matches "Unable" and "unable".
    for (const char *english : {"rror", "No ", "ile", "able"})
        QVERIFY2(!text.contains(QLatin1String(english)), qPrintable(text));
    QCOMPARE(readFile(path), big);
    // Neither a .bak nor a partly written file may stay behind after the failure.
    QCOMPARE(entries(folder), QStringList{QStringLiteral("t.tst")});
}

QTEST_GUILESS_MAIN(SafeWriteTest)
#include "safe_write_test.moc"
