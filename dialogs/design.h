// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "twips.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringView>

class QPushButton;
class QWidget;

namespace ormik {

// A font as the design names it; where the family is missing, fontconfig's alias stands in.
struct FontSpec {
    QStringView family;
    qreal points;
    bool bold;
};
QFont designFont(const FontSpec &wanted);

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

} // namespace ormik
