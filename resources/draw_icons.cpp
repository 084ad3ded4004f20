// SPDX-License-Identifier: GPL-3.0-or-later
//
// Draws the program's PNG artwork. Kept apart from the build: the PNGs are committed and
// this tool is run by hand only when a picture has to change. Everything is drawn from
// paths, so the result does not depend on the fonts installed.
//
// Regenerate (from the repository root):
//   QT="$(pkg-config --cflags --libs Qt6Gui)"
//   g++ -std=c++20 -fPIC -Wall -Wextra -Wpedantic resources/draw_icons.cpp -o /tmp/draw_icons $QT
//   QT_QPA_PLATFORM=offscreen /tmp/draw_icons resources
//
// "draw_icons DIR SCALE" writes the same pictures SCALE times larger, for looking at them
// closely; such previews do not belong in resources/.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cstdio>
#include <functional>

namespace {

using DrawFn = std::function<void(QPainter &)>;

// Each picture is drawn in its own logical units (its nominal pixel size) and scaled.
QImage render(QSizeF logical, qreal scale, const DrawFn &draw, QColor ground = Qt::transparent)
{
    QImage img(qRound(logical.width() * scale), qRound(logical.height() * scale),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(ground);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    draw(p);
    p.end();
    return img;
}

QPen outline(QColor c, qreal w = 1.0)
{
    QPen pen(c, w);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

QLinearGradient vertical(qreal y0, qreal y1, QColor top, QColor bottom)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// ---------------------------------------------------------------- floppy disk

void drawFloppy(QPainter &p)
{
    // Body with the write-protect corner cut off.
    QPainterPath body;
    body.moveTo(3.5, 2.5);
    body.lineTo(26.5, 2.5);
    body.lineTo(29.5, 5.5);
    body.lineTo(29.5, 29.5);
    body.lineTo(2.5, 29.5);
    body.lineTo(2.5, 3.5);
    body.closeSubpath();
    p.setPen(outline(QColor(16, 30, 70)));
    p.setBrush(vertical(2, 30, QColor(70, 110, 200), QColor(30, 55, 130)));
    p.drawPath(body);

    // Metal shutter with its window.
    p.setPen(outline(QColor(80, 80, 90)));
    p.setBrush(vertical(2, 12, QColor(235, 235, 240), QColor(160, 165, 175)));
    p.drawRect(QRectF(8.5, 2.5, 15, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 45, 60));
    p.drawRect(QRectF(17, 4, 3.5, 7));

    // Paper label.
    p.setPen(outline(QColor(120, 120, 130)));
    p.setBrush(QColor(250, 250, 245));
    p.drawRoundedRect(QRectF(6.5, 16.5, 19, 13), 1, 1);
    p.setPen(outline(QColor(200, 60, 40), 1));
    p.drawLine(QPointF(9, 20.5), QPointF(23, 20.5));
    p.setPen(outline(QColor(110, 130, 170), 1));
    p.drawLine(QPointF(9, 23.5), QPointF(23, 23.5));
    p.drawLine(QPointF(9, 26.5), QPointF(19, 26.5));
}

// ---------------------------------------------------------------- filing cabinet

void drawCabinet(QPainter &p)
{
    // Oblique view: depth runs up and to the right by (4, -4).
    const QColor edge(45, 50, 60);
    const QColor front(150, 158, 170);
    const QColor side(105, 112, 125);
    const QColor top(190, 196, 205);

    p.setPen(outline(edge));
    p.setBrush(top);
    p.drawPolygon(QPolygonF{{9.5, 6.5}, {25.5, 6.5}, {29.5, 2.5}, {13.5, 2.5}});
    p.setBrush(side);
    p.drawPolygon(QPolygonF{{25.5, 6.5}, {29.5, 2.5}, {29.5, 26.5}, {25.5, 30.5}});
    p.setBrush(vertical(6, 30, front, front.darker(115)));
    p.drawRect(QRectF(9.5, 6.5, 16, 24));

    // Closed lower drawers with handles.
    for (qreal y : {19.5, 25.0}) {
        p.setPen(outline(edge));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(11.5, y - 1, 12, 4.5));
        p.setPen(outline(QColor(235, 235, 240), 1.4));
        p.drawLine(QPointF(16, y + 1.2), QPointF(19, y + 1.2));
    }

    // The top drawer is pulled out towards the viewer, by (-6, +6) from its slot.
    const QRectF slot(11.5, 8.5, 12, 6);
    p.setPen(outline(edge));
    p.setBrush(QColor(30, 30, 35));
    p.drawRect(slot);

    const qreal d = 6.0;
    const QRectF dfront = slot.translated(-d, d);
    // Right side of the pulled-out drawer.
    p.setBrush(side.darker(105));
    p.drawPolygon(
        QPolygonF{dfront.topRight(), slot.topRight(), slot.bottomRight(), dfront.bottomRight()});
    // Inside of the drawer seen from above, with folders standing in it.
    p.setBrush(QColor(70, 72, 80));
    p.drawPolygon(QPolygonF{dfront.topLeft(), slot.topLeft(), slot.topRight(), dfront.topRight()});
    const QColor folders[] = {QColor(240, 200, 60), QColor(230, 90, 60), QColor(90, 170, 240)};
    for (int i = 0; i < 3; ++i) {
        const qreal t = 0.25 + 0.25 * i; // how far into the drawer
        const QPointF base = dfront.topLeft() + (slot.topLeft() - dfront.topLeft()) * t;
        QRectF folder(base.x() + 1.2, base.y() - 2.6, 10.0, 2.6);
        p.setPen(outline(folders[i].darker(170), 0.8));
        p.setBrush(folders[i]);
        p.drawRect(folder);
    }
    // Drawer front, in front of everything else.
    p.setPen(outline(edge));
    p.setBrush(vertical(dfront.top(), dfront.bottom(), QColor(205, 210, 218), front));
    p.drawRect(dfront);
    p.setPen(outline(QColor(40, 40, 45), 1.6));
    p.drawLine(QPointF(dfront.center().x() - 2, dfront.center().y() + 0.5),
               QPointF(dfront.center().x() + 2, dfront.center().y() + 0.5));
}

// ---------------------------------------------------------------- printer

void drawPrinter(QPainter &p)
{
    const QColor edge(40, 40, 45);

    // Blank sheet standing in the feed at the back.
    p.setPen(outline(QColor(110, 110, 110)));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(9.5, 1.5, 14, 10));

    // Body.
    p.setPen(outline(edge));
    p.setBrush(vertical(8, 23, QColor(235, 235, 238), QColor(150, 152, 160)));
    p.drawRoundedRect(QRectF(2.5, 8.5, 28, 14), 2.5, 2.5);
    p.setBrush(QColor(110, 112, 120));
    p.drawRect(QRectF(2.5, 18.5, 28, 4));
    // Lamp.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 220, 60));
    p.drawEllipse(QPointF(26, 12.5), 1.3, 1.3);
    // Output slot.
    p.setBrush(QColor(25, 25, 30));
    p.drawRect(QRectF(7, 17.5, 19, 2));

    // Printed sheet coming out of the slot.
    p.setPen(outline(QColor(90, 90, 90)));
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(QRectF(8.5, 18.5, 16, 11));
    p.setPen(outline(QColor(20, 20, 20), 1));
    p.drawLine(QPointF(11, 22), QPointF(22, 22));
    p.drawLine(QPointF(11, 24.5), QPointF(22, 24.5));
    p.drawLine(QPointF(11, 27), QPointF(18, 27));
}

// ---------------------------------------------------------------- spanner

// The spanner lies along the x axis from x=0 (ring end) to x=len (open jaw end).
QPainterPath spannerPath(qreal len, qreal shaft, qreal head, qreal jaw, qreal ring, qreal hole)
{
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, -shaft / 2, len, shaft), shaft / 3, shaft / 3);
    QPainterPath heads;
    heads.addEllipse(QPointF(len, 0), head, head);
    heads.addEllipse(QPointF(0, 0), ring, ring);
    QPainterPath shape = bar.united(heads);

    QPainterPath cut;
    cut.addRect(QRectF(len - jaw * 0.3, -jaw / 2, head * 2, jaw));
    cut.addEllipse(QPointF(len - jaw * 0.3, 0), jaw / 2, jaw / 2);
    QPainterPath ringHole;
    ringHole.addEllipse(QPointF(0, 0), hole, hole);
    return shape.subtracted(cut).subtracted(ringHole).simplified();
}

