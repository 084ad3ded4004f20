// SPDX-License-Identifier: GPL-3.0-or-later
// A device that hands out at most `limit` bytes per read, the first read included, as pipes,
// network folders and some file systems may: every field, quote, line end and the byte order mark
// meet a read's end. Shared by the reader's unit tests and its fuzz target.
#pragma once

#include <QBuffer>

// With `fromTheStartOnly`, only a read from the file's start is short, as a pipe gives at first
// what its writer has written so far: the later reads are larger than the first.
class ShortReads : public QBuffer {
public:
    explicit ShortReads(qint64 limit, bool fromTheStartOnly = false)
        : m_limit(limit), m_fromTheStartOnly(fromTheStartOnly)
    {
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_fromTheStartOnly && pos() > 0)
            return QBuffer::readData(data, maxSize);
        return QBuffer::readData(data, qMin(maxSize, m_limit));
    }

private:
    qint64 m_limit;
    bool m_fromTheStartOnly;
};
