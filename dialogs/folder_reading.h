// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Reading one folder for the chooser's lists: Qt Core and POSIX only, so that it is tested without
// a display. Names are kept as the bytes the system gave: a test collection copied from an old
// Windows disk keeps its names in Windows-1251, which is no UTF-8 and would not survive a round
// trip through QString.
namespace ormik {

// Which entries of a folder a listing keeps. Hidden entries (a leading dot) never show, as a file
// manager leaves them out by default.
enum class FolderEntries {
    // Regular files and links to them. FIFOs, sockets, devices, folders and dangling links could
    // not be read as a test, so they stay out.
    Files,
    // Folders and links to folders.
    Folders,
};

// One entry of a folder: what opens it, and what the user reads.
struct FolderEntry {
    QByteArray native;
    QString shown;

    friend bool operator==(const FolderEntry &a, const FolderEntry &b)
    {
        return a.native == b.native;
    }
};

// A name as the user reads it: UTF-8 where the bytes are valid UTF-8, otherwise Windows-1251,
// which is what such names from old test collections almost always are. Every byte then reads
// as a letter of its own, so two names never read as the same replacement characters.
QString shownName(const QByteArray &native);

// A path as the user reads it, each of its names as shownName() reads it.
QString shownPath(const QByteArray &native);

// Joins a folder's path and an entry's name, both as native bytes.
QByteArray joinNative(const QByteArray &folder, const QByteArray &name);

// The process's current folder as the system gives it, also when its name is no UTF-8.
QByteArray currentNativeFolder();

// One reading of a folder, made on a worker thread and handed to the window's thread whole.
struct FolderReading {
    QByteArray folder;
    quint64 generation = 0;
    bool readable = false;      // false: the folder could not be opened, and entries is empty
    QList<FolderEntry> entries; // in the order the user reads them

    // A reading again of a folder already listed says what changed against the rows shown.
    bool again = false;
    bool changed = false;
    QList<FolderEntry> added; // entries not shown before, in order
    // The rows during the change of layout: the entries, then enough of those gone that the count
    // of rows stays as it is while they are moved. Rows gone that find no place here lose their
    // selection with their row.
    QList<FolderEntry> rows;
    QHash<QByteArray, int> rowOf; // each entry's place in rows, by its native name
};

// Reads `folder`, keeps the entries asked for whose shown name matches one of `nameFilters`
// (wildcards, without regard to letter case; none: every entry), and sorts them by name as people
// sort. Stops with nothing once `cancelled` says so.
FolderReading readFolder(
    const QByteArray &folder, FolderEntries entries, const QStringList &nameFilters,
    const std::function<bool()> &cancelled = [] { return false; });

// Fills in what changed between `reading` and the rows `shown` before it.
void compareWithShown(FolderReading &reading, const QList<FolderEntry> &shown);

} // namespace ormik
