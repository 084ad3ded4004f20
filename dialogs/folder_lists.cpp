// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_lists.h"

#include <QAbstractFileIconProvider>
#include <QConcatenateTablesProxyModel>
#include <QDir>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <memory>

namespace ormik {

namespace {

// The file-system model asks its icon provider for an icon and a kind of every entry, on the
// window's thread; Qt's provider finds the kind in the MIME database, which took tens of seconds
// for a folder of 100,000 files. The lists show no kinds and bring their own icons.
class PlainIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType) const override { return {}; }
    QIcon icon(const QFileInfo &) const override { return {}; }
    QString type(const QFileInfo &info) const override
    {
        return info.isDir() ? QStringLiteral("Folder") : QStringLiteral("File");
    }
};

// Stateless, so one serves every model and their threads; it outlives them all.
QAbstractFileIconProvider *plainIconProvider()
{
    static PlainIconProvider provider;
    return &provider;
}

} // namespace

FlatFolderModel::FlatFolderModel(QDir::Filters filters, const QStringList &nameFilters,
                                 QObject *parent)
    : QAbstractProxyModel(parent), m_filters(filters), m_nameFilters(nameFilters)
{
}

void FlatFolderModel::setFolder(const QString &path)
{
    // A file-system model shows every folder it was once rooted at, filters or not, so after a
    // visit to "sub" the files of its parent would list "sub". A fresh model for each folder
    // lists exactly the folder, and lets go of the folders seen before.
    std::unique_ptr<QFileSystemModel> previous(m_fs);
    if (previous)
        previous->disconnect(this);
    beginResetModel();
    // setRootPath makes the folder's ancestors visible in the source and may announce rows while
    // it does; none of that may reach the views in the middle of a reset.
    m_settingFolder = true;
    m_root = QPersistentModelIndex();
    m_fs = new QFileSystemModel(this);
    m_fs->setIconProvider(plainIconProvider());
    m_fs->setFilter(m_filters);
    m_fs->setNameFilters(m_nameFilters);
    m_fs->setNameFilterDisables(false);
    m_fs->setReadOnly(true);
    QAbstractProxyModel::setSourceModel(m_fs);
    connectSource();
    m_folder = path;
    m_root = m_fs->setRootPath(path);
    m_settingFolder = false;
    endResetModel();
}

QModelIndex FlatFolderModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount())
        return {};
    return createIndex(row, 0);
}

QModelIndex FlatFolderModel::parent(const QModelIndex &) const
{
    return {};
}

int FlatFolderModel::rowCount(const QModelIndex &parent) const
{
    // An invalid root is the source's own top level (the drives), never the folder asked for.
    if (parent.isValid() || !m_root.isValid())
        return 0;
    return m_fs->rowCount(m_root);
}

int FlatFolderModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

bool FlatFolderModel::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && rowCount() > 0;
}

Qt::ItemFlags FlatFolderModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QVariant FlatFolderModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DecorationRole)
        return m_icon.isNull() || !index.isValid() ? QVariant() : QVariant(m_icon);
    return QAbstractProxyModel::data(index, role);
}

bool FlatFolderModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_root.isValid() && m_fs->canFetchMore(m_root);
}

void FlatFolderModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && m_root.isValid())
        m_fs->fetchMore(m_root);
}

QModelIndex FlatFolderModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !m_root.isValid())
        return {};
    return m_fs->index(proxyIndex.row(), 0, m_root);
}

QModelIndex FlatFolderModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.column() != 0 || !isRoot(sourceIndex.parent()))
        return {};
    return createIndex(sourceIndex.row(), 0);
}

bool FlatFolderModel::isRoot(const QModelIndex &sourceParent) const
{
    return m_root.isValid() && sourceParent == m_root;
}

bool FlatFolderModel::removesRoot(const QModelIndex &sourceParent, int first, int last) const
{
    for (QModelIndex at = m_root; at.isValid(); at = at.parent()) {
        if (at.parent() == sourceParent && at.row() >= first && at.row() <= last)
            return true;
    }
    return false;
}

