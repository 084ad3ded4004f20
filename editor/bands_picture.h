// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "score_spread.h"

#include <QWidget>

#include <optional>

namespace ormik::editor {

// How many ways of answering give each score, a bar per score (or per range of scores when there
// are more than fit), coloured by the verdict the score gets, with the band boundaries marked.
// The same facts go to the accessible description, for a screen reader.
class BandsPicture : public QWidget {
    Q_OBJECT

public:
    explicit BandsPicture(QWidget *parent = nullptr);

    void setSpread(ScoreSpread spread, const Thresholds &thresholds);
    // The verdict's colour in the picture (0: no verdict).
    static QColor verdictColour(int verdict);
    // How many combinations reach each verdict (index 0: none).
    std::array<double, 5> combinationsPerVerdict() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString summary() const;

    ScoreSpread m_spread;
    Thresholds m_thresholds{};
};

} // namespace ormik::editor
