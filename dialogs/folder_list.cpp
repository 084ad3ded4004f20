// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_list.h"

#include "flat_folder_model.h"
#include "folder_reading.h"

#include <QConcatenateTablesProxyModel>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace ormik {

namespace {

constexpr int kIndentPerLevel = 6; // pixels per folder level, as a classic folder list indents

// Indents each row by its depth: the ancestors one level each, the subfolders one level below
// the current folder. The depth comes from the row, so the models need not carry it.
class IndentDelegate : public QStyledItemDelegate {
public:
    IndentDelegate(const QStandardItemModel *ancestors, QObject *parent)
        : QStyledItemDelegate(parent), m_ancestors(ancestors)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented(option);
        indented.rect.setLeft(option.rect.left() + indent(option, index));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += indent(option, index);
        return size;
    }

private:
    int indent(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        const int depth = qMin(index.row(), m_ancestors->rowCount());
        // A deep path must still leave room for the names.
        return qMin(depth * kIndentPerLevel, option.rect.width() / 2);
    }

    const QStandardItemModel *m_ancestors;
};

// "/a//b/./c/" as "/a/b/c": the path of a folder, as the ancestors' rows split it.
QByteArray cleanNativePath(const QByteArray &path)
{
    QList<QByteArray> parts;
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    QByteArray clean;
    for (const QByteArray &part : std::as_const(parts))
        clean += '/' + part;
    return clean.isEmpty() ? QByteArrayLiteral("/") : clean;
}

} // namespace

PickList::PickList(QWidget *parent) : QListView(parent) {}

void PickList::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.parent() == parent && current.row() >= start &&
        current.row() <= end) {
        // The selection goes with the row; no other row becomes current, and so none selected.
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

FolderList::FolderList(QWidget *parent)
    : PickList(parent), m_ancestors(new QStandardItemModel(0, 1, this)),
      m_rows(new QConcatenateTablesProxyModel(this))
{
    // Hidden folders are left out, as a file manager leaves them out by default.
    m_subfolders = new FlatFolderModel(FolderEntries::Folders, {}, this);
    m_subfolders->setIcon(style()->standardIcon(QStyle::SP_DirClosedIcon));

    m_rows->addSourceModel(m_ancestors);
    m_rows->addSourceModel(m_subfolders);
    setModel(m_rows);
    setItemDelegate(new IndentDelegate(m_ancestors, this));
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QAbstractItemView::doubleClicked, this, &FolderList::open);
}

QString FolderList::path() const
{
    return shownPath(m_path);
}

int FolderList::ancestorCount() const
{
    return m_ancestors->rowCount();
}

void FolderList::refresh()
{
    m_subfolders->refresh();
}

void FolderList::setPath(const QString &path)
{
    setNativePath(QFile::encodeName(QDir::cleanPath(QDir(path).absolutePath())));
}

void FolderList::setNativePath(const QByteArray &native)
{
    const QByteArray clean = cleanNativePath(native);
    if (clean == m_path)
        return;
    m_path = clean;

    // The rows from the root down come from the path alone, so an unreadable folder still shows
    // where it is and the way back up.
    m_ancestors->removeRows(0, m_ancestors->rowCount());
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    QByteArray at = "/";
    auto addRow = [&](const QString &name) {
        auto *item = new QStandardItem(open, name);
        item->setEditable(false);
        item->setData(shownPath(at), QFileSystemModel::FilePathRole);
        item->setData(at, kNativePathRole);
        m_ancestors->appendRow(item);
    };
    addRow(QStringLiteral("/"));
    for (const QByteArray &part : clean.split('/')) {
        if (part.isEmpty())
            continue;
        at = joinNative(at, part);
        addRow(shownName(part));
    }

    m_subfolders->setNativeFolder(clean);
    const QModelIndex current = m_rows->index(m_ancestors->rowCount() - 1, 0);
    setCurrentIndex(current);
    scrollTo(current);
    emit pathChanged(path());
}

void FolderList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        open(currentIndex());
        event->accept();
        return;
    }
    PickList::keyPressEvent(event);
}

void FolderList::open(const QModelIndex &index)
{
    if (index.isValid())
        setNativePath(index.data(kNativePathRole).toByteArray());
}

} // namespace ormik
