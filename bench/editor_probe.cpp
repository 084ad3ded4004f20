// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's figures on the window's own thread: opening a test of 100,000 questions (time to
// the first paint and peak memory), the longest stall of the window's thread while typing in
// it (a keystroke, and the check that follows it), and opening a test whose question holds a
// mebibyte without a break. Run on the offscreen platform: bench/run prints the lines.
#include "editor_window.h"
#include "peak_memory.h"
#include "questionnaire_draft.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <cstdio>

using namespace ormik::editor;

namespace {

// A textSize above 0 makes each question one unbroken run of that many letters; 0 gives short
// numbered questions instead. A failure ends the process through qFatal, so callers can use the
// returned path unchecked. The file lasts only as long as the temporary directory.
QString writeTest(const QTemporaryDir &dir, const char *name, int questions, qsizetype textSize)
{
    QuestionnaireDraft d = QuestionnaireDraft::newDraft();
    d.questions.clear();
    for (int i = 0; i < questions; ++i) {
        Question q;
        q.text = textValue(textSize > 0 ? QString(textSize, u'ж')
                                        : QStringLiteral("Вопрос номер %1?").arg(i + 1));
        // The points are the option's index: "Ответ 1" carries 0, "Ответ 2" carries 1 and "Ответ
        // 3" carries 2.
        for (int k = 0; k < 3; ++k)
            q.answers[std::size_t(k)] = {textValue(QStringLiteral("Ответ %1").arg(k + 1)),
                                         numberValue(QString::number(k))};
        d.questions.push_back(q);
    }
    for (auto &v : d.verdicts)
        v = textValue(QStringLiteral("Вывод"));
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(d.toBytes().value()) < 0)
        qFatal("cannot write %s", name);
    return path;
}

// Opens and paints; milliseconds.
double openAndPaint(EditorWindow &window, const QString &path)
{
    QElapsedTimer t;
    t.start();
    if (!window.openFile(path))
        qFatal("cannot open %s", qPrintable(path));
    window.show();
    // The native handle is null until show() has created it, and exposure is reported through the
    // event loop, so events must be pumped here or the wait would not end.
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // grab() renders synchronously into a pixmap that is dropped, which puts the cost of painting
    // inside the measured time.
    window.grab(); // the first paint of every visible control
    return double(t.nsecsElapsed()) / 1e6;
}

// The longest single turn of the event loop until the check after the last keystroke is shown.
double typeAndWait(EditorWindow &window, QWidget *into, const QString &text)
{
    // Slices are compared, not added: a press handled in 3 ms followed by an 8 ms turn of the loop
    // gives 8, not 11.
    double longest = 0;
    QElapsedTimer t;
    for (const QChar c : text) {
        // The letter travels in the event's text, so the key code does not matter. sendEvent()
        // returns after the handler has run and takes no ownership, which lets the event live on
        // the stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        t.start();
        QApplication::sendEvent(into, &press);
        longest = std::max(longest, double(t.nsecsElapsed()) / 1e6);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(into, &release);
        // The clock restarts here, so the release is left out and the work queued by the keystroke
        // is measured by itself.
        t.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, double(t.nsecsElapsed()) / 1e6);
    }
    // The 5 ms limit is checked between events, so a single handler that runs 40 ms still counts
    // as 40. The sleep lies outside the timed part and keeps the wait from spinning.
    while (window.isChecking()) {
        t.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, double(t.nsecsElapsed()) / 1e6);
        QThread::msleep(1);
    }
    return longest;
}

} // namespace

int main(int argc, char **argv)
{
    // This must come before QApplication is constructed, because the constructor loads the
    // platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString summaryPath;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--summary"));
        at >= 0 && at + 1 < args.size())
        summaryPath = args[at + 1];
    QStringList summary;
    QTemporaryDir dir;
    const QString large = writeTest(dir, "large.tst", 100000, 0);
    const QString wide = writeTest(dir, "wide.tst", 1, 1024 * 1024);
    // The high-water mark never falls, so the later peak also covers writing the two tests. This
    // reading shows how much had been reached before a window existed.
    const long long before = peakResidentKib();
    {
        EditorWindow window;
        const double open = openAndPaint(window, large);
        std::printf("editor, 100,000 questions: open to first paint %.0f ms\n", open);
        const double peak = double(peakResidentKib()) / 1024;
        std::printf("editor, 100,000 questions: peak memory %.0f MB (%.0f MB before)\n", peak,
                    double(before) / 1024);
        summary << QStringLiteral("editor_open_ms=%1").arg(open, 0, 'f', 0)
                << QStringLiteral("editor_peak_mb=%1").arg(peak, 0, 'f', 0);
        // The lookup is by object name and gives null when nothing matches, so the string has to
        // stay equal to the name the editor sets.
        auto *text = window.findChild<QPlainTextEdit *>(QStringLiteral("questionText"));
        text->setFocus();
        const double stall = typeAndWait(window, text, QStringLiteral("абвгдеёжзийклмнопрст"));
        std::printf("editor, 100,000 questions: longest stall of the window's thread while "
                    "typing 20 letters and checking %.1f ms\n",
                    stall);
        summary << QStringLiteral("editor_stall_ms=%1").arg(stall, 0, 'f', 1);
    }
    {
        // The first window is already destroyed here. No peak is taken for this one, since the
        // mark would still include the large test.
        EditorWindow window;
        const double open = openAndPaint(window, wide);
        std::printf("editor, a question of 1 MiB without a break: open to first paint %.0f ms\n",
                    open);
        summary << QStringLiteral("editor_wide_open_ms=%1").arg(open, 0, 'f', 0);
    }
    if (!summaryPath.isEmpty()) {
        QFile out(summaryPath);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write((summary.join(u'\n') + u'\n').toUtf8()) < 0)
            qFatal("cannot write %s", qPrintable(summaryPath));
    }
    return 0;
}
