// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

namespace ormik {

// The smallest size a caption is shrunk to; a caption still too wide there is cut, never lost.
inline constexpr qreal kSmallestCaptionPoints = 6;

// Gives a button or a label `font`, or where its caption would be cut there, the largest smaller
// size of it at which the caption is whole: on one line across the control's text space, or for
// a word-wrapping label within its lines. Call it again whenever the caption changes. Returns
// whether the caption is whole; only one too long even at the smallest size is not.
bool fitCaption(QAbstractButton *control, const QFont &font);
bool fitCaption(QLabel *control, const QFont &font);
// The same within `room` (in the control's coordinates) where less of the control shows than
// its style gives the caption: a button cut by its window's outline, say.
bool fitCaption(QAbstractButton *control, const QFont &font, const QRect &room);

// The room a control's caption is drawn in, as its widget style lays the control out.
QRect captionRect(const QWidget *control);

// Whether `text` in `font` is whole in `room`: one line, or word-wrapped lines when `wrap`. A
// caption of one line is held against the width alone: a line a shade taller than its room
// loses no letter, the face's leading is part of its height.
bool captionFits(const QString &text, const QFont &font, const QRect &room, bool wrap);

} // namespace ormik
