// SPDX-License-Identifier: GPL-3.0-or-later
// A thousand tests in a row in one run of the real windows, as a taker goes through them: the
// tool button opens the chooser, a file is selected and confirmed, and the step button is pressed
// with an answer chosen each time until it asks for the next test. The result window is closed
// now and then, so that both its paths run: refilled while open, destroyed and made again. Open
// file descriptors and resident memory after the first test are compared with those at the end.
//   soak [--tests N] [--examples DIR] [--summary FILE] [--trace K]
// --trace prints the figures every K tests, to tell a leak (steady growth) from a cache that
// fills up.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise. The tests are copies of
// three sample tests of DIR (default: the repository's examples/) in a fresh folder.

#include "chooser_dialog.h"
#include "dialogs.h"
#include "main_window.h"
#include "result_window.h"
// dialogs.h returns its QPointer members from inline accessors, which need the complete types.
#include "about_box.h"
#include "options_dialog.h"
#include "questionnaire_runner.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <malloc.h>

#include <dirent.h>
#include <unistd.h>

namespace {

const QStringList kSamples = {QStringLiteral("exam_anxiety.tst"),
                              QStringLiteral("introversion.tst"), QStringLiteral("stress.tst")};
// The result window is closed before every fifth test, so that at both measuring points it is
// open, as after any verdict.
constexpr int kCloseEvery = 5;
// No sample test has nearly as many questions; more presses mean the step button never got to
// the end.
constexpr int kMaxStepsPerTest = 500;

struct Usage {
    int fds = 0;
    long rssKib = 0;
    // In use by malloc, large blocks mapped on their own included: grows with a true leak, not
    // with the allocator's slack.
    long heapKib = 0;
    QStringList fdTargets; // what each descriptor is open on, to tell a changed count's cause
};

[[noreturn]] void fail(const char *message)
{
    std::fprintf(stderr, "soak: %s\n", message);
    std::exit(1);
}

Usage usage()
{
    // The chooser reads folders on the global thread pool, whose idle threads (each with the
    // eventfd of its event dispatcher) end only after half a minute. Ending them at both points
    // measures what the program keeps, not how many readers happened to be idle.
    QThreadPool::globalInstance()->waitForDone(5000);
    Usage result;
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(dir);
        while (const dirent *entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own)
                continue;
            ++result.fds;
            char target[512];
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
            result.fdTargets.append(QString::fromLocal8Bit(target, length > 0 ? length : 0));
        }
        ::closedir(dir);
    }
    result.fdTargets.sort();
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    result.rssKib = resident * (::sysconf(_SC_PAGESIZE) / 1024);
    const struct mallinfo2 heap = ::mallinfo2();
    result.heapKib = long((heap.uordblks + heap.hblkhd) / 1024);
    return result;
}

// Lets the event loop do what it has queued: the chooser's listing, deferred deletions, timers.
void settle()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QModelIndex fileRow(const QListView &file1, const QString &name)
{
    const QAbstractItemModel *model = file1.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(QFileSystemModel::FileNameRole).toString() == name)
            return index;
    }
    return {};
}

