// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_reading.h"

#include "cp1251.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <numeric>
#include <vector>

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ormik {

namespace {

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
// through the collator each time takes a second. Names that read the same otherwise are ordered
// by their text and then by their bytes, so a folder comes out the same each time it is read.
void sortForDisplay(QList<FolderEntry> &entries)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::vector<qsizetype> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    auto tie = [&](qsizetype a, qsizetype b) {
        const FolderEntry &x = entries.at(a);
        const FolderEntry &y = entries.at(b);
        return x.shown != y.shown ? x.shown < y.shown : x.native < y.native;
    };
    if (collator.locale().language() == QLocale::C) {
        // Its sort keys would put "B" before "a".
        std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            const int byLetters =
                entries.at(a).shown.compare(entries.at(b).shown, Qt::CaseInsensitive);
            return byLetters != 0 ? byLetters < 0 : tie(a, b);
        });
    } else {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(entries.size());
        for (const FolderEntry &entry : std::as_const(entries))
            keys.push_back(collator.sortKey(entry.shown));
        std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            const int byKey = keys[a].compare(keys[b]);
            return byKey != 0 ? byKey < 0 : tie(a, b);
        });
    }
    QList<FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (const qsizetype i : order)
        sorted.append(std::move(entries[i]));
    entries = std::move(sorted);
}

} // namespace

QString shownName(const QByteArray &native)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(native);
    if (!utf8.hasError())
        return text;
    return decodeCp1251(native.constData(), std::size_t(native.size()));
}

QString shownPath(const QByteArray &native)
{
    // Folder by folder, so that one old name on the way does not garble the others.
    const QList<QByteArray> parts = native.split('/');
    QStringList shown;
    shown.reserve(parts.size());
    for (const QByteArray &part : parts)
        shown.append(shownName(part));
    return shown.join(u'/');
}

QByteArray joinNative(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray currentNativeFolder()
{
    // The buffer grows for a path longer than PATH_MAX, which Linux allows.
    QByteArray buffer(PATH_MAX, '\0');
    while (::getcwd(buffer.data(), std::size_t(buffer.size())) == nullptr) {
        if (errno != ERANGE)
            return QByteArrayLiteral("/");
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.constData());
}

FolderReading readFolder(const QByteArray &folder, FolderEntries entries,
                         const QStringList &nameFilters, const std::function<bool()> &cancelled)
{
    FolderReading reading;
    reading.folder = folder;
    DIR *dir = ::opendir(folder.constData());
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
        const QByteArray native(entry->d_name);
        QString shown = shownName(native);
        if (!matcher.matches(shown) || entryKind(fd, entry) != wanted)
            continue;
        reading.entries.append(FolderEntry{native, std::move(shown)});
    }
    if (cancelled())
        return {};
    sortForDisplay(reading.entries);
    reading.readable = true;
    return reading;
}

void compareWithShown(FolderReading &reading, const QList<FolderEntry> &shown)
{
    reading.again = true;
    QSet<QByteArray> before;
    before.reserve(shown.size());
    for (const FolderEntry &entry : shown)
        before.insert(entry.native);
    QSet<QByteArray> now;
    now.reserve(reading.entries.size());
    for (const FolderEntry &entry : std::as_const(reading.entries))
        now.insert(entry.native);
    QList<FolderEntry> gone;
    for (const FolderEntry &entry : shown) {
        if (!now.contains(entry.native))
            gone.append(entry);
    }
    for (const FolderEntry &entry : std::as_const(reading.entries)) {
        if (!before.contains(entry.native))
            reading.added.append(entry);
    }
    reading.changed = !gone.isEmpty() || !reading.added.isEmpty();
    if (!reading.changed)
        return;
    reading.rows = reading.entries;
    // Fewer entries than rows: as many rows of entries gone stay, at the end, to be removed
    // after the move. There are always enough, since every row shown either stays or is gone.
    const qsizetype fewer = shown.size() - reading.entries.size();
    if (fewer > 0)
        reading.rows += gone.first(fewer);
    reading.rowOf.reserve(reading.rows.size());
    for (qsizetype row = 0; row < reading.rows.size(); ++row)
        reading.rowOf.insert(reading.rows.at(row).native, int(row));
}

} // namespace ormik
