// SPDX-License-Identifier: GPL-3.0-or-later
#include "button_face.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QPolygon>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>

#include <utility>

namespace ormik {

namespace {

const char *const kEdgeProperty = "ormikButtonEdge";
const char *const kShownPartProperty = "ormikShownPart";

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
        if (element == PE_PanelButtonCommand) {
            drawFace(ButtonEdge(edge.toInt()), option, painter);
            const QRect shown = widget->property(kShownPartProperty).toRect();
            if (!shown.isEmpty() && (option->state & State_HasFocus))
                drawFocusEdge(shown, painter);
        }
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

    // The focus edge round the part of a button that shows, where its own edge is cut away.
    static void drawFocusEdge(const QRect &shown, QPainter *painter)
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::black);
        painter->drawRect(shown.left(), shown.top(), shown.width(), kEdge);
        painter->drawRect(shown.left(), shown.bottom() + 1 - kEdge, shown.width(), kEdge);
        painter->drawRect(shown.left(), shown.top(), kEdge, shown.height());
        painter->drawRect(shown.right() + 1 - kEdge, shown.top(), kEdge, shown.height());
        painter->restore();
    }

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

} // namespace

void setFaceColour(QPushButton *button, const QColor &face, ButtonEdge edge, const QColor &text)
{
    // Most widget styles draw buttons from their own pictures and ignore the palette's button
    // colour; the proxy paints the face from it under any of them.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::ButtonText, text);
    // Four tenths of the way to the face: told apart from the enabled caption, yet legible.
    constexpr qreal kDisabledShade = 0.4;
    const auto mix = [](int from, int to) { return int(from + (to - from) * kDisabledShade); };
    palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                     QColor(mix(text.red(), face.red()), mix(text.green(), face.green()),
                            mix(text.blue(), face.blue())));
    button->setPalette(palette);
    button->setProperty(kEdgeProperty, int(edge));
    button->setStyle(faceStyle());
}

void setShownPart(QPushButton *button, const QRect &shown)
{
    button->setProperty(kShownPartProperty, shown);
    button->update();
}

bool hasFaceColour(const QWidget *widget)
{
    return widget->property(kEdgeProperty).isValid();
}

} // namespace ormik
