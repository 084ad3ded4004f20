// SPDX-License-Identifier: GPL-3.0-or-later
#include "bands.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <bit>
#include <cstdint>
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

// Whole-number points, or points with a few decimals, make every sum a multiple of one small
// unit. The sums then fit a bit set over their range, and adding a record's choices is a few
// shifted ORs of machine words.
constexpr int kMaxUnitDigits = 9;
constexpr long long kMaxBits = 1LL << 22;

int fractionDigits(Decimal d)
{
    const QString s = d.toString();
    const qsizetype point = s.indexOf(u'.');
    return point < 0 ? 0 : int(s.size() - point - 1);
}

std::optional<long long> toUnits(Decimal d, int digits)
{
    QString s = d.toString();
    const qsizetype point = s.indexOf(u'.');
    const int have = point < 0 ? 0 : int(s.size() - point - 1);
    if (point >= 0)
        s.remove(point, 1);
    s += QString(digits - have, u'0');
    bool ok = false;
    const long long units = s.toLongLong(&ok);
    // Far below the limit of long long, so that sums over a whole test cannot overflow.
    if (!ok || units > (1LL << 52) || units < -(1LL << 52))
        return std::nullopt;
    return units;
}

Decimal fromUnits(long long units, int digits)
{
    if (digits == 0)
        return Decimal::fromInt(units);
    const bool negative = units < 0;
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(units) : units;
    unsigned long long scale = 1;
    for (int i = 0; i < digits; ++i)
        scale *= 10;
    const QByteArray text = (negative ? QByteArray("-") : QByteArray()) +
                            QByteArray::number(magnitude / scale) + '.' +
                            QByteArray::number(magnitude % scale).rightJustified(digits, '0');
    return Decimal::parse(std::string_view(text.constData(), std::size_t(text.size())))
        .value_or(Decimal());
}

bool buildByBits(const std::vector<RecordPoints> &counted, std::size_t cap, ReachableScores &r)
{
    int digits = 0;
    for (const RecordPoints &p : counted) {
        for (Decimal d : p)
            digits = std::max(digits, fractionDigits(d));
    }
    if (digits > kMaxUnitDigits)
        return false;

    // Bit k stands for the sum origin + k units, origin being the lowest sum. A record's four
    // choices (nothing, or one of its three answers) become shifts above its lowest choice; the
    // lowest one is a shift of 0 and keeps the bits where they are.
    struct Shifts {
        std::array<long long, 3> by{};
        std::size_t count = 0;
        long long highest = 0;
    };
    std::vector<Shifts> records;
    records.reserve(counted.size());
    long long origin = 0, span = 0;
    for (const RecordPoints &p : counted) {
        std::array<long long, 4> units{};
        for (std::size_t k = 0; k < 3; ++k) {
            const auto u = toUnits(p[k], digits);
            if (!u)
                return false;
            units[k + 1] = *u;
        }
        std::sort(units.begin(), units.end());
        Shifts shifts;
        for (std::size_t k = 1; k < 4; ++k) {
            if (units[k] != units[k - 1])
                shifts.by[shifts.count++] = units[k] - units[0];
        }
        shifts.highest = units[3] - units[0];
        origin += units[0];
        span += shifts.highest;
        if (span >= kMaxBits)
            return false;
        records.push_back(shifts);
    }

    std::vector<std::uint64_t> words(std::size_t(span / 64 + 1), 0);
    words[0] = 1;
    std::size_t topWord = 0;
    long long top = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Shifts &shifts = records[i];
        top += shifts.highest;
        topWord = std::size_t(top / 64);
        // From the top down, so that every word read still holds the bits before this record.
        for (std::size_t w = topWord + 1; w-- > 0;) {
            std::uint64_t acc = words[w];
            for (std::size_t k = 0; k < shifts.count; ++k) {
                const auto q = std::size_t(shifts.by[k] / 64);
                const int rem = int(shifts.by[k] % 64);
                if (q > w)
                    continue;
                acc |= words[w - q] << rem;
                if (rem != 0 && w > q)
                    acc |= words[w - q - 1] >> (64 - rem);
            }
            words[w] = acc;
        }
        std::size_t count = 0;
        for (std::size_t w = 0; w <= topWord; ++w)
            count += std::size_t(std::popcount(words[w]));
        if (count > cap) {
            r.exact = false;
            r.overflowAt = i;
            return true;
        }
    }
    for (std::size_t w = 0; w <= topWord; ++w) {
        for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
            r.values.push_back(
                fromUnits(origin + (long long)(w * 64) + std::countr_zero(bits), digits));
    }
    return true;
}

} // namespace

