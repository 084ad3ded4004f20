// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decimal.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <bit>
#include <optional>
#include <type_traits>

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
constexpr qsizetype kAllocation = kCharactersAt + 2 * kBytes;

// One chunk, shared by the reader and the records read from it. Its count of holders is a plain
// one, not atomic: a reader and the records from it, copies included, stay on one thread (the
// program has one), and an atomic count cost each record about as much as reading its fields.
class Ref {
public:
    Ref() = default;
    static Ref make();
    Ref(const Ref &other) : m_d(other.m_d)
    {
        if (m_d)
            ++m_d->holders;
    }
    Ref(Ref &&other) noexcept : m_d(other.m_d) { other.m_d = nullptr; }
    Ref &operator=(Ref other) noexcept
    {
        std::swap(m_d, other.m_d);
        return *this;
    }
    ~Ref()
    {
        if (m_d && --m_d->holders == 0)
            release(m_d);
    }

    bool isNull() const { return m_d == nullptr; }
    // True when no one else holds it.
    bool isOnly() const { return m_d && m_d->holders == 1; }
    char *bytes() const { return m_d->bytes; }
    char16_t *characters() const
    {
        return reinterpret_cast<char16_t *>(m_d->bytes + kCharactersAt);
    }

private:
    friend struct Spare;
    struct Data {
        int holders = 1;
        alignas(64) char bytes[kAllocation];
    };
    explicit Ref(Data *d) : m_d(d) {}
    static void release(Data *d);
    Data *m_d = nullptr;
};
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

    TestRecord();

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

    // A Decimal kept as its bytes, so that a Piece needs no initialising: clearing a record's
    // seven pieces took as long as reading a field, and the reader writes all seven anyway.
    class RawDecimal {
    public:
        RawDecimal() = default;
        RawDecimal(Decimal d) : m_bytes(std::bit_cast<Bytes>(d)) {}
        operator Decimal() const { return std::bit_cast<Decimal>(m_bytes); }

    private:
        using Bytes = std::array<unsigned char, sizeof(Decimal)>;
        alignas(Decimal) Bytes m_bytes;
    };

    // A field as the record keeps it. Not initialised unless value-initialised (`Piece{}`, empty).
    // `number` is 0 in every form that is not a number, so that number() need not look at it.
    struct Piece {
        enum class Form : quint8 {
            Empty,
            Digit,    // one digit, which is `offset`: its text is a shared constant
            Number,   // `number`, written as the text at `offset`
            Text,     // the text at `offset`
            Unquoted, // bytes at `offset` not yet looked at: a number when they read as one
        };
        Form form;
        qint32 offset; // a record holds less than 2^31 characters: seven capped fields
        qint32 size;
        RawDecimal number;
    };
    static_assert(std::is_trivially_default_constructible_v<Piece>);
    static_assert(Piece::Form::Empty == Piece::Form{});

    // For the reader, which writes every piece: a record whose pieces are not yet set.
    enum class Unset {};
    explicit TestRecord(Unset) {}
    const Piece &piece(int number) const { return m_pieces.at(std::size_t(number - 1)); }
    std::optional<Decimal> parsed(const Piece &piece) const;
    Decimal unquotedNumber(const Piece &piece) const;
    static QStringView digitText(int digit);

    // Texts lie at their pieces' offsets in chars(). In a record kept as bytes, m_chunk holds them
    // from m_base on, one byte to a character (Windows-1251), decoded on first need into the
    // chunk's room for characters, at the same offset: a record's bytes are its own, so its
    // characters are too, and copies of a record write the same characters to the same place.
    // Otherwise m_text holds them.
    const char16_t *chars() const
    {
        if (m_chunk.isNull())
            return reinterpret_cast<const char16_t *>(m_text.utf16());
        if (!m_decoded)
            decode();
        return m_chunk.characters() + m_base;
    }
    void decode() const;
    const char *bytes() const { return m_chunk.bytes() + m_base; }
    chunk::Ref m_chunk;
    qsizetype m_base = 0;
    qint32 m_textSize = 0; // characters from m_base that hold every text
    mutable bool m_decoded = false;
    QString m_text;
    std::array<Piece, kFieldCount> m_pieces;
};

inline TestRecord::TestRecord() : m_pieces() {}

// Inline, as the callers that read every field of many records call them for each field.
inline QStringView TestRecord::textView(int number) const
{
    const Piece &p = piece(number);
    if (p.form == Piece::Form::Empty)
        return {};
    if (p.form == Piece::Form::Digit)
        return digitText(p.offset);
    return QStringView(chars() + p.offset, p.size);
}

inline Decimal TestRecord::number(int number) const
{
    // Every piece but an unquoted one holds its number, 0 for an empty field and a text.
    const Piece &p = piece(number);
    return Q_UNLIKELY(p.form == Piece::Form::Unquoted) ? unquotedNumber(p) : Decimal(p.number);
}

} // namespace ormik
