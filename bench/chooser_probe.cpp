// SPDX-License-Identifier: GPL-3.0-or-later
// The test chooser opened on a huge folder: how long until the list holds every entry, and the
// longest time the window stops answering meanwhile. A 10 ms timer ticks on the window's thread;
// the longest gap between two ticks is the longest freeze. Making and showing the window is
// inside the first gap, as it is for a user who presses the tool button. Then the chooser is
// hidden, as after a confirm, one entry is added and it is shown again: the folder is read anew
// while the selection must stay on the file chosen.
//   chooser_probe [--count N] [--only files|folders] [--summary FILE] [--gaps MS]
// "files" lists N empty "*.tst" files in the file list, "folders" N subfolders in the folder
// list. --summary writes the figures as key=value lines for bench/run; --gaps prints every gap
// longer than MS to standard error.

#include "chooser_dialog.h"
#include "flat_folder_model.h"
#include "folder_list.h"
#include "input_channel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Kind { Files, Folders };

constexpr int kTickMs = 10;
// Watched on after the listing is whole, so that a late sort or a late batch still counts.
constexpr qint64 kSettleMs = 1500;
constexpr qint64 kGiveUpMs = 120'000;

QString entryName(int i, Kind kind)
{
    const QString stem = QStringLiteral("f%1").arg(i, 7, 10, QLatin1Char('0'));
    if (kind == Kind::Folders)
        return stem;
    // Some upper-case extensions: the list matches "*.tst" regardless of case.
    return stem + (i % 7 == 0 ? QStringLiteral(".TST") : QStringLiteral(".tst"));
}

// Makes entries `from` to `count` - 1.
bool populate(const QString &folder, int count, Kind kind, int from = 0)
{
    for (int i = from; i < count; ++i) {
        const QByteArray path = QFile::encodeName(folder + u'/' + entryName(i, kind));
        if (kind == Kind::Folders) {
            if (::mkdir(path.constData(), 0755) != 0)
                return false;
            continue;
        }
        const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

struct Figures {
    bool complete = false;
    qint64 listingMs = 0;
    qint64 longestFreezeMs = 0;
    int rows = 0;
};

// The rows the chooser shows for `kind`: File1's, or Dir1's below the path to the folder.
int shownRows(const ormik::ChooserDialog &form, Kind kind)
{
    if (kind == Kind::Files) {
        const auto *file1 = form.findChild<QListView *>(QStringLiteral("File1"));
        return file1 ? file1->model()->rowCount() : 0;
    }
    const auto *dir1 = form.findChild<ormik::FolderList *>(QStringLiteral("Dir1"));
    return dir1 ? dir1->model()->rowCount() - dir1->ancestorCount() : 0;
}

QString shownRow(const ormik::ChooserDialog &form, Kind kind, int row)
{
    const QListView *list =
        kind == Kind::Files
            ? form.findChild<QListView *>(QStringLiteral("File1"))
            : static_cast<QListView *>(form.findChild<ormik::FolderList *>(QStringLiteral("Dir1")));
    if (!list)
        return {};
    const int first =
        kind == Kind::Files ? 0 : static_cast<const ormik::FolderList *>(list)->ancestorCount();
    return list->model()->index(first + row, 0).data().toString();
}

// Whole means every entry, in order by name: a list that is still being sorted is not done.
bool whole(const ormik::ChooserDialog &form, Kind kind, int count)
{
    return shownRows(form, kind) == count &&
           shownRow(form, kind, 0).compare(entryName(0, kind), Qt::CaseInsensitive) == 0 &&
           shownRow(form, kind, count - 1)
                   .compare(entryName(count - 1, kind), Qt::CaseInsensitive) == 0;
}

// Set by --gaps: every gap longer than this goes to standard error, to find what froze.
qint64 g_reportGapsOver = -1;

// Runs `start` on the window's thread, then ticks until `done` holds and kSettleMs more passed.
Figures tickThrough(const std::function<void()> &start, const std::function<bool()> &done)
{
    Figures figures;
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTickMs);
    qint64 last = 0;
    qint64 doneAt = -1;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.elapsed();
        if (g_reportGapsOver >= 0 && now - last > g_reportGapsOver)
            std::fprintf(stderr, "  gap of %lld ms ending at %lld ms\n",
                         static_cast<long long>(now - last), static_cast<long long>(now));
        figures.longestFreezeMs = std::max(figures.longestFreezeMs, now - last);
        last = now;
        if (doneAt < 0 && done())
            doneAt = now;
        if ((doneAt >= 0 && now - doneAt >= kSettleMs) || now >= kGiveUpMs)
            loop.quit();
    });
    clock.start();
    tick.start();
    QTimer::singleShot(0, &loop, start);
    loop.exec();
    figures.complete = doneAt >= 0;
    figures.listingMs = doneAt;
    return figures;
}

