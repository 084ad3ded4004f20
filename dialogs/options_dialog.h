// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace ormik {

// The options dialog "Опции": three check boxes that nothing reads, and a button that closes the
// dialog. Destroyed on close, so the ticks last only while it is open.
class OptionsDialog : public QWidget {
    Q_OBJECT
public:
    OptionsDialog();

private slots:
    void Command1_Click();
};

} // namespace ormik
