// SPDX-License-Identifier: GPL-3.0-or-later
#include "decimal.h"

#include <algorithm>
#include <array>

namespace ormik {

namespace {

__extension__ using Units = __int128;

constexpr Units pow10(int n)
{
    Units r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

constexpr Units kScale = pow10(Decimal::kFractionDigits);
// Sums clamp here, far below the int128 limit, so a saturated value still compares sensibly.
constexpr Units kLimit = pow10(Decimal::kFractionDigits + Decimal::kIntegerDigits + 1);

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// So that a short number scales with one multiplication.
constexpr auto kPow10 = [] {
    std::array<Units, Decimal::kFractionDigits + 1> powers{};
    for (std::size_t n = 0; n < powers.size(); ++n)
        powers[n] = pow10(int(n));
    return powers;
}();

} // namespace

Decimal Decimal::fromInt(long long value)
{
    return Decimal(Units(value) * kScale);
}

// Nearly every number in a test is this short. With at most 18 characters all the digits fit in
// 64 bits and neither part can have too many, so one pass decides.
std::optional<Decimal> Decimal::parseShort(std::string_view text)
{
    size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    const bool negative = i == 1;
    const size_t intBegin = i;
    long long digits = 0;
    while (i < text.size() && isDigit(text[i]))
        digits = digits * 10 + (text[i++] - '0');
    if (i == intBegin)
        return std::nullopt;
    int fractionDigits = 0;
    if (i < text.size()) {
        if (text[i] != '.')
            return std::nullopt;
        const size_t fracBegin = ++i;
        while (i < text.size() && isDigit(text[i]))
            digits = digits * 10 + (text[i++] - '0');
        fractionDigits = int(i - fracBegin);
        if (fractionDigits == 0 || i != text.size())
            return std::nullopt;
    }
    const Units units = Units(digits) * kPow10[kFractionDigits - fractionDigits];
    return Decimal(negative ? -units : units);
}

std::optional<Decimal> Decimal::parse(std::string_view text)
{
    if (text.size() <= size_t(kIntegerDigits))
        return parseShort(text);
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    const size_t intBegin = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    std::string_view intPart = text.substr(intBegin, i - intBegin);
    std::string_view fracPart;
    if (intPart.empty())
        return std::nullopt;
    if (i < text.size()) {
        if (text[i] != '.')
            return std::nullopt;
        const size_t fracBegin = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        fracPart = text.substr(fracBegin, i - fracBegin);
        if (fracPart.empty() || i != text.size())
            return std::nullopt;
    }
    // Leading and trailing zeros carry no digits of the value, so they never make it "too long".
    intPart.remove_prefix(std::min(intPart.find_first_not_of('0'), intPart.size()));
    const size_t lastNonZero = fracPart.find_last_not_of('0');
    fracPart = lastNonZero == std::string_view::npos ? std::string_view()
                                                     : fracPart.substr(0, lastNonZero + 1);
    if (intPart.size() > size_t(kIntegerDigits) || fracPart.size() > size_t(kFractionDigits))
        return std::nullopt;

    Units units = 0;
    for (char c : intPart)
        units = units * 10 + (c - '0');
    units *= kScale;
    Units frac = 0;
    for (char c : fracPart)
        frac = frac * 10 + (c - '0');
    units += frac * pow10(kFractionDigits - int(fracPart.size()));
    return Decimal(negative ? -units : units);
}

Decimal Decimal::operator+(Decimal other) const
{
    return Decimal(std::clamp<Units>(m_units + other.m_units, -kLimit, kLimit));
}

Decimal Decimal::operator-() const
{
    return Decimal(-m_units);
}

bool Decimal::isSaturated() const
{
    return m_units == kLimit || m_units == -kLimit;
}

namespace {

// 10^18 in Decimal's units: a DecimalSum's block.
constexpr Units kBlock = pow10(Decimal::kFractionDigits + Decimal::kIntegerDigits);

// `magnitude` is `blocks` * 10^18 + `rest` / 10^18, with 0 <= rest < kBlock; the blocks come
// first only when there are any, so that a Decimal and a DecimalSum of it read the same.
QString magnitudeText(unsigned long long blocks, Units rest)
{
    Units whole = rest / kScale;
    Units frac = rest % kScale;
    QString digits;
    const int wholeDigits = Decimal::kIntegerDigits;
    int written = 0;
    do {
        digits.prepend(QChar(u'0' + int(whole % 10)));
        whole /= 10;
        ++written;
    } while (whole != 0 || (blocks != 0 && written < wholeDigits));
    if (blocks != 0)
        digits.prepend(QString::number(blocks));
    if (frac != 0) {
        QString fd(Decimal::kFractionDigits, u'0');
        for (int k = Decimal::kFractionDigits - 1; k >= 0; --k) {
            fd[k] = QChar(u'0' + int(frac % 10));
            frac /= 10;
        }
        while (fd.endsWith(u'0'))
            fd.chop(1);
        digits += u'.' + fd;
    }
    return digits;
}

} // namespace

DecimalSum::DecimalSum(Decimal value)
{
    *this += value;
}

DecimalSum &DecimalSum::operator+=(Decimal value)
{
    // A field's number lies within (-kBlock, kBlock), so the new rest lies in (-kBlock,
    // 2 * kBlock) and one turn of a loop below puts it back.
    // A saturated Decimal (a sum of Decimals made elsewhere) may lie further out: a few turns.
    m_rest += value.m_units;
    while (m_rest >= kBlock) {
        m_rest -= kBlock;
        ++m_blocks;
    }
    while (m_rest < 0) {
        m_rest += kBlock;
        --m_blocks;
    }
    return *this;
}

QString DecimalSum::toString() const
{
    if (m_blocks >= 0)
        return magnitudeText(static_cast<unsigned long long>(m_blocks), m_rest);
    // -(b * B + r) with b < 0 is (-b - 1) * B + (B - r), or -b * B when r is 0.
    const unsigned long long blocks = 0ULL - static_cast<unsigned long long>(m_blocks);
    const QString text =
        m_rest == 0 ? magnitudeText(blocks, 0) : magnitudeText(blocks - 1, kBlock - m_rest);
    return u'-' + text;
}

QString Decimal::toString() const
{
    Units magnitude = m_units < 0 ? -m_units : m_units;
    Units whole = magnitude / kScale;
    Units frac = magnitude % kScale;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(whole % 10)));
        whole /= 10;
    } while (whole != 0);
    if (frac != 0) {
        QString fd(kFractionDigits, u'0');
        for (int k = kFractionDigits - 1; k >= 0; --k) {
            fd[k] = QChar(u'0' + int(frac % 10));
            frac /= 10;
        }
        while (fd.endsWith(u'0'))
            fd.chop(1);
        digits += u'.' + fd;
    }
    if (m_units < 0)
        digits.prepend(u'-');
    return digits;
}

} // namespace ormik
