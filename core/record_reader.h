// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "questionnaire_record.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <span>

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
    // The record's allowance of kMaxRecordBytes ran out inside this field: reading stops there,
    // and what lies beyond counts as the end of the file (whether the quote closes or not).
    bool pastRecordLimit = false;
    bool truncated = false;      // longer than kMaxFieldBytes; the rest was dropped
    bool undefinedBytes = false; // bytes the file's encoding does not define
    bool textAfterQuote = false; // something other than blanks between closing quote and comma
    char byteAfterQuote = 0;     // the first such byte
};

// Streaming reader of test-file fields, on any readable and seekable device. Memory use stays
// bounded whatever the input: a field keeps at most kMaxFieldBytes, the rest is read and dropped.
// Time stays bounded too: one record (seven fields, counted from the first read) consumes at most
// kMaxRecordBytes, and the end test looks no further ahead than that; whatever lies beyond is
// taken for the end of the file. A test of a few hundred kilobytes is a large one and seven fields
// at their cap are 7 MiB, so no real test meets the bound, while the hole of a sparse file of a
// terabyte, which reads at some 500 MB/s, costs one step a few tens of milliseconds.
class RecordReader {
public:
    static constexpr qsizetype kMaxFieldBytes = 1024 * 1024;
    static constexpr qint64 kMaxRecordBytes = 16 * 1024 * 1024;
    static_assert(kMaxRecordBytes > 7 * kMaxFieldBytes);

    // The file is read as UTF-8 when it starts with the byte order mark, or throughout when
    // `utf8` is given (InputChannel decides it by scanUtf8()'s rule); else as Windows-1251.
    explicit RecordReader(QIODevice *device, bool utf8 = false);
    ~RecordReader();
    RecordReader(const RecordReader &) = delete;
    RecordReader &operator=(const RecordReader &) = delete;

    // True when only blanks, line ends, Ctrl-Z and NUL bytes are left (or nothing within
    // kMaxRecordBytes but those); they are then dropped, and the reader stays at its end. Else
    // looks ahead without consuming, so that blank lines between records still shift the records
    // after them.
    bool atEnd();
    FieldInfo readField();
    TestRecord readRecord();
    // The next line at once, when it is a plain one: seven fields, the last ending the line, none
    // with anything that readField() would flag, all in the chunk at hand, in Windows-1251. Gives
    // each field as readField() would and returns true; else returns false, consuming nothing and
    // leaving `fields` as they were, and readField() reads the line. The checker for test authors
    // reads this way, as nearly every line of a test is plain and this reads it from the chunk's
    // index.
    bool readPlainLine(std::span<FieldInfo, TestRecord::kFieldCount> fields);
    // The records read from here on share one allowance, until the next call (InputChannel).
    void startAllowance();

    bool isUtf8() const { return m_utf8; }
    bool hadReadError() const { return m_readError; }
    // Where reading stands: the line and column of the next byte.
    qint64 line() const { return m_line; }
    qint64 column() const { return position() - m_lineStart + 1; }

private:
    // True when a byte is at hand, reading the next chunk if need be.
    bool fill() { return m_pos < m_len || refill(); }
    bool refill();
    // Where a field was found, for readPlainLine().
    struct Spot {
        const char *begin;     // before its leading blanks
        const char *at;        // its first byte that is not blank
        const char *lineStart; // of its line, or null for the line the record began on
        qint64 lines;          // line ends between the record's start and it
        bool quoted;
    };
    // With `spots`, also reads only a plain line (readPlainLine()) and notes its fields there.
    template <bool kPlainLine> bool readRecordInChunk(TestRecord &record, Spot *spots);
    int peek();
    qint64 position() const { return m_bufferStart + m_pos; }
    void consumeLineEnd(char first);
    using Piece = TestRecord::Piece;

    void appendContent(const char *data, qsizetype size, FieldInfo &info);
    void countLines(const char *data, qsizetype size);
    bool trailingToEndOfDevice();
    // Called before each field: the first of a record starts the record's allowance of bytes.
    void startField();
    void finish();
    Piece readPiece(FieldInfo &info, QString &text);
    Piece decodePiece(bool quoted, const char *data, qsizetype size, FieldInfo &info,
                      QString &text);

    QIODevice *m_device;
    chunk::Ref m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_len = 0;
    qint64 m_bufferStart = 0;
    bool m_eof = false;
    bool m_readError = false;
    bool m_pastRecordLimit = false; // reading stopped at a record's allowance, not at the end
    bool m_started = false;
    bool m_utf8 = false;
    bool m_pendingCr = false;
    qint64 m_line = 1;
    qint64 m_lineStart = 0;
    qint64 m_knownNonBlankAt = -1;
    qint64 m_recordStart = 0; // where the record being read, or the allowance, began
    bool m_sharedAllowance = false;
    int m_fieldInRecord = 0; // fields of it read so far
    QByteArray m_content;
    qsizetype m_lastRecordSize = 0;
    // The index of the chunk from m_indexOrigin on, and the first of its positions not yet read;
    // valid while m_indexed.
    std::unique_ptr<quint32[]> m_index;
    qsizetype m_indexCapacity = 0;
    qsizetype m_indexOrigin = 0;
    qsizetype m_indexCount = 0;
    qsizetype m_indexAt = 0;
    bool m_indexed = false;
    bool m_inOnePiece = true; // records of this chunk may still be read in one piece
};

} // namespace ormik
