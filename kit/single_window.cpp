// SPDX-License-Identifier: GPL-3.0-or-later
#include "single_window.h"

#include <QEvent>

namespace ormik {

namespace {

const char *const kClosedProperty = "ormikClosed";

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

void bringToFront(QWidget *window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

bool isClosedForGood(const QWidget *window)
{
    return window->property(kClosedProperty).toBool() && window->isHidden();
}

void watchClosing(QWidget *window)
{
    window->installEventFilter(new ClosingWatch(window));
}

} // namespace ormik
