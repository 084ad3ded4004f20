// SPDX-License-Identifier: GPL-3.0-or-later
// The chooser's drive and folder lists (Drive1, Dir1): where they start, how they follow each
// other, and folders that go, cannot be read or have names in Windows-1251.
#include "../common/chooser_controls.h"
#include "../common/fixtures.h"

#include "chooser_dialog.h"
#include "flat_folder_model.h"
#include "folder_list.h"
#include "input_channel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace ormik;
using namespace fixtures;

class FolderListTest : public QObject {
    Q_OBJECT

private slots:
    void namesInWindows1251ListOpenAndEnter();
    void aFolderRemovedAndMadeAgainIsNoticed();
    void listsFollowDriveAndFolder();
    void unreadableFolderShowsItsPath_data();
    void unreadableFolderShowsItsPath();
    void drivesAreReadableFoldersRootFirst();
};

// A collection copied from an old Windows disk: file and folder names in Windows-1251 bytes.
// Each file shows once and legibly, opens, and its folder can be entered.
void FolderListTest::namesInWindows1251ListOpenAndEnter()
{
    fixtures::NativeTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto cp1251 = [](const char *utf8) { return fixtures::cp1251(QString::fromUtf8(utf8)); };
    const QByteArray folder = dir.native + '/' + cp1251("Тесты");
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    const auto write = [](const QByteArray &path, const QByteArray &bytes) {
        QFile file;
        return file.open(::fopen(path.constData(), "wb"), QIODevice::WriteOnly,
                         QFileDevice::AutoCloseHandle) &&
               file.write(bytes) == bytes.size();
    };
    QVERIFY(write(dir.native + '/' + cp1251("Тест.tst"), kTestBytes));
    QVERIFY(write(dir.native + '/' + cp1251("Сила.tst"), kTestBytes));
    QVERIFY(write(folder + '/' + cp1251("Внутри.tst"), kTestBytes));

    Chooser chooser;
    chooser.dir1()->setPath(dir.path());
    QTRY_COMPARE(chooser.files(), (QStringList{"Сила.tst", "Тест.tst"}));
    QCOMPARE(chooser.subfolders(), QStringList{"Тесты"});
    QVERIFY(chooser.clickFile(QStringLiteral("Тест.tst")));
    QCOMPARE(chooser.label1()->text(), QStringLiteral("Тест.tst"));
    QTest::mouseClick(chooser.command1(), Qt::LeftButton);
    QCOMPARE(chooser.armed, 1);
    QCOMPARE(chooser.channel.readRecord().field(1).text(), QStringLiteral("Вы любите утро?"));

    chooser.dialogs.showChooser();
    QVERIFY(chooser.doubleClickFolder(QStringLiteral("Тесты")));
    QCOMPARE(chooser.dir1()->path(), dir.path() + QStringLiteral("/Тесты"));
    QCOMPARE(chooser.dir1()->nativePath(), folder);
    QTRY_COMPARE(chooser.files(), QStringList{"Внутри.tst"});
    // Such a folder is watched too.
    QVERIFY(write(folder + '/' + cp1251("Позже.tst"), kTestBytes));
    QTRY_COMPARE(chooser.files(), (QStringList{"Внутри.tst", "Позже.tst"}));
    QVERIFY(chooser.clickFile(QStringLiteral("Внутри.tst")));
    QTest::mouseClick(chooser.command1(), Qt::LeftButton);
    QCOMPARE(chooser.armed, 2);
    QCOMPARE(chooser.channel.fileName(), dir.path() + QStringLiteral("/Тесты/Внутри.tst"));
    QVERIFY(chooser.channel.readRecord().field(1).text().startsWith(u'В'));
}

