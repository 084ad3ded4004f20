// SPDX-License-Identifier: GPL-3.0-or-later
#include "verdict.h"

namespace ormik {

namespace {

// Grades a score against five thresholds; on a tie compare() returns `side`, so with side 1 a
// score of 10 counts as above a threshold of 10.
int compare(const DecimalSum &value, int side, Decimal threshold)
{
    if (value < threshold)
        return -1;
    if (value > threshold)
        return 1;
    return side;
}

} // namespace

int verdictNumber(DecimalSum score, const Thresholds &t, int side)
{
    int verdict = 0;
    if (compare(score, side, t[0]) < 0)
        verdict = 1;
    const int c2 = compare(score, side, t[1]);
    // With thresholds 10, 10, 20, 20, 30 a score of 25 gets 2 here, then 3 from the next test.
    if (c2 > 0 || (c2 == 0 && compare(score, side, t[2]) < 0))
        verdict = 2;
    const int c4 = compare(score, side, t[3]);
    if (c4 > 0 || (c4 == 0 && compare(score, side, t[4]) < 0))
        verdict = 3;
    if (compare(score, side, t[4]) >= 0)
        verdict = 4;
    return verdict;
}

} // namespace ormik