void FlatFolderModel::connectSource()
{
    connect(m_fs, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &parent, int first, int last) {
                if (m_settingFolder || !isRoot(parent))
                    return;
                beginInsertRows({}, first, last);
                m_pending = Pending::Insert;
            });
    connect(m_fs, &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_pending != Pending::Insert)
            return;
        m_pending = Pending::None;
        endInsertRows();
    });

    connect(m_fs, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &parent, int first, int last) {
                if (m_settingFolder)
                    return;
                if (isRoot(parent)) {
                    beginRemoveRows({}, first, last);
                    m_pending = Pending::Remove;
                } else if (removesRoot(parent, first, last)) {
                    beginResetModel();
                    m_pending = Pending::Reset;
                }
            });
    connect(m_fs, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (m_pending == Pending::Remove) {
            m_pending = Pending::None;
            endRemoveRows();
        } else if (m_pending == Pending::Reset) {
            m_pending = Pending::None;
            m_root = QPersistentModelIndex(); // the folder itself has gone
            endResetModel();
        }
    });

    // The file-system model never moves rows today; if it ever does, a reset is always right.
    connect(m_fs, &QAbstractItemModel::rowsAboutToBeMoved, this,
            [this](const QModelIndex &from, int first, int last, const QModelIndex &to) {
                if (m_settingFolder)
                    return;
                if (isRoot(from) || isRoot(to) || removesRoot(from, first, last)) {
                    beginResetModel();
                    m_pending = Pending::Reset;
                }
            });
    connect(m_fs, &QAbstractItemModel::rowsMoved, this, [this] {
        if (m_pending != Pending::Reset)
            return;
        m_pending = Pending::None;
        endResetModel();
    });

    connect(m_fs, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight,
                   const QList<int> &roles) {
                if (m_settingFolder || topLeft.column() != 0 || !isRoot(topLeft.parent()))
                    return;
                emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), 0), roles);
            });

    // Sorting reorders the folder's rows; the views' selections follow their files.
    connect(m_fs, &QAbstractItemModel::layoutAboutToBeChanged, this,
            [this](const QList<QPersistentModelIndex> &parents) {
                if (m_settingFolder || !m_root.isValid())
                    return;
                if (!parents.isEmpty() && !parents.contains(m_root))
                    return;
                emit layoutAboutToBeChanged();
                m_pending = Pending::Layout;
                const QModelIndexList proxies = persistentIndexList();
                for (const QModelIndex &proxy : proxies) {
                    m_layoutProxy.append(proxy);
                    m_layoutSource.append(mapToSource(proxy));
                }
            });
    connect(m_fs, &QAbstractItemModel::layoutChanged, this, [this] {
        if (m_pending != Pending::Layout)
            return;
        m_pending = Pending::None;
        QModelIndexList from;
        QModelIndexList to;
        for (qsizetype i = 0; i < m_layoutProxy.size(); ++i) {
            from.append(m_layoutProxy.at(i));
            to.append(mapFromSource(m_layoutSource.at(i)));
        }
        m_layoutProxy.clear();
        m_layoutSource.clear();
        changePersistentIndexList(from, to);
        emit layoutChanged();
    });

    connect(m_fs, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (!m_settingFolder)
            beginResetModel();
    });
    connect(m_fs, &QAbstractItemModel::modelReset, this, [this] {
        if (m_settingFolder)
            return;
        m_root = m_folder.isEmpty() ? QModelIndex() : m_fs->index(m_folder);
        endResetModel();
    });
}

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

} // namespace

FolderList::FolderList(QWidget *parent)
    : QListView(parent), m_ancestors(new QStandardItemModel(0, 1, this)),
      m_rows(new QConcatenateTablesProxyModel(this))
{
    // Hidden folders are left out, as a file manager leaves them out by default.
    m_subfolders = new FlatFolderModel(QDir::Dirs | QDir::NoDotAndDotDot, {}, this);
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

int FolderList::ancestorCount() const
{
    return m_ancestors->rowCount();
}

void FolderList::setPath(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (clean == m_path)
        return;
    m_path = clean;

    // The rows from the root down come from the path alone, so an unreadable folder still shows
    // where it is and the way back up.
    m_ancestors->removeRows(0, m_ancestors->rowCount());
    QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString at = clean.startsWith(u'/') ? QStringLiteral("/") : parts.takeFirst() + u'/';
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    auto addRow = [&](const QString &name) {
        auto *item = new QStandardItem(open, name);
        item->setEditable(false);
        item->setData(at, QFileSystemModel::FilePathRole);
        m_ancestors->appendRow(item);
    };
    addRow(at);
    for (const QString &part : std::as_const(parts)) {
        at += at.endsWith(u'/') ? part : u'/' + part;
        addRow(part);
    }

    m_subfolders->setFolder(clean);
    const QModelIndex current = m_rows->index(m_ancestors->rowCount() - 1, 0);
    setCurrentIndex(current);
    scrollTo(current);
    emit pathChanged(m_path);
}

void FolderList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        open(currentIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void FolderList::open(const QModelIndex &index)
{
    if (index.isValid())
        setPath(index.data(QFileSystemModel::FilePathRole).toString());
}

} // namespace ormik
