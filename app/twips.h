// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

namespace ormik {

// The main window is designed in twips at 15 twips per pixel. Writing its places in twips lets a
// reader hold the code against the design; every number in it divides by 15 exactly.
constexpr int kTwipsPerPixel = 15;

constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
            height / kTwipsPerPixel};
}

} // namespace ormik
