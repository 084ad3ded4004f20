// SPDX-License-Identifier: GPL-3.0-or-later
#include "design.h"

#include <QIcon>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

// The pictures sit in an object library that ends up inside this static library; naming their
// initialiser makes the linker keep them in every program that links it.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace ormik {

QFont designFont(const FontSpec &wanted)
{
    // The design's Windows fonts are seldom installed. Asking fontconfig for a missing family
    // costs a search at every start, and for "MS Sans Serif" it finds a wide sans that cuts
    // captions; a face of the same widths, named directly, avoids both. So does not asking
    // whether a family is there: every such question runs fontconfig's whole substitution.
    static const struct {
        QStringView family;
        QStringView stand_in;
    } kStandIns[] = {
        {u"Times New Roman", u"Liberation Serif"},
        {u"Courier New", u"Liberation Mono"},
        {u"MS Sans Serif", u"Liberation Sans"},
        {u"Arial", u"Liberation Sans"},
        {u"Tahoma", u"DejaVu Sans"},
    };
    QString family = wanted.family.toString();
    for (const auto &standIn : kStandIns) {
        if (wanted.family == standIn.family)
            family = standIn.stand_in.toString();
    }
    QFont font(family);
    font.setPointSizeF(wanted.points);
    font.setWeight(wanted.bold ? QFont::Bold : QFont::Normal);
    return font;
}

void setColours(QWidget *widget, const QColor &back, const QColor &text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, back);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
    widget->setBackgroundRole(QPalette::Window);
    widget->setAutoFillBackground(true);
}

void setFaceColour(QPushButton *button, const QColor &face)
{
    // Most widget styles draw buttons from their own pictures and ignore the palette; a style
    // sheet is obeyed by all of them.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black;"
                                         " border: 2px outset %1; }"
                                         "QPushButton:focus { border-color: black; }"
                                         "QPushButton:pressed { border-style: inset; }")
                              .arg(face.name()));
}

void setUpWindow(QWidget *window, const QString &name, const QString &caption,
                 const QString &largeIcon, const QString &smallIcon, const QColor &back)
{
    static const bool initialised = (initResources(), true);
    Q_UNUSED(initialised);
    window->setObjectName(name);
    window->setWindowTitle(caption);
    QIcon icon;
    icon.addFile(largeIcon, QSize(32, 32));
    icon.addFile(smallIcon, QSize(16, 16));
    window->setWindowIcon(icon);
    window->setAttribute(Qt::WA_DeleteOnClose);
    setColours(window, back);
    window->setFont(designFont(kDialogFont));
}

} // namespace ormik
