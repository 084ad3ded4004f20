// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QPushButton;
class QWidget;

namespace ormik {

// The windows fix their back colours; the text colour is fixed with them, or a dark desktop theme
// would put light text on the light back colour. The back colour fills the widget, buttons
// such as check boxes included.
void setColours(QWidget *widget, const QColor &back, const QColor &text = Qt::black);

// Enter and Return (the keypad's too) press the button while it has the focus, as Space does
// outside a dialog. A held key presses it once, as a held Space does, so it cannot race through
// a test.
void pressOnEnter(QPushButton *button);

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

// A plain tooltip wider than a reader's line (a long answer, a long file name) is shown wrapped
// at a readable width rather than as one line that may run past the screen; the tooltip itself,
// which screen readers read, stays plain. For every window of the program; cheap after the first
// call.
void wrapLongToolTips();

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

} // namespace ormik
