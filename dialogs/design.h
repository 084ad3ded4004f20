// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "twips.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringView>

class QFont;
class QLabel;
class QAbstractButton;
class QPushButton;
class QWidget;

namespace ormik {

// A font as the design names it. "Tahoma" and "MS Sans Serif" are Wine's faces of the same widths,
// registered with the program on first use; the other families are taken from fontconfig, with a
// face of the same widths where the family itself is missing.
struct FontSpec {
    QStringView family;
    qreal points;
    bool bold;
};
QFont designFont(const FontSpec &wanted);

// Where Wine's stand-ins for the Windows sans faces are installed (Debian's fonts-wine); not on
// fontconfig's path, so only this program sees them.
inline constexpr QStringView kWineFontFolder = u"/usr/share/wine/fonts";

// The smallest size a caption is shrunk to; a caption still too wide there is cut, never lost.
inline constexpr qreal kSmallestCaptionPoints = 6;

// Gives a button or a label `font`, or where its caption would be cut there, the largest smaller
// size of it at which the caption is whole: on one line across the control's text space, or for
// a word-wrapping label within its lines. Call it again whenever the caption changes. Returns
// whether the caption is whole; only one too long even at the smallest size is not.
bool fitCaption(QAbstractButton *control, const QFont &font);
bool fitCaption(QLabel *control, const QFont &font);

// The room a control's caption is drawn in, as its widget style lays the control out.
QRect captionRect(const QWidget *control);
// Whether `text` in `font` is whole in `room`: one line, or word-wrapped lines when `wrap`.
bool captionFits(const QString &text, const QFont &font, const QRect &room, bool wrap);

// The font of every control that the design gives no font of its own: the classic dialog font.
constexpr FontSpec kDialogFont{u"MS Sans Serif", 8.25, false};

// The designs fix back colours; the text colour is fixed with them, or a dark desktop theme
// would put light text on the light back colour. The back colour fills the widget, buttons
// such as check boxes included.
void setColours(QWidget *widget, const QColor &back, const QColor &text = Qt::black);

// A button in the graphical style: its face takes the design's colour under any widget style.
void setFaceColour(QPushButton *button, const QColor &face);

// What every window here shares: its design name, caption, icon of 32 and 16 pixels, back colour
// and dialog font, and that closing it destroys it. Every window calls this before it shows any
// other picture, so this is also where the compiled-in pictures are made available.
void setUpWindow(QWidget *window, const QString &name, const QString &caption,
                 const QString &largeIcon, const QString &smallIcon, const QColor &back);

// Adds _NET_WM_STATE_SKIP_TASKBAR to a top-level window that is not shown yet: no taskbar entry
// on X11. Qt::Tool alone marks the window as a utility window, which some taskbars still list;
// Qt keeps the added state when it sets the window's state at mapping. Elsewhere it does nothing.
void hideFromTaskbar(QWidget *window);

} // namespace ormik
