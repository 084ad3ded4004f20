// SPDX-License-Identifier: GPL-3.0-or-later
#include "bands.h"

#include "decimal_units.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>
#include <optional>

namespace ormik::check {

namespace {

void appendPiece(std::vector<Band> &bands, const Band &piece)
{
    if (!bands.empty() && bands.back().verdict == piece.verdict) {
        bands.back().high = piece.high;
        bands.back().highIncluded = piece.highIncluded;
        bands.back().count += piece.count;
        return;
    }
    bands.push_back(piece);
}

// Points with at most this many decimals make every sum a whole number of 10^-kMaxUnitDigits.
constexpr int kMaxUnitDigits = 9;
// Far below the limit of long long, so that sums over a whole test cannot overflow.
constexpr long long kMaxUnits = 1LL << 52;

// The population count is most of the work per record once the shifts are done; the processor's
// own instruction is several times faster than the portable fallback, so it is chosen at run time.
std::size_t popcountPortable(const std::uint64_t *words, std::size_t n)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        count += std::size_t(std::popcount(words[i]));
    return count;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("popcnt"))) std::size_t popcountHardware(const std::uint64_t *words,
                                                               std::size_t n)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        count += std::size_t(__builtin_popcountll(words[i]));
    return count;
}

std::size_t popcountWords(const std::uint64_t *words, std::size_t n)
{
    static const bool hardware = __builtin_cpu_supports("popcnt");
    return hardware ? popcountHardware(words, n) : popcountPortable(words, n);
}
#else
std::size_t popcountWords(const std::uint64_t *words, std::size_t n)
{
    return popcountPortable(words, n);
}
#endif

bool scaleBy(long long &value, long long factor)
{
    if (value > kMaxUnits / factor || value < -kMaxUnits / factor)
        return false;
    value *= factor;
    return true;
}

} // namespace

ScoreSetBuilder::ScoreSetBuilder(std::size_t cap) : m_cap(cap)
{
    m_words.assign(1, 1); // the empty sum, 0
}

ScoreSetBuilder::~ScoreSetBuilder() = default;

bool ScoreSetBuilder::add(const RecordPoints &p)
{
    const Decimal zero;
    m_result.low += std::min({zero, p[0], p[1], p[2]});
    m_result.high += std::max({zero, p[0], p[1], p[2]});
    ++m_records;
    bool overflow = false;
    if (m_mode == Mode::Bits) {
        switch (addBits(p)) {
        case BitsResult::Added:
            break;
        case BitsResult::Overflow:
            overflow = true;
            break;
        case BitsResult::DoesNotFit:
            bitsToList();
            m_mode = Mode::List;
            overflow = addToList(p);
            break;
        }
    } else if (m_mode == Mode::List) {
        overflow = addToList(p);
    }
    if (overflow) {
        m_mode = Mode::Range;
        m_result.exact = false;
        m_result.overflowAt = m_records - 1;
        m_result.values.clear();
        m_result.values.shrink_to_fit();
        m_words.clear();
        m_words.shrink_to_fit();
    }
    return overflow;
}

