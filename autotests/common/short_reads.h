// SPDX-License-Identifier: GPL-3.0-or-later
// A device that hands out at most `limit` bytes per read, the first read included, as pipes,
// network folders and some file systems may: every field, quote, line end and the byte order mark
// meet a read's end. Shared by the reader's unit tests and its fuzz target.
#pragma once

#include <QBuffer>

class ShortReads : public QBuffer {
public:
    explicit ShortReads(qint64 limit) : m_limit(limit) {}

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        return QBuffer::readData(data, qMin(maxSize, m_limit));
    }

private:
    qint64 m_limit;
};
