// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decimal.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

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
    friend class RecordReader;
    FieldValue(Kind kind, Decimal number, QString shared, qsizetype offset, qsizetype size);

    Kind m_kind = Kind::Empty;
    // The text is m_size characters of m_shared from m_offset on.
    QString m_shared;
    qsizetype m_offset = 0;
    qsizetype m_size = 0;
    Decimal m_number;
};

namespace chunk {
// The reader's chunks, which records read in one piece share: up to kBytes bytes as read, the
// index's padding, then room for the characters of as many bytes.
constexpr qsizetype kBytes = 64 * 1024;
constexpr qsizetype kCharactersAt = kBytes + 64;
constexpr qsizetype kAllocation = kCharactersAt + 2 + 2 * kBytes;
} // namespace chunk

// A record is always seven fields; a record cut short by the end of the file has empty fields.
//
// A record read in one piece keeps its bytes as they lie in the reader's buffer, which it shares,
// and decodes its texts and converts its numbers only when asked: the first call that needs a text
// decodes the record's texts in one go, into room that the buffer keeps for them. So the const
// accessors may write to the buffer, and one record and its copies are not to be read from two
// threads at once (the program has one).
class TestRecord {
public:
    static constexpr int kFieldCount = 7;

    // Fields are numbered 1 to 7, as test authors count them. The value owns its text and does
    // not hold on to the reader's buffer.
    FieldValue field(int number) const;
    std::array<FieldValue, kFieldCount> fields() const;

    // The same, without making a value: for callers that read every field of many records.
    FieldValue::Kind kind(int number) const;
    // Valid as long as this record is and is not assigned to.
    QStringView textView(int number) const;
    Decimal number(int number) const;

    friend bool operator==(const TestRecord &a, const TestRecord &b)
    {
        return a.fields() == b.fields();
    }

private:
    friend class RecordReader;

    // A field as the record keeps it. Kept small: every record starts as seven cleared pieces.
    struct Piece {
        enum class Form : quint8 {
            Empty,
            Digit,    // one digit, which is `offset`: its text is a shared constant
            Number,   // `number`, written as the text at `offset`
            Text,     // the text at `offset`
            Unquoted, // bytes at `offset` not yet looked at: a number when they read as one
        };
        Form form = Form::Empty;
        qint32 offset = 0; // a record holds less than 2^31 characters: seven capped fields
        qint32 size = 0;
        Decimal number;
    };
    const Piece &piece(int number) const { return m_pieces.at(std::size_t(number - 1)); }
    std::optional<Decimal> parsed(const Piece &piece) const;

    // Where the decoded characters of a chunk's bytes go: the same chunk, past its bytes and
    // their padding. A record's bytes are its own, so its characters are too; copies of a record
    // write the same characters to the same place.
    static char16_t *charactersOf(const QByteArray &chunk);
    // Texts lie at their pieces' offsets in chars(). In a record kept as bytes, m_bytes holds them
    // from m_base on, one byte to a character (Windows-1251), decoded into the chunk's characters
    // on first need; otherwise m_text holds them.
    const char16_t *chars() const;
    QByteArray m_bytes;
    qsizetype m_base = 0;
    qint32 m_textSize = 0; // characters from m_base that hold every text
    mutable bool m_decoded = false;
    QString m_text;
    std::array<Piece, kFieldCount> m_pieces;
};

} // namespace ormik
