// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_fonts.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include <array>

namespace ormik {

namespace {

// Wine's faces of the widths of the Windows sans fonts the windows name, registered on the first
// use of any of them.
struct WineFace {
    QStringView family;
    bool bold;
    QStringView file;
};
constexpr WineFace kWineFaces[] = {
    {u"Tahoma", false, u"tahoma.ttf"},
    {u"Tahoma", true, u"tahomabd.ttf"},
};

// Wine's "MS Sans Serif" is a bitmap face (strikes of 13, 16 and 20 pixels): it neither scales
// with the display nor prints (its glyphs come out a point high), and drawn at a printer's
// resolution it spoils the glyph cache that the screen shares. Windows itself maps its dialog
// font to Tahoma, which Wine has as outlines: the family stands in for it. Only scalable faces
// may be registered here.
QStringView wineName(QStringView family)
{
    return family == u"MS Sans Serif" ? QStringView(u"Tahoma") : family;
}

// The family that Wine's face for `wanted` was registered under, or an empty string where it is
// not installed or not a Wine family.
QString wineFamily(const FontChoice &wanted)
{
    // All at once: each face added makes Qt drop every font it has made so far, so a face added
    // after the main window has measured its captions would have their fonts made again.
    static const std::array<QString, std::size(kWineFaces)> families = [] {
        std::array<QString, std::size(kWineFaces)> registered;
        for (std::size_t i = 0; i < std::size(kWineFaces); ++i) {
            const QString path = kWineFontFolder.toString() + u'/' + kWineFaces[i].file.toString();
            const int id = QFontDatabase::addApplicationFont(path);
            const QStringList names =
                id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
            registered[i] = names.isEmpty() ? QString() : names.first();
        }
        return registered;
    }();
    std::size_t chosen = std::size(kWineFaces);
    for (std::size_t i = 0; i < std::size(kWineFaces); ++i) {
        const WineFace &face = kWineFaces[i];
        if (face.family != wineName(wanted.family))
            continue;
        if (face.bold == wanted.bold || chosen == std::size(kWineFaces))
            chosen = i;
    }
    if (chosen == std::size(kWineFaces))
        return {};
    return families[chosen];
}

} // namespace

QFont layoutFont(const FontChoice &wanted)
{
    QString family = wineFamily(wanted);
    if (family.isEmpty()) {
        // Asking fontconfig for a missing family costs a search at every start, and for
        // "MS Sans Serif" it finds a wide sans that cuts captions; a face of the same widths,
        // named directly, avoids both. So does not asking whether a family is there: every
        // such question runs fontconfig's whole substitution.
        static const struct {
            QStringView family;
            QStringView stand_in;
        } kStandIns[] = {
            {u"Times New Roman", u"Liberation Serif"},
            {u"Courier New", u"Liberation Mono"},
            {u"MS Sans Serif", u"Liberation Sans"},
            {u"Arial", u"Liberation Sans"},
            {u"Tahoma", u"DejaVu Sans"},
        };
        family = wanted.family.toString();
        for (const auto &standIn : kStandIns) {
            if (wanted.family == standIn.family)
                family = standIn.stand_in.toString();
        }
    }
    QFont font(family);
    font.setPointSizeF(wanted.points);
    font.setWeight(wanted.bold ? QFont::Bold : QFont::Normal);
    return font;
}

} // namespace ormik
