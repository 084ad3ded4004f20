// SPDX-License-Identifier: GPL-3.0-or-later
// The checker for test authors on arbitrary bytes, with the score cap that ormik-check uses.
// Besides the sanitizers' findings, a report that breaks what checker.h promises is a finding.
#include "checker.h"
#include "file_encoding.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using ormik::Conversion;
using ormik::convertToProgramEncoding;
using namespace ormik::check;

namespace {

// Stays active in every build, unlike assert(), which NDEBUG removes. Aborting rather than
// returning is what turns a broken promise into a failed run, so the message has to be printed
// first.
void check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "checker_fuzz: %s\n", what);
        std::abort();
    }
}

// Called only when the report has bands. Where the scores are not exact, only the order of their
// two ends is checked and the list of values is left alone.
void checkBands(const BandReport &report)
{
    const ReachableScores &scores = report.scores;
    check(scores.low <= scores.high, "the lowest reachable score is above the highest");
    if (scores.exact) {
        // This has to come before the comparison of the ends below, since front() and back() are
        // undefined on an empty vector.
        check(!scores.values.empty(), "an exact set of reachable scores is empty");
        check(scores.values.size() <= ReachableScores::kDefaultCap,
              "the reachable scores outgrew their cap");
        // Starts at the second value, so a single score passes. The strict comparison also rejects
        // duplicates: 3, 3 aborts just as 3, 2 does.
        for (std::size_t i = 1; i < scores.values.size(); ++i)
            check(scores.values[i - 1] < scores.values[i],
                  "reachable scores are not ascending and distinct");
        check(scores.values.front() == scores.low && scores.values.back() == scores.high,
              "the ends of the reachable scores are not the lowest and the highest");
    }
    for (std::size_t i = 0; i < report.bands.size(); ++i) {
        const Band &band = report.bands[i];
        check(band.low <= band.high, "a band ends below its start");
        check(band.verdict >= 0 && band.verdict <= 4, "a band has no such verdict");
        // Neighbouring bands may share an end: 0 to 10 followed by 10 to 20 passes, 0 to 10
        // followed by 9 to 20 aborts.
        if (i > 0)
            check(report.bands[i - 1].high <= band.low, "bands overlap or are out of order");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer device;
    // The data must be set before open(), because QBuffer ignores setData() while it is open.
    device.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    device.open(QIODevice::ReadOnly);
    Options options;
    options.points = true;
    const Report report = checkDevice(device, options);

    check(!report.readError, "a buffer gave a read error");
    const QString name = QStringLiteral("fuzz.tst");
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
        const Finding &finding = report.findings[i];
        check(finding.line >= 1 && finding.column >= 1, "a finding lies before the file's start");
        check(!finding.message.isEmpty(), "a finding says nothing");
        if (i > 0) {
            const Finding &before = report.findings[i - 1];
            // Two findings may share a place: after 4:7, another 4:7 or 5:1 passes, but 4:6
            // aborts.
            check(before.line < finding.line ||
                      (before.line == finding.line && before.column <= finding.column),
                  "findings are not in file order");
        }
        check(formatFinding(name, finding).startsWith(name), "a finding lost its file name");
    }
    if (report.bands)
        checkBands(*report.bands);
    // Both tables must yield some text for any input, including one that has no bands.
    check(!formatBands(name, report).isEmpty(), "the verdict table is empty");
    check(!formatPoints(name, report).isEmpty(), "the points table is empty");
    check(report.points.has_value() == report.bands.has_value(),
          "the points table and the verdict table disagree on whether the file can be scored");

    // The converter either refuses with a place in the file or gives bytes that it would leave
    // as they are: Windows-1251 with CR LF is its fixed point.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Both modes start from the same original bytes, and a refusal in the first does not skip the
    // second.
    for (const bool fixQuotes : {false, true}) {
        const Conversion c = convertToProgramEncoding(bytes, {fixQuotes});
        if (c.refusal) {
            check(c.refusal->line >= 1 && c.refusal->column >= 1,
                  "a refusal lies before the file's start");
            continue;
        }
        // The second pass takes the default options even when the first had fixQuotes set, so the
        // output has to stand without that option.
        const Conversion again = convertToProgramEncoding(c.bytes);
        check(!again.refusal && !again.changed, "a converted file converts once more");
    }
    return 0;
}
