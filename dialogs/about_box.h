// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace ormik {

// The About box "Помощь": product name, author credit, version and where to find more tests.
// Enter and Escape work as its OK button: it has nothing else to answer.
class AboutBox : public QWidget {
    Q_OBJECT
public:
    AboutBox();

protected:
    // Not to be minimised: with no taskbar entry, nothing but the tool buttons would bring it back.
    void changeEvent(QEvent *event) override;

private slots:
    void cmdOK_Click();
};

} // namespace ormik
