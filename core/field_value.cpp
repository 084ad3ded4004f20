// SPDX-License-Identifier: GPL-3.0-or-later
#include "field_value.h"

namespace ormik {

namespace {

// Points are nearly always one digit; these texts are shared, so such a field costs no allocation.
const QString kDigitTexts[10] = {
    QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
    QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
    QStringLiteral("8"), QStringLiteral("9"),
};

} // namespace

FieldValue::FieldValue(Kind kind, Decimal number, QString shared, qsizetype offset, qsizetype size)
    : m_kind(kind), m_shared(std::move(shared)), m_offset(offset), m_size(size), m_number(number)
{
}

FieldValue FieldValue::fromText(QString text)
{
    const qsizetype size = text.size();
    return FieldValue(Kind::Text, Decimal(), std::move(text), 0, size);
}

FieldValue FieldValue::fromNumber(Decimal number, QString written)
{
    const qsizetype size = written.size();
    return FieldValue(Kind::Number, number, std::move(written), 0, size);
}

QString FieldValue::text() const
{
    if (m_size == m_shared.size())
        return m_shared;
    return m_shared.sliced(m_offset, m_size);
}

std::array<FieldValue, TestRecord::kFieldCount> TestRecord::fields() const
{
    std::array<FieldValue, kFieldCount> all;
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = m_pieces[i].value(m_text);
    return all;
}

FieldValue TestRecord::Piece::value(const QString &text) const
{
    if (digit)
        return FieldValue(kind, number, kDigitTexts[offset], 0, 1);
    if (size == 0)
        return FieldValue(kind, number, QString(), 0, 0);
    return FieldValue(kind, number, text, offset, size);
}

} // namespace ormik
