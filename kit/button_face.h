// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QRect>

class QPushButton;
class QWidget;

namespace ormik {

// The edge drawn around a coloured button face; it turns black all round while the button has the
// focus, a mark that shows on every face colour, and sinks while it is pressed.
enum class ButtonEdge {
    Raised, // white above and left, dark grey below and right: the main window's buttons
    Outset, // a lighter shade of the face above and left, the face itself below and right
};

// A button in the graphical style: its face takes its fixed colour under any widget style.
// The colour lives in the button's palette and a shared proxy of the application's style paints
// it, which costs nothing at start, unlike a style sheet. The caption is fixed with the face, in
// `text`, whatever the desktop theme (a dark one would put light text on a light face); disabled,
// in a shade between the two that still reads at 4.5:1 on the faces the windows use.
void setFaceColour(QPushButton *button, const QColor &face, ButtonEdge edge,
                   const QColor &text = Qt::black);

// Where only `shown` of a coloured button shows (in its own coordinates; a window's outline cuts
// the rest away), its focus edge stands round that part too, or the focus could not be seen.
void setShownPart(QPushButton *button, const QRect &shown);

// Whether `widget` is a button whose face setFaceColour() paints (its edge marks the focus).
bool hasFaceColour(const QWidget *widget);

} // namespace ormik
