// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the benchmarks, then prints the figures that have targets. With --summary=FILE it also
// writes them as key=value lines, which bench/run turns into its table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Holds what is kept of one benchmark. FigureReporter fills these while the library reports its
// runs, and main() looks them up by benchmark name afterwards to print the ratios and the step
// time and to write the summary. The rate stays 0 for a benchmark that reports no bytes per
// second.
struct Figure {
    double bytesPerSecond = 0;
    double nanoseconds = 0; // real time per iteration
    bool fromMedian = false;
};

// Keeps one figure per benchmark: the median when repetitions were asked for, else the one run.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by the function name alone, without arguments, so variants of one benchmark share an
    // entry.
    std::map<std::string, Figure> figures;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        // The base class still prints the usual console table.
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // A failed run leaves no entry, and main() then skips the figures that need it.
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate;
            // Mean, deviation and other aggregates are passed over.
            if (median && run.aggregate_name != "median")
                continue;
            Figure &figure = figures[run.run_name.function_name];
            // Once a median is stored, a single run can't replace it, whatever order they come in;
            // among single runs the last one stays.
            if (figure.fromMedian && !median)
                continue;
            figure.fromMedian = median;
            // The time comes in the benchmark's own unit: 2.5 in microseconds gives 2.5 * 1e9 /
            // 1e6 = 2500 ns.
            figure.nanoseconds =
                run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto bytes = run.counters.find("bytes_per_second");
            figure.bytesPerSecond = bytes == run.counters.end() ? 0 : double(bytes->second);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    std::string summaryPath;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        // The option is taken out here because the library would reject it as unrecognized; 10 is
        // the length of "--summary=".
        if (std::strncmp(argv[i], "--summary=", 10) == 0)
            summaryPath = argv[i] + 10;
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    // Removes the flags it knows and lowers count, so whatever is left besides the program name is
    // an error.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // These names must match the benchmark functions; one left out by a filter is simply not
    // found.
    const auto reader = reporter.figures.find("BM_Reader");
    const auto values = reporter.figures.find("BM_ReaderValues");
    const auto wholeValues = reporter.figures.find("BM_ReaderWholeValues");
    const auto baseline = reporter.figures.find("BM_MemchrLines");
    const auto step = reporter.figures.find("BM_Step");
    const auto end = reporter.figures.end();
    std::ofstream summary;
    // Without a path the stream stays closed, and the writes below are dropped without effect.
    if (!summaryPath.empty())
        summary.open(summaryPath);

    std::printf("\n");
    // The check for a rate above 0 keeps the ratios from dividing by zero.
    if (reader != end && baseline != end && baseline->second.bytesPerSecond > 0) {
        const double r = reader->second.bytesPerSecond;
        const double b = baseline->second.bytesPerSecond;
        // Megabytes are 1e6 bytes: 900 MB/s against 3000 MB/s gives 0.300, just on the target. The
        // target is only printed; missing it does not change the exit status.
        std::printf("reader, fields taken, %.0f MB/s, memchr line split %.0f MB/s, ratio %.3f "
                    "(target >= 0.30)\n",
                    r / 1e6, b / 1e6, r / b);
        summary << "reader_bytes_per_second=" << r << "\n"
                << "baseline_bytes_per_second=" << b << "\n"
                << "reader_ratio=" << r / b << "\n";
        if (values != end) {
            const double v = values->second.bytesPerSecond;
            std::printf("reader, fields taken as the runner takes them, %.0f MB/s, ratio %.3f\n",
                        v / 1e6, v / b);
            summary << "reader_values_bytes_per_second=" << v << "\n"
                    << "reader_values_ratio=" << v / b << "\n";
        }
        if (wholeValues != end) {
            const double w = wholeValues->second.bytesPerSecond;
            std::printf("reader, every field a whole value, %.0f MB/s, ratio %.3f\n", w / 1e6,
                        w / b);
            summary << "reader_whole_values_bytes_per_second=" << w << "\n"
                    << "reader_whole_values_ratio=" << w / b << "\n";
        }
    }
    if (step != end) {
        std::printf("one step %.0f ns (target < 2000 ns)\n", step->second.nanoseconds);
        summary << "step_ns=" << step->second.nanoseconds << "\n";
    }
    return summary.is_open() && !summary ? 1 : 0;
}
