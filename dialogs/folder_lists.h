// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QDir>
#include <QFileSystemModel>
#include <QFutureWatcher>
#include <QIcon>
#include <QListView>
#include <QString>
#include <QStringList>
#include <QTimer>

class QConcatenateTablesProxyModel;
class QFileSystemWatcher;
class QStandardItemModel;

namespace ormik {

struct FolderReading;

// Which entries of a folder a listing keeps. Hidden entries (a leading dot) never show, as a file
// manager leaves them out by default.
enum class FolderEntries {
    // Regular files and links to them. FIFOs, sockets, devices, folders and dangling links could
    // not be read as a test, so they stay out.
    Files,
    // Folders and links to folders.
    Folders,
};

// The entries of one folder as a flat list of one column. A list view on a QFileSystemModel with
// a root index shows the folder, but accessibility reads the model's top level and would meet
// one row; here the folder's entries are the top level. The folder is read and sorted on a worker
// thread and comes in whole, so a folder of 100,000 entries never holds up the window. The folder
// is watched, and read again when it changes.
class FlatFolderModel : public QAbstractListModel {
    Q_OBJECT
public:
    FlatFolderModel(FolderEntries entries, const QStringList &nameFilters = {},
                    QObject *parent = nullptr);
    ~FlatFolderModel() override;

    // Empties the list and reads `path`; a reading of the folder before is dropped. A folder that
    // does not exist or cannot be read lists nothing.
    void setFolder(const QString &path);
    QString folder() const { return m_folder; }
    // Reads the folder again and brings in what changed. Rows that stay keep their selection and
    // current index. While a reading is under way it is fresh enough, and this does nothing.
    void refresh();
    bool isListing() const { return m_listing; }
    // Every row shows this icon; with none, rows show their names alone.
    void setIcon(const QIcon &icon) { m_icon = icon; }

    int rowCount(const QModelIndex &parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The name for display and QFileSystemModel::FileNameRole, the full path for FilePathRole.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    // A reading of folder() is in place, also an empty one.
    void listed();

private:
    void startListing(bool again);
    void take(FolderReading &reading);
    void bringIn(FolderReading &reading);
    void watch(const QString &folder);
    void folderChanged();

    FolderEntries m_entries;
    QStringList m_nameFilters;
    QIcon m_icon;
    QString m_folder;
    QStringList m_names;
    // Each reading gets the next number; one that comes back with an older number is stale.
    quint64 m_generation = 0;
    bool m_listing = false;
    bool m_changedWhileListing = false;
    QFutureWatcher<FolderReading> *m_reading;
    QFileSystemWatcher *m_watcher;
    QTimer m_settle;
};

// The folder list Dir1: the current folder's path from the file system's root down, one row per
// folder, then the current folder's subfolders. Double-click or Enter opens a row.
class FolderList : public QListView {
    Q_OBJECT
public:
    explicit FolderList(QWidget *parent = nullptr);

    QString path() const { return m_path; }
    // Emits pathChanged when the folder is a different one.
    void setPath(const QString &path);
    int ancestorCount() const;
    // Reads the subfolders again, for a folder that may have changed while nobody looked.
    void refresh();

signals:
    void pathChanged(const QString &path);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void open(const QModelIndex &index);

    QString m_path;
    QStandardItemModel *m_ancestors;
    FlatFolderModel *m_subfolders;
    QConcatenateTablesProxyModel *m_rows;
};

} // namespace ormik
