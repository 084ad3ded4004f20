// SPDX-License-Identifier: GPL-3.0-or-later
#include "../common/fixtures.h"

#include "folder_reading.h"
#include "regular_file.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ormik;

namespace {

// Tests reading a folder against entries made on a real file system: which ones are listed, in
// what order, and how names that are not UTF-8 are shown. The listing table describes its entries
// in the small language that make() carries out in a fresh temporary folder, and the test then
// opens what readFolder() returned through the native bytes. The comparison of a new listing with
// the rows on show touches no disk: entries() builds both lists and compareWithShown() fills in
// the differences.
QByteArray cp1251Name(const char *utf8)
{
    return fixtures::cp1251(QString::fromUtf8(utf8));
}

// Makes one entry described as "<kind>:<name>": f a file, d a folder, p a FIFO, l a link to the
// entry named after '>' ("l:a.tst>b.tst" links b.tst to a.tst), x a dangling link.
bool make(const QByteArray &folder, const QByteArray &entry)
{
    const char kind = entry.at(0);
    QByteArray name = entry.mid(2);
    QByteArray target;
    if (kind == 'l' || kind == 'x') {
        // The target is cut off first because the next line overwrites name: "a.tst>link.tst"
        // gives the target "a.tst" and the name "link.tst".
        target = name.left(name.indexOf('>'));
        name = name.mid(name.indexOf('>') + 1);
    }
    const QByteArray path = joinNative(folder, name);
    switch (kind) {
    case 'f': {
        // O_EXCL makes a name that is already there fail, so two table entries with the same bytes
        // stop the test instead of leaving one file.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        return fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0;
    }
    case 'd':
        return ::mkdir(path.constData(), 0700) == 0;
    case 'p':
        return ::mkfifo(path.constData(), 0600) == 0;
    case 'l':
    case 'x':
        // The target is stored without being looked up, so a dangling link succeeds too. Being
        // relative, it resolves from the folder the link stands in.
        return ::symlink(target.constData(), path.constData()) == 0;
    }
    // An unknown kind letter counts as a failure, so a slip in a table stops the test.
    return false;
}

QStringList shownNames(const QList<FolderEntry> &entries)
{
    QStringList names;
    for (const FolderEntry &entry : entries)
        names.append(entry.shown);
    return names;
}

// Equal names give equal bytes and equal shown text, so an entry built for one list matches its
// counterpart in the other.
QList<FolderEntry> entries(const QStringList &names)
{
    QList<FolderEntry> list;
    for (const QString &name : names)
        list.append(FolderEntry{name.toUtf8(), name});
    return list;
}

} // namespace

Q_DECLARE_METATYPE(FolderEntries)

class FolderReadingTest : public QObject {
    Q_OBJECT
private slots:
    void listing_data();
    void listing();
    void aFolderThatCannotBeReadListsNothing();
    void shownName_data();
    void shownName();
    void changesKeepTheCountOfRows_data();
    void changesKeepTheCountOfRows();
};

