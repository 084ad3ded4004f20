// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractProxyModel>
#include <QDir>
#include <QIcon>
#include <QList>
#include <QListView>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>

class QConcatenateTablesProxyModel;
class QFileSystemModel;
class QStandardItemModel;

namespace ormik {

// The entries of one folder as a flat list of one column, read by a QFileSystemModel. A list
// view on the file-system model with a root index shows the folder too, but accessibility reads
// the model's top level, so a screen reader would meet one row; here the folder's entries are
// the top level. The file-system model lists on its own thread, so a huge folder never blocks.
class FlatFolderModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    FlatFolderModel(QDir::Filters filters, const QStringList &nameFilters,
                    QObject *parent = nullptr);

    // The model reading the folder now; every folder gets a model of its own.
    QFileSystemModel *fileSystemModel() const { return m_fs; }
    // A folder that does not exist or cannot be read lists nothing.
    void setFolder(const QString &path);
    QString folder() const { return m_folder; }
    // Every row shows this icon; with none, rows show their names alone. The file-system
    // model's own icons are never asked for, which saves a look-up per row shown.
    void setIcon(const QIcon &icon) { m_icon = icon; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

private:
    bool isRoot(const QModelIndex &sourceParent) const;
    bool removesRoot(const QModelIndex &sourceParent, int first, int last) const;
    void connectSource();

    // Every source change is either passed on as a change of the top level, turned into a reset
    // (the folder itself went away) or ignored (elsewhere in the tree). m_pending pairs the
    // "about to" half with its end.
    enum class Pending { None, Insert, Remove, Reset, Layout };
    QDir::Filters m_filters;
    QStringList m_nameFilters;
    QIcon m_icon;
    QFileSystemModel *m_fs = nullptr;
    QString m_folder;
    QPersistentModelIndex m_root;
    bool m_settingFolder = false;
    Pending m_pending = Pending::None;
    QList<QPersistentModelIndex> m_layoutProxy;
    QList<QPersistentModelIndex> m_layoutSource;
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
