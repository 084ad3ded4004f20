// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRadioButton>
#include <QStringList>

namespace ormik {

// An answer option of the main window. Its caption wraps at word boundaries onto the lines the
// button holds; only an answer longer still is cut, ending in "…", and its tooltip then holds the
// whole answer after the option's own tooltip. A click anywhere on it selects it.
class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    // `toolTip` names the option for good ("Вариант ответа 1"): it is the tooltip and the
    // accessible description, and the accessible name while the caption is empty.
    OptionButton(const QString &toolTip, QWidget *parent = nullptr);

    void setCaption(const QString &caption);

    // The lines the caption is shown in, as drawn; the last ends in "…" when isCut().
    const QStringList &shownLines() const { return m_lines; }
    bool isCut() const { return m_cut; }
    // Where the lines are drawn, inside the focus mark.
    QRect textRect() const;

protected:
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void layOut();

    QString m_toolTip;
    QStringList m_lines;
    bool m_cut = false;
};

} // namespace ormik
