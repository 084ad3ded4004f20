// SPDX-License-Identifier: GPL-3.0-or-later
// ormik_bench_read_file PATH: reads a test file record by record to its end, as the runner does,
// and prints how many records it read and the peak resident memory of the whole process.
#include "peak_memory.h"
#include "record_reader.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATH\n", argv[0]);
        return 2;
    }
    ormik::InputChannel channel;
    if (channel.open(QString::fromLocal8Bit(argv[1])) != ormik::InputChannel::OpenError::None) {
        std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
        return 1;
    }
    long long records = 0;
    qsizetype longestText = 0;
    while (!channel.atEnd()) {
        const ormik::TestRecord record = channel.readRecord();
        for (const ormik::FieldValue &field : record.fields())
            longestText = qMax(longestText, field.text().size());
        ++records;
    }
    std::printf("records=%lld longest_field=%lld peak_kib=%lld\n", records,
                static_cast<long long>(longestText), peakResidentKib());
    return 0;
}
