// SPDX-License-Identifier: GPL-3.0-or-later
// The About box (frmAbout): one at a time, closed by every way a dialog closes.
#include "about_box.h"
#include "dialogs.h"
#include "input_channel.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace ormik;

// Opens the About box through Dialogs, checks that a second request returns the same window, and
// closes it by button, key or close box. Each closing must delete the box and leave
// dialogs.about() null.
class AboutBoxTest : public QObject {
    Q_OBJECT

private slots:
    void aboutBoxIsSingle();
    void aboutBoxCloses_data();
    void aboutBoxCloses();
};

void AboutBoxTest::aboutBoxIsSingle()
{
    // Declared before Dialogs, which is given a reference to it, and so destroyed after it.
    InputChannel channel;
    Dialogs dialogs(channel, nullptr);
    AboutBox *about = dialogs.showAbout();
    QVERIFY(about->isVisible());
    QCOMPARE(dialogs.showAbout(), about);
    QCOMPARE(QApplication::topLevelWidgets().count(about), 1);
}

void AboutBoxTest::aboutBoxCloses_data()
{
    QTest::addColumn<int>("key"); // 0: a click on OK; -1: the close box
    QTest::newRow("OK") << 0;
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("close box") << -1;
}

void AboutBoxTest::aboutBoxCloses()
{
    QFETCH(int, key);
    InputChannel channel;
    Dialogs dialogs(channel, nullptr);
    // A QPointer turns null when the box is deleted, which a plain pointer could not show.
    const QPointer<AboutBox> about = dialogs.showAbout();
    QVERIFY(QTest::qWaitForWindowActive(about));
    auto *ok = about->findChild<QPushButton *>(QStringLiteral("cmdOK"));
    QVERIFY(ok);

    // Keys go to the widget with the focus, as typed ones would, or to the box itself if none has
    // it.
    if (key == 0)
        QTest::mouseClick(ok, Qt::LeftButton);
    else if (key == -1)
        QVERIFY(about->close());
    else
        QTest::keyClick(about->focusWidget() ? about->focusWidget() : about.data(), Qt::Key(key));
    // Retries while events run, as the deletion need not happen within the click or key press.
    QTRY_VERIFY(about.isNull());
    QVERIFY(!dialogs.about());
}

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
