// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "twips.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <utility>

class QPushButton;

namespace ormik {

// A font as a window's layout names it. "Tahoma" and "MS Sans Serif" are Wine's faces of the same
// widths, registered with the program on first use; the other families are taken from fontconfig,
// with a face of the same widths where the family itself is missing.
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

// The windows fix their back colours; the text colour is fixed with them, or a dark desktop theme
// would put light text on the light back colour. The back colour fills the widget, buttons
// such as check boxes included.
void setColours(QWidget *widget, const QColor &back, const QColor &text = Qt::black);

// The edge drawn around a coloured button face; it turns black all round while the button has the
// focus, a mark that shows on every face colour, and sinks while it is pressed.
enum class ButtonEdge {
    Raised, // white above and left, dark grey below and right: the main window's buttons
    Outset, // a lighter shade of the face above and left, the face itself below and right
};

// A button in the graphical style: its face takes its fixed colour under any widget style.
// The colour lives in the button's palette and a shared proxy of the application's style paints
// it, which costs nothing at start, unlike a style sheet. With `blackText` the caption is black
// in every state, whatever the desktop theme.
void setFaceColour(QPushButton *button, const QColor &face, ButtonEdge edge, bool blackText);

// Enter and Return (the keypad's too) press the button while it has the focus, as Space does
// outside a dialog. A held key presses it once, as a held Space does, so it cannot race through
// a test.
void pressOnEnter(QPushButton *button);

// Shows a window that may be hidden, minimised or behind others, and gives it the focus.
void bringToFront(QWidget *window);

// Makes the compiled-in pictures available; cheap after the first call. They sit in an object
// library that ends up inside the static libraries, and naming their initialiser makes the
// linker keep them in every program that links one.
void useResources();

// A compiled-in PNG picture. A picture read by its file name alone first loads every installed
// image plugin to ask whether it reads the file; naming the format spares a start that cost.
QPixmap picture(const QString &resource);

// Fusion marks the focus of a check box, a text box or a plain button by little more than a
// shade of its highlight colour or a thin caret, which hardly shows on the windows' colours.
// While one of those controls of `window` has the focus, a ring in the window's text colour
// stands round it; the other controls mark the focus themselves (the lists' frames, the coloured
// buttons' black edge, the answer options' dotted frame).
void markFocus(QWidget *window);

// Adds _NET_WM_STATE_SKIP_TASKBAR to a top-level window that is not shown yet: no taskbar entry
// on X11. Qt::Tool alone marks the window as a utility window, which some taskbars still list;
// Qt keeps the added state when it sets the window's state at mapping. Elsewhere it does nothing.
void hideFromTaskbar(QWidget *window);

// What every window here shares: its object name, caption, icon of 32 and 16 pixels, back colour
// and dialog font, a focus mark on the controls that the widget style leaves without a visible
// one, and that closing it destroys it. Every window calls this before it shows any
// other picture, so this is also where the compiled-in pictures are made available.
void setUpWindow(QWidget *window, const QString &name, const QString &caption,
                 const QString &largeIcon, const QString &smallIcon, const QColor &back);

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
