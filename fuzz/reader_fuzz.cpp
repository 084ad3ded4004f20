// SPDX-License-Identifier: GPL-3.0-or-later
// The reader on arbitrary bytes. Besides the sanitizers' findings, a difference between reads of
// the same bytes is a finding: through the input channel as the runner reads, once with each way of
// indexing a record's structure that the processor has (scalar, SSE2, AVX2), and field by field on
// a device that hands out the bytes a few at a time, so that every field, quote and line end also
// meets a chunk boundary; and line by line as the checker for test authors reads, plain lines at
// once, against the same lines read field by field. The index itself is held against a
// byte-by-byte one.
#include "../autotests/common/plain_index.h"
#include "../autotests/common/short_reads.h"

#include "decimal.h"
#include "field_index.h"
#include "file_encoding.h"
#include "input_channel.h"
#include "record_reader.h"

#include <QBuffer>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

using namespace ormik;

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "reader_fuzz: %s\n", what);
    std::abort();
}

void check(bool holds, const char *what)
{
    if (!holds)
        fail(what);
}

std::unique_ptr<QBuffer> openBuffer(std::unique_ptr<QBuffer> device, const QByteArray &bytes)
{
    device->setData(bytes);
    device->open(QIODevice::ReadOnly);
    return device;
}

// A number read from a file: it reads back from its shortest form, and sums with it are exact.
void checkDecimal(Decimal value)
{
    const QByteArray written = value.toString().toLatin1();
    const auto again = Decimal::parse(std::string_view(written.constData(), written.size()));
    check(again && *again == value, "a number does not read back from its shortest form");
    check(value + -value == Decimal(), "a number and its negation do not sum to 0");
    check(value + value + -value == value, "a sum of numbers from a file is not exact");
}

void checkField(const FieldInfo &info)
{
    const FieldValue &value = info.value;
    check(info.line >= 1 && info.column >= 1, "a field's position is before the file's start");
    check(value.text().size() <= RecordReader::kMaxFieldBytes, "a field outgrew its cap");
    if (info.quoted)
        check(value.isText(), "a quoted field is not a text");
    if (value.isEmpty())
        check(value.text().isEmpty() && value.number() == Decimal(), "an empty field has a value");
    if (value.isText())
        check(value.number() == Decimal(), "a text does not count as 0");
    if (value.isNumber()) {
        check(!info.quoted, "a quoted field became a number");
        const QByteArray written = value.text().toLatin1();
        const auto parsed = Decimal::parse(std::string_view(written.constData(), written.size()));
        check(parsed && *parsed == value.number(), "a number is not what its text says");
        checkDecimal(value.number());
    }
}

bool sameInfo(const FieldInfo &a, const FieldInfo &b)
{
    return a.value == b.value && a.line == b.line && a.column == b.column && a.end == b.end &&
           a.quoted == b.quoted && a.unterminatedQuote == b.unterminatedQuote &&
           a.truncated == b.truncated && a.undefinedBytes == b.undefinedBytes &&
           a.textAfterQuote == b.textAfterQuote;
}

// Through the input channel, as the runner reads; each record's accessors agree with its values.
std::vector<TestRecord> readRecords(const QByteArray &bytes, Decimal &score)
{
    InputChannel channel;
    check(channel.open(openBuffer(std::make_unique<QBuffer>(), bytes), QStringLiteral("fuzz")) ==
              InputChannel::OpenError::None,
          "the channel did not open on a buffer");
    std::vector<TestRecord> records;
    while (!channel.atEnd()) {
        records.push_back(channel.readRecord());
        const TestRecord &record = records.back();
        for (int n = 1; n <= TestRecord::kFieldCount; ++n) {
            const FieldValue field = record.field(n);
            check(record.kind(n) == field.kind() && record.textView(n) == field.textView() &&
                      record.number(n) == field.number(),
                  "a record's accessors and its field values differ");
            score += field.number(); // sums saturate, they never overflow
        }
    }
    check(channel.readRecord() == TestRecord(), "a record after the end of the file");
    channel.close();
    check(channel.atEnd(), "a closed channel has something to read");
    return records;
}

// Every way of indexing gives the positions of a plain walk over the bytes.
void checkIndex(const QByteArray &bytes)
{
    const std::vector<quint32> expected = plainIndex(bytes);
    const QByteArray padded = bytes + QByteArray(fieldindex::kPadding, ',');
    const fieldindex::Path best = fieldindex::path();
    for (const fieldindex::Path path : fieldindex::availablePaths()) {
        fieldindex::setPath(path);
        std::vector<quint32> got(std::size_t(bytes.size()) + 64);
        got.resize(std::size_t(fieldindex::index(padded.constData(), bytes.size(), got.data())));
        check(got == expected, "the index differs from a plain walk over the bytes");
    }
    fieldindex::setPath(best);
}

