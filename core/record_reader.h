// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decimal.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

class QIODevice;

namespace ormik {

// One field as read from a test file: nothing, a number or a text.
class FieldValue {
public:
    enum class Kind { Empty, Number, Text };

    FieldValue() = default;
    static FieldValue fromText(QString text);
    // A number keeps the text it was written as, so that it shows on screen exactly so.
    static FieldValue fromNumber(Decimal number, QString written);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool isNumber() const { return m_kind == Kind::Number; }
    bool isText() const { return m_kind == Kind::Text; }

    // What a control shows: empty for an empty field, a number as written. The fields of a record
    // share one decoded string, so this copies the field's part of it; only a field that is the
    // whole string comes without a copy.
    QString text() const;
    QStringView textView() const { return QStringView(m_shared).sliced(m_offset, m_size); }
    // What sums and comparisons use: empty fields and texts count as 0.
    Decimal number() const { return m_number; }

    friend bool operator==(const FieldValue &a, const FieldValue &b)
    {
        return a.m_kind == b.m_kind && a.m_number == b.m_number && a.textView() == b.textView();
    }

private:
    friend class TestRecord;
    FieldValue(Kind kind, Decimal number, QString shared, qsizetype offset, qsizetype size);

    Kind m_kind = Kind::Empty;
    // The text is m_size characters of m_shared from m_offset on.
    QString m_shared;
    qsizetype m_offset = 0;
    qsizetype m_size = 0;
    Decimal m_number;
};

// A record is always seven fields; a record cut short by the end of the file has empty fields.
class TestRecord {
public:
    static constexpr int kFieldCount = 7;

    // Fields are numbered 1 to 7, as test authors count them.
    FieldValue field(int number) const
    {
        return m_pieces.at(std::size_t(number - 1)).value(m_text);
    }
    std::array<FieldValue, kFieldCount> fields() const;

    friend bool operator==(const TestRecord &a, const TestRecord &b)
    {
        return a.fields() == b.fields();
    }

private:
    friend class RecordReader;

    // A field as the record keeps it. The texts of all seven lie in one string, so that a record
    // is one reference to count rather than one for each field, and field() makes the value.
    // Kept small: every record starts as seven cleared pieces.
    struct Piece {
        FieldValue::Kind kind = FieldValue::Kind::Empty;
        bool digit = false; // one digit, whose text is a shared constant: that digit is `offset`
        qint32 offset = 0;  // a record holds less than 2^31 characters: seven capped fields
        qint32 size = 0;
        Decimal number;
        FieldValue value(const QString &text) const;
    };

    QString m_text;
    std::array<Piece, kFieldCount> m_pieces;
};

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

// The one test channel of the program: closed, or open on one test file for forward reading.
class InputChannel {
public:
    enum class OpenError { None, AlreadyOpen, NotRegularFile, CannotOpen };

    InputChannel();
    ~InputChannel();
    InputChannel(const InputChannel &) = delete;
    InputChannel &operator=(const InputChannel &) = delete;

    // Folders, FIFOs and devices are refused without blocking, so a hostile entry named "*.tst"
    // never freezes the program.
    OpenError open(const QString &path);
    // Opens on a device that the channel then owns, such as an in-memory buffer.
    OpenError open(std::unique_ptr<QIODevice> device, const QString &name);
    // Opens `path` whether or not the channel is open; only when that succeeds does the test open
    // before it close. A failed replace leaves the channel exactly as it was.
    OpenError replace(const QString &path);
    // The same by the bytes the system gave for the path, so that a name in an old encoding opens
    // too; `name` is what fileName() then says.
    OpenError replace(const QByteArray &nativePath, const QString &name);
    void close();
    bool isOpen() const { return m_reader != nullptr; }
    QString fileName() const { return m_name; }

    // A closed channel has nothing left to read.
    bool atEnd();
    TestRecord readRecord();

private:
    static OpenError openFile(const QByteArray &nativePath, std::unique_ptr<QIODevice> &device);

    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<RecordReader> m_reader;
    QString m_name;
};

} // namespace ormik