void drawSpannerShape(QPainter &p, const QPainterPath &shape, qreal penWidth)
{
    QLinearGradient g(0, -6, 0, 6);
    g.setColorAt(0, QColor(235, 238, 245));
    g.setColorAt(0.45, QColor(175, 182, 195));
    g.setColorAt(1, QColor(95, 102, 118));
    p.setPen(outline(QColor(35, 40, 50), penWidth));
    p.setBrush(g);
    p.drawPath(shape);
}

void drawSpanner(QPainter &p)
{
    p.translate(16, 16);
    p.rotate(-45);
    p.translate(-13.0, 0);
    drawSpannerShape(p, spannerPath(26, 4.6, 6.6, 5.4, 5.0, 2.2), 1.0);
}

void drawSpanner16(QPainter &p)
{
    p.translate(8, 8);
    p.rotate(-45);
    p.translate(-6.7, 0);
    drawSpannerShape(p, spannerPath(13.4, 3.0, 3.9, 3.0, 2.9, 1.0), 0.8);
}

// ---------------------------------------------------------------- info

void drawInfoAt(QPainter &p, qreal penScale)
{
    // Drawn in 32 units; penScale thickens the strokes for the small icon.
    QRadialGradient g(QPointF(12, 10), 20);
    g.setColorAt(0, QColor(120, 220, 110));
    g.setColorAt(0.6, QColor(40, 160, 50));
    g.setColorAt(1, QColor(20, 110, 30));
    p.setPen(outline(QColor(10, 70, 20), 1.0 * penScale));
    p.setBrush(g);
    p.drawEllipse(QPointF(16, 16), 14.5, 14.5);

    QPainterPath q;
    q.arcMoveTo(QRectF(10.5, 6.5, 11, 11), 160);
    q.arcTo(QRectF(10.5, 6.5, 11, 11), 160, -220);
    q.quadTo(QPointF(16, 16.5), QPointF(16, 19.5));
    QPen pen(Qt::white, 3.6 * penScale);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(q);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 24.8), 2.3 * penScale, 2.3 * penScale);
}

