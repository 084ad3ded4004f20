// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIODevice>

#include <deque>
#include <vector>

namespace ormik {

// Passes a test file's bytes on to the reader and notes, for the lines the reader has not left
// yet, what makes a byte column differ from the column an author's editor shows: the bytes of a
// UTF-8 character after its first, and tabs. Columns are then counted as GCC counts its display
// columns by default: one per character, a tab to the next multiple of 8 plus one. (Characters
// that terminals draw twice as wide are counted once: a test file holds Cyrillic text.)
//
// It may also put a byte order mark in front of the bytes, so that the reader decodes a UTF-8
// file that lacks one as UTF-8; that mark is not counted in any column, as the reader's own
// columns of a file with the mark leave it out too.
class DisplayColumns : public QIODevice {
public:
    DisplayColumns(QIODevice &source, bool utf8, bool addByteOrderMark);

    // The column after a tab at `column`: the next multiple of 8, plus one. Every count of columns
    // in a test file uses this one rule, so that the checker, the converter and the encoding scan
    // point at the same place.
    static constexpr qint64 afterTab(qint64 column)
    {
        return (column - 1) / kTabStop * kTabStop + kTabStop + 1;
    }

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

    // The display column of the byte at `byteColumn` (1-based, as the reader counts) on `line`.
    // Exact for every line from the last one forgotten on.
    qint64 displayColumn(qint64 line, qint64 byteColumn) const
    {
        return m_lines.empty() ? byteColumn : columnOnMarkedLine(line, byteColumn);
    }
    // Lines before `line` are never asked about again.
    void forgetBefore(qint64 line);
    // Nor is `line` before `byteColumn`: a line of a million fields is then counted in steps.
    void forgetBefore(qint64 line, qint64 byteColumn);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    static constexpr qint64 kTabStop = 8;

    qint64 columnOnMarkedLine(qint64 line, qint64 byteColumn) const;
    void scan(const char *data, qint64 size);
    void scanLineEnds(const char *data, qint64 size, qint64 base);
    void scanByte(unsigned char b, qint64 offset);

    // A byte column times two, plus one for a tab (else a UTF-8 byte that takes no column).
    using Event = qint64;
    struct LineEvents {
        qint64 line;
        std::vector<Event> events;
        std::size_t first = 0; // the events before it are counted into the base
        qint64 baseByte = 1;
        qint64 baseDisplay = 1;
    };
    // What the pending marks may cost: only a hostile file (a line of millions of tabs, or
    // megabytes of tabs and line ends read ahead at the end of the file) comes near it, and its
    // columns past that point count bytes. Memory stays bounded whatever the file.
    static constexpr qint64 kMaxPendingCost = 16 * 1024 * 1024;
    static constexpr qint64 kLineCost = 128;
    qint64 m_pendingCost = 0;

    QIODevice &m_source;
    bool m_utf8;
    qint64 m_prefix; // bytes of the added mark
    qint64 m_scanned = 0;
    qint64 m_line = 1;
    qint64 m_lineStart = 0; // in the bytes this device gives
    bool m_pendingCr = false;
    std::deque<LineEvents> m_lines; // only lines with events, ascending
};

} // namespace ormik
