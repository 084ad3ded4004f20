// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_setup.h"

#include "button_face.h"
#include "window_fonts.h"

#include <algorithm>
#include <climits>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusFrame>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>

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

bool isEnterKey(const QKeyEvent &event)
{
    // Qt sets KeypadModifier on the keypad's Enter, so it is masked out; with Ctrl, Shift or Alt
    // held the key is not taken and goes on to the button.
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
        // A repeat is swallowed too, though it presses nothing; passed on, it could reach a
        // dialog's own handling of Enter.
        return true;
    }

private:
    QPushButton *m_button;
};

// Longer lines than this many average characters are wrapped, as a book's lines are.
constexpr int kReadableChars = 70;

// Sits on the application object and so sees the events of all its widgets; it takes over only a
// plain tip with at least one line too long and leaves the rest to the widget.
class ToolTipWrapping : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const QString tip = widget->toolTip();
        if (tip.isEmpty() || Qt::mightBeRichText(tip))
            return false;
        const QFontMetrics metrics(QToolTip::font());
        const QScreen *screen = widget->screen();
        const int room = screen ? screen->availableGeometry().width() * 9 / 10 : INT_MAX;
        // The smaller limit counts: with characters 7 pixels wide on average and an available
        // width of 1920, 490 against 1728 gives 490. Without a screen, INT_MAX leaves the
        // character limit to decide alone.
        const int readable = std::min(kReadableChars * metrics.averageCharWidth(), room);
        // Lines are measured one by one, since the tip's own breaks are kept: many short lines
        // need no wrapping.
        const QStringList lines = tip.split(u'\n');
        if (std::none_of(lines.begin(), lines.end(), [&](const QString &line) {
                return metrics.horizontalAdvance(line) > readable;
            }))
            return false;
        // As rich text a tooltip wraps, in a paragraph as wide as the readable line.
        QString html = QStringLiteral("<p style=\"white-space:pre-wrap\">") + tip.toHtmlEscaped() +
                       QStringLiteral("</p>");
        const auto &help = static_cast<const QHelpEvent &>(*event);
        QToolTip::showText(help.globalPos(),
                           QStringLiteral("<table width=\"%1\"><tr><td>").arg(readable) + html +
                               QStringLiteral("</td></tr></table>"),
                           widget, QRect(), widget->toolTipDuration());
        // Handled here, or the widget would go on to show its plain tip instead.
        return true;
    }
};

} // namespace

void wrapLongToolTips()
{
    // The comma gives the void call a value, so the static's single initialisation installs the
    // filter once; qApp has to exist by then.
    static const bool installed = (qApp->installEventFilter(new ToolTipWrapping(qApp)), true);
    Q_UNUSED(installed);
}

void setColours(QWidget *widget, const QColor &back, const QColor &text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, back);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
    // Widgets such as buttons fill with another palette role by default; this makes them use the
    // colour set above.
    widget->setBackgroundRole(QPalette::Window);
    widget->setAutoFillBackground(true);
}

void pressOnEnter(QPushButton *button)
{
    button->installEventFilter(new EnterPresses(button));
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

void markFocus(QWidget *window)
{
    auto *ring = new QFocusFrame(window);
    ring->setObjectName(QStringLiteral("qt_focus_ring"));
    // With the ring as context, the connection ends when the ring is destroyed with its window, so
    // the captured pointers are not used after that.
    QObject::connect(
        qApp, &QApplication::focusChanged, ring, [window, ring](QWidget *, QWidget *now) {
            // `now` is null when the program loses the focus; then, and when the focus goes to
            // another window, the ring is taken off.
            const bool unmarked =
                now && now->window() == window &&
                (qobject_cast<QCheckBox *>(now) || qobject_cast<QPlainTextEdit *>(now) ||
                 (qobject_cast<QPushButton *>(now) && !hasFaceColour(now)));
            ring->setWidget(unmarked ? now : nullptr);
        });
}

// Call it once for each window, and only for one made with new, since closing deletes it. A second
// call would add a second focus ring.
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
    wrapLongToolTips();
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
    // Appending keeps states already in the property. winId() makes the native window if need be,
    // so there is something to mark before the first show.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, xcb_window_t(window->winId()), state,
                        XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
    // xcb buffers requests; without the flush this one could wait until something else is sent.
    xcb_flush(connection);
}
#else
void hideFromTaskbar(QWidget *) {}
#endif

} // namespace ormik
