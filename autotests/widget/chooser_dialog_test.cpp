// SPDX-License-Identifier: GPL-3.0-or-later
// The chooser's confirm (Command1) opens the selected test or changes nothing, and the chooser
// keeps its state when hidden and loses it when closed.
#include "../common/chooser_controls.h"

#include "chooser_dialog.h"
#include "flat_folder_model.h"
#include "input_channel.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

#include <unistd.h>

using namespace ormik;
using namespace fixtures;

namespace {

// How failedConfirmChangesNothing() spoils the confirm before it presses Command1. NothingSelected
// leaves the file alone and skips the click in the list; the other three select new.tst first and
// then damage it on disk.
enum class Failure { NothingSelected, FileDeleted, FileBecameFifo, FileUnreadable };

} // namespace

// Makes the enum storable in a test table column. The macro has to stand at global scope, hence
// after the unnamed namespace closes.
Q_DECLARE_METATYPE(Failure)

class ChooserDialogTest : public QObject {
    Q_OBJECT

private slots:
    void aFileGoneWhileHiddenSelectsNoOther();
    // Qt Test runs a slot ending in _data first, then the slot it is named after once for each
    // row.
    void failedConfirmChangesNothing_data();
    void failedConfirmChangesNothing();
    void confirmOpensTheSelectedTest_data();
    void confirmOpensTheSelectedTest();
    void hiddenAndShownKeepsItsState();
    void closeBoxUnloadsTheChooser();
};

// Shown again after a test, the chooser reads its folder again; the file chosen last is gone,
// and no other file may take its place.
void ChooserDialogTest::aFileGoneWhileHiddenSelectsNoOther()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"a.tst", "m.tst", "z.tst"})
        QVERIFY(writeFile(dir.filePath(QString::fromLatin1(name))));
    Chooser chooser;
    chooser.dir1()->setPath(dir.path());
    // The list may fill after setPath() has returned, so the comparison is repeated until it
    // holds; a click before that could miss the row.
    QTRY_COMPARE(chooser.files(), (QStringList{"a.tst", "m.tst", "z.tst"}));
    QVERIFY(chooser.clickFile(QStringLiteral("m.tst")));
    QTest::mouseClick(chooser.command1(), Qt::LeftButton);
    QVERIFY(!chooser.form->isVisible());

    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("m.tst"))));
    QCOMPARE(chooser.dialogs.showChooser(), chooser.form);
    QTRY_COMPARE(chooser.files(), (QStringList{"a.tst", "z.tst"}));
    // m.tst was row 1 and z.tst now stands there, so a selection restored by row number would land
    // on z.tst. It must be restored by name or not at all.
    QVERIFY(chooser.selectedFiles().isEmpty());
    QCOMPARE(chooser.label1()->text(), QStringLiteral("m.tst"));
    QTest::mouseClick(chooser.command1(), Qt::LeftButton);
    // Still 1 from the first confirm. A second press that opened anything would have counted on to
    // 2.
    QCOMPARE(chooser.armed, 1);
    QCOMPARE(chooser.channel.fileName(), dir.filePath(QStringLiteral("m.tst")));
}

void ChooserDialogTest::failedConfirmChangesNothing_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("testOpen");

    // Four failures, each with and without an open test, give eight rows.
    for (const bool open : {false, true}) {
        const char *state = open ? ", a test open" : ", no test open";
        QTest::addRow("nothing selected%s", state) << Failure::NothingSelected << open;
        QTest::addRow("file deleted after listing%s", state) << Failure::FileDeleted << open;
        QTest::addRow("file turned into a FIFO%s", state) << Failure::FileBecameFifo << open;
        QTest::addRow("file unreadable%s", state) << Failure::FileUnreadable << open;
    }
}

// Lists the folder, selects, damages the file, then presses once. The order matters: the file must
// still be good while it is listed and clicked, so that only the confirm meets the failure.
void ChooserDialogTest::failedConfirmChangesNothing()
{
    QFETCH(Failure, failure);
    QFETCH(bool, testOpen);
    // Permission bits do not stop root from reading, so for that user the confirm would succeed
    // and the row would fail.
    if (failure == Failure::FileUnreadable && ::geteuid() == 0)
        QSKIP("root reads every file");

    TestFolder folder;
    Chooser chooser;
    // Opened through the channel and not through the chooser, so armed stays 0 and the check after
    // the press is the same for both values of testOpen.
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
        // The name must be free before a FIFO can be made there. Opening a FIFO for reading can
        // block until a writer comes, so a confirm that simply opened it could hang the test.
        QVERIFY(QFile::remove(folder.newTest));
        QVERIFY(makeFifo(folder.newTest));
        break;
    case Failure::FileUnreadable:
        // An empty set clears every permission bit. The file stays in its folder under its name,
        // and only reading it fails.
        QVERIFY(QFile::setPermissions(folder.newTest, {}));
        break;
    }
    // Taken after the selection, since the click may itself change the label; only a change made
    // by the press counts.
    const QString label = chooser.label1()->text();

    QTest::mouseClick(chooser.command1(), Qt::LeftButton);
    QCOMPARE(chooser.armed, 0);
    QVERIFY(chooser.form->isVisible());
    QCOMPARE(chooser.label1()->text(), label);
    QCOMPARE(chooser.channel.isOpen(), testOpen);
    // The earlier test must stay open under its own name; with none open the name must be empty,
    // not that of the file that failed.
    QCOMPARE(chooser.channel.fileName(), testOpen ? folder.oldTest : QString());
}

