// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bands.h"

#include <QString>

#include <optional>
#include <vector>

class QIODevice;

namespace ormik::check {

enum class Severity { Error, Warning };

// One thing wrong with a test file, where an editor can jump to it.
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

struct Report {
    std::vector<Finding> findings; // in file order
    // Only when the records stand in the order the runner needs and none of them is shifted;
    // otherwise the verdicts the program would show have little to do with what the author wrote.
    std::optional<BandReport> bands;
    bool readError = false;

    bool hasErrors() const;
};

// Reads a whole test file with the program's own reader and reports what makes the program show
// something other than the author meant. The device must be readable and seekable.
Report checkDevice(QIODevice &device, std::size_t scoreCap = ReachableScores::kDefaultCap);

// "FILE:LINE:COLUMN: ошибка: …", the form editors and build tools jump from.
QString formatFinding(const QString &fileName, const Finding &finding);
// The verdict table: runs of reachable scores and the verdict each gets.
QString formatBands(const QString &fileName, const Report &report);

} // namespace ormik::check