void drawInfo(QPainter &p)
{
    drawInfoAt(p, 1.0);
}

void drawInfo16(QPainter &p)
{
    p.scale(0.5, 0.5);
    drawInfoAt(p, 1.15);
}

// ---------------------------------------------------------------- radiation

void drawRadiation(QPainter &p)
{
    p.setPen(outline(QColor(0, 0, 0), 1.6));
    p.setBrush(QColor(255, 215, 0));
    p.drawEllipse(QPointF(16, 16), 14.6, 14.6);

    // The trefoil: a centre dot and three 60-degree blades, one pointing down.
    const QPointF c(16, 16);
    const qreal r0 = 2.3;  // centre dot
    const qreal r1 = 3.6;  // blades start
    const qreal r2 = 11.8; // blades end
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(c, r0, r0);
    // Qt angles run counter-clockwise from three o'clock: 270 is the blade pointing down.
    for (qreal mid : {30.0, 150.0, 270.0}) {
        const qreal start = mid - 30.0;
        QPainterPath blade;
        blade.arcMoveTo(QRectF(c.x() - r2, c.y() - r2, 2 * r2, 2 * r2), start);
        blade.arcTo(QRectF(c.x() - r2, c.y() - r2, 2 * r2, 2 * r2), start, 60);
        blade.arcTo(QRectF(c.x() - r1, c.y() - r1, 2 * r1, 2 * r1), start + 60, -60);
        blade.closeSubpath();
        p.drawPath(blade);
    }
}

