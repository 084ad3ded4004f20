// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QStringView>

namespace ormik {

// A font as a window's layout names it. "Tahoma" is Wine's face, registered with the program on
// first use, and it stands in for "MS Sans Serif" too, as on Windows itself: every face drawn is
// scalable, so it follows the display's scale and prints. The other families are taken from
// fontconfig, with a face of the same widths where the family itself is missing.
struct FontChoice {
    QStringView family;
    qreal points;
    bool bold;
};
QFont layoutFont(const FontChoice &wanted);

// Where Wine's stand-ins for the Windows sans faces are installed (Debian's fonts-wine); not on
// fontconfig's path, so only this program sees them.
inline constexpr QStringView kWineFontFolder = u"/usr/share/wine/fonts";

// The font of every control that is given no font of its own: the classic dialog font.
constexpr FontChoice kDialogFont{u"MS Sans Serif", 8.25, false};

} // namespace ormik
