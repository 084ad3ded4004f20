// SPDX-License-Identifier: GPL-3.0-or-later
// The options dialog (Form6): one at a time, and its ticks last as long as the dialog.
#include "dialogs.h"
#include "input_channel.h"
#include "options_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

using namespace ormik;

namespace {

// Clicks the box itself: a click right of a short caption is outside the check box.
void tick(QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

} // namespace

class OptionsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void optionsDialogIsSingleAndKeepsTicks();
    void closingOptionsDialogDestroysIt_data();
    void closingOptionsDialogDestroysIt();
};

void OptionsDialogTest::optionsDialogIsSingleAndKeepsTicks()
{
    InputChannel channel;
    Dialogs dialogs(channel, nullptr);
    OptionsDialog *options = dialogs.showOptions();
    QVERIFY(options->isVisible());
    auto *check2 = options->findChild<QCheckBox *>(QStringLiteral("Check2"));
    QVERIFY(check2 && !check2->isChecked());
    tick(check2);
    QVERIFY(check2->isChecked());

    QCOMPARE(dialogs.showOptions(), options);
    QCOMPARE(dialogs.options(), options);
    QVERIFY(check2->isChecked());
    QCOMPARE(QApplication::topLevelWidgets().count(options), 1);
}

void OptionsDialogTest::closingOptionsDialogDestroysIt_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("П р и н я т ь") << true;
    QTest::newRow("close box") << false;
}

void OptionsDialogTest::closingOptionsDialogDestroysIt()
{
    QFETCH(bool, byButton);
    InputChannel channel;
    Dialogs dialogs(channel, nullptr);
    const QPointer<OptionsDialog> options = dialogs.showOptions();
    for (const char *name : {"Check1", "Check2", "Check3"}) {
        auto *box = options->findChild<QCheckBox *>(QLatin1StringView(name));
        tick(box);
        QVERIFY(box->isChecked());
    }

    if (byButton)
        QTest::mouseClick(options->findChild<QPushButton *>(QStringLiteral("Command1")),
                          Qt::LeftButton);
    else
        QVERIFY(options->close());
    // Qt destroys the closed window only later; asked for again before that, the user gets a
    // new one, not the old one raised just before it vanishes.
    QVERIFY(!dialogs.options());
    const QPointer<OptionsDialog> again = dialogs.showOptions();
    QVERIFY(again != options);
    QTRY_VERIFY(options.isNull());
    QVERIFY(again && again->isVisible());
    QCOMPARE(dialogs.options(), again.data());
    for (const char *name : {"Check1", "Check2", "Check3"})
        QVERIFY(!again->findChild<QCheckBox *>(QLatin1StringView(name))->isChecked());
}

QTEST_MAIN(OptionsDialogTest)
#include "options_dialog_test.moc"