// ---------------------------------------------------------------- cursor

QPolygonF cursorArrow()
{
    // Vertices on pixel centres so that the tip pixel (1,1) is fully covered.
    return QPolygonF{{1.5, 1.5},   {1.5, 22.5},  {6.5, 17.5},  {10.0, 25.5},
                     {13.5, 24.0}, {10.0, 16.5}, {16.5, 16.5}, {1.5, 1.5}};
}

// A cheap separable box blur of the alpha (and premultiplied colour) channels, run twice
// so that the shadow edge falls off softly rather than in steps.
QImage boxBlur(const QImage &src, int radius)
{
    if (radius <= 0)
        return src;
    QImage a = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = a.width();
    const int h = a.height();
    auto pass = [&](bool horizontal) {
        QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
        const int n = 2 * radius + 1;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int sum[4] = {0, 0, 0, 0};
                for (int k = -radius; k <= radius; ++k) {
                    const int sx = horizontal ? x + k : x;
                    const int sy = horizontal ? y : y + k;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                        continue;
                    const QRgb px = reinterpret_cast<const QRgb *>(a.constScanLine(sy))[sx];
                    sum[0] += qAlpha(px);
                    sum[1] += qRed(px);
                    sum[2] += qGreen(px);
                    sum[3] += qBlue(px);
                }
                reinterpret_cast<QRgb *>(out.scanLine(y))[x] =
                    qRgba(sum[1] / n, sum[2] / n, sum[3] / n, sum[0] / n);
            }
        }
        a = out;
    };
    for (int i = 0; i < 2; ++i) {
        pass(true);
        pass(false);
    }
    return a;
}

QImage renderCursor(qreal scale)
{
    QImage shadow = render(QSizeF(32, 32), scale, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(50, 50, 50, 170));
        p.translate(2.5, 2.5);
        p.drawPolygon(cursorArrow());
    });
    QImage img = boxBlur(shadow, qMax(1, qRound(scale * 0.8)));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    QLinearGradient g(2, 2, 14, 22);
    g.setColorAt(0, QColor(120, 190, 255));
    g.setColorAt(1, QColor(20, 80, 220));
    QPen pen(QColor(120, 20, 150), 1.0);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(6);
    p.setPen(pen);
    p.setBrush(g);
    p.drawPolygon(cursorArrow());
    p.end();
    return img;
}

// ---------------------------------------------------------------- application icon

// A clipboard holding a questionnaire with three tick boxes; drawn in 32 units.
void drawApp(QPainter &p)
{
    // Board.
    p.setPen(outline(QColor(110, 30, 10)));
    p.setBrush(vertical(2, 31, QColor(240, 110, 40), QColor(190, 50, 20)));
    p.drawRoundedRect(QRectF(4.5, 3.5, 23, 27), 2.5, 2.5);

    // Sheet.
    p.setPen(outline(QColor(150, 120, 100), 0.8));
    p.setBrush(QColor(255, 252, 240));
    p.drawRect(QRectF(7.5, 7.5, 17, 21));

    // Clip.
    p.setPen(outline(QColor(60, 60, 70)));
    p.setBrush(vertical(2, 9, QColor(230, 230, 235), QColor(140, 145, 155)));
    p.drawRoundedRect(QRectF(11.5, 2.5, 9, 6), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 70));
    p.drawEllipse(QPointF(16, 4.6), 1.1, 1.1);

    // Three rows: a box and a line of text; the ticked ones carry a red tick.
    const bool ticked[] = {true, false, true};
    for (int i = 0; i < 3; ++i) {
        const qreal y = 10.5 + i * 6;
        p.setPen(outline(QColor(120, 40, 20), 1.0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9.5, y, 4, 4));
        p.setPen(outline(QColor(200, 150, 120), 1.4));
        p.drawLine(QPointF(16.5, y + 2), QPointF(22.5, y + 2));
        if (ticked[i]) {
            QPen tick(QColor(220, 30, 10), 1.3);
            tick.setCapStyle(Qt::RoundCap);
            tick.setJoinStyle(Qt::RoundJoin);
            p.setPen(tick);
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(QPolygonF{{10.4, y + 1.9}, {11.7, y + 3.2}, {14.8, y - 0.9}});
        }
    }
}

