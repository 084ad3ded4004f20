// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chunk_ref.h"
#include "decimal.h"
#include "field_value.h"

#include <QString>
#include <QStringView>

#include <array>
#include <bit>
#include <optional>
#include <type_traits>

namespace ormik {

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
