// SPDX-License-Identifier: GPL-3.0-or-later
// The chooser's file list (File1): which entries it lists and in what order, and a selection
// that keeps to its file while the folder changes.
#include "../common/chooser_controls.h"

#include "flat_folder_model.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace ormik;
using namespace fixtures;

namespace {

enum class Entry { Regular, Folder, Fifo, LinkToRegular, LinkToDevice, DanglingLink };

} // namespace

Q_DECLARE_METATYPE(Entry)

class FileListTest : public QObject {
    Q_OBJECT

private slots:
    void fileListShowsOnlyRegularTestFiles_data();
    void fileListShowsOnlyRegularTestFiles();
    void fileListIsFlatForScreenReaders();
    void fileListOrdersNumbersByValue();
    void selectionFollowsItsFileWhenTheFolderChanges_data();
    void selectionFollowsItsFileWhenTheFolderChanges();
    void aStaleListingIsDropped();
};

void FileListTest::fileListShowsOnlyRegularTestFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<bool>("listed");

    QTest::newRow("lower-case extension") << "b.tst" << Entry::Regular << true;
    QTest::newRow("upper-case extension") << "A.TST" << Entry::Regular << true;
    QTest::newRow("other extension") << "notes.txt" << Entry::Regular << false;
    QTest::newRow(".tst inside the name") << "c.tst.bak" << Entry::Regular << false;
    QTest::newRow("hidden file") << ".hidden.tst" << Entry::Regular << false;
    QTest::newRow("folder named like a test") << "x.tst" << Entry::Folder << false;
    QTest::newRow("FIFO named like a test") << "a.tst" << Entry::Fifo << false;
    QTest::newRow("link to a test") << "link.tst" << Entry::LinkToRegular << true;
    QTest::newRow("link to a device") << "null.tst" << Entry::LinkToDevice << false;
    QTest::newRow("dangling link") << "gone.tst" << Entry::DanglingLink << false;
}

void FileListTest::fileListShowsOnlyRegularTestFiles()
{
    QFETCH(QString, name);
    QFETCH(Entry, entry);
    QFETCH(bool, listed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Listed in any case, so the count shows that nothing else came in.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("anchor.tst"))));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("target"))));
    const QString path = dir.filePath(name);
    switch (entry) {
    case Entry::Regular:
        QVERIFY(writeFile(path));
        break;
    case Entry::Folder:
        QVERIFY(QDir(dir.path()).mkdir(name));
        break;
    case Entry::Fifo:
        QVERIFY(makeFifo(path));
        break;
    case Entry::LinkToRegular:
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("target")), path));
        break;
    case Entry::LinkToDevice:
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        break;
    case Entry::DanglingLink:
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("missing")), path));
        break;
    }

    Chooser chooser;
    chooser.dir1()->setPath(dir.path());
    // The folder is read on a worker, so it cannot be in before the events run.
    QSignalSpy loaded(chooser.fileModel(), &FlatFolderModel::listed);
    QTRY_COMPARE(loaded.size(), 1);
    QCOMPARE(chooser.files().contains(name), listed);
    QCOMPARE(chooser.files().size(), listed ? 2 : 1);
}

// A list view on the file-system model with a root index would show every file, yet tell a
// screen reader of one row.
void FileListTest::fileListIsFlatForScreenReaders()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i)
        QVERIFY(writeFile(dir.filePath(QStringLiteral("t%1.tst").arg(i, 3, 10, QLatin1Char('0')))));

    Chooser chooser;
    chooser.dir1()->setPath(dir.path());
    QTRY_COMPARE(chooser.file1()->model()->rowCount(), kFiles);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(chooser.file1());
    QVERIFY(list && list->tableInterface());
    QCOMPARE(list->tableInterface()->rowCount(), kFiles);
    // In order by name, not in the order of the folder.
    QCOMPARE(chooser.files().first(), QStringLiteral("t000.tst"));
    QCOMPARE(chooser.files().last(), QStringLiteral("t299.tst"));
}

