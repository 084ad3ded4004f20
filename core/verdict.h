// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decimal.h"

#include <array>

namespace ormik {

// t1 to t5 of the result record, in that order.
using Thresholds = std::array<Decimal, 5>;

// The verdict (1 to 4) that a score gets, or 0 when no condition holds. The four conditions are
// tried in order and the last one that holds wins.
//
// `side` lets one evaluation stand for a whole open interval: 0 is the score itself, +1 a score
// an infinitesimal step above it, -1 one just below it.
int verdictNumber(DecimalSum score, const Thresholds &t, int side = 0);

} // namespace ormik