// DoesNotFit, with the set unchanged, when this record's sums do not fit the bit set.
ScoreSetBuilder::BitsResult ScoreSetBuilder::addBits(const RecordPoints &p)
{
    // A test uses a handful of distinct points: each is turned into units once.
    std::array<const Units *, 3> own{};
    int digits = m_digits;
    for (std::size_t k = 0; k < 3; ++k) {
        auto it = m_units.find(p[k]);
        if (it == m_units.end()) {
            Units u;
            u.digits = fractionDigits(p[k]);
            if (u.digits <= kMaxUnitDigits) {
                const auto units = toUnits(p[k], u.digits, kMaxUnits);
                u.fits = units.has_value();
                u.units = units.value_or(0);
            }
            if (m_units.size() >= kMaxCachedPoints)
                m_units.clear();
            it = m_units.emplace(p[k], u).first;
        }
        own[k] = &it->second;
        if (own[k]->digits > kMaxUnitDigits || !own[k]->fits)
            return BitsResult::DoesNotFit;
        digits = std::max(digits, own[k]->digits);
    }
    // More decimals than so far: the same bits, counted in a smaller unit.
    long long origin = m_origin, unit = m_unit;
    for (int i = m_digits; i < digits; ++i) {
        if (!scaleBy(origin, 10) || !scaleBy(unit, 10))
            return BitsResult::DoesNotFit;
    }
    std::array<long long, 4> choices{};
    for (std::size_t k = 0; k < 3; ++k) {
        long long u = own[k]->units;
        for (int i = own[k]->digits; i < digits; ++i) {
            if (!scaleBy(u, 10))
                return BitsResult::DoesNotFit;
        }
        choices[k + 1] = u;
    }
    std::sort(choices.begin(), choices.end());
    long long newUnit = unit;
    for (std::size_t k = 1; k < 4; ++k)
        newUnit = std::gcd(newUnit, choices[k] - choices[0]);
    // A smaller unit spreads the bits apart: bit k becomes bit k * factor.
    const long long factor = unit == 0 || newUnit == 0 ? 1 : unit / newUnit;
    const long long highestShift = newUnit == 0 ? 0 : (choices[3] - choices[0]) / newUnit;
    if (m_top > (kMaxBits - highestShift) / factor)
        return BitsResult::DoesNotFit;
    origin += choices[0];
    if (origin > kMaxUnits || origin < -kMaxUnits)
        return BitsResult::DoesNotFit;
    const long long top = m_top * factor + highestShift;
    if (newUnit != 0 && (top > kMaxUnits / newUnit || origin + top * newUnit > kMaxUnits))
        return BitsResult::DoesNotFit;

    if (factor > 1) {
        std::vector<std::uint64_t> spread(std::size_t(top / 64 + 1), 0);
        for (std::size_t w = 0; w < m_words.size(); ++w) {
            for (std::uint64_t bits = m_words[w]; bits != 0; bits &= bits - 1) {
                const long long k = (long long)(w * 64) + std::countr_zero(bits);
                spread[std::size_t(k * factor / 64)] |= std::uint64_t(1) << (k * factor % 64);
            }
        }
        m_words.swap(spread);
        m_full = 0;
    }
    m_digits = digits;
    m_origin = origin;
    m_unit = newUnit;
    if (highestShift == 0) {
        m_top = top;
        return BitsResult::Added;
    }
    if (m_words.size() < std::size_t(top / 64 + 1))
        m_words.resize(std::max(std::size_t(top / 64 + 1), m_words.size() * 2), 0);

    std::array<long long, 3> by{};
    std::size_t shifts = 0;
    for (std::size_t k = 1; k < 4; ++k) {
        if (choices[k] != choices[k - 1])
            by[shifts++] = (choices[k] - choices[0]) / newUnit;
    }
    const auto topWord = std::size_t(top / 64);
    // From the top down, so that every word read still holds the bits before this record. Words
    // that are all ones stay so: with the usual small points the sums soon fill the whole range
    // from its low end up, and a record then costs a few words at the top instead of all of them.
    for (std::size_t w = topWord + 1; w-- > m_full;) {
        std::uint64_t acc = m_words[w];
        for (std::size_t k = 0; k < shifts; ++k) {
            const auto q = std::size_t(by[k] / 64);
            const int rem = int(by[k] % 64);
            if (q > w)
                continue;
            acc |= m_words[w - q] << rem;
            if (rem != 0 && w > q)
                acc |= m_words[w - q - 1] >> (64 - rem);
        }
        m_words[w] = acc;
    }
    m_top = top;
    while (m_full <= topWord && m_words[m_full] == ~std::uint64_t(0))
        ++m_full;
    // The set holds at most top + 1 sums, so it cannot outgrow the cap before its range does.
    if (std::size_t(top) < m_cap)
        return BitsResult::Added;
    const std::size_t count =
        64 * m_full + popcountWords(m_words.data() + m_full, topWord + 1 - m_full);
    return count > m_cap ? BitsResult::Overflow : BitsResult::Added;
}