// One test from the tool button to the verdict.
void takeTest(ormik::MainWindow &form, const QString &file, int test)
{
    form.Command2_Click();
    ormik::ChooserDialog *chooser = form.dialogs().chooser();
    if (!chooser || !chooser->isVisible())
        fail("the tool button did not show the chooser");
    auto *file1 = chooser->findChild<QListView *>(QStringLiteral("File1"));
    if (!file1)
        fail("the chooser has no File1");
    // The chooser may list the folder in the background.
    QModelIndex index;
    const QDeadlineTimer deadline(5000);
    while (!(index = fileRow(*file1, file)).isValid()) {
        if (deadline.hasExpired())
            fail("the chooser did not list the test folder in 5 s");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    file1->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
    QMetaObject::invokeMethod(chooser, "Command1_Click", Qt::DirectConnection);
    if (chooser->isVisible())
        fail("the chooser did not open the selected test");

    auto *command8 = form.findChild<QPushButton *>(QStringLiteral("Command8"));
    if (!command8 || !command8->isEnabled())
        fail("the step button is not armed after the chooser");
    for (int step = 0; command8->text() != ormik::kCaptionChooseNextTest; ++step) {
        if (step == kMaxStepsPerTest)
            fail("the step button never asked for the next test");
        // The answers vary with the test and the question, so the verdicts vary too.
        const int option = (test + step) % 3 + 1;
        if (auto *check = form.findChild<QRadioButton *>(QStringLiteral("Check%1").arg(option)))
            check->click();
        command8->click();
    }
    if (!ormik::ResultWindow::shared())
        fail("the verdict did not show the result window");
    settle();
}

// The offscreen platform says on every show of the result window that it cannot raise it.
void quietPlatformNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A runtime folder of its own, so the single-instance guard of a running copy cannot stop it.
    QTemporaryDir runtime;
    if (!runtime.isValid())
        fail("cannot make a runtime folder");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    qInstallMessageHandler(quietPlatformNotes);
    QApplication app(argc, argv);
    // As the program itself starts.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A thousand tests in a row in one run."));
    parser.addHelpOption();
    const QCommandLineOption testsOption(QStringLiteral("tests"), QStringLiteral("Tests to take."),
                                         QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption examplesOption(
        QStringLiteral("examples"), QStringLiteral("Folder of the sample tests."),
        QStringLiteral("DIR"), QStringLiteral(ORMIK_EXAMPLES_DIR));
    const QCommandLineOption summaryOption(QStringLiteral("summary"),
                                           QStringLiteral("Write the figures as key=value lines."),
                                           QStringLiteral("FILE"));
    const QCommandLineOption traceOption(QStringLiteral("trace"),
                                         QStringLiteral("Print the figures every K tests."),
                                         QStringLiteral("K"), QStringLiteral("0"));
    parser.addOptions({testsOption, examplesOption, summaryOption, traceOption});
    parser.process(app);
    const int tests = parser.value(testsOption).toInt();
    const QString examples = parser.value(examplesOption);
    const QString summaryPath = parser.value(summaryOption);
    const int trace = parser.value(traceOption).toInt();
    if (tests < 2)
        fail("--tests must be 2 or more");

    QTemporaryDir folder;
    if (!folder.isValid())
        fail("cannot make the test folder");
    for (const QString &sample : kSamples) {
        if (!QFile::copy(QDir(examples).filePath(sample), QDir(folder.path()).filePath(sample)))
            fail("cannot copy the sample tests");
    }
    // The chooser opens at the current folder.
    QDir::setCurrent(folder.path());

    ormik::MainWindow form;
    if (!form.Form_Load())
        fail("the single-instance guard refused to start");
    form.show();
    settle();

    Usage first;
    Usage firstRound;
    for (int test = 0; test < tests; ++test) {
        if (test > 0 && test % kCloseEvery == 0) {
            if (ormik::ResultWindow *result = ormik::ResultWindow::shared())
                result->close();
            settle();
            if (ormik::ResultWindow::shared())
                fail("closing the result window did not end it");
        }
        takeTest(form, kSamples.at(test % kSamples.size()), test);
        if (test == 0)
            first = usage();
        // Every sample has been read and drawn once: the caches of glyphs and layouts are full.
        if (test == kSamples.size() - 1)
            firstRound = usage();
        if (trace > 0 && (test + 1) % trace == 0) {
            const Usage now = usage();
            std::printf(
                "soak: after %5d tests: %3d descriptors, %6ld KiB resident, %6ld KiB heap in "
                "use\n",
                test + 1, now.fds, now.rssKib, now.heapKib);
        }
    }
    const Usage last = usage();

    const long rssDiff = last.rssKib - first.rssKib;
    const int fdDiff = last.fds - first.fds;
    const auto print = [](const char *when, const Usage &at) {
        std::printf("soak: %-22s %3d descriptors, %6ld KiB resident, %6ld KiB heap in use\n", when,
                    at.fds, at.rssKib, at.heapKib);
    };
    std::printf("soak: %d tests\n", tests);
    print("after the first test:", first);
    print("after the first round:", firstRound);
    print("at the end:", last);
    std::printf(
        "soak: differences from the first test: %+d descriptors, %+ld KiB resident, %+ld KiB "
        "heap in use\n",
        fdDiff, rssDiff, last.heapKib - first.heapKib);
    if (fdDiff != 0) {
        QStringList opened = last.fdTargets;
        QStringList closed;
        for (const QString &target : first.fdTargets) {
            if (!opened.removeOne(target))
                closed.append(target);
        }
        std::fprintf(stderr, "soak: open at the end only: %s; open after the first test only: %s\n",
                     qPrintable(opened.join(QStringLiteral(", "))),
                     qPrintable(closed.join(QStringLiteral(", "))));
    }
    if (!summaryPath.isEmpty()) {
        std::ofstream out(QFile::encodeName(summaryPath).constData());
        out << "soak_tests=" << tests << '\n'
            << "soak_fd_first=" << first.fds << '\n'
            << "soak_fd_last=" << last.fds << '\n'
            << "soak_fd_diff=" << fdDiff << '\n'
            << "soak_rss_first_kib=" << first.rssKib << '\n'
            << "soak_rss_last_kib=" << last.rssKib << '\n'
            << "soak_rss_diff_kib=" << rssDiff << '\n'
            << "soak_rss_round_diff_kib=" << last.rssKib - firstRound.rssKib << '\n'
            << "soak_heap_diff_kib=" << last.heapKib - first.heapKib << '\n';
        if (!out)
            fail("cannot write the summary");
    }
    return 0;
}
