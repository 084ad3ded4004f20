// SPDX-License-Identifier: GPL-3.0-or-later
// ormik_bench_make_file BYTES PATH: writes a generated test file of about BYTES bytes, a batch at
// a time, so that a 1 GB file never sits in memory.
#include "questionnaire_generator.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BYTES PATH\n", argv[0]);
        return 2;
    }
    char *endOfNumber = nullptr;
    const long long bytes = std::strtoll(argv[1], &endOfNumber, 10);
    // "12x" stops the parse at the x and is refused by the first test; an empty argument parses as
    // 0 and is refused by the second.
    if (*endOfNumber != '\0' || bytes <= 0) {
        std::fprintf(stderr, "%s: not a size in bytes: %s\n", argv[0], argv[1]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    constexpr qsizetype kBatch = 1024 * 1024;
    QuestionnaireGenerator generator;
    const qsizetype closing = QuestionnaireGenerator::closingRecords().size();
    long long written = 0;
    QByteArray batch;
    for (;;) {
        const QByteArray record = generator.questionRecord();
        // Room for the closing records is kept before a question is accepted. With BYTES 1000,
        // closing records of 200 and a record of 150, the record fits after 650 bytes but not
        // after 651. The file therefore stays within BYTES, unless the closing records alone are
        // longer.
        if (written + batch.size() + record.size() + closing > bytes)
            break;
        batch.append(record);
        if (batch.size() >= kBatch) {
            if (file.write(batch) != batch.size())
                break;
            written += batch.size();
            batch.clear();
        }
    }
    batch.append(QuestionnaireGenerator::closingRecords());
    // QFile buffers its writes, so a full disk may show only at flush(); without it the program
    // could report success too early.
    if (file.write(batch) != batch.size() || !file.flush()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