// Another program removes the folder the chooser shows and makes it again, with other contents.
void FolderListTest::aFolderRemovedAndMadeAgainIsNoticed()
{
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QString shown = tree.filePath(QStringLiteral("shown"));
    QVERIFY(QDir().mkpath(shown + QStringLiteral("/before")));
    QVERIFY(writeFile(shown + QStringLiteral("/before.tst")));
    Chooser chooser;
    chooser.dir1()->setPath(shown);
    QTRY_COMPARE(chooser.files(), QStringList{"before.tst"});
    QTRY_COMPARE(chooser.subfolders(), QStringList{"before"});

    QVERIFY(QDir(shown).removeRecursively());
    QTRY_VERIFY(chooser.files().isEmpty() && chooser.subfolders().isEmpty());
    QVERIFY(QDir().mkpath(shown + QStringLiteral("/after")));
    QVERIFY(writeFile(shown + QStringLiteral("/after.tst")));
    QTRY_COMPARE(chooser.files(), QStringList{"after.tst"});
    QTRY_COMPARE(chooser.subfolders(), QStringList{"after"});
    // The new folder is watched in turn.
    QVERIFY(writeFile(shown + QStringLiteral("/later.tst")));
    QTRY_COMPARE(chooser.files(), (QStringList{"after.tst", "later.tst"}));
}

void FolderListTest::listsFollowDriveAndFolder()
{
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QString drive = tree.filePath(QStringLiteral("drive"));
    QVERIFY(QDir().mkpath(drive + QStringLiteral("/sub/inner")));
    QVERIFY(QDir().mkpath(drive + QStringLiteral("/other")));
    QVERIFY(writeFile(drive + QStringLiteral("/top.tst")));
    QVERIFY(writeFile(drive + QStringLiteral("/sub/s.tst")));

    InputChannel channel;
    // A temporary folder stands in for a second mount point.
    auto form =
        std::make_unique<ChooserDialog>(channel, nullptr, QStringList{QDir::rootPath(), drive});
    form->show();
    const Controls c{form.get()};
    QCOMPARE(c.label1()->text(), kFirstLabel);
    QCOMPARE(c.dir1()->path(), QDir::currentPath());
    QVERIFY(c.selectedFiles().isEmpty());

    // Picking the drive moves the folder list to its root, and the file list with it.
    c.drive1()->setCurrentIndex(1);
    QCOMPARE(c.dir1()->path(), drive);
    QCOMPARE(c.fileModel()->folder(), drive);
    QTRY_COMPARE(c.files(), QStringList{"top.tst"});
    QTRY_COMPARE(c.subfolders(), (QStringList{"other", "sub"}));
    QCOMPARE(c.dir1()->selectionModel()->selectedRows(),
             QModelIndexList{c.dir1()->model()->index(c.dir1()->ancestorCount() - 1, 0)});
    QVERIFY(c.clickFile(QStringLiteral("top.tst")));
    QCOMPARE(c.label1()->text(), QStringLiteral("top.tst"));

    // The path from the root down, then the subfolders.
    const QStringList parts = drive.split(u'/', Qt::SkipEmptyParts);
    QCOMPARE(c.dir1()->ancestorCount(), parts.size() + 1);
    QCOMPARE(Controls::rows(c.dir1()->model()).mid(0, parts.size() + 1),
             QStringList{QDir::rootPath()} + parts);

    // Opening a folder moves the file list; the label keeps the file chosen last.
    QVERIFY(c.doubleClickFolder(QStringLiteral("sub")));
    QCOMPARE(c.dir1()->path(), drive + QStringLiteral("/sub"));
    QTRY_COMPARE(c.files(), QStringList{"s.tst"});
    QTRY_COMPARE(c.subfolders(), QStringList{"inner"});
    // A folder made meanwhile comes in below the others; the folder list stays on its folder.
    QVERIFY(QDir(drive).mkpath(QStringLiteral("sub/a-new")));
    QTRY_COMPARE(c.subfolders(), (QStringList{"a-new", "inner"}));
    QCOMPARE(c.dir1()->selectionModel()->selectedRows(),
             QModelIndexList{c.dir1()->model()->index(c.dir1()->ancestorCount() - 1, 0)});
    QCOMPARE(c.label1()->text(), QStringLiteral("top.tst"));
    QCOMPARE(c.drive1()->currentIndex(), 1);
    QVERIFY(c.clickFile(QStringLiteral("s.tst")));
    QCOMPARE(c.label1()->text(), QStringLiteral("s.tst"));

    // Enter on an ancestor climbs back up.
    c.dir1()->setCurrentIndex(c.row(c.dir1()->model(), parts.last()));
    QTest::keyClick(c.dir1(), Qt::Key_Return);
    QCOMPARE(c.dir1()->path(), drive);
    QTRY_COMPARE(c.files(), QStringList{"top.tst"});
    QVERIFY(c.selectedFiles().isEmpty());
    QCOMPARE(c.label1()->text(), QStringLiteral("s.tst"));

    // Climbing out of the drive shows the drive the folder is on, without a jump to its root.
    c.dir1()->setCurrentIndex(c.dir1()->model()->index(0, 0));
    QTest::keyClick(c.dir1(), Qt::Key_Enter);
    QCOMPARE(c.dir1()->path(), QDir::rootPath());
    QCOMPARE(c.drive1()->currentIndex(), 0);
    QCOMPARE(c.fileModel()->folder(), QDir::rootPath());
    QCOMPARE(c.dir1()->ancestorCount(), 1);

    // Nothing of this confirmed anything.
    QVERIFY(!channel.isOpen());
    QVERIFY(form->isVisible());
}

