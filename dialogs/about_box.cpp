// SPDX-License-Identifier: GPL-3.0-or-later
#include "about_box.h"

#include "captions.h"
#include "ormik_config.h"
#include "screen_reader.h"
#include "twips.h"
#include "window_fonts.h"
#include "window_places.h"
#include "window_setup.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

namespace ormik {

namespace {

// The window's layout: places in twips within the client area, colours as RGB.
const QString kCaption = QStringLiteral("Помощь");
constexpr QRect kClientArea = twipsRect(2340, 1935, 5730, 3555); // on the screen
const QColor kBackColour(192, 192, 255);

// The picture of the main window's information button, also the window's icon.
const QString kPicture = QStringLiteral(":/info.png");
const QString kSmallPicture = QStringLiteral(":/info16.png");
constexpr QPoint kPicIcon(twips(240), twips(240)); // sized by its picture

constexpr QRect kLblTitle = twipsRect(1050, 240, 4365, 960);
constexpr FontChoice kLblTitleFont{u"Times New Roman", 20.25, true};
const QColor kLblTitleText(0, 0, 255);

constexpr QRect kLblVersion = twipsRect(1050, 1260, 4485, 225);
const QString kLblVersionCaption = QStringLiteral("Версия 2.0");

// Line1 is a pair: a white line two pixels wide under a grey one of one pixel, both from the same
// left end; together they look etched into the window.
constexpr int kLineLeft = twips(120);
constexpr int kLineTop = twips(1680);
constexpr int kGreyLineRight = twips(5684);
constexpr int kWhiteLineRight = twips(5669);
const QColor kGreyLine(128, 128, 128);
const QColor kWhiteLine(255, 255, 255);

constexpr QRect kLblDisclaimer = twipsRect(240, 1920, 4110, 1545);
constexpr FontChoice kLblDisclaimerFont{u"MS Sans Serif", 9.75, false};
const QString kLblDisclaimerCaption = QStringLiteral(
    "Данная программа позволяет проводить психологичесике тесты, используя  файлы специального "
    "формата, которые Вы всегда сможете найти на");

constexpr QRect kCmdOK = twipsRect(4440, 2640, 1260, 345);
const QString kCmdOKCaption = QStringLiteral("OK");

class EtchedLine : public QWidget {
public:
    explicit EtchedLine(QWidget *parent) : QWidget(parent)
    {
        setGeometry(kLineLeft, kLineTop, kGreyLineRight - kLineLeft + 1, 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(0, 0, kWhiteLineRight - kLineLeft + 1, 2, kWhiteLine);
        painter.fillRect(0, 0, kGreyLineRight - kLineLeft + 1, 1, kGreyLine);
    }
};

QLabel *addLabel(QWidget *parent, const char *name, const QString &text, const QRect &place)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1StringView(name));
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    setColours(label, kBackColour);
    return label;
}

} // namespace

AboutBox::AboutBox()
{
    // As a dialog, a screen reader reads its labels, which take no focus, when it comes up. Before
    // anything makes its accessible object.
    exposeAs(this, WindowKind::Dialog);
    setUpWindow(this, QStringLiteral("frmAbout"), kCaption, kPicture, kSmallPicture, kBackColour);
    // No taskbar entry: X11 taskbars list ordinary windows and owner-less dialogs alike, while
    // most of them leave tool windows out. A title and a close box, no minimise or maximise.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    hideFromTaskbar(this);
    placeAsDesigned(this, kClientArea);
    setFixedSize(kClientArea.size());

    auto *cmdOK = new QPushButton(kCmdOKCaption, this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setAccessibleName(kCmdOKCaption);
    cmdOK->setGeometry(kCmdOK);
    cmdOK->setDefault(true);
    fitCaption(cmdOK, layoutFont(kDialogFont));
    cmdOK->setFocus();
    connect(cmdOK, &QPushButton::clicked, this, &AboutBox::cmdOK_Click);
    // A plain window has no default or cancel button of its own; these keys make cmdOK both.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, cmdOK,
                &QPushButton::click);

    auto *picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setAccessibleName(QStringLiteral("Значок программы"));
    const QPixmap image = picture(kPicture);
    picIcon->setPixmap(image);
    picIcon->setGeometry(QRect(kPicIcon, image.size()));
    setColours(picIcon, kBackColour);

    QLabel *lblDisclaimer =
        addLabel(this, "lblDisclaimer",
                 kLblDisclaimerCaption + u' ' + QString::fromUtf8(ORMIK_WEBSITE), kLblDisclaimer);
    fitCaption(lblDisclaimer, layoutFont(kLblDisclaimerFont));

    QLabel *lblTitle = addLabel(
        this, "lblTitle",
        QString::fromUtf8(ORMIK_PRODUCT_NAME) + u'\n' + QString::fromUtf8(ORMIK_AUTHOR), kLblTitle);
    fitCaption(lblTitle, layoutFont(kLblTitleFont));
    setColours(lblTitle, kBackColour, kLblTitleText);

    QLabel *lblVersion = addLabel(this, "lblVersion", kLblVersionCaption, kLblVersion);
    fitCaption(lblVersion, layoutFont(kDialogFont));
    // A screen reader reads a dialog's labels when it comes up, but none of fewer than three
    // words: the version would go unsaid.
    lblVersion->setAccessibleName(QStringLiteral(ORMIK_PRODUCT_NAME ", ") +
                                  kLblVersionCaption.toLower());

    auto *line1 = new EtchedLine(this);
    line1->setObjectName(QStringLiteral("Line1"));
}

void AboutBox::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The window has no minimise button, but a window manager may still offer to minimise it
    // (openbox does, from its window menu and for a client's request): it comes straight back.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QMetaObject::invokeMethod(
            this,
            [this] {
                setWindowState(windowState() & ~Qt::WindowMinimized);
                show();
                raise();
                activateWindow();
            },
            Qt::QueuedConnection);
}

void AboutBox::cmdOK_Click()
{
    close();
}

} // namespace ormik
