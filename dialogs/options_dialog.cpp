// SPDX-License-Identifier: GPL-3.0-or-later
#include "options_dialog.h"

#include "button_face.h"
#include "screen_reader.h"
#include "twips.h"
#include "window_fonts.h"
#include "window_setup.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace ormik {

namespace {

// The window's layout: places in twips within the client area, colours as RGB.
const QString kCaption = QStringLiteral("Опции");
constexpr QSize kClientSize(twips(4680), twips(3195)); // placed by the window system
const QColor kBackColour(236, 138, 253);
// The picture of the main window's options button.
const QString kIcon = QStringLiteral(":/spanner.png");
const QString kSmallIcon = QStringLiteral(":/options16.png");

constexpr QRect kShape1 = twipsRect(1440, 0, 1575, 495);

constexpr QRect kLabel1 = twipsRect(1560, 120, 1455, 375);
const QString kLabel1Caption = QStringLiteral("О п ц и и");
constexpr FontChoice kLabel1Font{u"Courier New", 12, true};
const QColor kLabel1Text(0, 0, 192);

struct CheckBox {
    const char *name;
    QRect place;
    const char16_t *caption;
};
constexpr CheckBox kChecks[] = {
    {"Check1", twipsRect(120, 720, 4335, 375), u"Вести лог - файл (имя.log)"},
    {"Check2", twipsRect(120, 1320, 4335, 375), u"Шпионить (имя.spy)"},
    {"Check3", twipsRect(120, 1920, 4335, 375), u"Сохранять результаты тестирования (имя.txt)"},
};

constexpr QRect kCommand1 = twipsRect(1200, 2520, 2415, 375);
const QString kCommand1Caption = QStringLiteral("П р и н я т ь");
// The caption's spaced letters are spelt one by one by a screen reader; the word is said whole.
const QString kCommand1Name = QStringLiteral("Принять");
constexpr FontChoice kCommand1Font{u"Times New Roman", 14.25, false};
const QColor kCommand1Face(192, 0, 192);
// White: black on this face would read at 4.0:1 only, white at 5.3:1.
const QColor kCommand1Text(255, 255, 255);

} // namespace

OptionsDialog::OptionsDialog()
{
    exposeAs(this, WindowKind::Dialog); // before anything makes its accessible object
    setUpWindow(this, QStringLiteral("Form6"), kCaption, kIcon, kSmallIcon, kBackColour);
    resize(kClientSize);

    // Created before the label, so that the label lies on top of its frame.
    auto *shape1 = new QFrame(this);
    shape1->setObjectName(QStringLiteral("Shape1"));
    shape1->setGeometry(kShape1);
    shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    shape1->setLineWidth(1);
    QPalette shapePalette = shape1->palette();
    shapePalette.setColor(QPalette::WindowText,
                          QGuiApplication::palette().color(QPalette::WindowText));
    shape1->setPalette(shapePalette);

    auto *label1 = new QLabel(kLabel1Caption, this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setAccessibleName(kCaption); // the word, not its letters one by one
    label1->setGeometry(kLabel1);
    label1->setFont(layoutFont(kLabel1Font));
    label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette labelPalette = label1->palette();
    labelPalette.setColor(QPalette::WindowText, kLabel1Text);
    label1->setPalette(labelPalette);

    QWidget *previous = nullptr;
    for (const CheckBox &box : kChecks) {
        auto *check = new QCheckBox(QString::fromUtf16(box.caption), this);
        check->setObjectName(QLatin1StringView(box.name));
        check->setGeometry(box.place);
        setColours(check, kBackColour);
        if (previous)
            setTabOrder(previous, check);
        else
            check->setFocus();
        previous = check;
    }

    auto *command1 = new QPushButton(kCommand1Caption, this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setAccessibleName(kCommand1Name);
    command1->setGeometry(kCommand1);
    command1->setFont(layoutFont(kCommand1Font));
    command1->setAutoDefault(false);
    setFaceColour(command1, kCommand1Face, ButtonEdge::Outset, kCommand1Text);
    setTabOrder(previous, command1);
    connect(command1, &QPushButton::clicked, this, &OptionsDialog::Command1_Click);
}

void OptionsDialog::Command1_Click()
{
    close();
}

} // namespace ormik
