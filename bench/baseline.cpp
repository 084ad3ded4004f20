// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the program's start-up: the least a Qt Widgets program does to show a window,
// one plain widget with a label. It stands where the main window stands, as large and with the
// same background colour, so the start-up probe watches the same screen pixel for both and both
// fill a backing store of the same size.

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    window.setGeometry(181, 63, 564, 550);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(255, 224, 192));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    QLabel label(QStringLiteral("Выберите желаемый тест"), &window);
    label.move(20, 20);
    window.show();
    return QApplication::exec();
}
