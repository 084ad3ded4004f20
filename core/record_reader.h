// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "field_value.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace ormik {

// Where and how one field was found; the checker for test authors reports from this.
struct FieldInfo {
    enum class End { Comma, LineEnd, EndOfFile };

    FieldValue value;
    qint64 line = 1;   // 1-based line of the field's first non-blank byte
    qint64 column = 1; // 1-based byte column of it
    End end = End::EndOfFile;
    bool quoted = false;
    bool unterminatedQuote = false; // the file ended inside the quotes
    bool truncated = false;         // longer than kMaxFieldBytes; the rest was dropped
    bool undefinedBytes = false;    // bytes the file's encoding does not define
    bool textAfterQuote = false;    // something other than blanks between closing quote and comma
};

// Streaming reader of test-file fields, on any readable and seekable device. Memory use stays
// bounded whatever the input: a field keeps at most kMaxFieldBytes, the rest is read and dropped.
class RecordReader {
public:
    static constexpr qsizetype kMaxFieldBytes = 1024 * 1024;

    explicit RecordReader(QIODevice *device);
    ~RecordReader();
    RecordReader(const RecordReader &) = delete;
    RecordReader &operator=(const RecordReader &) = delete;

    // True when only blanks and line ends are left. Looks ahead without consuming, so that blank
    // lines between records still shift the records after them.
    bool atEnd();
    FieldInfo readField();
    TestRecord readRecord();

    bool isUtf8() const { return m_utf8; }
    bool hadReadError() const { return m_readError; }
    // Where reading stands: the line and column of the next byte.
    qint64 line() const { return m_line; }
    qint64 column() const { return position() - m_lineStart + 1; }

private:
    // True when a byte is at hand, reading the next chunk if need be.
    bool fill() { return m_pos < m_len || refill(); }
    bool refill();
    bool readRecordInChunk(TestRecord &record);
    int peek();
    qint64 position() const { return m_bufferStart + m_pos; }
    void consumeLineEnd(char first);
    using Piece = TestRecord::Piece;

    void appendContent(const char *data, qsizetype size, FieldInfo &info);
    void countLines(const char *data, qsizetype size);
    bool blankToEndOfDevice();
    Piece readPiece(FieldInfo &info, QString &text);
    Piece decodePiece(bool quoted, const char *data, qsizetype size, FieldInfo &info,
                      QString &text);

    QIODevice *m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_len = 0;
    qint64 m_bufferStart = 0;
    bool m_eof = false;
    bool m_readError = false;
    bool m_started = false;
    bool m_utf8 = false;
    bool m_pendingCr = false;
    qint64 m_line = 1;
    qint64 m_lineStart = 0;
    qint64 m_knownNonBlankAt = -1;
    QByteArray m_content;
    qsizetype m_lastRecordSize = 0;
    QString m_text; // what the last record read in one go decoded to
};

} // namespace ormik

// Every caller of the reader wants the channel that owns it.
#include "input_channel.h"
