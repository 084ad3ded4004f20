// SPDX-License-Identifier: GPL-3.0-or-later
// Reader throughput against the cheapest thing any reader must do: find the line ends.
#include "input_channel.h"
#include "questionnaire_generator.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

constexpr qsizetype kTestBytes = 64 * 1024 * 1024;

const QByteArray &testBytes()
{
    static const QByteArray bytes = QuestionnaireGenerator().test(kTestBytes);
    return bytes;
}

// Every field taken: the question and the answers as texts, the points as numbers for the score.
// Views, as a caller that reads every field of many records takes them.
Q_ALWAYS_INLINE void takeViews(const ormik::TestRecord &record)
{
    for (const int text : {1, 2, 4, 6}) {
        QStringView shown = record.textView(text);
        benchmark::DoNotOptimize(shown);
    }
    for (const int number : {3, 5, 7}) {
        ormik::Decimal points = record.number(number);
        benchmark::DoNotOptimize(points);
    }
}

// The same fields as the runner takes them: a string of its own for each text it hands the window,
// each number straight from the record.
Q_ALWAYS_INLINE void takeValues(const ormik::TestRecord &record)
{
    for (const int text : {1, 2, 4, 6}) {
        QString shown = record.field(text).text();
        benchmark::DoNotOptimize(shown);
    }
    for (const int number : {3, 5, 7}) {
        ormik::Decimal points = record.number(number);
        benchmark::DoNotOptimize(points);
    }
}

// Every field as a whole value, the numbers too, each of which then builds a string of its text:
// the way the runner took them before it read numbers from the record.
Q_ALWAYS_INLINE void takeWholeValues(const ormik::TestRecord &record)
{
    for (const int text : {1, 2, 4, 6}) {
        QString shown = record.field(text).text();
        benchmark::DoNotOptimize(shown);
    }
    for (const int number : {3, 5, 7}) {
        ormik::Decimal points = record.field(number).number();
        benchmark::DoNotOptimize(points);
    }
}

// Every record of the 64 MB buffer through the channel, every field taken by `take`.
template <void (*take)(const ormik::TestRecord &)> void readAll(benchmark::State &state)
{
    const QByteArray &bytes = testBytes();
    qint64 records = 0;
    for (auto _ : state) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(bytes); // shares the bytes, no copy
        buffer->open(QIODevice::ReadOnly);
        ormik::InputChannel channel;
        if (channel.open(std::move(buffer), QStringLiteral("bench")) !=
            ormik::InputChannel::OpenError::None) {
            state.SkipWithError("the input channel did not open on the buffer");
            return;
        }
        while (!channel.atEnd()) {
            const ormik::TestRecord record = channel.readRecord();
            take(record);
            ++records;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["records"] = double(records) / double(state.iterations());
}

void BM_Reader(benchmark::State &state)
{
    readAll<takeViews>(state);
}
BENCHMARK(BM_Reader)->Unit(benchmark::kMillisecond);

void BM_ReaderValues(benchmark::State &state)
{
    readAll<takeValues>(state);
}
BENCHMARK(BM_ReaderValues)->Unit(benchmark::kMillisecond);

void BM_ReaderWholeValues(benchmark::State &state)
{
    readAll<takeWholeValues>(state);
}
BENCHMARK(BM_ReaderWholeValues)->Unit(benchmark::kMillisecond);

void BM_MemchrLines(benchmark::State &state)
{
    const QByteArray &bytes = testBytes();
    for (auto _ : state) {
        const char *p = bytes.constData();
        const char *const end = p + bytes.size();
        qint64 lines = 0;
        while (p < end) {
            const auto *lf = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
            if (!lf)
                break;
            benchmark::DoNotOptimize(p);
            ++lines;
            p = lf + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_MemchrLines)->Unit(benchmark::kMillisecond);

} // namespace