ReachableScores ReachableScores::build(const std::vector<RecordPoints> &counted, std::size_t cap)
{
    ReachableScores r;
    for (const RecordPoints &p : counted) {
        const Decimal zero;
        r.low += std::min({zero, p[0], p[1], p[2]});
        r.high += std::max({zero, p[0], p[1], p[2]});
    }
    if (buildByBits(counted, cap, r))
        return r;

    r.values = {Decimal()};
    std::vector<Decimal> shifted[4], merged[3];
    for (std::size_t i = 0; i < counted.size(); ++i) {
        std::array<Decimal, 4> choices{Decimal(), counted[i][0], counted[i][1], counted[i][2]};
        std::sort(choices.begin(), choices.end());
        const auto n = std::size_t(std::unique(choices.begin(), choices.end()) - choices.begin());

        // Each choice shifts the whole set; adding keeps the order, so the shifted copies are
        // sorted and a merge of them is the next set.
        for (std::size_t k = 0; k < 4; ++k) {
            shifted[k].clear();
            if (k < n) {
                shifted[k].reserve(r.values.size());
                for (Decimal v : r.values)
                    shifted[k].push_back(v + choices[k]);
            }
        }
        for (std::size_t k = 0; k < 3; ++k)
            merged[k].clear();
        std::set_union(shifted[0].begin(), shifted[0].end(), shifted[1].begin(), shifted[1].end(),
                       std::back_inserter(merged[0]));
        std::set_union(shifted[2].begin(), shifted[2].end(), shifted[3].begin(), shifted[3].end(),
                       std::back_inserter(merged[1]));
        std::set_union(merged[0].begin(), merged[0].end(), merged[1].begin(), merged[1].end(),
                       std::back_inserter(merged[2]));
        // Saturated sums can coincide within one shifted copy.
        merged[2].erase(std::unique(merged[2].begin(), merged[2].end()), merged[2].end());
        if (merged[2].size() > cap) {
            r.exact = false;
            r.overflowAt = i;
            r.values.clear();
            r.values.shrink_to_fit();
            break;
        }
        r.values.swap(merged[2]);
    }
    return r;
}

std::vector<Band> verdictBands(const ReachableScores &scores, const Thresholds &t)
{
    std::vector<Band> bands;
    if (scores.exact) {
        for (Decimal v : scores.values)
            appendPiece(bands, Band{v, v, true, true, verdictNumber(v, t), 1});
        return bands;
    }

    // Between two neighbouring thresholds the verdict cannot change, so the range splits into the
    // thresholds inside it and the open intervals between them.
    std::vector<Decimal> cuts;
    for (Decimal x : t) {
        if (x > scores.low && x < scores.high)
            cuts.push_back(x);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    cuts.push_back(scores.high);

    appendPiece(bands, Band{scores.low, scores.low, true, true, verdictNumber(scores.low, t), 0});
    Decimal previous = scores.low;
    for (Decimal cut : cuts) {
        if (cut == previous)
            break; // a range of a single value
        appendPiece(bands, Band{previous, cut, false, false, verdictNumber(previous, t, 1), 0});
        appendPiece(bands, Band{cut, cut, true, true, verdictNumber(cut, t), 0});
        previous = cut;
    }
    return bands;
}

} // namespace ormik::check
