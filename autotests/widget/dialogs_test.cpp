// SPDX-License-Identifier: GPL-3.0-or-later
// The set of secondary windows that the main window keeps: ending it ends every window it
// made, and every window finds its pictures.
#include "about_box.h"
#include "chooser_dialog.h"
#include "dialogs.h"
#include "input_channel.h"
#include "options_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace ormik;

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void endingDestroysEveryWindow();
    void windowsShowTheirPictures();
};

void DialogsTest::endingDestroysEveryWindow()
{
    InputChannel channel;
    auto dialogs = std::make_unique<Dialogs>(channel, nullptr);
    const QPointer<ChooserDialog> chooser = dialogs->showChooser();
    const QPointer<OptionsDialog> options = dialogs->showOptions();
    const QPointer<AboutBox> about = dialogs->showAbout();
    QVERIFY(chooser && options && about);
    chooser->hide(); // hidden after a confirm, it still exists

    dialogs.reset();
    QVERIFY(chooser.isNull());
    QVERIFY(options.isNull());
    QVERIFY(about.isNull());
}

// The pictures are compiled into a library; a program that links it must still find them.
void DialogsTest::windowsShowTheirPictures()
{
    InputChannel channel;
    Dialogs dialogs(channel, nullptr);
    const QList<QWidget *> windows{dialogs.showChooser(), dialogs.showOptions(),
                                   dialogs.showAbout()};
    for (QWidget *window : windows) {
        for (const int size : {16, 32})
            QVERIFY2(!window->windowIcon().pixmap(size).isNull(), qPrintable(window->objectName()));
    }
    const auto *picIcon = dialogs.about()->findChild<QLabel *>(QStringLiteral("picIcon"));
    QVERIFY(picIcon);
    QCOMPARE(picIcon->pixmap().size(), QSize(32, 32));
}

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
