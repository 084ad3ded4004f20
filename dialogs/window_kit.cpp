// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_kit.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusFrame>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPolygon>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>

#include <array>

#ifdef ORMIK_HAVE_XCB
#include "x11_calls.h"
#endif

// Outside the namespace: Q_INIT_RESOURCE declares the initialiser in the namespace it stands in.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace ormik {

namespace {

const char *const kEdgeProperty = "ormikButtonEdge";
const char *const kClosedProperty = "ormikClosed";

// Paints the face of the buttons given a colour here, and nothing else: every other part, and
// every other widget, is left to the application's style.
class FaceStyle : public QProxyStyle {
public:
    // A proxy without a base would fall back to the desktop's style, not the one the
    // application has set.
    FaceStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        const QVariant edge = widget ? widget->property(kEdgeProperty) : QVariant();
        if (!edge.isValid() || (element != PE_PanelButtonCommand && element != PE_FrameFocusRect)) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // The edge shows the focus; a dotted rectangle on top would only clutter the face.
        if (element == PE_PanelButtonCommand)
            drawFace(ButtonEdge(edge.toInt()), option, painter);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // A caption too wide for the face is cut at the edge, not drawn over it.
        if (element == CE_PushButtonLabel && widget && widget->property(kEdgeProperty).isValid()) {
            painter->save();
            painter->setClipRect(option->rect.adjusted(kEdge, kEdge, -kEdge, -kEdge),
                                 Qt::IntersectClip);
            QProxyStyle::drawControl(element, option, painter, widget);
            painter->restore();
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    static constexpr int kEdge = 2; // the edge's width in pixels

    static void drawFace(ButtonEdge edge, const QStyleOption *option, QPainter *painter)
    {
        const QColor face = option->palette.color(QPalette::Button);
        const bool focus = option->state & State_HasFocus;
        const bool pressed = option->state & (State_Sunken | State_On);
        QColor light, dark;
        if (edge == ButtonEdge::Raised) {
            // A pressed button always has the focus; sunk, it shows the plain edge reversed.
            light = focus && !pressed ? Qt::black : Qt::white;
            dark = focus && !pressed ? Qt::black : QColor(0x40, 0x40, 0x40);
        } else {
            light = focus ? Qt::black : face.lighter();
            dark = focus ? Qt::black : face;
        }
        if (pressed)
            std::swap(light, dark);
        const QRect r = option->rect;
        constexpr int w = kEdge;
        const int x0 = r.left(), y0 = r.top(), x1 = r.right() + 1, y1 = r.bottom() + 1;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(Qt::NoPen);
        painter->fillRect(r, face);
        // Each side a trapezoid, mitred into its neighbours at the corners.
        painter->setBrush(dark);
        painter->drawPolygon(QPolygon({{x0, y1}, {x0 + w, y1 - w}, {x1 - w, y1 - w}, {x1, y1}}));
        painter->drawPolygon(QPolygon({{x1, y0}, {x1, y1}, {x1 - w, y1 - w}, {x1 - w, y0 + w}}));
        painter->setBrush(light);
        painter->drawPolygon(QPolygon({{x0, y0}, {x1, y0}, {x1 - w, y0 + w}, {x0 + w, y0 + w}}));
        painter->drawPolygon(QPolygon({{x0, y0}, {x0 + w, y0 + w}, {x0 + w, y1 - w}, {x0, y1}}));
        painter->restore();
    }
};

FaceStyle *faceStyle()
{
    // Owned by the application, so it outlives every button (windows go before the application).
    static QPointer<FaceStyle> style;
    if (!style) {
        style = new FaceStyle;
        style->setParent(qApp);
    }
    return style;
}

bool isEnterKey(const QKeyEvent &event)
{
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

class EnterPresses : public QObject {
public:
    explicit EnterPresses(QPushButton *button) : QObject(button), m_button(button) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_button || event->type() != QEvent::KeyPress)
            return false;
        const auto &key = static_cast<const QKeyEvent &>(*event);
        if (!isEnterKey(key))
            return false;
        if (!key.isAutoRepeat())
            m_button->click();
        return true;
    }

private:
    QPushButton *m_button;
};

// Notes a close that the window accepted: Qt hides the window right after the close event.
class ClosingWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            watched->setProperty(kClosedProperty, true);
        else if (event->type() == QEvent::Show)
            watched->setProperty(kClosedProperty, QVariant());
        return false;
    }
};

} // namespace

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
    // There is no bold face: the bold caption of the chooser's button is emboldened from this.
    {u"MS Sans Serif", false, u"ms_sans_serif.ttf"},
};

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
        if (face.family != wanted.family)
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

void setColours(QWidget *widget, const QColor &back, const QColor &text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, back);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
    widget->setBackgroundRole(QPalette::Window);
    widget->setAutoFillBackground(true);
}

void setFaceColour(QPushButton *button, const QColor &face, ButtonEdge edge, bool blackText)
{
    // Most widget styles draw buttons from their own pictures and ignore the palette's button
    // colour; the proxy paints the face from it under any of them.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, face);
    if (blackText)
        palette.setColor(QPalette::ButtonText, Qt::black);
    button->setPalette(palette);
    button->setProperty(kEdgeProperty, int(edge));
    button->setStyle(faceStyle());
}

void pressOnEnter(QPushButton *button)
{
    button->installEventFilter(new EnterPresses(button));
}

void bringToFront(QWidget *window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void useResources()
{
    static const bool initialised = (initResources(), true);
    Q_UNUSED(initialised);
}

QPixmap picture(const QString &resource)
{
    useResources();
    QImageReader reader(resource, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

bool isClosedForGood(const QWidget *window)
{
    return window->property(kClosedProperty).toBool() && window->isHidden();
}

void watchClosing(QWidget *window)
{
    window->installEventFilter(new ClosingWatch(window));
}

void markFocus(QWidget *window)
{
    auto *ring = new QFocusFrame(window);
    ring->setObjectName(QStringLiteral("qt_focus_ring"));
    QObject::connect(
        qApp, &QApplication::focusChanged, ring, [window, ring](QWidget *, QWidget *now) {
            const bool unmarked =
                now && now->window() == window &&
                (qobject_cast<QCheckBox *>(now) || qobject_cast<QPlainTextEdit *>(now) ||
                 (qobject_cast<QPushButton *>(now) && !now->property(kEdgeProperty).isValid()));
            ring->setWidget(unmarked ? now : nullptr);
        });
}

void setUpWindow(QWidget *window, const QString &name, const QString &caption,
                 const QString &largeIcon, const QString &smallIcon, const QColor &back)
{
    useResources();
    window->setObjectName(name);
    window->setWindowTitle(caption);
    QIcon icon;
    icon.addFile(largeIcon, QSize(32, 32));
    icon.addFile(smallIcon, QSize(16, 16));
    window->setWindowIcon(icon);
    window->setAttribute(Qt::WA_DeleteOnClose);
    setColours(window, back);
    window->setFont(layoutFont(kDialogFont));
    markFocus(window);
}

#ifdef ORMIK_HAVE_XCB
void hideFromTaskbar(QWidget *window)
{
    xcb_connection_t *connection = x11::connection();
    if (!connection || !window->isWindow())
        return;
    const xcb_atom_t state = x11::internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = x11::internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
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