// At 16 px the same design would blur; this one sits on the pixel grid.
void drawApp16(QPainter &p)
{
    p.setPen(outline(QColor(110, 30, 10)));
    p.setBrush(vertical(1, 16, QColor(240, 110, 40), QColor(190, 50, 20)));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 14), 1.5, 1.5);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 252, 240));
    p.drawRect(QRectF(3, 4, 10, 10));

    p.setBrush(QColor(90, 90, 100));
    p.drawRect(QRectF(5, 1, 6, 3));
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(6, 2, 4, 1));

    for (int i = 0; i < 3; ++i) {
        const qreal y = 5 + i * 3;
        p.setBrush(i == 1 ? QColor(140, 60, 40) : QColor(220, 30, 10));
        p.drawRect(QRectF(4, y, 2, 2));
        if (i == 1) {
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, y + 0.5, 1, 1));
        }
        p.setBrush(QColor(170, 120, 95));
        p.drawRect(QRectF(7, y + 0.5, 5, 1));
    }
}

DrawFn scaled(qreal factor, DrawFn draw)
{
    return [factor, draw](QPainter &p) {
        p.scale(factor, factor);
        draw(p);
    };
}

bool save(const QImage &img, const QString &dir, const QString &name, bool opaque = false)
{
    const QString path = QDir(dir).filePath(name);
    const auto format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32;
    if (!img.convertToFormat(format).save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: draw_icons OUTPUT_DIR [SCALE]\n");
        return 2;
    }
    const QString dir = args.at(1);
    bool ok = true;
    const qreal s = args.size() == 3 ? args.at(2).toDouble(&ok) : 1.0;
    if (!ok || s <= 0) {
        std::fprintf(stderr, "SCALE must be a positive number\n");
        return 2;
    }
    QDir().mkpath(dir);

    const QSizeF i32(32, 32);
    const QSizeF i16(16, 16);
    bool good = true;
    good &= save(render(i32, s, drawFloppy), dir, "floppy.png");
    good &= save(render(i32, s, drawCabinet), dir, "cabinet.png");
    good &=
        save(render(QSizeF(33, 31), s, drawPrinter, QColor(250, 118, 0)), dir, "printer.png", true);
    good &= save(render(i32, s, drawSpanner), dir, "spanner.png");
    good &= save(render(i16, s, drawSpanner16), dir, "options16.png");
    good &= save(render(i32, s, drawInfo), dir, "info.png");
    good &= save(render(i16, s, drawInfo16), dir, "info16.png");
    good &= save(render(i32, s, drawRadiation), dir, "radiation.png");
    good &= save(renderCursor(s), dir, "cursor.png");
    good &= save(render(i16, s, drawApp16), dir, "app16.png");
    good &= save(render(i32, s, drawApp), dir, "app.png");
    for (int size : {64, 128, 256})
        good &= save(render(QSizeF(size, size), s, scaled(size / 32.0, drawApp)), dir,
                     QStringLiteral("app%1.png").arg(size));
    return good ? 0 : 1;
}
