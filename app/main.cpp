// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"
#include "folder_reading.h"
#include "instance_handover.h"
#include "main_window.h"
#include "ormik_config.h"
#include "platform_choice.h"
#include "qt_translation.h"
#include "regular_file.h"
#include "termination_signals.h"
#include "window_fonts.h"
#include "window_setup.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QIcon>
#include <QIconEngine>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

// A copy that already runs may still be on its way to listening; it gets a moment.
constexpr int kHandOverPatienceMs = 3000;
constexpr int kHandOverRetryMs = 100;

void sayWhy(const QString &file, const QString &reason)
{
    std::fprintf(stderr, "ormik: %s: %s\n", qPrintable(file), qPrintable(reason));
}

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

void nameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("ormik"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORMIK_VERSION));
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray platform = ormik::choosePlatform(
        qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"));
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);

    // --help, --version and a command line that cannot be read answer in Russian and end the
    // program before anything needs a display: a terminal without one, a package's build, a
    // script asking the version. A plain start, with or without a test named, has nothing to
    // answer, and makes no second application for it.
    std::optional<ormik::CommandLine> commandLine;
    if (ormik::mayAnswerByItself(argc, argv)) {
        QCoreApplication answering(argc, argv);
        nameTheProgram();
        ormik::installQtTranslation();
        commandLine = ormik::parseCommandLineEarly(QCoreApplication::arguments(),
                                                   QList<QByteArray>(argv, argv + argc));
    }

    QApplication app(argc, argv);
    nameTheProgram();
    // Qt has taken its own options out of argv by now, so it matches arguments() one for one.
    if (!commandLine)
        commandLine = ormik::parseCommandLine(QApplication::arguments(),
                                              QList<QByteArray>(argv, argv + argc));

    // Fusion draws the windows' fixed colours the same under every desktop theme.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The main window is a tool window, which Qt does not count as a window for quitting: the
    // program ends only by its exit button.
    QApplication::setQuitOnLastWindowClosed(false);
    ormik::installQtTranslation();
    // Controls without a font of their own use the dialog font; as the program's font it is also
    // the one that the text area's document is first laid out in, so that no start loads a font
    // that nothing shows (the desktop's default, found through fontconfig's fallbacks).
    QApplication::setFont(ormik::layoutFont(ormik::kDialogFont));

    ormik::MainWindow form;
    // The main window has no title bar and no taskbar button to show an icon. Without one of its
    // own it would take the program's and have its pictures read at start, so it gets a blank
    // one, and the program's is set only once the main window exists (its constructor already
    // makes the platform window, which takes whatever icon there is at that moment).
    form.setWindowIcon(QIcon(new BlankIconEngine));
    // Windows without an icon of their own (the guard's message, the print dialog) take this one.
    QApplication::setWindowIcon(QIcon(new LazyIconEngine));

    // Ended by the session (SIGTERM, SIGHUP), also while it warns of a second copy, the program
    // ends as by its exit button: the windows close and the lock goes with the main window.
    ormik::endOnTerminationSignals(&app, [&form] { form.endProgram(); });
    int status = 0;
    // A second copy asked to open a test, or the editor, hands that to the running copy instead
    // of showing the guard's message; with nothing to hand over, or with no copy answering, the
    // message stands.
    using Request = ormik::InstanceHandover::Request;
    const auto handOver = [&commandLine, &status] {
        if (commandLine->nativeFile.isEmpty() && !commandLine->edit)
            return false;
        using ormik::InstanceHandover;
        const Request request{commandLine->edit ? Request::Kind::Edit : Request::Kind::TakeTest,
                              commandLine->nativeFile};
        QDeadlineTimer patience(kHandOverPatienceMs);
        for (;;) {
            if (ormik::terminationRequested())
                return true;
            QString reason;
            switch (InstanceHandover::send(request, &reason)) {
            case InstanceHandover::Sent::Opened:
                return true;
            case InstanceHandover::Sent::NotOpened:
                sayWhy(commandLine->file, reason);
                status = 1;
                return true;
            case InstanceHandover::Sent::NoCopy:
                break;
            }
            if (patience.hasExpired())
                return false;
            QThread::msleep(kHandOverRetryMs);
        }
    };
    // The window's load shapes it and claims the only copy; another copy gets the test instead.
    if (!form.Form_Load(handOver))
        return status;

    ormik::InstanceHandover handover([&form](const Request &request) {
        if (request.kind == Request::Kind::Edit) {
            form.showEditor(ormik::pathFromNative(request.path));
            return QString();
        }
        return form.openQuestionnaire(request.path, ormik::shownPath(request.path));
    });
    // Once the window is up: nothing is handed over before, and a copy that tries meanwhile
    // tries again.
    QTimer::singleShot(0, &handover, [&handover] { handover.listen(); });

    form.show();
    if (commandLine->edit) {
        form.showEditor(ormik::pathFromNative(commandLine->nativeFile));
    } else if (!commandLine->file.isEmpty()) {
        // A test that cannot be opened leaves the program as it starts without one.
        if (const QString reason =
                form.openQuestionnaire(commandLine->nativeFile, commandLine->file);
            !reason.isEmpty())
            sayWhy(commandLine->file, reason);
    }
    // Ended while the editor's start asked or warned in a message box: that box's loop has
    // ended, and the program's must not begin, with no window left and the lock still held.
    if (ormik::terminationRequested())
        return 0;
    return QApplication::exec();
}
