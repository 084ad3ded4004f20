// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_lists.h"

#include <QCollator>
#include <QConcatenateTablesProxyModel>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QPromise>
#include <QRegularExpression>
#include <QSet>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace ormik {

// One reading of a folder, made on a worker thread and handed to the window's thread whole.
struct FolderReading {
    QString folder;
    quint64 generation = 0;
    bool readable = false; // false: the folder could not be opened, and names is empty
    QStringList names;     // in the order the user reads them

    // A reading again of a folder already listed says what changed against the rows shown.
    bool again = false;
    bool changed = false;
    QStringList added; // names not shown before, in order
    // The rows during the change of layout: the names, then those gone when there are fewer
    // names than rows shown, so that the count of rows stays as it is while they are moved.
    QStringList rows;
    QHash<QString, int> rowOf; // each name's place in rows
};

namespace {

// A folder that changes keeps changing for a while (a copy, an unpacked archive); one reading
// after the first change of a burst is enough, and the timer is not restarted by later changes,
// so a folder that never rests is still read again every so often.
constexpr int kSettleMs = 250;
// How many entries the reading goes through between two looks at whether it is still wanted.
constexpr int kCancelCheckEvery = 1024;

class NameMatcher {
public:
    explicit NameMatcher(const QStringList &patterns)
    {
        for (const QString &pattern : patterns) {
            m_patterns.append(
                QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                   QRegularExpression::CaseInsensitiveOption));
        }
    }

    bool matches(const QString &name) const
    {
        if (m_patterns.isEmpty())
            return true;
        return std::any_of(m_patterns.cbegin(), m_patterns.cend(),
                           [&](const QRegularExpression &re) { return re.match(name).hasMatch(); });
    }

private:
    QList<QRegularExpression> m_patterns;
};

// The kind of an entry as the user would open it: a link counts as what it points to, and a
// dangling link or one the user may not follow as nothing.
unsigned char entryKind(int folderFd, const dirent *entry)
{
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return entry->d_type;
    struct stat info;
    if (::fstatat(folderFd, entry->d_name, &info, 0) != 0)
        return DT_UNKNOWN;
    if (S_ISREG(info.st_mode))
        return DT_REG;
    if (S_ISDIR(info.st_mode))
        return DT_DIR;
    return DT_UNKNOWN;
}

// By name as people sort: without regard to letter case, numbers by value ("t9" before "t10"),
// in the user's language; in the C locale, which knows no language, by code point without
// regard to letter case. Sort keys make 100,000 names a matter of milliseconds; comparing
// through the collator each time takes a second. Names that differ in letter case alone are then
// ordered by code point, so a folder comes out the same each time it is read.
void sortForDisplay(QStringList &names)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::vector<qsizetype> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    if (collator.locale().language() == QLocale::C) {
        // Its sort keys would put "B" before "a".
        std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            const int byLetters = names.at(a).compare(names.at(b), Qt::CaseInsensitive);
            return byLetters != 0 ? byLetters < 0 : names.at(a) < names.at(b);
        });
    } else {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(names.size());
        for (const QString &name : std::as_const(names))
            keys.push_back(collator.sortKey(name));
        std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            const int byKey = keys[a].compare(keys[b]);
            return byKey != 0 ? byKey < 0 : names.at(a) < names.at(b);
        });
    }
    QStringList sorted;
    sorted.reserve(names.size());
    for (const qsizetype i : order) {
        // Bytes that are no text in the user's encoding read as the same replacement character,
        // so two entries may read as one name; only one of them can be shown.
        if (sorted.isEmpty() || sorted.constLast() != names.at(i))
            sorted.append(names.at(i));
    }
    names = std::move(sorted);
}

// Reads the folder, keeps the entries asked for, and sorts them. Stops with nothing once
// `cancelled` says so.
FolderReading readFolder(const QString &folder, FolderEntries entries,
                         const QStringList &nameFilters, const std::function<bool()> &cancelled)
{
    FolderReading reading;
    reading.folder = folder;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return reading;
    const std::unique_ptr<DIR, int (*)(DIR *)> closer(dir, ::closedir);
    const int fd = ::dirfd(dir);
    const unsigned char wanted = entries == FolderEntries::Files ? DT_REG : DT_DIR;
    const NameMatcher matcher(nameFilters);
    int seen = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (++seen % kCancelCheckEvery == 0 && cancelled())
            return {};
        if (entry->d_name[0] == '.') // hidden, and also "." and ".."
            continue;
        // Most entries are told apart by the folder alone; only links and file systems that do
        // not say what an entry is cost a look at the entry itself.
        if (entry->d_type != wanted && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (!matcher.matches(name) || entryKind(fd, entry) != wanted)
            continue;
        reading.names.append(name);
    }
    if (cancelled())
        return {};
    sortForDisplay(reading.names);
    reading.readable = true;
    return reading;
}

// What changed against the rows shown, worked out on the worker so that the window's thread
// only moves rows.
void compare(FolderReading &reading, const QStringList &shown)
{
    reading.again = true;
    const QSet<QString> before(shown.cbegin(), shown.cend());
    const QSet<QString> now(reading.names.cbegin(), reading.names.cend());
    QStringList gone;
    for (const QString &name : shown) {
        if (!now.contains(name))
            gone.append(name);
    }
    for (const QString &name : std::as_const(reading.names)) {
        if (!before.contains(name))
            reading.added.append(name);
    }
    reading.changed = !gone.isEmpty() || !reading.added.isEmpty();
    if (!reading.changed)
        return;
    reading.rows = reading.names;
    if (reading.names.size() < shown.size())
        reading.rows += gone;
    reading.rowOf.reserve(reading.rows.size());
    for (qsizetype row = 0; row < reading.rows.size(); ++row)
        reading.rowOf.insert(reading.rows.at(row), int(row));
}

