// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decimal.h"
#include "verdict.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace ormik::check {

// The five thresholds of the result record, as the runner compares them (a text or an empty
// field counts as 0).
using ormik::Thresholds;

// The points that one question record adds: the answer to the question before it is scored with
// field 3, 5 or 7 of this record. A user may also press the step button with nothing selected,
// which adds nothing, so every counted record offers 0 as a fourth choice.
using RecordPoints = std::array<Decimal, 3>;

// The sums that the answers can reach. Built record by record as the set of distinct sums so far
// (never by trying every combination of answers); the set stays small for whole-number points,
// bounded by the range of the sums. When it would grow beyond the cap, only the lowest and the
// highest sum are kept and every value between them is treated as reachable.
struct ReachableScores {
    static constexpr std::size_t kDefaultCap = 100000;

    bool exact = true;
    // Exact sums, as the runner adds them.
    std::vector<DecimalSum> values; // ascending, distinct; only when exact
    DecimalSum low;
    DecimalSum high;
    // When not exact: the index (0-based) of the counted record at which the set outgrew the cap.
    std::size_t overflowAt = 0;

    // `counted` holds the points of every question record whose points count, that is every
    // question record but the first.
    static ReachableScores build(const std::vector<RecordPoints> &counted,
                                 std::size_t cap = kDefaultCap);
};

// Builds the reachable scores one record at a time, as a file is read, so that the points of a
// whole test never need to be kept. While every sum is a multiple of one unit (a whole number of
// 10^-9, the unit being the greatest common divisor of every step seen) and their range fits
// kMaxBits units, the set is a bit set and a record costs a few shifted ORs over its words; past
// that it is a sorted list, and once it holds more than the cap only its ends are kept. Memory is
// therefore bounded by kMaxBits / 8 bytes or by the cap, whatever the number of records.
class ScoreSetBuilder {
public:
    static constexpr long long kMaxBits = 1LL << 26;

    explicit ScoreSetBuilder(std::size_t cap = ReachableScores::kDefaultCap);
    ~ScoreSetBuilder();
    ScoreSetBuilder(const ScoreSetBuilder &) = delete;
    ScoreSetBuilder &operator=(const ScoreSetBuilder &) = delete;

    // Adds one counted record; true when the set outgrew the cap with this very record.
    bool add(const RecordPoints &points);
    ReachableScores finish();

private:
    enum class Mode { Bits, List, Range };
    enum class BitsResult { Added, Overflow, DoesNotFit };
    BitsResult addBits(const RecordPoints &points);
    void bitsToList();
    bool addToList(const RecordPoints &points);

    std::size_t m_cap;
    std::size_t m_records = 0;
    Mode m_mode = Mode::Bits;
    ReachableScores m_result;
    // Bit set: bit k stands for the sum m_origin + k * m_unit, in units of 10^-m_digits.
    int m_digits = 0;
    long long m_origin = 0;
    long long m_unit = 0; // 0 while every sum so far is the same
    long long m_top = 0;  // the highest bit that may be set
    std::vector<std::uint64_t> m_words;
    std::size_t m_full = 0; // the words below this one are all ones

    struct Units {
        int digits = 0; // of the point's fraction
        bool fits = false;
        long long units = 0; // in 10^-digits
    };
    static constexpr std::size_t kMaxCachedPoints = 1024;
    std::map<Decimal, Units> m_units;
};

// One row of the verdict table: a run of reachable scores, in ascending order, that all get the
// same verdict. For an exact set both ends are reachable scores and `count` says how many
// reachable scores lie in the run; for a range the ends may be open.
struct Band {
    DecimalSum low;
    DecimalSum high;
    bool lowIncluded = true;
    bool highIncluded = true;
    int verdict = 0; // 0: no verdict
    std::size_t count = 0;
};

std::vector<Band> verdictBands(const ReachableScores &scores, const Thresholds &t);

} // namespace ormik::check