void FolderListTest::unreadableFolderShowsItsPath_data()
{
    QTest::addColumn<bool>("exists");
    // Not there at all: nothing of it can be read.
    QTest::newRow("missing folder") << false;
    QTest::newRow("folder without permission") << true;
}

void FolderListTest::unreadableFolderShowsItsPath()
{
    QFETCH(bool, exists);
    if (exists && ::geteuid() == 0)
        QSKIP("root reads every folder");
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QString folder = tree.filePath(QStringLiteral("locked"));
    // Given back, or the temporary folder could not be removed.
    const auto unlock = qScopeGuard([&] {
        if (exists)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (exists) {
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        QVERIFY(writeFile(folder + QStringLiteral("/a.tst")));
        QVERIFY(QFile::setPermissions(folder, {}));
    }
    Chooser chooser;
    chooser.dir1()->setPath(folder);
    QSignalSpy loaded(chooser.fileModel(), &FlatFolderModel::listed);
    QCOMPARE(chooser.dir1()->path(), folder);
    QCOMPARE(Controls::rows(chooser.dir1()->model()).last(), QStringLiteral("locked"));
    QCOMPARE(chooser.fileModel()->folder(), folder);
    QTRY_COMPARE(loaded.size(), 1);
    // The folder list's reading has ended too.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(chooser.file1()->model()->rowCount(), 0);
    QCOMPARE(chooser.subfolders(), QStringList{});
    QTest::mouseClick(chooser.command1(), Qt::LeftButton);
    QCOMPARE(chooser.armed, 0);

    // The way back up still works.
    chooser.dir1()->setCurrentIndex(
        chooser.row(chooser.dir1()->model(), QDir(tree.path()).dirName()));
    QTest::keyClick(chooser.dir1(), Qt::Key_Return);
    QCOMPARE(chooser.dir1()->path(), tree.path());
}

void FolderListTest::drivesAreReadableFoldersRootFirst()
{
    const QStringList drives = ChooserDialog::drives();
    QVERIFY(!drives.isEmpty());
    QCOMPARE(drives.first(), QDir::rootPath());
    QCOMPARE(QSet<QString>(drives.cbegin(), drives.cend()).size(), drives.size());
    for (const QString &drive : drives) {
        const QFileInfo info(drive);
        QVERIFY2(info.isDir() && info.isReadable() && info.isExecutable(), qPrintable(drive));
    }

    // The chooser starts at the drive of the current folder: the deepest one holding it.
    QString expected;
    for (const QString &drive : drives) {
        const QString prefix = drive.endsWith(u'/') ? drive : drive + u'/';
        if ((QDir::currentPath() == drive || QDir::currentPath().startsWith(prefix)) &&
            drive.size() > expected.size())
            expected = drive;
    }
    Chooser chooser;
    QCOMPARE(chooser.drive1()->currentText(), expected);
}

QTEST_MAIN(FolderListTest)
#include "folder_list_test.moc"
