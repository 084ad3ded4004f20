// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QListView>
#include <QString>

class QConcatenateTablesProxyModel;
class QStandardItemModel;

namespace ormik {

class FlatFolderModel;

// A list in which only the user selects. A list view in single selection moves the selection to
// a neighbour when the selected row goes, and the chooser would then open a file that nobody
// picked; here the row's going selects nothing.
class PickList : public QListView {
    Q_OBJECT
public:
    explicit PickList(QWidget *parent = nullptr);

protected:
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
};

// The folder list Dir1: the current folder's path from the file system's root down, one row per
// folder, then the current folder's subfolders. Double-click or Enter opens a row. Paths are the
// system's bytes, so a folder named in an old encoding opens too; rows show them as
// shownName() reads them.
class FolderList : public PickList {
    Q_OBJECT
public:
    explicit FolderList(QWidget *parent = nullptr);

    // The folder as the user reads it, and as the system names it.
    QString path() const;
    QByteArray nativePath() const { return m_path; }
    // Emits pathChanged when the folder is a different one.
    void setPath(const QString &path);
    void setNativePath(const QByteArray &path);
    int ancestorCount() const;
    // Reads the subfolders again, for a folder that may have changed while nobody looked.
    void refresh();

signals:
    void pathChanged(const QString &path);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void open(const QModelIndex &index);

    QByteArray m_path;
    QStandardItemModel *m_ancestors;
    FlatFolderModel *m_subfolders;
    QConcatenateTablesProxyModel *m_rows;
};

} // namespace ormik
