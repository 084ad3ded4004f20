// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_places.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#ifdef ORMIK_HAVE_XCB
#include "x11_calls.h"
#endif

namespace ormik {

// Keeps a top-level window in view when it is placed, and keeps Qt's record of its place right
// afterwards. placeAsDesigned() picks the screen and the part that has to show; placedInside(),
// plain arithmetic without state, returns the shifted rectangle for it to set. keepPlaceKnown()
// works apart from these: on X11 it hangs a PlaceCheck on the window, which compares Qt's position
// with the X server's on paint and move events.
QRect placedInside(const QRect &designed, const QRect &visible, const QRect &available)
{
    QRect shown = visible.translated(designed.topLeft());
    if (shown.right() > available.right())
        shown.moveRight(available.right());
    if (shown.bottom() > available.bottom())
        shown.moveBottom(available.bottom());
    // Left and top come last so that they win when the part is too large: 1200 pixels from 0 in an
    // area of 0 to 999 first go to left -200, then back to 0.
    if (shown.left() < available.left())
        shown.moveLeft(available.left());
    if (shown.top() < available.top())
        shown.moveTop(available.top());
    // Only the shift is applied, so the size stays: with the window at 900, its part from 10 and
    // 200 wide, and the area ending at 999, the part moves from 910 to 800 and the window to 790.
    return designed.translated(shown.topLeft() - visible.topLeft() - designed.topLeft());
}

void placeAsDesigned(QWidget *window, const QRect &designed, const QRect &visible)
{
    const QScreen *screen = QGuiApplication::screenAt(designed.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QRect part = visible.isEmpty() ? QRect(QPoint(0, 0), designed.size()) : visible;
    if (window->isWindow() && window->testAttribute(Qt::WA_WState_Created)) {
        const QRect frame = window->frameGeometry();
        const QRect inner = window->geometry();
        // The differences are the frame's margins, left and top negative: a title bar of 24 pixels
        // and borders of 4 give (-4, -24, 4, 4).
        part = part.united(QRect(QPoint(0, 0), designed.size())
                               .adjusted(frame.left() - inner.left(), frame.top() - inner.top(),
                                         frame.right() - inner.right(),
                                         frame.bottom() - inner.bottom()));
    }
    window->setGeometry(screen ? placedInside(designed, part, screen->availableGeometry())
                               : designed);
}

#ifdef ORMIK_HAVE_XCB
namespace {

class PlaceCheck : public QObject {
public:
    explicit PlaceCheck(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // setGeometry() in check() can raise a Move and lead back here; the second round finds
        // both places equal and stops.
        if (watched == m_window &&
            ((event->type() == QEvent::Paint && !m_painted) || event->type() == QEvent::Move)) {
            m_painted = true;
            check();
        }
        return false;
    }

private:
    void check()
    {
        xcb_connection_t *connection = x11::connection();
        // winId() would create a native window where there is none, so that case is ruled out
        // first.
        if (!connection || !m_window->isVisible() ||
            !m_window->testAttribute(Qt::WA_WState_Created))
            return;
        const auto window = xcb_window_t(m_window->winId());
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (!screen)
            return;
        const x11::Reply<xcb_translate_coordinates_reply_t> place(
            xcb_translate_coordinates_reply(
                connection, xcb_translate_coordinates(connection, window, screen->root, 0, 0),
                nullptr),
            &std::free);
        if (!place)
            return;
        // X counts in device pixels; at a display scale of 1 on a screen at the origin, as here,
        // they are the window's own.
        const qreal scale = m_window->devicePixelRatioF();
        const QPoint real(qRound(place->dst_x / scale), qRound(place->dst_y / scale));
        // Asked to stand where it stands, the window manager moves nothing and tells Qt. The
        // client area's place, not the frame's: X was asked about the window itself.
        if (real != m_window->geometry().topLeft())
            m_window->setGeometry(QRect(real, m_window->size()));
    }

    QWidget *m_window;
    bool m_painted = false;
};

} // namespace

void keepPlaceKnown(QWidget *window)
{
    if (x11::connection() && window->isWindow())
        window->installEventFilter(new PlaceCheck(window));
}
#else
void keepPlaceKnown(QWidget *) {}
#endif

} // namespace ormik
