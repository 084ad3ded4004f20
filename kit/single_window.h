// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

#include <utility>

namespace ormik {

// Shows a window that may be hidden, minimised or behind others, and gives it the focus.
void bringToFront(QWidget *window);

// Whether a window is gone for the user: closed (and so waiting to be destroyed) rather than
// merely hidden by its own code, as the chooser is after a confirm. Only windows watched by
// SingleWindow are told apart; any other window counts as there while it exists.
bool isClosedForGood(const QWidget *window);
void watchClosing(QWidget *window);

// At most one window of a kind, without an owner window and destroyed when closed. A window the
// user has closed is gone for the user at once, though Qt destroys it only later: the next show
// makes a new one instead of raising a window that is about to vanish.
template <typename Window> class SingleWindow {
public:
    // The window while it is there for the user (shown, or hidden by its own code), or null.
    Window *window() const
    {
        return m_window && !isClosedForGood(m_window) ? m_window.data() : nullptr;
    }

    // Brings the window to the front, made by `make` first when there is none.
    template <typename Make> Window *show(Make &&make)
    {
        if (!window()) {
            m_window = std::forward<Make>(make)();
            m_window->setAttribute(Qt::WA_DeleteOnClose);
            watchClosing(m_window);
        }
        bringToFront(m_window);
        return m_window;
    }

    // Closes and destroys the window now: close() alone would leave a delete-on-close window to
    // an event loop that may never run again.
    void destroy()
    {
        if (!m_window)
            return;
        const QPointer<Window> alive = m_window;
        alive->close();
        delete alive.data();
    }

private:
    QPointer<Window> m_window;
};

} // namespace ormik
