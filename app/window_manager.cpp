// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_manager.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#ifdef ORMIK_HAVE_XCB
#include "x11_calls.h"

#include <algorithm>
#endif

namespace ormik {

bool maskLeavesPaintingToWindow()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

namespace {

// Qt's own move request, where no X connection of the program's own can make a better one.
SystemMove qtSystemMove(QWidget *window)
{
    return window->windowHandle() && window->windowHandle()->startSystemMove()
               ? SystemMove::Started
               : SystemMove::NotAvailable;
}

} // namespace

#ifdef ORMIK_HAVE_XCB
namespace {

using x11::Reply;

xcb_window_t rootOf(xcb_connection_t *connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// A running window manager lists the protocols it supports on the root window.
bool windowManagerSupports(xcb_connection_t *connection, xcb_atom_t protocol)
{
    const xcb_atom_t supported = x11::internAtom(connection, "_NET_SUPPORTED");
    const auto cookie =
        xcb_get_property(connection, false, rootOf(connection), supported, XCB_ATOM_ATOM, 0, 4096);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr),
                                          &std::free);
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, protocol) != atoms + count;
}

Reply<xcb_query_pointer_reply_t> queryPointer(xcb_connection_t *connection)
{
    return Reply<xcb_query_pointer_reply_t>(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, rootOf(connection)),
                                nullptr),
        &std::free);
}

uint16_t buttonMask(int x11Button)
{
    return uint16_t(XCB_BUTTON_MASK_1 << (x11Button - 1));
}

constexpr uint32_t kMove = 8;    // _NET_WM_MOVERESIZE_MOVE
constexpr uint32_t kCancel = 11; // _NET_WM_MOVERESIZE_CANCEL

void sendMoveResize(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t moveResize,
                    int16_t rootX, int16_t rootY, uint32_t action, int x11Button)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = moveResize;
    message.data.data32[0] = uint32_t(rootX);
    message.data.data32[1] = uint32_t(rootY);
    message.data.data32[2] = action;
    message.data.data32[3] = uint32_t(x11Button);
    message.data.data32[4] = 1; // the request comes from an ordinary application
    xcb_send_event(connection, false, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

// The window manager ends its move loop at the button's release, but only at a release that it
// sees: a release that came before its grab (a tap whose release follows the press within a
// millisecond or two) leaves it moving the window with no button held, until the next click.
// While the loop runs the program sees no events, so it watches the button itself and, once
// the button is up, asks the window manager to end the move. Where the loop has ended by
// itself, that request finds no move and is ignored.
void endMoveAtRelease(QWidget *widget, xcb_atom_t moveResize, int x11Button)
{
    constexpr int kIntervalMs = 20;
    auto *timer = new QTimer(widget);
    timer->setInterval(kIntervalMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, widget, moveResize, x11Button] {
        if (xcb_connection_t *connection = x11::connection()) {
            const auto pointer = queryPointer(connection);
            if (pointer && (pointer->mask & buttonMask(x11Button)))
                return;
            sendMoveResize(connection, xcb_window_t(widget->winId()), moveResize, 0, 0, kCancel,
                           x11Button);
        }
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

} // namespace

SystemMove startSystemMove(QWidget *window, Qt::MouseButton button)
{
    xcb_connection_t *connection = x11::connection();
    if (!connection)
        return qtSystemMove(window);

    // Qt 6.4's own request on X11 always names button 1, so a move begun with another button
    // never ends, and it gives the window manager the press in window coordinates, so the window
    // jumps by its own position. The request is therefore made here, with the real button and
    // the pointer's place on the root window.
    int x11Button = 0;
    switch (button) {
    case Qt::LeftButton:
        x11Button = 1;
        break;
    case Qt::MiddleButton:
        x11Button = 2;
        break;
    case Qt::RightButton:
        x11Button = 3;
        break;
    default:
        return SystemMove::NotAvailable;
    }
    const xcb_atom_t moveResize = x11::internAtom(connection, "_NET_WM_MOVERESIZE");
    if (moveResize == XCB_ATOM_NONE || !windowManagerSupports(connection, moveResize))
        return SystemMove::NotAvailable;
    const auto pointer = queryPointer(connection);
    if (!pointer)
        return SystemMove::NotAvailable;
    // The press is old news by the time it is handled: a button already up again starts no move.
    if (!(pointer->mask & buttonMask(x11Button)))
        return SystemMove::ButtonUp;

    // The window manager grabs the pointer for its move loop, so the press's grab must go.
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    sendMoveResize(connection, xcb_window_t(window->winId()), moveResize, pointer->root_x,
                   pointer->root_y, kMove, x11Button);
    endMoveAtRelease(window, moveResize, x11Button);
    return SystemMove::Started;
}
#else
SystemMove startSystemMove(QWidget *window, Qt::MouseButton)
{
    return qtSystemMove(window);
}
#endif

} // namespace ormik
