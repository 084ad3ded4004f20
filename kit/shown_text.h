// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace ormik {

// A test file may put up to a mebibyte without a single break into one field, and Qt's text
// layout takes minutes over such a line, with the window frozen. What a control shows is
// therefore cut to a length that lays out at once; what the program keeps and hands on (the
// text area's content for the runner, the clipboard) stays whole.
inline constexpr qsizetype kMaxShownText = 4096;
inline constexpr qsizetype kMaxShownCaption = 512;

inline QString shownText(const QString &text, qsizetype limit = kMaxShownText)
{
    if (text.size() <= limit)
        return text;
    return text.left(limit) + QChar(0x2026); // an ellipsis says that there is more
}

} // namespace ormik
