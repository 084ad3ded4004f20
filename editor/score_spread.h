// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "questionnaire_draft.h"

#include <vector>

namespace ormik::editor {

// How many ways of answering every question give each total score, ascending by score: what the
// bands picture draws. Counts are doubles, since with many questions they outgrow any integer.
struct ScoreCount {
    DecimalSum score;
    double combinations = 0;
    int verdict = 0; // 0: no verdict, as verdictNumber() says
};

struct ScoreSpread {
    static constexpr std::size_t kMaxScores = 20000;
    std::vector<ScoreCount> scores;
    bool tooMany = false; // more distinct sums than kMaxScores: nothing counted
};

ScoreSpread scoreSpread(const QuestionnaireDraft &draft);

} // namespace ormik::editor
