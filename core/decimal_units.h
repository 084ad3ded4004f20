// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decimal.h"

#include <optional>

namespace ormik {

// Points as whole multiples of 10^-digits, so that sums of a whole test can be counted in an array
// or a bit set: the checker's reachable scores and the editor's bands picture count them so.

// How many digits `d` has after its point, as written without trailing zeros.
int fractionDigits(const Decimal &d);

// `d` in units of 10^-digits (digits at least fractionDigits(d)), or nothing when its magnitude
// would pass `limit` units.
std::optional<long long> toUnits(const Decimal &d, int digits, long long limit);

// The Decimal that `units` of 10^-digits make.
Decimal fromUnits(long long units, int digits);

} // namespace ormik
