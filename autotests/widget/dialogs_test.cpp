// SPDX-License-Identifier: GPL-3.0-or-later
#include "../common/fixtures.h"

#include "about_box.h"
#include "chooser_dialog.h"
#include "dialogs.h"
#include "flat_folder_model.h"
#include "folder_list.h"
#include "input_channel.h"
#include "options_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace ormik;

namespace {

const QString kFirstLabel = QStringLiteral("Выберите желаемый тест");

// Enough of a test that the reader would accept it; the chooser only opens it.
const QByteArray kTestBytes = fixtures::cp1251(
    QStringLiteral("\"Вы любите утро?\",\"Да\",1,\"Нет\",0,\"Не знаю\",0\r\n"
                   "\"Ответ\",\"\",0,1,1,2,2\r\n"
                   "\"Теперь можно нажать Ответ\",\"А\",\"Б\",\"В\",\"Г\",\"\",\"\"\r\n"));

bool writeFile(const QString &path, const QByteArray &bytes = kTestBytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// The chooser's controls, found as a screen reader or an end-to-end test finds them.
struct Controls {
    QWidget *form;

    FolderList *dir1() const { return form->findChild<FolderList *>(QStringLiteral("Dir1")); }
    QComboBox *drive1() const { return form->findChild<QComboBox *>(QStringLiteral("Drive1")); }
    QListView *file1() const { return form->findChild<QListView *>(QStringLiteral("File1")); }
    QLabel *label1() const { return form->findChild<QLabel *>(QStringLiteral("Label1")); }
    QPushButton *command1() const
    {
        return form->findChild<QPushButton *>(QStringLiteral("Command1"));
    }
    FlatFolderModel *fileModel() const { return qobject_cast<FlatFolderModel *>(file1()->model()); }

    static QStringList rows(const QAbstractItemModel *model, int from = 0)
    {
        QStringList names;
        for (int row = from; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        return names;
    }
    QStringList files() const { return rows(file1()->model()); }
    QStringList subfolders() const { return rows(dir1()->model(), dir1()->ancestorCount()); }
    QStringList selectedFiles() const
    {
        QStringList names;
        for (const QModelIndex &index : file1()->selectionModel()->selectedRows())
            names.append(index.data().toString());
        return names;
    }

    QModelIndex row(const QAbstractItemModel *model, const QString &name, int from = 0) const
    {
        for (int row = from; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == name)
                return model->index(row, 0);
        }
        return {};
    }
    // Clicks the file in the file list, as the user selects it.
    bool clickFile(const QString &name) const
    {
        const QModelIndex index = row(file1()->model(), name);
        if (!index.isValid())
            return false;
        file1()->scrollTo(index);
        QTest::mouseClick(file1()->viewport(), Qt::LeftButton, {},
                          file1()->visualRect(index).center());
        return selectedFiles() == QStringList{name};
    }
    bool doubleClickFolder(const QString &name) const
    {
        const QModelIndex index = row(dir1()->model(), name);
        if (!index.isValid())
            return false;
        const QPoint centre = dir1()->visualRect(index).center();
        QTest::mouseClick(dir1()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(dir1()->viewport(), Qt::LeftButton, {}, centre);
        return true;
    }
};

// A chooser shown by the dialogs as the main window shows it, on its own test channel.
struct Chooser : Controls {
    InputChannel channel;
    int armed = 0;
    Dialogs dialogs{channel, [this] { ++armed; }};

    Chooser() : Controls{nullptr} { form = dialogs.showChooser(); }
};

// A folder of tests: old.tst and new.tst.
struct TestFolder {
    QTemporaryDir dir;
    QString oldTest = dir.filePath(QStringLiteral("old.tst"));
    QString newTest = dir.filePath(QStringLiteral("new.tst"));

    TestFolder()
    {
        QVERIFY(dir.isValid());
        QVERIFY(writeFile(oldTest));
        QVERIFY(writeFile(newTest));
    }
};

// Clicks the box itself: a click right of a short caption is outside the check box.
void tick(QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

enum class Entry { Regular, Folder, Fifo, LinkToRegular, LinkToDevice, DanglingLink };
enum class Failure { NothingSelected, FileDeleted, FileBecameFifo, FileUnreadable };

} // namespace

Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(Failure)

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void fileListShowsOnlyRegularTestFiles_data();
    void fileListShowsOnlyRegularTestFiles();
    void fileListIsFlatForScreenReaders();
    void fileListOrdersNumbersByValue();
    void selectionFollowsItsFileWhenTheFolderChanges_data();
    void selectionFollowsItsFileWhenTheFolderChanges();
    void aStaleListingIsDropped();
    void aFileGoneWhileHiddenSelectsNoOther();
    void namesInWindows1251ListOpenAndEnter();
    void aFolderRemovedAndMadeAgainIsNoticed();
    void listsFollowDriveAndFolder();
    void unreadableFolderShowsItsPath_data();
    void unreadableFolderShowsItsPath();
    void drivesAreReadableFoldersRootFirst();
    void failedConfirmChangesNothing_data();
    void failedConfirmChangesNothing();
    void confirmOpensTheSelectedTest_data();
    void confirmOpensTheSelectedTest();
    void hiddenAndShownKeepsItsState();
    void closeBoxUnloadsTheChooser();
    void optionsDialogIsSingleAndKeepsTicks();
    void closingOptionsDialogDestroysIt_data();
    void closingOptionsDialogDestroysIt();
    void aboutBoxIsSingle();
    void aboutBoxCloses_data();
    void aboutBoxCloses();
    void endingDestroysEveryWindow();
    void windowsShowTheirPictures();
};

void DialogsTest::fileListShowsOnlyRegularTestFiles_data()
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

void DialogsTest::fileListShowsOnlyRegularTestFiles()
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
void DialogsTest::fileListIsFlatForScreenReaders()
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
void DialogsTest::fileListOrdersNumbersByValue()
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

void DialogsTest::selectionFollowsItsFileWhenTheFolderChanges_data()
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
void DialogsTest::selectionFollowsItsFileWhenTheFolderChanges()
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
void DialogsTest::aStaleListingIsDropped()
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

// Shown again after a test, the chooser reads its folder again; the file chosen last is gone,
// and no other file may take its place.
void DialogsTest::aFileGoneWhileHiddenSelectsNoOther()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"a.tst", "m.tst", "z.tst"})
        QVERIFY(writeFile(dir.filePath(QString::fromLatin1(name))));
    Chooser chooser;
    chooser.dir1()->setPath(dir.path());
    QTRY_COMPARE(chooser.files(), (QStringList{"a.tst", "m.tst", "z.tst"}));
    QVERIFY(chooser.clickFile(QStringLiteral("m.tst")));
    QTest::mouseClick(chooser.command1(), Qt::LeftButton);
    QVERIFY(!chooser.form->isVisible());

    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("m.tst"))));
    QCOMPARE(chooser.dialogs.showChooser(), chooser.form);
    QTRY_COMPARE(chooser.files(), (QStringList{"a.tst", "z.tst"}));
    QVERIFY(chooser.selectedFiles().isEmpty());
    QCOMPARE(chooser.label1()->text(), QStringLiteral("m.tst"));
    QTest::mouseClick(chooser.command1(), Qt::LeftButton);
    QCOMPARE(chooser.armed, 1);
    QCOMPARE(chooser.channel.fileName(), dir.filePath(QStringLiteral("m.tst")));
}

