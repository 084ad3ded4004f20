// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The checker for test authors as a library: ormik-check is a thin command line on it, and a test
// editor can call the same functions on the bytes it holds, with no widget in here.
//
//   Report report = checkBytes(bytes, {.points = true});
//   for (const Finding &f : report.findings)      // file order; line and display column
//       ...f.line, f.column, f.severity, f.message
//   report.points                                  // what each answer really scores (--points)
//   report.bands                                   // reachable scores and their verdicts (--bands)
//
// Reading, converting and writing the file itself are the core's (questionnaire_file.h); the
// checker only finds what is wrong. Every function is reentrant and touches no global state; one
// call reads one file.

#include "bands.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QIODevice;

namespace ormik::check {

enum class Severity { Error, Warning };

// One thing wrong with a test file, where an editor can jump to it. Lines and columns count from
// 1; a column counts characters as the author's editor shows them (GCC's display columns: a tab
// goes on to the next multiple of 8 plus one), not bytes.
struct Finding {
    qint64 line = 1;
    qint64 column = 1;
    Severity severity = Severity::Error;
    QString message;
};

// The verdict that each reachable score gets, for the table that `--bands` prints.
struct BandReport {
    ReachableScores scores;
    std::vector<Band> bands;
    std::array<QString, 4> verdicts;
};

// One question as the user meets it, with the points that each of its answers really adds: the
// points of the question record after it (fields 3, 5 and 7 of that record).
struct QuestionPoints {
    qint64 line = 1; // of the question record
    QString question;
    std::array<QString, 3> answers;
    // Empty for the last question record: no question record follows, so its answer counts
    // nothing (in a well-made test it is the closing screen).
    std::optional<RecordPoints> points;
    qint64 pointsLine = 0; // the record the points come from
    // Without points: the three answers read alike, as on a closing screen.
    bool sameAnswers = false;
    // The texts are the excerpts the table shows already (Options::pointsRow), not whole texts.
    bool excerpted = false;
};

struct Options {
    std::size_t scoreCap = ReachableScores::kDefaultCap;
    bool points = false; // fill Report::points
    // Each row of the points table as soon as it is known (the points of a question come with
    // the record after it), in file order, while no record is shifted; nothing of a row is kept
    // after the call. Report::pointsCutAt says where the rows stopped.
    std::function<void(const QuestionPoints &)> pointsRow;
    // Work out the reachable scores and their findings. Only a benchmark turns this off, to
    // measure what the bands cost.
    bool bands = true;
};

// The findings of a kind that were not kept, past Report::kMaxFindings.
struct UnshownFindings {
    qint64 count = 0;
    Finding first; // the first of them in the file
};

struct Report {
    // A file of random bytes has a finding on nearly every line: past this many, findings are
    // only counted, so memory stays bounded whatever the file.
    static constexpr std::size_t kMaxFindings = 1000;
    std::vector<Finding> findings;        // in file order, the first kMaxFindings of them
    std::vector<UnshownFindings> unshown; // the rest by kind, the most frequent first
    qint64 errorCount = 0;                // of all findings, shown or not
    qint64 warningCount = 0;
    // Only when the records stand in the order the runner needs and none of them is shifted;
    // otherwise the verdicts the program would show have little to do with what the author wrote.
    std::optional<BandReport> bands;
    // With Options::points, on the same condition as the bands.
    std::optional<std::vector<QuestionPoints>> points;
    bool readError = false;
    // With Options::pointsRow: the line from which records are shifted, where the rows stopped
    // (0: every question got its row).
    qint64 pointsCutAt = 0;

    bool hasErrors() const;
    bool hasWarnings() const;
};

// Reads a whole test file with the program's own reader and reports what makes the program show
// something other than the author meant. The device must be readable and seekable. Memory stays
// bounded whatever the size of the file: only what later checks need is kept.
Report checkDevice(QIODevice &device, const Options &options = {});
Report checkBytes(const QByteArray &bytes, const Options &options = {});

// "FILE:LINE:COLUMN: ошибка: …", the form editors and build tools jump from.
QString formatFinding(const QString &fileName, const Finding &finding);
// What was left unshown and how much of each kind; empty when every finding was shown.
QString formatUnshown(const QString &fileName, const Report &report);
// The verdict table: runs of reachable scores and the verdict each gets.
QString formatBands(const QString &fileName, const Report &report);
// Its rows alone, a run of scores and its verdict to a line, for a window that has a heading of
// its own.
QString formatBandRows(const BandReport &bands);
// The points table of `--points`: every question, its answers and what each scores.
QString formatPoints(const QString &fileName, const Report &report);
// The same a row at a time, for Options::pointsRow: the heading before the first row, each row
// (`number` counts from 1), and the end once the check is done.
QString formatPointsHeading(const QString &fileName);
QString formatPointsRow(std::size_t number, const QuestionPoints &question);
QString formatPointsEnd(const QString &fileName, const Report &report, std::size_t rows);

} // namespace ormik::check
