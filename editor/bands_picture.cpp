// SPDX-License-Identifier: GPL-3.0-or-later
#include "bands_picture.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ormik::editor {

namespace {

// ---- The picture's design ----------------------------------------------------------------------
constexpr QRgb kVerdictColours[5] = {qRgb(150, 150, 150), qRgb(70, 130, 200), qRgb(80, 170, 90),
                                     qRgb(230, 160, 40), qRgb(200, 70, 70)};
// Pixels kept clear on each side of the plot. At the minimum size of 260 by 150 the plot is 248
// wide and 150 - 12 - 34 = 104 high.
constexpr int kMargin = 6;
constexpr int kAxisHeight = 34; // below the bars: score labels and the legend
constexpr int kMinBarWidth = 3;
const auto kNoVerdict = QStringLiteral("нет вывода");
const auto kTooMany = QStringLiteral("Различных сумм баллов слишком много для рисунка.");
const auto kNoQuestions = QStringLiteral("Нет вопросов: у всех сумма 0.");

struct Bar {
    DecimalSum low, high;
    double combinations = 0;
    int verdict = 0; // of the bar's most common score
    std::array<double, 5> perVerdict{};
};

// Neighbouring scores share a bar when there are more scores than room.
std::vector<Bar> bars(const std::vector<ScoreCount> &scores, int room)
{
    std::vector<Bar> out;
    // Divides rounding up, so the bars never outnumber the room: 250 scores in room for 100 give
    // (250 + 99) / 100 = 3 per bar, hence 84 bars, the last holding one score. `room` must be at
    // least 1, since it is the divisor.
    const std::size_t perBar =
        std::max<std::size_t>(1, (scores.size() + std::size_t(room) - 1) / std::size_t(room));
    for (std::size_t i = 0; i < scores.size(); i += perBar) {
        Bar bar;
        bar.low = scores[i].score;
        for (std::size_t j = i; j < std::min(scores.size(), i + perBar); ++j) {
            bar.high = scores[j].score;
            bar.combinations += scores[j].combinations;
            // The verdict is used as an index unchecked, so it has to lie in 0 to 4.
            bar.perVerdict[std::size_t(scores[j].verdict)] += scores[j].combinations;
        }
        // The verdict with the largest total wins, not the one of the tallest single score: 40 and
        // 30 combinations for verdict 1 outweigh 50 for verdict 2. On a tie the lower number wins,
        // because max_element returns the first maximum.
        bar.verdict = int(std::max_element(bar.perVerdict.begin(), bar.perVerdict.end()) -
                          bar.perVerdict.begin());
        out.push_back(bar);
    }
    return out;
}

QString formatCount(double n)
{
    // Below this bound a double holds every whole number exactly, so all digits are printed;
    // larger counts are shortened to three significant digits, such as 1.23e+18.
    if (n < 1e15)
        return QString::number(n, 'f', 0);
    return QString::number(n, 'g', 3);
}

} // namespace

BandsPicture::BandsPicture(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bandsPicture"));
    setAccessibleName(QStringLiteral("Рисунок выводов"));
    setMinimumSize(260, 150);
    setFocusPolicy(Qt::TabFocus); // so that a screen reader user can reach the description
}

QSize BandsPicture::sizeHint() const
{
    return {360, 200};
}

QColor BandsPicture::verdictColour(int verdict)
{
    // A number outside 0 to 4 takes the nearest end's colour instead of reading past the table.
    return QColor(kVerdictColours[std::clamp(verdict, 0, 4)]);
}

void BandsPicture::setSpread(ScoreSpread spread, const Thresholds &thresholds)
{
    // Stored before the texts are made, because summary() reads m_spread.
    m_spread = std::move(spread);
    m_thresholds = thresholds;
    setAccessibleDescription(summary());
    setToolTip(summary());
    update();
}

std::array<double, 5> BandsPicture::combinationsPerVerdict() const
{
    std::array<double, 5> per{};
    for (const ScoreCount &s : m_spread.scores)
        per[std::size_t(s.verdict)] += s.combinations;
    return per;
}