// A collection copied from an old Windows disk: file and folder names in Windows-1251 bytes.
// Each file shows once and legibly, opens, and its folder can be entered.
void DialogsTest::namesInWindows1251ListOpenAndEnter()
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
void DialogsTest::aFolderRemovedAndMadeAgainIsNoticed()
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

void DialogsTest::listsFollowDriveAndFolder()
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

void DialogsTest::unreadableFolderShowsItsPath_data()
{
    QTest::addColumn<bool>("exists");
    // Not there at all: nothing of it can be read.
    QTest::newRow("missing folder") << false;
    QTest::newRow("folder without permission") << true;
}

void DialogsTest::unreadableFolderShowsItsPath()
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

void DialogsTest::drivesAreReadableFoldersRootFirst()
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

void DialogsTest::failedConfirmChangesNothing_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("testOpen");

    for (const bool open : {false, true}) {
        const char *state = open ? ", a test open" : ", no test open";
        QTest::addRow("nothing selected%s", state) << Failure::NothingSelected << open;
        QTest::addRow("file deleted after listing%s", state) << Failure::FileDeleted << open;
        QTest::addRow("file turned into a FIFO%s", state) << Failure::FileBecameFifo << open;
        QTest::addRow("file unreadable%s", state) << Failure::FileUnreadable << open;
    }
}

