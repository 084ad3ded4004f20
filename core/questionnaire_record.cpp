// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionnaire_record.h"

#include "cp1251.h"

namespace ormik {

namespace {

// Points are nearly always one digit; these texts are shared, so such a field costs no allocation.
const QString kDigitTexts[10] = {
    QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
    QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
    QStringLiteral("8"), QStringLiteral("9"),
};

} // namespace

std::array<FieldValue, TestRecord::kFieldCount> TestRecord::fields() const
{
    std::array<FieldValue, kFieldCount> all;
    for (int n = 1; n <= kFieldCount; ++n)
        all[std::size_t(n - 1)] = field(n);
    return all;
}

void TestRecord::decode() const
{
    decodeCp1251(bytes(), std::size_t(m_textSize), m_chunk.characters() + m_base);
    m_decoded = true;
}

std::optional<Decimal> TestRecord::parsed(const Piece &p) const
{
    // Unquoted bytes are ASCII when they are a number, so they need no decoding to be tried.
    return Decimal::parse(std::string_view(bytes() + p.offset, std::size_t(p.size)));
}

FieldValue::Kind TestRecord::kind(int number) const
{
    using Kind = FieldValue::Kind;
    const Piece &p = piece(number);
    switch (p.form) {
    case Piece::Form::Empty:
        return Kind::Empty;
    case Piece::Form::Digit:
    case Piece::Form::Number:
        return Kind::Number;
    case Piece::Form::Text:
        return Kind::Text;
    case Piece::Form::Unquoted:
        return parsed(p) ? Kind::Number : Kind::Text;
    }
    return Kind::Empty;
}

Decimal TestRecord::unquotedNumber(const Piece &p) const
{
    return parsed(p).value_or(Decimal());
}

QStringView TestRecord::digitText(int digit)
{
    return kDigitTexts[digit];
}

FieldValue TestRecord::field(int number) const
{
    using Kind = FieldValue::Kind;
    const Piece &p = piece(number);
    switch (p.form) {
    case Piece::Form::Empty:
        return FieldValue();
    case Piece::Form::Digit:
        return FieldValue(Kind::Number, p.number, kDigitTexts[p.offset], 0, 1);
    default:
        break;
    }
    Kind kind = p.form == Piece::Form::Number ? Kind::Number : Kind::Text;
    Decimal value = p.number;
    if (p.form == Piece::Form::Unquoted) {
        if (const auto n = parsed(p)) {
            kind = Kind::Number;
            value = *n;
        }
    }
    if (p.size == 0)
        return FieldValue(kind, value, QString(), 0, 0);
    // The value shares the texts of a record read in pieces, never the reader's buffer.
    if (m_chunk.isNull())
        return FieldValue(kind, value, m_text, p.offset, p.size);
    return FieldValue(kind, value,
                      QString(reinterpret_cast<const QChar *>(chars() + p.offset), p.size), 0,
                      p.size);
}

} // namespace ormik
