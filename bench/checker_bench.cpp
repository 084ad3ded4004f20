// SPDX-License-Identifier: GPL-3.0-or-later
// ormik_bench_checker: the figures of ormik-check for bench/checker.sh, as key=value lines.
//   ormik_bench_checker speed FILE       ormik-check's engine and the program's own reader on the
//                                        same file, medians of five runs each
//   ormik_bench_checker bands QUESTIONS  the engine on a generated test of that many questions,
//                                        with and without the verdict bands
//   ormik_bench_checker peak FILE        one check of the file, then the peak resident memory
#include "checker.h"
#include "peak_memory.h"
#include "questionnaire_generator.h"
#include "record_reader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>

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
            sink += record.number(f) > ormik::Decimal() ? 1 : 0;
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

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "speed") == 0)
        return speed(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "bands") == 0)
        return bands(std::atoll(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "peak") == 0)
        return peak(argv[2]);
    std::fprintf(stderr, "usage: %s speed FILE | bands QUESTIONS | peak FILE\n", argv[0]);
    return 2;
}