void DialogsTest::failedConfirmChangesNothing()
{
    QFETCH(Failure, failure);
    QFETCH(bool, testOpen);
    if (failure == Failure::FileUnreadable && ::geteuid() == 0)
        QSKIP("root reads every file");

    TestFolder folder;
    Chooser chooser;
    if (testOpen)
        QCOMPARE(chooser.channel.open(folder.oldTest), InputChannel::OpenError::None);
    chooser.dir1()->setPath(folder.dir.path());
    QTRY_COMPARE(chooser.files(), (QStringList{"new.tst", "old.tst"}));

    if (failure == Failure::NothingSelected) {
        // With the focus on the list, the current index is valid though nothing is selected.
        chooser.file1()->selectionModel()->setCurrentIndex(chooser.file1()->model()->index(0, 0),
                                                           QItemSelectionModel::NoUpdate);
        QVERIFY(chooser.file1()->currentIndex().isValid());
    } else {
        QVERIFY(chooser.clickFile(QStringLiteral("new.tst")));
    }
    switch (failure) {
    case Failure::NothingSelected:
        break;
    case Failure::FileDeleted:
        QVERIFY(QFile::remove(folder.newTest));
        break;
    case Failure::FileBecameFifo:
        QVERIFY(QFile::remove(folder.newTest));
        QVERIFY(makeFifo(folder.newTest));
        break;
    case Failure::FileUnreadable:
        QVERIFY(QFile::setPermissions(folder.newTest, {}));
        break;
    }
    const QString label = chooser.label1()->text();

    QTest::mouseClick(chooser.command1(), Qt::LeftButton);
    QCOMPARE(chooser.armed, 0);
    QVERIFY(chooser.form->isVisible());
    QCOMPARE(chooser.label1()->text(), label);
    QCOMPARE(chooser.channel.isOpen(), testOpen);
    QCOMPARE(chooser.channel.fileName(), testOpen ? folder.oldTest : QString());
}

void DialogsTest::confirmOpensTheSelectedTest_data()
{
    QTest::addColumn<bool>("testOpen");
    QTest::newRow("first test") << false;
    // One press: the new test opens and replaces the one open so far.
    QTest::newRow("second test while one is open") << true;
}

void DialogsTest::confirmOpensTheSelectedTest()
{
    QFETCH(bool, testOpen);
    TestFolder folder;
    Chooser chooser;
    if (testOpen)
        QCOMPARE(chooser.channel.open(folder.oldTest), InputChannel::OpenError::None);
    // The folder is not the process's current folder: the test opens from the listed folder.
    QVERIFY(folder.dir.path() != QDir::currentPath());
    chooser.dir1()->setPath(folder.dir.path());
    QTRY_COMPARE(chooser.files(), (QStringList{"new.tst", "old.tst"}));
    QVERIFY(chooser.clickFile(QStringLiteral("new.tst")));

    QTest::mouseClick(chooser.command1(), Qt::LeftButton);
    QCOMPARE(chooser.armed, 1);
    QVERIFY(!chooser.form->isVisible());
    QVERIFY(chooser.channel.isOpen());
    QCOMPARE(chooser.channel.fileName(), folder.newTest);
    QCOMPARE(chooser.dialogs.chooser(), chooser.form);
}

void DialogsTest::hiddenAndShownKeepsItsState()
{
    TestFolder folder;
    Chooser chooser;
    chooser.dir1()->setPath(folder.dir.path());
    QTRY_COMPARE(chooser.files(), (QStringList{"new.tst", "old.tst"}));
    QVERIFY(chooser.clickFile(QStringLiteral("old.tst")));
    QTest::mouseClick(chooser.command1(), Qt::LeftButton);
    QVERIFY(!chooser.form->isVisible());
    const int drive = chooser.drive1()->currentIndex();
    QVERIFY(writeFile(folder.dir.filePath(QStringLiteral("added.tst"))));

    QCOMPARE(chooser.dialogs.showChooser(), chooser.form);
    QVERIFY(chooser.form->isVisible());
    QCOMPARE(chooser.dir1()->path(), folder.dir.path());
    QCOMPARE(chooser.drive1()->currentIndex(), drive);
    QCOMPARE(chooser.fileModel()->folder(), folder.dir.path());
    QCOMPARE(chooser.selectedFiles(), QStringList{"old.tst"});
    QCOMPARE(chooser.label1()->text(), QStringLiteral("old.tst"));
    // A file added meanwhile comes in; the selection stays.
    QTRY_COMPARE(chooser.files(), (QStringList{"added.tst", "new.tst", "old.tst"}));
    QCOMPARE(chooser.selectedFiles(), QStringList{"old.tst"});
}

void DialogsTest::closeBoxUnloadsTheChooser()
{
    TestFolder folder;
    Chooser chooser;
    chooser.dir1()->setPath(folder.dir.path());
    QTRY_COMPARE(chooser.files(), (QStringList{"new.tst", "old.tst"}));
    QVERIFY(chooser.clickFile(QStringLiteral("old.tst")));

    const QPointer<ChooserDialog> first = chooser.dialogs.chooser();
    QVERIFY(chooser.form->close());
    QTRY_VERIFY(first.isNull());
    QVERIFY(!chooser.dialogs.chooser());
    QCOMPARE(chooser.armed, 0);

    chooser.form = chooser.dialogs.showChooser();
    QVERIFY(chooser.form->isVisible());
    QCOMPARE(chooser.label1()->text(), kFirstLabel);
    QCOMPARE(chooser.dir1()->path(), QDir::currentPath());
    QVERIFY(chooser.selectedFiles().isEmpty());
}

