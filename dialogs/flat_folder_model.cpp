// SPDX-License-Identifier: GPL-3.0-or-later
#include "flat_folder_model.h"

#include <QFile>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ormik {

namespace {

// A folder that changes keeps changing for a while (a copy, an unpacked archive); one reading
// after the first change of a burst is enough, and the timer is not restarted by later changes,
// so a folder that never rests is still read again every so often.
constexpr int kSettleMs = 250;

// Freeing 100,000 names made on a worker costs the window's thread tens of milliseconds, a lock
// of the worker's memory arena for each; the worker frees them instead.
template <typename T> void freeOnWorker(T &&garbage)
{
    QThreadPool::globalInstance()->start(
        [garbage = std::make_shared<T>(std::forward<T>(garbage))]() mutable { garbage.reset(); });
}

bool isFolder(const QByteArray &path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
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
    unwatch();
}

void FlatFolderModel::setFolder(const QString &path)
{
    setNativeFolder(QFile::encodeName(path));
}

void FlatFolderModel::setNativeFolder(const QByteArray &path)
{
    beginResetModel();
    m_folder = path;
    freeOnWorker(std::exchange(m_rows, {}));
    endResetModel();
    unwatch();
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
    QThreadPool::globalInstance()->start([promise, generation, again, shown = m_rows,
                                          folder = m_folder, entries = m_entries,
                                          filters = m_nameFilters] {
        FolderReading reading =
            readFolder(folder, entries, filters, [&] { return promise->isCanceled(); });
        if (again && !shown.isEmpty())
            compareWithShown(reading, shown);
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
    } else if (!reading.entries.isEmpty()) {
        // Rows come in, rather than a reset: the folder list shows these rows below others
        // through a proxy, which would pass a reset on as its own and lose the current row.
        beginInsertRows({}, 0, int(reading.entries.size()) - 1);
        m_rows = std::move(reading.entries);
        endInsertRows();
    }
    watch(reading.readable);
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
    const qsizetype before = m_rows.size();
    const qsizetype after = reading.entries.size();
    if (reading.rows.size() != std::max(before, after) || reading.added.size() < after - before) {
        beginResetModel(); // cannot happen, but the rows must never disagree with the count
        std::swap(m_rows, reading.entries);
        endResetModel();
        return;
    }
    if (after > before) {
        beginInsertRows({}, int(before), int(after) - 1);
        m_rows += reading.added.first(after - before);
        endInsertRows();
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from) {
        const int row = reading.rowOf.value(m_rows.at(index.row()).native, -1);
        to.append(row < 0 ? QModelIndex() : createIndex(row, 0));
    }
    std::swap(m_rows, reading.rows); // the rows shown before go with the reading
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (after < before) {
        beginRemoveRows({}, int(after), int(before) - 1);
        m_rows.resize(after);
        endRemoveRows();
    }
}

void FlatFolderModel::unwatch()
{
    const QStringList watched = m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    if (m_watchedFd >= 0)
        ::close(m_watchedFd);
    m_watchedFd = -1;
}

// One watch, however many entries the folder holds. It is set again after every reading: a
// folder removed and made again is a new folder, which the old watch does not see. While the
// folder is gone, the nearest folder above it that exists is watched instead, and its changes
// read the folder again. A folder that cannot be watched (the system's watches used up, some
// network file systems) is still read again whenever the chooser is shown.
void FlatFolderModel::watch(bool readable)
{
    unwatch();
    QByteArray place = m_folder;
    if (!readable) {
        while (!place.isEmpty() && place != "/" && !isFolder(place)) {
            const qsizetype slash = place.lastIndexOf('/');
            place = slash > 0 ? place.left(slash) : QByteArrayLiteral("/");
        }
    }
    if (!isFolder(place))
        return;
    const QString name = QFile::decodeName(place);
    if (QFile::encodeName(name) == place) {
        m_watcher->addPath(name);
        return;
    }
    // The watcher names folders by QString, and a name that is no text in the user's encoding
    // would come back as other bytes; the folder is watched through a descriptor of it instead,
    // whose name in /proc the system follows to the folder.
    m_watchedFd = ::open(place.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_watchedFd >= 0)
        m_watcher->addPath(QStringLiteral("/proc/self/fd/%1").arg(m_watchedFd));
}

int FlatFolderModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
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
    const FolderEntry &entry = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case QFileSystemModel::FileNameRole:
        return entry.shown;
    case QFileSystemModel::FilePathRole: {
        const QString folder = this->folder();
        return folder.endsWith(u'/') ? folder + entry.shown : folder + u'/' + entry.shown;
    }
    case kNativePathRole:
        return joinNative(m_folder, entry.native);
    case Qt::DecorationRole:
        return m_icon.isNull() ? QVariant() : QVariant(m_icon);
    default:
        return {};
    }
}

} // namespace ormik
