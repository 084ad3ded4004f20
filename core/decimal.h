// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <compare>
#include <cstddef>
#include <optional>
#include <string_view>

namespace ormik {

// Scores and thresholds are decimal numbers written by hand; binary floating point would make
// 0.1 + 0.2 miss a threshold of 0.3. A Decimal is an exact fixed-point number with 18 fraction
// digits and up to 18 integer digits, which is what a field can hold. Its own sums saturate
// instead of wrapping; a score, which adds up any number of them, is a DecimalSum.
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
    // The same for at most kSmallSize characters, inline: points are nearly always this short, and
    // a reader converts them in its loop. False, leaving `out` alone, where parse() gives nothing.
    static constexpr std::size_t kSmallSize = 8;
    static bool parseSmall(const char *text, std::size_t size, Decimal &out)
    {
        std::size_t i = size > 0 && text[0] == '-' ? 1 : 0;
        const bool negative = i == 1;
        const std::size_t intBegin = i;
        long long digits = 0;
        while (i < size && unsigned(text[i] - '0') < 10)
            digits = digits * 10 + (text[i++] - '0');
        if (i == intBegin)
            return false;
        std::size_t fractionDigits = 0;
        if (i < size) {
            if (text[i] != '.')
                return false;
            const std::size_t fractionBegin = ++i;
            while (i < size && unsigned(text[i] - '0') < 10)
                digits = digits * 10 + (text[i++] - '0');
            fractionDigits = i - fractionBegin;
            if (fractionDigits == 0 || i != size)
                return false;
        }
        // Fewer than kSmallSize digits, scaled by at most 10^18: the product fits.
        static_assert(kFractionDigits == 18);
        constexpr long long kScales[kSmallSize] = {
            1000000000000000000, 100000000000000000, 10000000000000000, 1000000000000000,
            100000000000000,     10000000000000,     1000000000000,     100000000000,
        };
        const Units units = Units(digits) * Units(kScales[fractionDigits]);
        out = Decimal(negative ? -units : units);
        return true;
    }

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
    friend class DecimalSum;
};

// An exact sum of Decimals, however many: the score of a test. Every Decimal lies strictly
// between -10^18 and 10^18, so each addition moves the count of whole 10^18 blocks by at most
// one, and that count (64 bits) cannot overflow before 2^63 additions, more records than a file
// can hold. Sums therefore never saturate, and a score that climbs far out and comes back lands
// exactly where it should.
class DecimalSum {
public:
    constexpr DecimalSum() = default;
    DecimalSum(Decimal value); // NOLINT: a Decimal is the sum of itself

    DecimalSum &operator+=(Decimal value);
    friend DecimalSum operator+(DecimalSum sum, Decimal value) { return sum += value; }

    // The blocks are floored and the rest kept in [0, 10^18), so the pair orders as the value.
    friend constexpr auto operator<=>(const DecimalSum &a, const DecimalSum &b) = default;
    friend constexpr bool operator==(const DecimalSum &a, const DecimalSum &b) = default;

    // As Decimal::toString(), for any sum.
    QString toString() const;

private:
    __extension__ using Units = __int128;
    long long m_blocks = 0; // whole multiples of 10^18
    Units m_rest = 0;       // the rest, in Decimal's units: 0 <= m_rest < 10^36
};

} // namespace ormik
