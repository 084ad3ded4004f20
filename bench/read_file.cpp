// SPDX-License-Identifier: GPL-3.0-or-later
// ormik_bench_read_file PATH: reads a test file record by record to its end, as the runner does,
// taking every field (the texts of fields 1, 2, 4 and 6, the numbers of fields 3, 5 and 7), and
// prints how many records it read, how long that took and the peak resident memory of the whole
// process.
// ormik_bench_read_file --memchr PATH: the yardstick, read() and a memchr line split over the
// same file, in chunks of the reader's size; prints the lines and the time.
#include "input_channel.h"
#include "peak_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int memchrLines(const char *path)
{
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    std::vector<char> buffer(64 * 1024);
    long long lines = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        const char *p = buffer.data();
        const char *const end = p + n;
        while (const auto *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)))) {
            ++lines;
            p = lf + 1;
        }
    }
    ::close(fd);
    std::printf("lines=%lld seconds=%.6f\n", lines, secondsSince(start));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--memchr") == 0)
        return memchrLines(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [--memchr] PATH\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    ormik::InputChannel channel;
    if (channel.open(QString::fromLocal8Bit(argv[1])) != ormik::InputChannel::OpenError::None) {
        std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
        return 1;
    }
    long long records = 0;
    qsizetype longestText = 0;
    long long points = 0;
    while (!channel.atEnd()) {
        const ormik::TestRecord record = channel.readRecord();
        for (const int text : {1, 2, 4, 6})
            longestText = qMax(longestText, record.textView(text).size());
        for (const int number : {3, 5, 7})
            points += record.number(number) != ormik::Decimal();
        ++records;
    }
    const double seconds = secondsSince(start);
    std::printf("records=%lld longest_field=%lld points=%lld seconds=%.6f peak_kib=%lld\n", records,
                static_cast<long long>(longestText), points, seconds, peakResidentKib());
    return 0;
}
