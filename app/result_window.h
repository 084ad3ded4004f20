// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace ormik {

// The result window: shows what the clipboard holds, which the runner has just set to the verdict.
// There is at most one; closing destroys it and the next verdict creates it again.
class ResultWindow : public QWidget {
    Q_OBJECT

public:
    explicit ResultWindow(QWidget *parent = nullptr);

    // Creates the shared window on first use, refills it from the clipboard when it is already
    // open, and brings it forward. It has no owner window, so the main window stays usable.
    static ResultWindow *showShared();
    // The shared window while it is open, or null.
    static ResultWindow *shared();

    // Exactly the text taken from the clipboard; the box itself shows CR LF as one line break.
    QString text() const;

public slots:
    void Form_Load();

private:
    void fill();

    QPlainTextEdit *m_text1;
    QString m_text; // the box is read-only, so what it shows never departs from this
};

} // namespace ormik
