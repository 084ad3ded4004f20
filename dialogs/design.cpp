// SPDX-License-Identifier: GPL-3.0-or-later
#include "design.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFocusFrame>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <array>

#ifdef ORMIK_HAVE_XCB
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

// The pictures sit in an object library that ends up inside this static library; naming their
// initialiser makes the linker keep them in every program that links it.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace ormik {

namespace {

// Wine's faces of the widths of the design's Windows sans fonts. Each is registered on its first
// use only, so a start pays for the one or two faces the main window shows, not for all.
struct WineFace {
    QStringView family;
    bool bold;
    QStringView file;
};
constexpr WineFace kWineFaces[] = {
    {u"Tahoma", false, u"tahoma.ttf"},
    {u"Tahoma", true, u"tahomabd.ttf"},
    // There is no bold face: the bold caption of the chooser's button is emboldened from this.
    {u"MS Sans Serif", false, u"ms_sans_serif.ttf"},
};

// The family that Wine's face for `wanted` was registered under, or an empty string where it is
// not installed or not a Wine family.
QString wineFamily(const FontSpec &wanted)
{
    static std::array<QString, std::size(kWineFaces)> families;
    static std::array<bool, std::size(kWineFaces)> tried{};
    std::size_t chosen = std::size(kWineFaces);
    for (std::size_t i = 0; i < std::size(kWineFaces); ++i) {
        const WineFace &face = kWineFaces[i];
        if (face.family != wanted.family)
            continue;
        if (face.bold == wanted.bold || chosen == std::size(kWineFaces))
            chosen = i;
    }
    if (chosen == std::size(kWineFaces))
        return {};
    if (!tried[chosen]) {
        tried[chosen] = true;
        const QString path = kWineFontFolder.toString() + u'/' + kWineFaces[chosen].file.toString();
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList names =
            id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        families[chosen] = names.isEmpty() ? QString() : names.first();
    }
    return families[chosen];
}

} // namespace

QFont designFont(const FontSpec &wanted)
{
    QString family = wineFamily(wanted);
    if (family.isEmpty()) {
        // Asking fontconfig for a missing family costs a search at every start, and for
        // "MS Sans Serif" it finds a wide sans that cuts captions; a face of the same widths,
        // named directly, avoids both.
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
        if (!QFontDatabase::hasFamily(family)) {
            for (const auto &standIn : kStandIns) {
                if (wanted.family == standIn.family &&
                    QFontDatabase::hasFamily(standIn.stand_in.toString()))
                    family = standIn.stand_in.toString();
            }
        }
    }
    QFont font(family);
    font.setPointSizeF(wanted.points);
    font.setWeight(wanted.bold ? QFont::Bold : QFont::Normal);
    return font;
}

QRect captionRect(const QWidget *control)
{
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->contentsRect();
    const auto *button = qobject_cast<const QAbstractButton *>(control);
    if (!button)
        return control->rect();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QRadioButton *>(button))
        element = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<const QCheckBox *>(button))
        element = QStyle::SE_CheckBoxContents;
    return button->style()->subElementRect(element, &option, button);
}

bool captionFits(const QString &text, const QFont &font, const QRect &room, bool wrap)
{
    const QFontMetricsF metrics(font);
    if (wrap) {
        const QRectF needed = metrics.boundingRect(QRectF(0, 0, room.width(), 1e6),
                                                   Qt::TextWordWrap | Qt::AlignLeft, text);
        return needed.width() <= room.width() && needed.height() <= room.height();
    }
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        if (metrics.horizontalAdvance(line) > room.width())
            return false;
    }
    // A caption of one line is held against the width alone: a line a shade taller than its
    // room loses no letter, the face's leading is part of its height.
    return lines.size() == 1 ||
           metrics.height() + (lines.size() - 1) * metrics.lineSpacing() <= room.height();
}

namespace {

// The largest size of `font`, in quarter points down to the smallest caption size, at which the
// caption is whole; the smallest size where none is.
QFont fittedFont(const QString &text, QFont font, const QRect &room, bool wrap)
{
    while (!captionFits(text, font, room, wrap) &&
           font.pointSizeF() - 0.25 >= kSmallestCaptionPoints)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    return font;
}

} // namespace

bool fitCaption(QAbstractButton *control, const QFont &font)
{
    const QRect room = captionRect(control);
    control->setFont(fittedFont(control->text(), font, room, false));
    return captionFits(control->text(), control->font(), room, false);
}

bool fitCaption(QLabel *control, const QFont &font)
{
    const QRect room = captionRect(control);
    control->setFont(fittedFont(control->text(), font, room, control->wordWrap()));
    return captionFits(control->text(), control->font(), room, control->wordWrap());
}

void setColours(QWidget *widget, const QColor &back, const QColor &text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, back);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
    widget->setBackgroundRole(QPalette::Window);
    widget->setAutoFillBackground(true);
}

void setFaceColour(QPushButton *button, const QColor &face)
{
    // Most widget styles draw buttons from their own pictures and ignore the palette; a style
    // sheet is obeyed by all of them.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black;"
                                         " border: 2px outset %1; }"
                                         // A focus mark that shows on every face colour.
                                         "QPushButton:focus { border: 2px solid black; }"
                                         "QPushButton:pressed { border-style: inset; }")
                              .arg(face.name()));
}

namespace {

// Fusion marks the focus of a check box or of a plain button by little more than a shade of its
// highlight colour, which hardly shows on the designs' colours. Those controls get a ring in the
// window's text colour round them while they have the focus; the others mark it themselves
// (the lists' frames and the face-coloured buttons' black edge).
void markFocus(QWidget *window)
{
    auto *ring = new QFocusFrame(window);
    ring->setObjectName(QStringLiteral("qt_focus_ring"));
    QObject::connect(qApp, &QApplication::focusChanged, ring,
                     [window, ring](QWidget *, QWidget *now) {
                         const bool unmarked =
                             now && now->window() == window &&
                             (qobject_cast<QCheckBox *>(now) ||
                              (qobject_cast<QPushButton *>(now) && now->styleSheet().isEmpty()));
                         ring->setWidget(unmarked ? now : nullptr);
                     });
}

} // namespace

void setUpWindow(QWidget *window, const QString &name, const QString &caption,
                 const QString &largeIcon, const QString &smallIcon, const QColor &back)
{
    static const bool initialised = (initResources(), true);
    Q_UNUSED(initialised);
    window->setObjectName(name);
    window->setWindowTitle(caption);
    QIcon icon;
    icon.addFile(largeIcon, QSize(32, 32));
    icon.addFile(smallIcon, QSize(16, 16));
    window->setWindowIcon(icon);
    window->setAttribute(Qt::WA_DeleteOnClose);
    setColours(window, back);
    window->setFont(designFont(kDialogFont));
    markFocus(window);
}

#ifdef ORMIK_HAVE_XCB
namespace {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, false, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

void hideFromTaskbar(QWidget *window)
{
    // Other platforms (offscreen among them) may offer the interface without a connection.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window->isWindow())
        return;
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, xcb_window_t(window->winId()), state,
                        XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
    xcb_flush(connection);
}
#else
void hideFromTaskbar(QWidget *) {}
#endif

} // namespace ormik