// Field by field, as the checker for test authors reads.
std::vector<FieldInfo> readFields(QIODevice *device, bool utf8)
{
    RecordReader reader(device, utf8);
    std::vector<FieldInfo> fields;
    while (!reader.atEnd()) {
        for (int i = 0; i < TestRecord::kFieldCount; ++i) {
            fields.push_back(reader.readField());
            checkField(fields.back());
        }
    }
    check(!reader.hadReadError(), "a buffer reported a read error");
    check(reader.readField().value.isEmpty(), "a field after the end of the file has a value");
    return fields;
}

// Line by line, as the checker for test authors reads: with `plain`, each plain line at once and
// any other field by field up to the field that ends it; without, every line field by field.
std::vector<FieldInfo> readLines(QIODevice *device, bool plain, bool utf8)
{
    RecordReader reader(device, utf8);
    std::vector<FieldInfo> fields;
    std::array<FieldInfo, TestRecord::kFieldCount> line;
    while (!reader.atEnd()) {
        if (plain && reader.readPlainLine(line)) {
            for (const FieldInfo &f : line) {
                checkField(f);
                fields.push_back(f);
            }
            check(line.back().end == FieldInfo::End::LineEnd, "a plain line does not end a line");
            continue;
        }
        do {
            fields.push_back(reader.readField());
            checkField(fields.back());
        } while (fields.back().end == FieldInfo::End::Comma);
    }
    check(!reader.hadReadError(), "a buffer reported a read error");
    return fields;
}

void checkLines(const QByteArray &bytes, qint64 limit, bool utf8)
{
    auto whole = openBuffer(std::make_unique<QBuffer>(), bytes);
    const std::vector<FieldInfo> expected = readLines(whole.get(), false, utf8);
    const auto same = [&](const std::vector<FieldInfo> &got) {
        check(got.size() == expected.size(), "plain lines changed the number of fields");
        for (std::size_t i = 0; i < got.size(); ++i)
            check(sameInfo(got[i], expected[i]),
                  "a plain line and its fields read one by one differ");
    };
    const fieldindex::Path best = fieldindex::path();
    for (const fieldindex::Path path : fieldindex::availablePaths()) {
        fieldindex::setPath(path);
        auto device = openBuffer(std::make_unique<QBuffer>(), bytes);
        same(readLines(device.get(), true, utf8));
    }
    fieldindex::setPath(best);
    auto trickle = openBuffer(std::make_unique<ShortReads>(limit), bytes);
    same(readLines(trickle.get(), true, utf8));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    checkIndex(bytes);
    const fieldindex::Path best = fieldindex::path();
    std::vector<TestRecord> records;
    Decimal score;
    for (const fieldindex::Path path : fieldindex::availablePaths()) {
        check(fieldindex::setPath(path), "a way of indexing that the processor has is refused");
        const std::vector<TestRecord> read = readRecords(bytes, score);
        if (records.empty())
            records = read;
        else
            check(read == records, "two ways of indexing read different records");
    }
    fieldindex::setPath(best);

    // The channel decides the encoding of a file without the mark; the checker's way is told.
    const bool utf8 = scanUtf8(bytes).looksUtf8;
    auto whole = openBuffer(std::make_unique<QBuffer>(), bytes);
    const std::vector<FieldInfo> fields = readFields(whole.get(), utf8);
    const qint64 limit = size == 0 ? 1 : 1 + data[size / 2] % 17;
    auto trickle = openBuffer(std::make_unique<ShortReads>(limit), bytes);
    const std::vector<FieldInfo> trickled = readFields(trickle.get(), utf8);

    checkLines(bytes, limit, utf8);

    check(fields.size() == records.size() * TestRecord::kFieldCount,
          "records and fields disagree on where the file ends");
    check(fields.size() == trickled.size(), "short reads changed the number of fields");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        check(fields[i].value ==
                  records[i / TestRecord::kFieldCount].fields()[i % TestRecord::kFieldCount],
              "a record and its fields read field by field differ");
        check(sameInfo(fields[i], trickled[i]), "short reads changed a field");
    }

    // The whole input as one number, the way an unquoted field is tried; a short one also the way
    // the walk over the index converts it, with the bytes of a next field after it.
    const auto number = Decimal::parse(std::string_view(bytes.constData(), bytes.size()));
    if (number)
        checkDecimal(*number);
    if (size >= 1 && size <= Decimal::kSmallSize) {
        const QByteArray padded = bytes + QByteArray(Decimal::kSmallSize, '7');
        Decimal small;
        const bool converted = Decimal::parseSmall(padded.constData(), size, small);
        check(converted == number.has_value() && (!converted || small == *number),
              "the short conversion of a number differs from the full one");
    }
    check(score + -score == Decimal(), "a score and its negation do not sum to 0");
    return 0;
}