void FolderReadingTest::listing_data()
{
    QTest::addColumn<QByteArrayList>("made");
    QTest::addColumn<FolderEntries>("kind");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QStringList>("listed");

    const QStringList tst{QStringLiteral("*.tst")};
    // d.tst, p.tst and dangling.tst match the pattern but are not regular files; b.txt is one with
    // another suffix, and .hidden.tst fails only by its leading dot.
    QTest::newRow("regular files and links to them, nothing else")
        << QByteArrayList{"f:a.tst",
                          "d:d.tst",
                          "p:p.tst",
                          "l:a.tst>link.tst",
                          "x:gone.tst>dangling.tst",
                          "f:b.txt",
                          "f:.hidden.tst"}
        << FolderEntries::Files << tst << QStringList{"a.tst", "link.tst"};
    // By byte value B.TST would come first, as 'B' is 0x42 and 'a' is 0x61, so the row checks the
    // order too.
    QTest::newRow("the pattern ignores letter case")
        << QByteArrayList{"f:B.TST", "f:a.tst", "f:c.Tst"} << FolderEntries::Files << tst
        << QStringList{"a.tst", "B.TST", "c.Tst"};
    // Compared character by character, t10 would come before t9. The word "language" in the row's
    // name makes listing() switch the locale, so renaming the row changes what it tests.
    QTest::newRow("numbers by value, in the user's language")
        << QByteArrayList{"f:t10.tst", "f:t9.tst", "f:T1.tst"} << FolderEntries::Files << tst
        << QStringList{"T1.tst", "t9.tst", "t10.tst"};
    QTest::newRow("folders and links to folders, nothing else")
        << QByteArrayList{"d:sub", "l:sub>linked", "f:file", "d:.hidden", "x:gone>dangling"}
        << FolderEntries::Folders << QStringList{} << QStringList{"linked", "sub"};
    QTest::newRow("UTF-8 names read as UTF-8")
        << QByteArrayList{"f:" + QByteArray("Тест.tst")} << FolderEntries::Files << tst
        << QStringList{QStringLiteral("Тест.tst")};
    // Two names that are no UTF-8 once read as one row of replacement characters.
    QTest::newRow("Windows-1251 names read as Windows-1251, each once")
        << QByteArrayList{"f:" + cp1251Name("Тест.tst"), "f:" + cp1251Name("Сила.tst")}
        << FolderEntries::Files << tst
        << QStringList{QStringLiteral("Сила.tst"), QStringLiteral("Тест.tst")};
    // The bytes differ, so both files fit in one folder, yet they show the same text. A listing
    // keyed by shown text would lose one.
    QTest::newRow("one name in both encodings is two rows")
        << QByteArrayList{"f:" + cp1251Name("Тест.tst"), "f:" + QByteArray("Тест.tst")}
        << FolderEntries::Files << tst
        << QStringList{QStringLiteral("Тест.tst"), QStringLiteral("Тест.tst")};
    QTest::newRow("a Windows-1251 folder")
        << QByteArrayList{"d:" + cp1251Name("Тесты"), "d:plain"} << FolderEntries::Folders
        << QStringList{} << QStringList{"plain", QStringLiteral("Тесты")};
}

// Every entry listed is there once, reads as a name, and its bytes open it.
void FolderReadingTest::listing()
{
    QFETCH(QByteArrayList, made);
    QFETCH(FolderEntries, kind);
    QFETCH(QStringList, filters);
    QFETCH(QStringList, listed);

    const QLocale locale;
    // The default locale belongs to the whole process. The guard restores it even when a check
    // returns early, so later rows do not sort by Russian rules.
    const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(locale); });
    if (QByteArray(QTest::currentDataTag()).contains("language"))
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    fixtures::NativeTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = dir.native;
    for (const QByteArray &entry : std::as_const(made))
        QVERIFY2(make(folder, entry), entry.constData());

    const FolderReading reading = readFolder(folder, kind, filters);
    QVERIFY(reading.readable);
    QCOMPARE(shownNames(reading.entries), listed);
    for (const FolderEntry &entry : reading.entries) {
        const QByteArray path = joinNative(folder, entry.native);
        struct stat info;
        // stat() follows links, so a link to a folder passes S_ISDIR below.
        QVERIFY2(::stat(path.constData(), &info) == 0, path.constData());
        if (kind == FolderEntries::Files) {
            OpenError error = OpenError::None;
            QVERIFY2(openRegularFile(path, error) != nullptr, path.constData());
        } else {
            QVERIFY(S_ISDIR(info.st_mode));
            QVERIFY(readFolder(path, FolderEntries::Files, {}).readable);
        }
    }
}

