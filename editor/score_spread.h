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
    // More sums than kMaxScores (judged from the range the points span): nothing counted.
    bool tooMany = false;
};

ScoreSpread scoreSpread(const QuestionnaireDraft &draft);
// The same from the answers' points alone, which another thread may hold.
using AnswerPoints = std::array<Decimal, 3>;
ScoreSpread scoreSpread(const std::vector<AnswerPoints> &points, const Thresholds &thresholds);
std::vector<AnswerPoints> answerPoints(const QuestionnaireDraft &draft);

} // namespace ormik::editor