QString BandsPicture::summary() const
{
    if (m_spread.tooMany)
        return kTooMany;
    const auto per = combinationsPerVerdict();
    QStringList parts;
    // Verdicts 1 to 4 are all named, even those nobody reaches; the count without a verdict is
    // added only when there is one.
    for (int v = 1; v <= 4; ++v)
        parts << (per[std::size_t(v)] > 0 ? QStringLiteral("вывод %1 — %2 сочетаний ответов")
                                                .arg(v)
                                                .arg(formatCount(per[std::size_t(v)]))
                                          : QStringLiteral("вывод %1 не получает никто").arg(v));
    if (per[0] > 0)
        parts << QStringLiteral("без вывода — %1").arg(formatCount(per[0]));
    return parts.join(QStringLiteral("; "));
}

void BandsPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().base());
    const QRect plot = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin - kAxisHeight);
    p.setPen(palette().text().color());
    if (m_spread.tooMany || m_spread.scores.size() <= 1) {
        p.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap,
                   m_spread.tooMany ? kTooMany : kNoQuestions);
    }
    if (m_spread.tooMany || m_spread.scores.empty())
        return;

    // At least one bar is asked for however narrow the widget gets, which keeps the divisor in
    // bars() from being zero. A plot 248 wide has room for 82 bars.
    const std::vector<Bar> all = bars(m_spread.scores, std::max(1, plot.width() / kMinBarWidth));
    // Dereferencing the result relies on the return above: with no scores there would be no bar to
    // point at.
    const double highest = std::max_element(all.begin(), all.end(), [](const Bar &a, const Bar &b) {
                               return a.combinations < b.combinations;
                           })->combinations;
    // A fractional width lets the bars fill the plot exactly. Bars in slots of 6 pixels or less
    // touch, as a gap would eat too much of them.
    const double slot = double(plot.width()) / double(all.size());
    const double gap = slot > 6 ? 1.5 : 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Heights are relative to the tallest bar, which fills the plot. QRect::bottom() is one
        // less than top plus height, hence the 1 added below: with top 6 and height 104, bottom()
        // is 109 and a full bar starts at 109 - 104 + 1 = 6.
        const double h = highest > 0 ? all[i].combinations / highest * plot.height() : 0;
        const QRectF bar(plot.left() + slot * double(i) + gap / 2, plot.bottom() - h + 1,
                         slot - gap, h);
        p.fillRect(bar, verdictColour(all[i].verdict));
    }

    // A boundary stands where the verdict changes between two neighbouring bars.
    QPen boundary(palette().text().color(), 1.5, Qt::DashLine);
    p.setPen(boundary);
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.85);
    p.setFont(small);
    for (std::size_t i = 1; i < all.size(); ++i) {
        if (all[i].verdict == all[i - 1].verdict)
            continue;
        // The left edge of the later bar's slot, which is the middle of the gap; the label is the
        // lowest score in that bar.
        const double x = plot.left() + slot * double(i);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom() + 4));
        p.drawText(QPointF(x + 2, plot.top() + p.fontMetrics().ascent()), all[i].low.toString());
    }

    // Scores at both ends, and the legend of the verdicts that someone reaches.
    p.setPen(palette().text().color());
    const int labelTop = plot.bottom() + 4;
    p.drawText(QRect(plot.left(), labelTop, plot.width(), 14), Qt::AlignLeft,
               all.front().low.toString());
    p.drawText(QRect(plot.left(), labelTop, plot.width(), 14), Qt::AlignRight,
               all.back().high.toString());
    const auto per = combinationsPerVerdict();
    int x = plot.left();
    const int legendTop = labelTop + 16;
    // The fifth round stands for verdict 0, so that the entry without a verdict comes last, and it
    // runs only when some combination ends there.
    for (int v = 1; v <= 4 || (v == 5 && per[0] > 0); ++v) {
        const int verdict = v == 5 ? 0 : v;
        const QString label = verdict == 0 ? kNoVerdict
                              : per[std::size_t(verdict)] > 0
                                  ? QStringLiteral("вывод %1").arg(verdict)
                                  : QStringLiteral("вывод %1: никто").arg(verdict);
        p.fillRect(QRect(x, legendTop + 2, 10, 10), verdictColour(verdict));
        p.drawText(QPoint(x + 13, legendTop + 11), label);
        // Swatch and its space take 13 pixels, and 10 separate the entries: a label 50 wide moves
        // the next one by 73.
        x += 13 + p.fontMetrics().horizontalAdvance(label) + 10;
    }
}

} // namespace ormik::editor
