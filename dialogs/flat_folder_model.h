// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "folder_reading.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QFutureWatcher>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QTimer>

class QFileSystemWatcher;

namespace ormik {

// The data role that gives an entry's full path as the system's bytes, which is what opens it;
// QFileSystemModel::FilePathRole gives the path as the user reads it.
constexpr int kNativePathRole = Qt::UserRole + 16;

// The entries of one folder as a flat list of one column. A list view on a QFileSystemModel with
// a root index shows the folder, but accessibility reads the model's top level and would meet
// one row; here the folder's entries are the top level. The folder is read and sorted on a worker
// thread and comes in whole, so a folder of 100,000 entries never holds up the window. The folder
// is watched, and read again when it changes; while it is gone, the folder above it is watched,
// so that a folder made again is noticed.
class FlatFolderModel : public QAbstractListModel {
    Q_OBJECT
public:
    FlatFolderModel(FolderEntries entries, const QStringList &nameFilters = {},
                    QObject *parent = nullptr);
    ~FlatFolderModel() override;

    // Empties the list and reads the folder; a reading of the folder before is dropped. A folder
    // that does not exist or cannot be read lists nothing.
    void setFolder(const QString &path);
    void setNativeFolder(const QByteArray &path);
    // The folder as the user reads it.
    QString folder() const { return shownPath(m_folder); }
    // Reads the folder again and brings in what changed. Rows that stay keep their selection and
    // current index. While a reading is under way it is fresh enough, and this does nothing.
    void refresh();
    // Every row shows this icon; with none, rows show their names alone.
    void setIcon(const QIcon &icon) { m_icon = icon; }

    int rowCount(const QModelIndex &parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The name for display and QFileSystemModel::FileNameRole, the full path for FilePathRole,
    // the full path in the system's bytes for kNativePathRole.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    // A reading of folder() is in place, also an empty one.
    void listed();

private:
    void startListing(bool again);
    void take(FolderReading &reading);
    void bringIn(FolderReading &reading);
    void watch(bool readable);
    void unwatch();
    void folderChanged();

    FolderEntries m_entries;
    QStringList m_nameFilters;
    QIcon m_icon;
    QByteArray m_folder;
    QList<FolderEntry> m_rows;
    // Each reading gets the next number; one that comes back with an older number is stale.
    quint64 m_generation = 0;
    bool m_listing = false;
    bool m_changedWhileListing = false;
    QFutureWatcher<FolderReading> *m_reading;
    QFileSystemWatcher *m_watcher;
    int m_watchedFd = -1; // the folder watched by its descriptor, or -1
    QTimer m_settle;
};

} // namespace ormik