void ChooserDialogTest::confirmOpensTheSelectedTest_data()
{
    QTest::addColumn<bool>("testOpen");
    QTest::newRow("first test") << false;
    // One press: the new test opens and replaces the one open so far.
    QTest::newRow("second test while one is open") << true;
}

void ChooserDialogTest::confirmOpensTheSelectedTest()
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
    // 1 in both rows: the old test was opened on the channel directly and did not count.
    QCOMPARE(chooser.armed, 1);
    QVERIFY(!chooser.form->isVisible());
    QVERIFY(chooser.channel.isOpen());
    QCOMPARE(chooser.channel.fileName(), folder.newTest);
    QCOMPARE(chooser.dialogs.chooser(), chooser.form);
}

void ChooserDialogTest::hiddenAndShownKeepsItsState()
{
    TestFolder folder;
    Chooser chooser;
    chooser.dir1()->setPath(folder.dir.path());
    QTRY_COMPARE(chooser.files(), (QStringList{"new.tst", "old.tst"}));
    QVERIFY(chooser.clickFile(QStringLiteral("old.tst")));
    QTest::mouseClick(chooser.command1(), Qt::LeftButton);
    QVERIFY(!chooser.form->isVisible());
    const int drive = chooser.drive1()->currentIndex();
    // Sorts before the others, so old.tst moves from row 1 to row 2. A selection kept by row
    // number would end on new.tst.
    QVERIFY(writeFile(folder.dir.filePath(QStringLiteral("added.tst"))));

    QCOMPARE(chooser.dialogs.showChooser(), chooser.form);
    QVERIFY(chooser.form->isVisible());
    QCOMPARE(chooser.dir1()->path(), folder.dir.path());
    QCOMPARE(chooser.drive1()->currentIndex(), drive);
    QCOMPARE(chooser.fileModel()->folder(), folder.dir.path());
    // Checked at once, without waiting: the selection must be there when the window appears, and
    // again below after the new file has come in.
    QCOMPARE(chooser.selectedFiles(), QStringList{"old.tst"});
    QCOMPARE(chooser.label1()->text(), QStringLiteral("old.tst"));
    // A file added meanwhile comes in; the selection stays.
    QTRY_COMPARE(chooser.files(), (QStringList{"added.tst", "new.tst", "old.tst"}));
    QCOMPARE(chooser.selectedFiles(), QStringList{"old.tst"});
}

void ChooserDialogTest::closeBoxUnloadsTheChooser()
{
    TestFolder folder;
    Chooser chooser;
    chooser.dir1()->setPath(folder.dir.path());
    QTRY_COMPARE(chooser.files(), (QStringList{"new.tst", "old.tst"}));
    QVERIFY(chooser.clickFile(QStringLiteral("old.tst")));

    // A QPointer turns null when its object is destroyed, which lets the test see the deletion
    // without touching freed memory.
    const QPointer<ChooserDialog> first = chooser.dialogs.chooser();
    QVERIFY(chooser.form->close());
    // Waiting runs the event loop, which a deletion deferred by deleteLater() needs.
    QTRY_VERIFY(first.isNull());
    QVERIFY(!chooser.dialogs.chooser());
    QCOMPARE(chooser.armed, 0);

    // The form held so far is gone, so the new window has to be stored before any check uses it.
    chooser.form = chooser.dialogs.showChooser();
    QVERIFY(chooser.form->isVisible());
    QCOMPARE(chooser.label1()->text(), kFirstLabel);
    // A fresh chooser starts in the process's current folder, not in the one the closed chooser
    // had listed.
    QCOMPARE(chooser.dir1()->path(), QDir::currentPath());
    QVERIFY(chooser.selectedFiles().isEmpty());
}

QTEST_MAIN(ChooserDialogTest)
#include "chooser_dialog_test.moc"