// Freeing 100,000 names made on a worker costs the window's thread tens of milliseconds, a lock
// of the worker's memory arena for each; the worker frees them instead.
template <typename T> void freeOnWorker(T &&garbage)
{
    QThreadPool::globalInstance()->start(
        [garbage = std::make_shared<T>(std::forward<T>(garbage))]() mutable { garbage.reset(); });
}

} // namespace

FlatFolderModel::FlatFolderModel(FolderEntries entries, const QStringList &nameFilters,
                                 QObject *parent)
    : QAbstractListModel(parent), m_entries(entries), m_nameFilters(nameFilters),
      m_reading(new QFutureWatcher<FolderReading>(this)), m_watcher(new QFileSystemWatcher(this))
{
    connect(m_reading, &QFutureWatcherBase::finished, this, [this] {
        QFuture<FolderReading> future = m_reading->future();
        if (future.resultCount() == 0)
            return;
        FolderReading reading = future.takeResult();
        take(reading);
        freeOnWorker(std::move(reading));
    });
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &FlatFolderModel::folderChanged);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!m_settle.isActive())
            m_settle.start();
    });
}

FlatFolderModel::~FlatFolderModel()
{
    // The worker lets go of the folder at its next look; nobody waits for it.
    m_reading->future().cancel();
}

void FlatFolderModel::setFolder(const QString &path)
{
    beginResetModel();
    m_folder = path;
    freeOnWorker(std::exchange(m_names, {}));
    endResetModel();
    watch({});
    m_settle.stop();
    startListing(false);
}

void FlatFolderModel::refresh()
{
    if (!m_listing)
        startListing(true);
}

void FlatFolderModel::folderChanged()
{
    if (m_listing)
        m_changedWhileListing = true;
    else
        startListing(true);
}

void FlatFolderModel::startListing(bool again)
{
    m_reading->future().cancel();
    m_listing = true;
    m_changedWhileListing = false;
    const quint64 generation = ++m_generation;
    auto promise = std::make_shared<QPromise<FolderReading>>();
    m_reading->setFuture(promise->future());
    promise->start();
    // The rows shown are shared with the worker, not copied; the window's thread replaces them
    // rather than changing them in place.
    QThreadPool::globalInstance()->start([promise, generation, again, shown = m_names,
                                          folder = m_folder, entries = m_entries,
                                          filters = m_nameFilters] {
        FolderReading reading =
            readFolder(folder, entries, filters, [&] { return promise->isCanceled(); });
        if (again && !shown.isEmpty())
            compare(reading, shown);
        reading.generation = generation;
        promise->addResult(std::move(reading));
        promise->finish();
    });
}

void FlatFolderModel::take(FolderReading &reading)
{
    if (reading.generation != m_generation || reading.folder != m_folder)
        return;
    m_listing = false;
    if (reading.again) {
        if (reading.changed)
            bringIn(reading);
    } else if (!reading.names.isEmpty()) {
        // Rows come in, rather than a reset: the folder list shows these rows below others
        // through a proxy, which would pass a reset on as its own and lose the current row.
        beginInsertRows({}, 0, int(reading.names.size()) - 1);
        m_names = std::move(reading.names);
        endInsertRows();
    }
    // Only a folder that could be read is watched: one that is gone has nothing to watch.
    watch(reading.readable ? m_folder : QString());
    emit listed();
    if (m_changedWhileListing)
        startListing(true);
}

// A change of layout may move rows but must keep their count, or proxies lose count of them;
// so rows new to the list are first added at the end, then every row is moved to its place and
// the views' rows (selection, current row) with it, and last the rows of entries gone, moved to
// the end, are removed. Three signals, however much changed.
void FlatFolderModel::bringIn(FolderReading &reading)
{
    const qsizetype before = m_names.size();
    const qsizetype after = reading.names.size();
    if (reading.rows.size() != std::max(before, after) || reading.added.size() < after - before) {
        beginResetModel(); // cannot happen, but the rows must never disagree with the count
        std::swap(m_names, reading.names);
        endResetModel();
        return;
    }
    if (after > before) {
        beginInsertRows({}, int(before), int(after) - 1);
        m_names += reading.added.first(after - before);
        endInsertRows();
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from) {
        const int row = reading.rowOf.value(m_names.at(index.row()), -1);
        to.append(row < 0 ? QModelIndex() : createIndex(row, 0));
    }
    std::swap(m_names, reading.rows); // the rows shown before go with the reading
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (after < before) {
        beginRemoveRows({}, int(after), int(before) - 1);
        m_names.resize(after);
        endRemoveRows();
    }
}

void FlatFolderModel::watch(const QString &folder)
{
    const QStringList watched = m_watcher->directories();
    if (watched == QStringList{folder} || (folder.isEmpty() && watched.isEmpty()))
        return;
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    // One watch on the folder, however many entries it holds. A folder that cannot be watched
    // (the system's watches used up, some network file systems) is still read again whenever
    // the chooser is shown.
    if (!folder.isEmpty())
        m_watcher->addPath(folder);
}

int FlatFolderModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

Qt::ItemFlags FlatFolderModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QVariant FlatFolderModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString &name = m_names.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case QFileSystemModel::FileNameRole:
        return name;
    case QFileSystemModel::FilePathRole:
        return m_folder.endsWith(u'/') ? m_folder + name : m_folder + u'/' + name;
    case Qt::DecorationRole:
        return m_icon.isNull() ? QVariant() : QVariant(m_icon);
    default:
        return {};
    }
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
