// SPDX-License-Identifier: GPL-3.0-or-later
#include "score_spread.h"

#include "decimal_units.h"

#include <map>
#include <numeric>

namespace ormik::editor {

namespace {

// Points as whole multiples of 10^-digits, when they all are with few enough digits that the
// sums fit: the usual case, counted in a dense array.
constexpr int kMaxDigits = 6;
constexpr long long kMaxUnits = 1'000'000'000'000LL; // per answer, in 10^-digits
// Few questions with far-apart points span a wide range but reach few sums: counted one sum at
// a time, which stays quick for so few.
constexpr std::size_t kSparseQuestions = 100;

// Any points: a map of the sums seen so far, cut off once there are too many.
ScoreSpread sparseSpread(const std::vector<AnswerPoints> &points, const Thresholds &t)
{
    ScoreSpread spread;
    std::map<DecimalSum, double> sums{{DecimalSum(), 1.0}};
    for (const AnswerPoints &q : points) {
        std::map<DecimalSum, double> next;
        for (const auto &[sum, count] : sums) {
            for (const Decimal &a : q)
                next[sum + a] += count;
        }
        if (next.size() > ScoreSpread::kMaxScores) {
            spread.tooMany = true;
            return spread;
        }
        sums.swap(next);
    }
    for (const auto &[sum, count] : sums)
        spread.scores.push_back({sum, count, verdictNumber(sum, t)});
    return spread;
}

} // namespace

std::vector<AnswerPoints> answerPoints(const QuestionnaireDraft &draft)
{
    std::vector<AnswerPoints> points;
    points.reserve(draft.questions.size());
    for (const Question &q : draft.questions)
        points.push_back({q.answers[0].points.number(), q.answers[1].points.number(),
                          q.answers[2].points.number()});
    return points;
}

ScoreSpread scoreSpread(const QuestionnaireDraft &draft)
{
    return scoreSpread(answerPoints(draft), draft.numericThresholds());
}

ScoreSpread scoreSpread(const std::vector<AnswerPoints> &points, const Thresholds &t)
{
    int digits = 0;
    for (const AnswerPoints &q : points) {
        for (const Decimal &a : q)
            digits = std::max(digits, fractionDigits(a));
    }
    if (digits > kMaxDigits)
        return sparseSpread(points, t);

    // Every answer in steps of the points' greatest common step, so that 0, 5, 10 take three
    // cells and not eleven.
    std::vector<std::array<long long, 3>> steps;
    steps.reserve(points.size());
    long long step = 0;
    for (const AnswerPoints &q : points) {
        std::array<long long, 3> u{};
        for (std::size_t k = 0; k < 3; ++k) {
            const auto n = toUnits(q[k], digits, kMaxUnits);
            if (!n)
                return sparseSpread(points, t);
            u[k] = *n;
            step = std::gcd(step, *n < 0 ? -*n : *n);
        }
        steps.push_back(u);
    }
    if (step == 0)
        step = 1;

    // The range of sums decides "too many" before anything is counted: a long test answers at
    // once instead of after counting ten thousand questions.
    long long low = 0, high = 0;
    for (auto &u : steps) {
        for (long long &n : u)
            n /= step;
        low += *std::min_element(u.begin(), u.end());
        high += *std::max_element(u.begin(), u.end());
        if (high - low >= qint64(ScoreSpread::kMaxScores)) {
            if (points.size() <= kSparseQuestions)
                return sparseSpread(points, t);
            ScoreSpread spread;
            spread.tooMany = true;
            return spread;
        }
    }

    // cells[i] counts the ways to reach low-so-far + i.
    std::vector<double> cells{1.0}, next;
    long long offset = 0; // the lowest sum so far
    for (const auto &u : steps) {
        const long long lo = *std::min_element(u.begin(), u.end());
        const long long width = *std::max_element(u.begin(), u.end()) - lo;
        next.assign(cells.size() + std::size_t(width), 0.0);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i] == 0)
                continue;
            for (long long n : u)
                next[i + std::size_t(n - lo)] += cells[i];
        }
        cells.swap(next);
        offset += lo;
    }
    ScoreSpread spread;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i] == 0)
            continue;
        const Decimal score = fromUnits((offset + qint64(i)) * step, digits);
        spread.scores.push_back({score, cells[i], verdictNumber(score, t)});
    }
    return spread;
}

} // namespace ormik::editor
