// SPDX-License-Identifier: GPL-3.0-or-later
#include "decimal_units.h"

#include <QByteArray>
#include <QString>

#include <string_view>

namespace ormik {

// Converts between Decimal and whole counts of 10^-digits by way of decimal text, so nothing is
// rounded. The digit count relies on toString() dropping trailing zeros: 0.50 counts one digit.
int fractionDigits(const Decimal &d)
{
    const QString s = d.toString();
    const qsizetype point = s.indexOf(u'.');
    return point < 0 ? 0 : int(s.size() - point - 1);
}

std::optional<long long> toUnits(const Decimal &d, int digits, long long limit)
{
    QString s = d.toString();
    const qsizetype point = s.indexOf(u'.');
    const int have = point < 0 ? 0 : int(s.size() - point - 1);
    if (point >= 0)
        s.remove(point, 1);
    // With the point gone, padding to `digits` places sets the scale: 0.5 at 2 digits goes "05",
    // "050", 50.
    s += QString(digits - have, u'0');
    bool ok = false;
    const long long units = s.toLongLong(&ok);
    // A number too long for 64 bits fails the conversion and ends as nothing, like one past
    // `limit`.
    if (!ok || units > limit || units < -limit)
        return std::nullopt;
    return units;
}

Decimal fromUnits(long long units, int digits)
{
    if (digits == 0)
        return Decimal::fromInt(units);
    const bool negative = units < 0;
    // Negating as unsigned also gives the lowest long long its magnitude.
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(units) : units;
    unsigned long long scale = 1;
    for (int i = 0; i < digits; ++i)
        scale *= 10;
    // The zeros on the left keep the place value: -5 at 2 digits gives "-0.05", not "-0.5".
    const QByteArray text = (negative ? QByteArray("-") : QByteArray()) +
                            QByteArray::number(magnitude / scale) + '.' +
                            QByteArray::number(magnitude % scale).rightJustified(digits, '0');
    return Decimal::parse(std::string_view(text.constData(), std::size_t(text.size())))
        .value_or(Decimal());
}

} // namespace ormik
