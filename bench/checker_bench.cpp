// SPDX-License-Identifier: GPL-3.0-or-later
// ormik_bench_checker: the figures of ormik-check for bench/checker.sh, as key=value lines.
//   ormik_bench_checker speed FILE       ormik-check's engine and the program's own reader on the
//                                        same file, medians of five runs each
//   ormik_bench_checker bands QUESTIONS  the engine on a generated test of that many questions,
//                                        with and without the verdict bands
//   ormik_bench_checker peak FILE        one check of the file, then the peak resident memory
//   ormik_bench_checker peak-points FILE the same with the points table written out row by row
//   ormik_bench_checker make-points FILE QUESTIONS BYTES
//                                        writes a test of that many questions, about BYTES long
//   ormik_bench_checker points FILE      the check with and without the points table, medians
#include "checker.h"
#include "peak_memory.h"
#include "questionnaire_generator.h"
#include "record_reader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

double medianSeconds(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The fields as the runner takes them: the texts of fields 1, 2, 4 and 6, the numbers of 3, 5, 7.
long long readAsTheRunner(QIODevice &device)
{
    ormik::RecordReader reader(&device);
    long long sink = 0;
    while (!reader.atEnd()) {
        const ormik::TestRecord record = reader.readRecord();
        for (int f : {1, 2, 4, 6})
            sink += record.field(f).text().size();
        for (int f : {3, 5, 7})
            sink += record.field(f).number() > ormik::Decimal() ? 1 : 0;
    }
    return sink;
}

std::unique_ptr<QFile> openFile(const char *path)
{
    auto file = std::make_unique<QFile>(QString::fromLocal8Bit(path));
    if (!file->open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "ormik_bench_checker: cannot open %s\n", path);
        std::exit(1);
    }
    return file;
}

int speed(const char *path)
{
    const qint64 size = openFile(path)->size();
    long long sink = 0;
    std::size_t findings = 0;
    const double reader = medianSeconds(5, [&] {
        auto file = openFile(path);
        sink += readAsTheRunner(*file);
    });
    const double checker = medianSeconds(5, [&] {
        auto file = openFile(path);
        findings = ormik::check::checkDevice(*file).findings.size();
    });
    std::printf("bytes=%lld\nreader_seconds=%.6f\nchecker_seconds=%.6f\nfindings=%zu\nsink=%lld\n",
                static_cast<long long>(size), reader, checker, findings, sink);
    return 0;
}

int bands(long long questions)
{
    QuestionnaireGenerator generator;
    QByteArray bytes;
    for (long long i = 0; i < questions; ++i)
        bytes += generator.questionRecord();
    bytes += QuestionnaireGenerator::closingRecords();
    ormik::check::Options with, without;
    without.bands = false;
    bool built = false;
    const auto run = [&](const ormik::check::Options &options) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        built = ormik::check::checkDevice(buffer, options).bands.has_value() || built;
    };
    const double plain = medianSeconds(5, [&] { run(without); });
    const double banded = medianSeconds(5, [&] { run(with); });
    std::printf("questions=%lld\nwithout_bands_seconds=%.6f\nwith_bands_seconds=%.6f\n"
                "bands_built=%d\n",
                questions, plain, banded, built ? 1 : 0);
    return 0;
}

int peak(const char *path)
{
    auto file = openFile(path);
    const ormik::check::Report report = ormik::check::checkDevice(*file);
    std::printf("findings=%zu\npeak_kib=%lld\n", report.findings.size(), peakResidentKib());
    return 0;
}

// The points table as ormik-check prints it, a row at a time to a device that drops it.
struct PointsOut {
    QFile sink{QStringLiteral("/dev/null")};
    QTextStream out;
    std::size_t rows = 0;
    PointsOut()
    {
        sink.open(QIODevice::WriteOnly);
        out.setDevice(&sink);
    }
    ormik::check::Options options()
    {
        ormik::check::Options o;
        o.pointsRow = [this](const ormik::check::QuestionPoints &q) {
            if (rows == 0)
                out << ormik::check::formatPointsHeading(QStringLiteral("t.tst"));
            out << ormik::check::formatPointsRow(++rows, q);
        };
        return o;
    }
};

int peakPoints(const char *path)
{
    auto file = openFile(path);
    PointsOut points;
    const ormik::check::Report report = ormik::check::checkDevice(*file, points.options());
    points.out.flush();
    std::printf("rows=%zu\nfindings=%zu\npeak_kib=%lld\n", points.rows, report.findings.size(),
                peakResidentKib());
    return 0;
}

int makePoints(const char *path, long long questions, long long bytes)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QuestionnaireGenerator generator;
    const long long each = bytes / questions;
    for (long long i = 0; i < questions; ++i) {
        QByteArray record = generator.questionRecord();
        // A longer question: Cyrillic words inside its quotes.
        QByteArray padding;
        while (record.size() + padding.size() < each)
            padding += "\xE2\xEE\xEF\xF0\xEE\xF1 ";
        record.insert(1, padding);
        if (file.write(record) != record.size())
            return 1;
    }
    const QByteArray closing = QuestionnaireGenerator::closingRecords();
    return file.write(closing) == closing.size() ? 0 : 1;
}

int points(const char *path)
{
    std::size_t rows = 0;
    const double plain = medianSeconds(5, [&] {
        auto file = openFile(path);
        ormik::check::checkDevice(*file);
    });
    const double table = medianSeconds(5, [&] {
        auto file = openFile(path);
        PointsOut out;
        ormik::check::checkDevice(*file, out.options());
        out.out.flush();
        rows = out.rows;
    });
    std::printf("rows=%zu\nplain_seconds=%.6f\npoints_seconds=%.6f\n", rows, plain, table);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "peak-points") == 0)
        return peakPoints(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "points") == 0)
        return points(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "make-points") == 0)
        return makePoints(argv[2], std::atoll(argv[3]), std::atoll(argv[4]));
    if (argc == 3 && std::strcmp(argv[1], "speed") == 0)
        return speed(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "bands") == 0)
        return bands(std::atoll(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "peak") == 0)
        return peak(argv[2]);
    std::fprintf(stderr,
                 "usage: %s speed FILE | bands QUESTIONS | peak FILE | peak-points FILE | "
                 "make-points FILE QUESTIONS BYTES | points FILE\n",
                 argv[0]);
    return 2;
}