void ScoreSetBuilder::bitsToList()
{
    // Decimal has no product; n * unit by doubling and adding, and consecutive sums (the usual
    // case) one addition apart, so a set of the cap's size is listed in a few milliseconds.
    const auto times = [](Decimal d, long long n) {
        Decimal r;
        for (; n != 0; n >>= 1, d += d) {
            if (n & 1)
                r += d;
        }
        return r;
    };
    m_result.values.clear();
    const Decimal unit = fromUnits(m_unit == 0 ? 1 : m_unit, m_digits);
    Decimal value = fromUnits(m_origin, m_digits);
    long long previous = 0;
    for (std::size_t w = 0; w < m_words.size(); ++w) {
        for (std::uint64_t bits = m_words[w]; bits != 0; bits &= bits - 1) {
            const long long k = (long long)(w * 64) + std::countr_zero(bits);
            value += k - previous == 1 ? unit : times(unit, k - previous);
            previous = k;
            m_result.values.push_back(value);
        }
    }
    m_words.clear();
    m_words.shrink_to_fit();
}

// The exact fallback: each choice shifts the whole sorted set; adding keeps the order, so the
// shifted copies are sorted and a merge of them is the next set. True when it outgrew the cap.
bool ScoreSetBuilder::addToList(const RecordPoints &p)
{
    std::array<Decimal, 4> choices{Decimal(), p[0], p[1], p[2]};
    std::sort(choices.begin(), choices.end());
    const auto n = std::size_t(std::unique(choices.begin(), choices.end()) - choices.begin());
    std::vector<DecimalSum> shifted[4], merged[3];
    for (std::size_t k = 0; k < n; ++k) {
        shifted[k].reserve(m_result.values.size());
        for (const DecimalSum &v : m_result.values)
            shifted[k].push_back(v + choices[k]);
    }
    std::set_union(shifted[0].begin(), shifted[0].end(), shifted[1].begin(), shifted[1].end(),
                   std::back_inserter(merged[0]));
    std::set_union(shifted[2].begin(), shifted[2].end(), shifted[3].begin(), shifted[3].end(),
                   std::back_inserter(merged[1]));
    std::set_union(merged[0].begin(), merged[0].end(), merged[1].begin(), merged[1].end(),
                   std::back_inserter(merged[2]));
    if (merged[2].size() > m_cap)
        return true;
    m_result.values.swap(merged[2]);
    return false;
}

ReachableScores ScoreSetBuilder::finish()
{
    if (m_mode == Mode::Bits)
        bitsToList();
    m_mode = Mode::Range;
    return std::move(m_result);
}

ReachableScores ReachableScores::build(const std::vector<RecordPoints> &counted, std::size_t cap)
{
    ScoreSetBuilder builder(cap);
    for (const RecordPoints &p : counted) {
        if (builder.add(p))
            break;
    }
    return builder.finish();
}

std::vector<Band> verdictBands(const ReachableScores &scores, const Thresholds &t)
{
    std::vector<Band> bands;
    if (scores.exact) {
        for (const DecimalSum &v : scores.values)
            appendPiece(bands, Band{v, v, true, true, verdictNumber(v, t), 1});
        return bands;
    }

    // Between two neighbouring thresholds the verdict cannot change, so the range splits into the
    // thresholds inside it and the open intervals between them.
    std::vector<DecimalSum> cuts;
    for (Decimal x : t) {
        if (x > scores.low && x < scores.high)
            cuts.push_back(x);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    cuts.push_back(scores.high);

    appendPiece(bands, Band{scores.low, scores.low, true, true, verdictNumber(scores.low, t), 0});
    DecimalSum previous = scores.low;
    for (const DecimalSum &cut : cuts) {
        if (cut == previous)
            break; // a range of a single value
        appendPiece(bands, Band{previous, cut, false, false, verdictNumber(previous, t, 1), 0});
        appendPiece(bands, Band{cut, cut, true, true, verdictNumber(cut, t), 0});
        previous = cut;
    }
    return bands;
}

} // namespace ormik::check
