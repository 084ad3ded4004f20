// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

namespace ormik {

// Window geometry is written in twips at 15 twips per pixel, so the numbers in the code are the
// windows' own layout units. Rounds to the nearest pixel.
constexpr int twips(int value)
{
    return (value >= 0 ? value + 7 : value - 7) / 15;
}

constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

} // namespace ormik
