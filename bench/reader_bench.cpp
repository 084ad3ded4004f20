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

// Every record, every field decoded to text and numbers parsed, as the runner gets them.
void BM_Reader(benchmark::State &state)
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
            state.SkipWithError("the test channel did not open on the buffer");
            return;
        }
        while (!channel.atEnd()) {
            ormik::TestRecord record = channel.readRecord();
            benchmark::DoNotOptimize(record);
            ++records;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["records"] = double(records) / double(state.iterations());
}
BENCHMARK(BM_Reader)->Unit(benchmark::kMillisecond);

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
