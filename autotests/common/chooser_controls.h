// SPDX-License-Identifier: GPL-3.0-or-later
// The test chooser as a person or a screen reader meets it: its controls found by name, a
// chooser shown by the window set as the main window shows it, and a folder of tests to list.
#pragma once

#include "../common/fixtures.h"

#include "chooser_dialog.h"
#include "dialogs.h"
#include "flat_folder_model.h"
#include "folder_list.h"
#include "input_channel.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace fixtures {

inline const QString kFirstLabel = QStringLiteral("Выберите желаемый тест");

// Enough of a test that the reader would accept it; the chooser only opens it.
inline const QByteArray kTestBytes = fixtures::cp1251(
    QStringLiteral("\"Вы любите утро?\",\"Да\",1,\"Нет\",0,\"Не знаю\",0\r\n"
                   "\"Ответ\",\"\",0,1,1,2,2\r\n"
                   "\"Теперь можно нажать Ответ\",\"А\",\"Б\",\"В\",\"Г\",\"\",\"\"\r\n"));

inline bool writeFile(const QString &path, const QByteArray &bytes = kTestBytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// The chooser's controls, found as a screen reader or an end-to-end test finds them.
struct Controls {
    QWidget *form;

    ormik::FolderList *dir1() const
    {
        return form->findChild<ormik::FolderList *>(QStringLiteral("Dir1"));
    }
    QComboBox *drive1() const { return form->findChild<QComboBox *>(QStringLiteral("Drive1")); }
    QListView *file1() const { return form->findChild<QListView *>(QStringLiteral("File1")); }
    QLabel *label1() const { return form->findChild<QLabel *>(QStringLiteral("Label1")); }
    QPushButton *command1() const
    {
        return form->findChild<QPushButton *>(QStringLiteral("Command1"));
    }
    ormik::FlatFolderModel *fileModel() const
    {
        return qobject_cast<ormik::FlatFolderModel *>(file1()->model());
    }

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
    ormik::InputChannel channel;
    int armed = 0;
    ormik::Dialogs dialogs{channel, [this] { ++armed; }};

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

} // namespace fixtures
