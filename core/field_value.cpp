// SPDX-License-Identifier: GPL-3.0-or-later
#include "field_value.h"

#include <utility>

namespace ormik {

FieldValue::FieldValue(Kind kind, Decimal number, QString shared, qsizetype offset, qsizetype size)
    : m_kind(kind), m_shared(std::move(shared)), m_offset(offset), m_size(size), m_number(number)
{
}

FieldValue FieldValue::fromText(QString text)
{
    // The size is taken before the call because arguments are evaluated in no fixed order, and the
    // move may empty `text` first.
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
    // Equal sizes imply offset 0, as the part lies within the string; a default-constructed value
    // also returns here, 0 == 0.
    if (m_size == m_shared.size())
        return m_shared;
    // `sliced` needs offset plus size to stay within the string.
    return m_shared.sliced(m_offset, m_size);
}

} // namespace ormik