// In a language that the collator knows (the tests run in the C locale, which orders by code
// point), numbers in names sort by value and letter case does not count.
void FileListTest::fileListOrdersNumbersByValue()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"t10.tst", "t2.tst", "T1.tst"})
        QVERIFY(writeFile(dir.filePath(QString::fromUtf8(name))));

    Chooser chooser;
    chooser.dir1()->setPath(dir.path());
    QTRY_COMPARE(chooser.files(), (QStringList{"T1.tst", "t2.tst", "t10.tst"}));
}

void FileListTest::selectionFollowsItsFileWhenTheFolderChanges_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("after");

    // The user has m.tst selected. Files come in or go before and after it, so that its row
    // moves; the rows gained, lost or kept take different ways through the model.
    QTest::newRow("files added") << QStringList{"k.tst", "m.tst", "x.tst"}
                                 << QStringList{"a.tst", "b.tst", "z.tst"} << QStringList{}
                                 << QStringList{"a.tst", "b.tst", "k.tst",
                                                "m.tst", "x.tst", "z.tst"};
    QTest::newRow("files removed")
        << QStringList{"a.tst", "b.tst", "k.tst", "m.tst", "z.tst"} << QStringList{}
        << QStringList{"a.tst", "b.tst", "z.tst"} << QStringList{"k.tst", "m.tst"};
    QTest::newRow("as many added as removed")
        << QStringList{"a.tst", "k.tst", "m.tst"} << QStringList{"b.tst", "c.tst"}
        << QStringList{"a.tst", "k.tst"} << QStringList{"b.tst", "c.tst", "m.tst"};
    QTest::newRow("the selected file removed")
        << QStringList{"a.tst", "m.tst", "z.tst"} << QStringList{"n.tst"}
        << QStringList{"a.tst", "m.tst"} << QStringList{"n.tst", "z.tst"};
    // Its row then goes, and a list view would select the neighbour in its place.
    QTest::newRow("only the selected file removed")
        << QStringList{"a.tst", "m.tst", "z.tst"} << QStringList{} << QStringList{"m.tst"}
        << QStringList{"a.tst", "z.tst"};
}

// Files come and go while the user has one selected; the selection and the confirm must stay
// with the file the user picked, and the label with its name even once it is gone.
void FileListTest::selectionFollowsItsFileWhenTheFolderChanges()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, added);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, after);
    const QString chosen = QStringLiteral("m.tst");
    const bool stays = after.contains(chosen);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &name : std::as_const(before))
        QVERIFY(writeFile(dir.filePath(name)));
    Chooser chooser;
    chooser.dir1()->setPath(dir.path());
    QTRY_COMPARE(chooser.files(), before);
    QVERIFY(chooser.clickFile(chosen));

    for (const QString &name : std::as_const(added))
        QVERIFY(writeFile(dir.filePath(name)));
    for (const QString &name : std::as_const(removed))
        QVERIFY(QFile::remove(dir.filePath(name)));
    QTRY_COMPARE(chooser.files(), after);
    QCOMPARE(chooser.selectedFiles(), stays ? QStringList{chosen} : QStringList{});
    QCOMPARE(chooser.label1()->text(), chosen);

    QTest::mouseClick(chooser.command1(), Qt::LeftButton);
    QCOMPARE(chooser.armed, stays ? 1 : 0);
    QCOMPARE(chooser.channel.fileName(), stays ? dir.filePath(chosen) : QString());
}

// A big folder still being read when the user opens another must not come in over it.
void FileListTest::aStaleListingIsDropped()
{
    QTemporaryDir big;
    QTemporaryDir small;
    QVERIFY(big.isValid() && small.isValid());
    for (int i = 0; i < 3000; ++i)
        QVERIFY(writeFile(big.filePath(QStringLiteral("b%1.tst").arg(i)), {}));
    QVERIFY(writeFile(small.filePath(QStringLiteral("s.tst"))));

    Chooser chooser;
    QSignalSpy loaded(chooser.fileModel(), &FlatFolderModel::listed);
    chooser.dir1()->setPath(big.path());
    chooser.dir1()->setPath(small.path());
    QTRY_COMPARE(chooser.files(), QStringList{"s.tst"});
    // Every reading has ended, and whatever it sent has arrived.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(chooser.files(), QStringList{"s.tst"});
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(chooser.fileModel()->folder(), small.path());
}

QTEST_MAIN(FileListTest)
#include "file_list_test.moc"
