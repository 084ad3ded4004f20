// SPDX-License-Identifier: GPL-3.0-or-later
#include "option_button.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>

#include <algorithm>

namespace ormik {

namespace {

// Between the focus mark and the text, so the mark never touches a letter.
constexpr int kTextMargin = 2;

} // namespace

OptionButton::OptionButton(const QString &toolTip, QWidget *parent)
    : QRadioButton(parent), m_toolTip(toolTip)
{
    setCaption(QString());
}

void OptionButton::setCaption(const QString &caption)
{
    setText(caption);
    setAccessibleName(caption.isEmpty() ? m_toolTip : caption);
    setAccessibleDescription(m_toolTip);
    layOut();
}

QRect OptionButton::textRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()
        ->subElementRect(QStyle::SE_RadioButtonContents, &option, this)
        .adjusted(kTextMargin, 1, -kTextMargin, -1);
}

bool OptionButton::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void OptionButton::layOut()
{
    // Before the first question, and between tests: nothing to lay out.
    if (text().isEmpty()) {
        m_lines.clear();
        m_cut = false;
        setToolTip(m_toolTip);
        update();
        return;
    }
    // A field may hold line breaks of its own; they stay breaks.
    QString text = this->text();
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(u'\r', QChar::LineSeparator);
    text.replace(u'\n', QChar::LineSeparator);

    const QRect room = textRect();
    const QFontMetricsF metrics(font());
    const int holds =
        std::max(1, int((room.height() - metrics.height()) / metrics.lineSpacing()) + 1);

    QTextLayout layout(text, font());
    QTextOption wrapping;
    // A word longer than a whole line is broken where it must be, rather than cut.
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    QList<std::pair<int, int>> spans;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();

    const auto piece = [&](qsizetype start, qsizetype length) {
        QString part = text.mid(start, length);
        part.replace(QChar::LineSeparator, u' ');
        while (part.endsWith(u' '))
            part.chop(1);
        return part;
    };
    m_lines.clear();
    m_cut = spans.size() > holds;
    const qsizetype whole = m_cut ? holds - 1 : spans.size();
    for (qsizetype i = 0; i < whole; ++i)
        m_lines.append(piece(spans[i].first, spans[i].second));
    if (m_cut) {
        const QString rest = piece(spans[holds - 1].first, text.size()).simplified();
        m_lines.append(QFontMetrics(font()).elidedText(rest, Qt::ElideRight, room.width()));
    }
    setToolTip(m_cut ? m_toolTip + u'\n' + this->text() : m_toolTip);
    update();
}

void OptionButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    painter.drawPrimitive(QStyle::PE_IndicatorRadioButton, indicator);

    const QRect room = textRect();
    const QFontMetricsF metrics(font());
    const qreal block =
        m_lines.isEmpty() ? 0 : metrics.height() + (m_lines.size() - 1) * metrics.lineSpacing();
    qreal y = room.top() + (room.height() - block) / 2;
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    for (const QString &line : std::as_const(m_lines)) {
        painter.drawText(QRectF(room.left(), y, room.width(), metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    }
    // The focus mark: a dotted frame round the caption in the text colour, which shows on the
    // option's back colour, as the classic option buttons draw it.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(foregroundRole()), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(room.adjusted(-kTextMargin, -1, kTextMargin - 1, 0));
    }
}

void OptionButton::resizeEvent(QResizeEvent *event)
{
    QRadioButton::resizeEvent(event);
    layOut();
}

void OptionButton::changeEvent(QEvent *event)
{
    QRadioButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        layOut();
}

} // namespace ormik
