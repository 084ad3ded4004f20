// SPDX-License-Identifier: GPL-3.0-or-later
#include "score_spread.h"

#include <map>

namespace ormik::editor {

ScoreSpread scoreSpread(const QuestionnaireDraft &draft)
{
    ScoreSpread spread;
    std::map<DecimalSum, double> sums{{DecimalSum(), 1.0}};
    for (const Question &q : draft.questions) {
        std::map<DecimalSum, double> next;
        for (const auto &[sum, count] : sums) {
            for (const Answer &a : q.answers)
                next[sum + a.points.number()] += count;
        }
        if (next.size() > ScoreSpread::kMaxScores) {
            spread.tooMany = true;
            return spread;
        }
        sums.swap(next);
    }
    const Thresholds t = draft.numericThresholds();
    for (const auto &[sum, count] : sums)
        spread.scores.push_back({sum, count, verdictNumber(sum, t)});
    return spread;
}

} // namespace ormik::editor
