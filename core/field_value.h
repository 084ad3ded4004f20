// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decimal.h"

#include <QString>
#include <QStringView>

#include <array>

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

} // namespace ormik