void DialogsTest::optionsDialogIsSingleAndKeepsTicks()
{
    InputChannel channel;
    Dialogs dialogs(channel, nullptr);
    OptionsDialog *options = dialogs.showOptions();
    QVERIFY(options->isVisible());
    auto *check2 = options->findChild<QCheckBox *>(QStringLiteral("Check2"));
    QVERIFY(check2 && !check2->isChecked());
    tick(check2);
    QVERIFY(check2->isChecked());

    QCOMPARE(dialogs.showOptions(), options);
    QCOMPARE(dialogs.options(), options);
    QVERIFY(check2->isChecked());
    QCOMPARE(QApplication::topLevelWidgets().count(options), 1);
}

void DialogsTest::closingOptionsDialogDestroysIt_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("П р и н я т ь") << true;
    QTest::newRow("close box") << false;
}

void DialogsTest::closingOptionsDialogDestroysIt()
{
    QFETCH(bool, byButton);
    InputChannel channel;
    Dialogs dialogs(channel, nullptr);
    const QPointer<OptionsDialog> options = dialogs.showOptions();
    for (const char *name : {"Check1", "Check2", "Check3"}) {
        auto *box = options->findChild<QCheckBox *>(QLatin1StringView(name));
        tick(box);
        QVERIFY(box->isChecked());
    }

    if (byButton)
        QTest::mouseClick(options->findChild<QPushButton *>(QStringLiteral("Command1")),
                          Qt::LeftButton);
    else
        QVERIFY(options->close());
    // Qt destroys the closed window only later; asked for again before that, the user gets a
    // new one, not the old one raised just before it vanishes.
    QVERIFY(!dialogs.options());
    const QPointer<OptionsDialog> again = dialogs.showOptions();
    QVERIFY(again != options);
    QTRY_VERIFY(options.isNull());
    QVERIFY(again && again->isVisible());
    QCOMPARE(dialogs.options(), again.data());
    for (const char *name : {"Check1", "Check2", "Check3"})
        QVERIFY(!again->findChild<QCheckBox *>(QLatin1StringView(name))->isChecked());
}

void DialogsTest::aboutBoxIsSingle()
{
    InputChannel channel;
    Dialogs dialogs(channel, nullptr);
    AboutBox *about = dialogs.showAbout();
    QVERIFY(about->isVisible());
    QCOMPARE(dialogs.showAbout(), about);
    QCOMPARE(QApplication::topLevelWidgets().count(about), 1);
}

void DialogsTest::aboutBoxCloses_data()
{
    QTest::addColumn<int>("key"); // 0: a click on OK; -1: the close box
    QTest::newRow("OK") << 0;
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("close box") << -1;
}

void DialogsTest::aboutBoxCloses()
{
    QFETCH(int, key);
    InputChannel channel;
    Dialogs dialogs(channel, nullptr);
    const QPointer<AboutBox> about = dialogs.showAbout();
    QVERIFY(QTest::qWaitForWindowActive(about));
    auto *ok = about->findChild<QPushButton *>(QStringLiteral("cmdOK"));
    QVERIFY(ok);

    if (key == 0)
        QTest::mouseClick(ok, Qt::LeftButton);
    else if (key == -1)
        QVERIFY(about->close());
    else
        QTest::keyClick(about->focusWidget() ? about->focusWidget() : about.data(), Qt::Key(key));
    QTRY_VERIFY(about.isNull());
    QVERIFY(!dialogs.about());
}

void DialogsTest::endingDestroysEveryWindow()
{
    InputChannel channel;
    auto dialogs = std::make_unique<Dialogs>(channel, nullptr);
    const QPointer<ChooserDialog> chooser = dialogs->showChooser();
    const QPointer<OptionsDialog> options = dialogs->showOptions();
    const QPointer<AboutBox> about = dialogs->showAbout();
    QVERIFY(chooser && options && about);
    chooser->hide(); // hidden after a confirm, it still exists

    dialogs.reset();
    QVERIFY(chooser.isNull());
    QVERIFY(options.isNull());
    QVERIFY(about.isNull());
}

// The pictures are compiled into a library; a program that links it must still find them.
void DialogsTest::windowsShowTheirPictures()
{
    InputChannel channel;
    Dialogs dialogs(channel, nullptr);
    const QList<QWidget *> windows{dialogs.showChooser(), dialogs.showOptions(),
                                   dialogs.showAbout()};
    for (QWidget *window : windows) {
        for (const int size : {16, 32})
            QVERIFY2(!window->windowIcon().pixmap(size).isNull(), qPrintable(window->objectName()));
    }
    const auto *picIcon = dialogs.about()->findChild<QLabel *>(QStringLiteral("picIcon"));
    QVERIFY(picIcon);
    QCOMPARE(picIcon->pixmap().size(), QSize(32, 32));
}

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