// The chooser opened on the folder, then hidden as after a confirm, one entry added, and shown
// again, which reads the folder anew while the user's selection must stay.
std::pair<Figures, Figures> measure(const QString &folder, int count, Kind kind)
{
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder); // the chooser starts at the process's current folder

    ormik::InputChannel channel;
    std::unique_ptr<ormik::ChooserDialog> form;
    std::pair<Figures, Figures> figures;
    figures.first = tickThrough(
        [&] {
            form = std::make_unique<ormik::ChooserDialog>(channel, nullptr,
                                                          QStringList{QDir::rootPath()});
            form->show();
        },
        [&] { return form && whole(*form, kind, count); });
    figures.first.rows = form ? shownRows(*form, kind) : 0;

    if (figures.first.complete) {
        auto *file1 = form->findChild<QListView *>(QStringLiteral("File1"));
        const QString chosen = kind == Kind::Files ? shownRow(*form, kind, count / 2) : QString();
        const auto selection = [&] {
            const QModelIndexList rows = file1->selectionModel()->selectedRows();
            return rows.size() == 1 ? rows.first().data().toString() : QString();
        };
        figures.second = tickThrough(
            [&] {
                if (!chosen.isEmpty()) {
                    file1->selectionModel()->select(file1->model()->index(count / 2, 0),
                                                    QItemSelectionModel::ClearAndSelect);
                }
                form->hide();
                populate(folder, count + 1, kind, count);
                form->show();
            },
            [&] { return whole(*form, kind, count + 1) && selection() == chosen; });
        figures.second.rows = shownRows(*form, kind);
    }
    form.reset();
    QDir::setCurrent(before);
    return figures;
}

QString countName(int count)
{
    return count % 1000 == 0 ? QStringLiteral("%1k").arg(count / 1000) : QString::number(count);
}

bool report(const QString &label, const QString &key, const Figures &figures, int count,
            QString &summary)
{
    if (!figures.complete) {
        std::printf("%s: not listed in %lld ms (%d of %d rows), longest freeze %lld ms\n",
                    qPrintable(label), static_cast<long long>(kGiveUpMs), figures.rows, count,
                    static_cast<long long>(figures.longestFreezeMs));
        return false;
    }
    std::printf("%s: full listing %lld ms, longest freeze %lld ms\n", qPrintable(label),
                static_cast<long long>(figures.listingMs),
                static_cast<long long>(figures.longestFreezeMs));
    summary += QStringLiteral("%1_listing_ms=%2\n%1_freeze_ms=%3\n")
                   .arg(key)
                   .arg(figures.listingMs)
                   .arg(figures.longestFreezeMs);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int count = 100'000;
    QString only;
    QString summaryPath;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--count") && hasValue) {
            count = args.at(++i).toInt();
        } else if (arg == QLatin1String("--only") && hasValue) {
            only = args.at(++i);
        } else if (arg == QLatin1String("--summary") && hasValue) {
            summaryPath = args.at(++i);
        } else if (arg == QLatin1String("--gaps") && hasValue) {
            g_reportGapsOver = args.at(++i).toLongLong();
        } else {
            std::fprintf(stderr, "usage: chooser_probe [--count N] [--only files|folders] "
                                 "[--summary FILE] [--gaps MS]\n");
            return 2;
        }
    }
    if (count < 1 ||
        (!only.isEmpty() && only != QLatin1String("files") && only != QLatin1String("folders"))) {
        std::fprintf(stderr, "chooser_probe: bad --count or --only\n");
        return 2;
    }

    QString summary;
    bool ok = true;
    for (const Kind kind : {Kind::Files, Kind::Folders}) {
        const QString kindName =
            kind == Kind::Files ? QStringLiteral("files") : QStringLiteral("folders");
        if (!only.isEmpty() && only != kindName)
            continue;
        QTemporaryDir dir;
        if (!dir.isValid() || !populate(dir.path(), count, kind)) {
            std::fprintf(stderr, "chooser_probe: cannot make %d %s in %s\n", count,
                         qPrintable(kindName), qPrintable(dir.path()));
            return 1;
        }
        const auto [opened, shownAgain] = measure(dir.path(), count, kind);
        const QString label = QStringLiteral("chooser_%1_%2").arg(countName(count), kindName);
        ok = report(label, QStringLiteral("chooser_%1").arg(kindName), opened, count, summary) &&
             report(label + QStringLiteral("_shown_again"),
                    QStringLiteral("chooser_%1_shown_again").arg(kindName), shownAgain, count + 1,
                    summary) &&
             ok;
        std::fflush(stdout);
    }

    if (!summaryPath.isEmpty()) {
        QFile file(summaryPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text) ||
            file.write(summary.toUtf8()) != summary.toUtf8().size()) {
            std::fprintf(stderr, "chooser_probe: cannot write %s\n", qPrintable(summaryPath));
            return 1;
        }
    }
    return ok ? 0 : 1;
}
