// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <compare>
#include <optional>
#include <string_view>

namespace ormik {

// Scores and thresholds are decimal numbers written by hand; binary floating point would make
// 0.1 + 0.2 miss a threshold of 0.3. A Decimal is an exact fixed-point number with 18 fraction
// digits and up to 18 integer digits; sums saturate instead of wrapping.
class Decimal {
public:
    static constexpr int kFractionDigits = 18;
    static constexpr int kIntegerDigits = 18;

    constexpr Decimal() = default;
    static Decimal fromInt(long long value);

    // Accepts exactly a plain decimal number: an optional minus sign, digits, and an optional
    // fractional part of digits after a point. Anything else, or a number with more digits than
    // fit exactly, gives nothing: the caller then treats the field as text.
    static std::optional<Decimal> parse(std::string_view text);

    Decimal operator+(Decimal other) const;
    Decimal &operator+=(Decimal other) { return *this = *this + other; }
    Decimal operator-() const;
    bool isSaturated() const;

    friend constexpr auto operator<=>(Decimal a, Decimal b) = default;
    friend constexpr bool operator==(Decimal a, Decimal b) = default;

    // Shortest exact form: "12", "-0.5", "0.30000000000000001".
    QString toString() const;

private:
    __extension__ using Units = __int128;
    constexpr explicit Decimal(Units units) : m_units(units) {}
    static std::optional<Decimal> parseShort(std::string_view text);
    Units m_units = 0;
};

} // namespace ormik
