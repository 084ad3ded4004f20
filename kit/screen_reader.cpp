// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen_reader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace ormik {

namespace {

constexpr char kRoleProperty[] = "ormikAccessibleRole";

QAccessibleInterface *windowKinds(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(kRoleProperty);
    if (!role.isValid())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
}

} // namespace

void exposeAs(QWidget *window, WindowKind kind)
{
    static const bool installed = [] {
        QAccessible::installFactory(windowKinds);
        return true;
    }();
    (void)installed;
    // Read by the factory when the window's accessible object is first made, which is after
    // this: nothing asks for it before the window exists.
    window->setProperty(kRoleProperty,
                        int(kind == WindowKind::Frame ? QAccessible::Window : QAccessible::Dialog));
}

// Orca speaks changes of the focused control only, and Qt 6.4 hands it a change of a name or of
// a description as a reference to the control rather than as the new text, which Orca cannot
// speak. What Orca does speak is the object that an accessible focus event names, even one
// without the keyboard focus: a hidden object named by the text takes that event, and the
// keyboard focus, which is all that a sighted user sees, stays put. Each announcement is a new
// object, because Orca says nothing when the focus event names the object it already stands on;
// the one before goes, so the window holds one at most.
void announce(QWidget *window, const QString &text)
{
    if (!window || text.isEmpty())
        return;
    static QPointer<QWidget> previous;
    if (previous)
        previous->deleteLater();
    auto *note = new QWidget(window);
    note->setObjectName(QStringLiteral("announcement"));
    note->setAccessibleName(text);
    note->setFocusPolicy(Qt::NoFocus);
    note->hide();
    previous = note;
    QAccessibleEvent event(note, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void describeWhole(QPlainTextEdit *box)
{
    const QString text = spokenLine(box->toPlainText());
    const qreal room = box->viewport()->width() - 2 * box->document()->documentMargin() - 1;
    const bool oneLine = !box->toPlainText().trimmed().contains(u'\n') &&
                         box->fontMetrics().horizontalAdvance(text) <= room;
    box->setAccessibleDescription(oneLine ? QString() : text);
}

QString spokenLine(const QString &text)
{
    return text.simplified();
}

} // namespace ormik
