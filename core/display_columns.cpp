// SPDX-License-Identifier: GPL-3.0-or-later
#include "display_columns.h"

#include "file_encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ormik {

DisplayColumns::DisplayColumns(QIODevice &source, bool utf8, bool addByteOrderMark)
    : m_source(source), m_utf8(utf8), m_prefix(addByteOrderMark ? kByteOrderMarkSize : 0)
{
    // The reader counts columns of line 1 from after a byte order mark.
    if (m_prefix > 0 || (utf8 && startsWithByteOrderMark(m_source)))
        m_lineStart = kByteOrderMarkSize;
    m_scanned = m_lineStart;
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 DisplayColumns::size() const
{
    return m_source.size() + m_prefix;
}

bool DisplayColumns::seek(qint64 pos)
{
    if (!QIODevice::seek(pos))
        return false;
    return m_source.seek(std::max<qint64>(0, pos - m_prefix));
}

qint64 DisplayColumns::readData(char *data, qint64 maxSize)
{
    const qint64 at = pos();
    qint64 given = 0;
    if (at < m_prefix) {
        given = std::min(maxSize, m_prefix - at);
        std::memcpy(data, kByteOrderMark + at, std::size_t(given));
    }
    const qint64 n = m_source.read(data + given, maxSize - given);
    if (n < 0)
        return given > 0 ? given : -1;
    given += n;
    // Bytes read again after the reader's look-ahead were seen already.
    const qint64 end = at + given;
    if (end > m_scanned) {
        const qint64 from = std::max(at, m_scanned);
        scan(data + (from - at), end - from);
    }
    return given;
}

void DisplayColumns::scan(const char *data, qint64 size)
{
    // In Windows-1251 only tabs move a column, and most files have none: between tabs only the
    // line ends need counting, which memchr finds far faster than any byte loop.
    if (!m_utf8) {
        const char *p = data;
        const char *const end = data + size;
        while (p < end) {
            const auto *tab = static_cast<const char *>(std::memchr(p, '\t', std::size_t(end - p)));
            const char *stop = tab ? tab : end;
            scanLineEnds(p, stop - p, m_scanned + (p - data));
            if (!tab)
                break;
            scanByte('\t', m_scanned + (tab - data));
            p = tab + 1;
        }
        m_scanned += size;
        return;
    }

    // This runs over every byte of the file, and most bytes matter to no column: eight at a time
    // are skipped when none of them is a line end, a tab or (in UTF-8) part of a longer character.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    const auto has = [](std::uint64_t w, unsigned char c) {
        const std::uint64_t x = w ^ (kOnes * c);
        return (x - kOnes) & ~x & kHighs;
    };
    qint64 i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            std::uint64_t w;
            std::memcpy(&w, data + i, 8);
            if (!(has(w, '\r') | has(w, '\n') | has(w, '\t') | (w & kHighs))) {
                m_pendingCr = false;
                i += 8;
                continue;
            }
        }
        const qint64 end = std::min(size, i + 8);
        for (; i < end; ++i)
            scanByte(static_cast<unsigned char>(data[i]), m_scanned + i);
    }
    m_scanned += size;
}

// Counts the line ends among `size` bytes without a tab that lie at offset `base`.
void DisplayColumns::scanLineEnds(const char *data, qint64 size, qint64 base)
{
    if (size == 0)
        return;
    if (m_pendingCr && data[0] != '\n')
        m_pendingCr = false; // the line end was counted at the CR
    const char *p = data;
    const char *const end = data + size;
    while (p < end) {
        const auto *lf = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
        const char *stop = lf ? lf : end;
        // Lone CRs end lines too; a CR right before the LF belongs to it.
        for (const char *cr = p;
             (cr = static_cast<const char *>(std::memchr(cr, '\r', std::size_t(stop - cr))));
             ++cr) {
            if (cr + 1 == stop && lf)
                break;
            if (cr + 1 == end) {
                // The chunk ends in a CR: a LF at the start of the next one belongs to it.
                ++m_line;
                m_lineStart = base + (cr - data) + 1;
                m_pendingCr = true;
                return;
            }
            ++m_line;
            m_lineStart = base + (cr - data) + 1;
        }
        if (!lf)
            break;
        if (!(lf == data && m_pendingCr))
            ++m_line;
        m_pendingCr = false;
        m_lineStart = base + (lf - data) + 1;
        p = lf + 1;
    }
    m_pendingCr = false;
}

void DisplayColumns::scanByte(unsigned char b, qint64 offset)
{
    if (b == '\n' && m_pendingCr) {
        m_pendingCr = false;
        m_lineStart = offset + 1;
        return;
    }
    m_pendingCr = b == '\r';
    if (b == '\r' || b == '\n') {
        ++m_line;
        m_lineStart = offset + 1;
        return;
    }
    Event tab;
    if (b == '\t')
        tab = 1;
    else if (m_utf8 && (b & 0xC0) == 0x80)
        tab = 0;
    else
        return;
    if (m_pendingCost >= kMaxPendingCost)
        return;
    if (m_lines.empty() || m_lines.back().line != m_line) {
        m_lines.push_back({m_line, {}});
        m_pendingCost += kLineCost;
    }
    m_lines.back().events.push_back((offset - m_lineStart + 1) * 2 + tab);
    m_pendingCost += qint64(sizeof(Event));
}

qint64 DisplayColumns::columnOnMarkedLine(qint64 line, qint64 byteColumn) const
{
    const auto it = std::lower_bound(m_lines.begin(), m_lines.end(), line,
                                     [](const LineEvents &l, qint64 n) { return l.line < n; });
    if (it == m_lines.end() || it->line != line)
        return byteColumn;
    qint64 display = it->baseDisplay, byte = it->baseByte;
    for (std::size_t i = it->first; i < it->events.size(); ++i) {
        const qint64 column = it->events[i] / 2;
        if (column >= byteColumn)
            break;
        display += column - byte;
        if (it->events[i] & 1)
            display = afterTab(display);
        byte = column + 1;
    }
    return display + (byteColumn - byte);
}

void DisplayColumns::forgetBefore(qint64 line)
{
    while (!m_lines.empty() && m_lines.front().line < line) {
        const LineEvents &l = m_lines.front();
        m_pendingCost -= kLineCost + qint64((l.events.size() - l.first) * sizeof(Event));
        m_lines.pop_front();
    }
}

void DisplayColumns::forgetBefore(qint64 line, qint64 byteColumn)
{
    forgetBefore(line);
    if (m_lines.empty() || m_lines.front().line != line)
        return;
    LineEvents &l = m_lines.front();
    const std::size_t before = l.first;
    while (l.first < l.events.size() && l.events[l.first] / 2 < byteColumn) {
        const qint64 column = l.events[l.first] / 2;
        l.baseDisplay += column - l.baseByte;
        if (l.events[l.first] & 1)
            l.baseDisplay = afterTab(l.baseDisplay);
        l.baseByte = column + 1;
        ++l.first;
    }
    m_pendingCost -= qint64((l.first - before) * sizeof(Event));
    // The counted events go once they are the larger part, so each is moved at most once more.
    if (l.first > 4096 && l.first * 2 > l.events.size()) {
        l.events.erase(l.events.begin(), l.events.begin() + qsizetype(l.first));
        l.first = 0;
    }
}

} // namespace ormik
