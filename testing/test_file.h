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

    // What a control shows: empty for an empty field, a number as written.
    const QString &text() const { return m_text; }
    // What sums and comparisons use: empty fields and texts count as 0.
    Decimal number() const { return m_number; }

    friend bool operator==(const FieldValue &, const FieldValue &) = default;

private:
    Kind m_kind = Kind::Empty;
    QString m_text;
    Decimal m_number;
};

// A record is always seven fields; a record cut short by the end of the file has empty fields.
struct TestRecord {
    static constexpr int kFieldCount = 7;
    std::array<FieldValue, kFieldCount> fields;

    // Fields are numbered 1 to 7, as test authors count them.
    const FieldValue &field(int number) const { return fields.at(std::size_t(number - 1)); }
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
    bool fill();
    int peek();
    qint64 position() const { return m_bufferStart + m_pos; }
    void consumeLineEnd(char first);
    void appendContent(const char *data, qsizetype size, FieldInfo &info);
    void countLines(const char *data, qsizetype size);
    bool blankToEndOfDevice();
    FieldValue makeValue(bool quoted, FieldInfo &info);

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
};

// The one test channel of the program: closed, or open on one test file for forward reading.
class TestChannel {
public:
    enum class OpenError { None, AlreadyOpen, NotRegularFile, CannotOpen };

    TestChannel();
    ~TestChannel();
    TestChannel(const TestChannel &) = delete;
    TestChannel &operator=(const TestChannel &) = delete;

    // Folders, FIFOs and devices are refused without blocking, so a hostile entry named "*.tst"
    // never freezes the program.
    OpenError open(const QString &path);
    // Opens on a device that the channel then owns, such as an in-memory buffer.
    OpenError open(std::unique_ptr<QIODevice> device, const QString &name);
    // Opens `path` whether or not the channel is open; only when that succeeds does the test open
    // before it close. A failed replace leaves the channel exactly as it was.
    OpenError replace(const QString &path);
    void close();
    bool isOpen() const { return m_reader != nullptr; }
    QString fileName() const { return m_name; }

    // A closed channel has nothing left to read.
    bool atEnd();
    TestRecord readRecord();

private:
    static OpenError openFile(const QString &path, std::unique_ptr<QIODevice> &device);

    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<RecordReader> m_reader;
    QString m_name;
};

} // namespace ormik
