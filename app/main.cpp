// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window.h"

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QStyleFactory>

#include <optional>

namespace {

// The program's icon, read from its pictures only when a window first draws it. QIcon::addFile()
// decodes a picture at once, and the first picture read probes every image plugin; the main
// window, which starts alone, never shows the icon.
class LazyIconEngine : public QIconEngine {
public:
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // Known without reading: a window system asks for them to pick the pictures it wants.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(32, 32)};
    }
    QIconEngine *clone() const override { return new LazyIconEngine; }

private:
    // Title bars need no more than these two sizes.
    QIcon &icon()
    {
        if (!m_icon) {
            m_icon.emplace();
            m_icon->addFile(QStringLiteral(":/app16.png"), QSize(16, 16));
            m_icon->addFile(QStringLiteral(":/app.png"), QSize(32, 32));
        }
        return *m_icon;
    }
    std::optional<QIcon> m_icon;
};

// An icon that draws nothing, for a window that shows no icon.
class BlankIconEngine : public QIconEngine {
public:
    void paint(QPainter *, const QRect &, QIcon::Mode, QIcon::State) override {}
    QPixmap pixmap(const QSize &, QIcon::Mode, QIcon::State) override { return {}; }
    // Not null, or the window would take the program's icon after all.
    bool isNull() override { return false; }
    QIconEngine *clone() const override { return new BlankIconEngine; }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Fusion draws the design's colours the same under every desktop theme.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The main window is a tool window, which Qt does not count as a window for quitting: the
    // program ends only by its exit button.
    QApplication::setQuitOnLastWindowClosed(false);

    ormik::MainWindow form;
    // The main window has no title bar and no taskbar button to show an icon. Without one of its
    // own it would take the program's and have its pictures read at start, so it gets a blank
    // one, and the program's is set only once the main window exists (its constructor already
    // makes the platform window, which takes whatever icon there is at that moment).
    form.setWindowIcon(QIcon(new BlankIconEngine));
    // Windows without an icon of their own (the guard's message, the print dialog) take this one.
    QApplication::setWindowIcon(QIcon(new LazyIconEngine));
    if (!form.Form_Load())
        return 0;
    form.show();
    return QApplication::exec();
}
