// SPDX-License-Identifier: GPL-3.0-or-later
#include "captions.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>

namespace ormik {

QRect captionRect(const QWidget *control)
{
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->contentsRect();
    const auto *button = qobject_cast<const QAbstractButton *>(control);
    if (!button)
        return control->rect();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QRadioButton *>(button))
        element = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<const QCheckBox *>(button))
        element = QStyle::SE_CheckBoxContents;
    return button->style()->subElementRect(element, &option, button);
}

bool captionFits(const QString &text, const QFont &font, const QRect &room, bool wrap)
{
    const QFontMetricsF metrics(font);
    if (wrap) {
        const QRectF needed = metrics.boundingRect(QRectF(0, 0, room.width(), 1e6),
                                                   Qt::TextWordWrap | Qt::AlignLeft, text);
        return needed.width() <= room.width() && needed.height() <= room.height();
    }
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        if (metrics.horizontalAdvance(line) > room.width())
            return false;
    }
    return lines.size() == 1 ||
           metrics.height() + (lines.size() - 1) * metrics.lineSpacing() <= room.height();
}

namespace {

// The largest size of `font`, in quarter points down to the smallest caption size, at which the
// caption is whole; the smallest size where none is.
QFont fittedFont(const QString &text, QFont font, const QRect &room, bool wrap)
{
    if (captionFits(text, font, room, wrap))
        return font;
    // In quarter points. Every size tried costs a font engine of its own, so the search starts
    // where the widths say: a line's width grows with the size, and hinting moves it by a pixel
    // or two at most.
    const int design = int(font.pointSizeF() * 4);
    const int smallest = int(kSmallestCaptionPoints * 4);
    const auto fits = [&](int quarters) {
        font.setPointSizeF(quarters / 4.0);
        return captionFits(text, font, room, wrap);
    };
    int size = smallest;
    if (!wrap) {
        qreal widest = 0;
        for (const QString &line : text.split(u'\n'))
            widest = std::max(widest, QFontMetricsF(font).horizontalAdvance(line));
        size = std::clamp(int(design * room.width() / widest), smallest, design - 1);
        while (size > smallest && !fits(size))
            --size;
        while (size + 1 < design && fits(size + 1))
            ++size;
    } else {
        // The lines a text wraps into change in steps: halve the range of sizes instead.
        int low = smallest, high = design - 1;
        while (low < high) {
            const int middle = (low + high + 1) / 2;
            if (fits(middle))
                low = middle;
            else
                high = middle - 1;
        }
        size = low;
    }
    font.setPointSizeF(size / 4.0);
    return font;
}

} // namespace

bool fitCaption(QAbstractButton *control, const QFont &font)
{
    return fitCaption(control, font, captionRect(control));
}

bool fitCaption(QAbstractButton *control, const QFont &font, const QRect &room)
{
    control->setFont(fittedFont(control->text(), font, room, false));
    return captionFits(control->text(), control->font(), room, false);
}

bool fitCaption(QLabel *control, const QFont &font)
{
    const QRect room = captionRect(control);
    control->setFont(fittedFont(control->text(), font, room, control->wordWrap()));
    return captionFits(control->text(), control->font(), room, control->wordWrap());
}

} // namespace ormik