void FolderReadingTest::aFolderThatCannotBeReadListsNothing()
{
    fixtures::NativeTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = dir.native;
    QVERIFY(make(folder, "f:a.tst"));

    const FolderReading gone = readFolder(joinNative(folder, "gone"), FolderEntries::Files, {});
    QVERIFY(!gone.readable);
    QVERIFY(gone.entries.isEmpty());
    const FolderReading file = readFolder(joinNative(folder, "a.tst"), FolderEntries::Files, {});
    QVERIFY(!file.readable);
    // The callback asks to stop from its first call, so a.tst must not be listed although the
    // folder can be read. The value of readable is not checked here.
    const FolderReading cancelled =
        readFolder(folder, FolderEntries::Files, {}, [] { return true; });
    QVERIFY(cancelled.entries.isEmpty());
}

void FolderReadingTest::shownName_data()
{
    QTest::addColumn<QByteArray>("native");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ASCII") << QByteArray("a.tst") << QStringLiteral("a.tst");
    QTest::newRow("UTF-8") << QByteArray("Сила.tst") << QStringLiteral("Сила.tst");
    QTest::newRow("Windows-1251") << cp1251Name("Сила воли.tst") << QStringLiteral("Сила воли.tst");
    // One stray byte is enough for the whole name to be taken for Windows-1251.
    QTest::newRow("UTF-8 with one byte that is none")
        << QByteArray("\xd0\xa2\xff") << QStringLiteral("Рўя");
    // Each part is judged alone. Judged as a whole, the Windows-1251 end would drag the UTF-8
    // folder name into the wrong encoding.
    QTest::newRow("a path, folder by folder")
        << QByteArray("/Тесты/" + cp1251Name("Сила")) << QStringLiteral("/Тесты/Сила");
}

void FolderReadingTest::shownName()
{
    QFETCH(QByteArray, native);
    QFETCH(QString, shown);
    // The prefix is needed because the bare name finds the test slot, which takes no argument.
    QCOMPARE(native.contains('/') ? shownPath(native) : ormik::shownName(native), shown);
}

void FolderReadingTest::changesKeepTheCountOfRows_data()
{
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("now");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("nothing changed")
        << QStringList{"a", "b"} << QStringList{"a", "b"} << QStringList{} << QStringList{};
    // Three rows are shown and two remain, so m keeps a place behind them and the count stays
    // three.
    QTest::newRow("one gone") << QStringList{"a", "m", "z"} << QStringList{"a", "z"}
                              << QStringList{} << QStringList{"a", "z", "m"};
    // One gone and one added cancel out: the larger count is two, so m gets no place.
    QTest::newRow("one gone, one added") << QStringList{"a", "m"} << QStringList{"a", "n"}
                                         << QStringList{"n"} << QStringList{"a", "n"};
    // The rows must stay three while they move; one of the two gone keeps a place.
    QTest::newRow("two gone, one added") << QStringList{"a", "b", "c"} << QStringList{"c", "d"}
                                         << QStringList{"d"} << QStringList{"c", "d", "a"};
    QTest::newRow("grown") << QStringList{"b"} << QStringList{"a", "b"} << QStringList{"a"}
                           << QStringList{"a", "b"};
}

// The model moves rows by these, so the count of rows must stay as it is shown while they move.
void FolderReadingTest::changesKeepTheCountOfRows()
{
    QFETCH(QStringList, shown);
    QFETCH(QStringList, now);
    QFETCH(QStringList, added);
    QFETCH(QStringList, rows);

    FolderReading reading;
    reading.readable = true;
    reading.entries = entries(now);
    compareWithShown(reading, entries(shown));
    // The table has no column for changed: an empty rows column stands for no change.
    QCOMPARE(reading.changed, !rows.isEmpty());
    QCOMPARE(shownNames(reading.added), added);
    QCOMPARE(shownNames(reading.rows), rows);
    if (reading.changed)
        QCOMPARE(reading.rows.size(), std::max(shown.size(), now.size()));
    // rowOf must be the inverse of rows, keyed by native bytes. The default of -1 lets a missing
    // key fail for row 0 too, where a default of 0 would pass.
    for (qsizetype row = 0; row < reading.rows.size(); ++row)
        QCOMPARE(reading.rowOf.value(reading.rows.at(row).native, -1), int(row));
}

QTEST_GUILESS_MAIN(FolderReadingTest)
#include "folder_reading_test.moc"
