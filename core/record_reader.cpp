// SPDX-License-Identifier: GPL-3.0-or-later
#include "record_reader.h"

#include "cp1251.h"
#include "field_index.h"
#include "field_scan.h"
#include "file_encoding.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace ormik {

using namespace scan;

namespace {

constexpr qsizetype kChunk = chunk::kBytes;
static_assert(chunk::kCharactersAt >= kChunk + kPadding);
// A field that lies within one chunk is decoded straight from the chunk, uncapped.
static_assert(kChunk <= RecordReader::kMaxFieldBytes);

const Decimal kDigitNumbers[10] = {
    Decimal::fromInt(0), Decimal::fromInt(1), Decimal::fromInt(2), Decimal::fromInt(3),
    Decimal::fromInt(4), Decimal::fromInt(5), Decimal::fromInt(6), Decimal::fromInt(7),
    Decimal::fromInt(8), Decimal::fromInt(9),
};

} // namespace

RecordReader::RecordReader(QIODevice *device, bool utf8) : m_device(device), m_utf8(utf8) {}

RecordReader::~RecordReader() = default;

void RecordReader::finish()
{
    // What is left unread in the buffer is dropped with the rest, so that nothing after the end is
    // given out as a field; where reading stands (line, column) does not move.
    m_len = m_pos;
    m_eof = true;
}

void RecordReader::startAllowance()
{
    m_recordStart = position();
    m_sharedAllowance = true;
}

void RecordReader::startField()
{
    if (m_fieldInRecord == 0 && !m_sharedAllowance)
        m_recordStart = position();
    m_fieldInRecord = (m_fieldInRecord + 1) % TestRecord::kFieldCount;
}

bool RecordReader::refill()
{
    if (m_eof)
        return false;
    if (m_started && m_bufferStart + m_len - m_recordStart >= kMaxRecordBytes) {
        finish();
        m_pastRecordLimit = true;
        return false;
    }
    // Records read in one piece keep the buffer they lie in; while one of them is alive, the next
    // bytes go to a new buffer, and the old one goes with the last record that holds it.
    if (!m_buffer.isOnly()) {
        // The index reads the padding past the bytes; the room for characters is written before
        // it is read.
        m_buffer = chunk::Ref::make();
        std::memset(m_buffer.bytes(), 0, std::size_t(chunk::kCharactersAt));
    }
    m_indexed = false;
    m_inOnePiece = true;
    m_bufferStart += m_len;
    m_pos = m_len = 0;
    const qint64 n = m_device->read(m_buffer.bytes(), kChunk);
    if (n <= 0) {
        m_readError = n < 0;
        m_eof = true;
        return false;
    }
    m_len = qsizetype(n);
    if (!m_started) {
        m_started = true;
        // Any device may read short; the byte order mark is looked for once, in all three bytes.
        while (m_len < kByteOrderMarkSize) {
            const qint64 more = m_device->read(m_buffer.bytes() + m_len, kChunk - m_len);
            if (more <= 0) {
                m_readError = more < 0;
                m_eof = true;
                break;
            }
            m_len += qsizetype(more);
        }
        if (m_len >= kByteOrderMarkSize &&
            std::memcmp(m_buffer.bytes(), kByteOrderMark, kByteOrderMarkSize) == 0) {
            m_utf8 = true;
            m_pos = kByteOrderMarkSize;
            m_lineStart = kByteOrderMarkSize;
        }
        // A first read of the mark alone is not the end of the file.
        if (m_pos == m_len)
            return refill();
    }
    return m_pos < m_len;
}

int RecordReader::peek()
{
    if (!fill())
        return -1;
    return static_cast<unsigned char>(m_buffer.bytes()[m_pos]);
}

bool RecordReader::trailingToEndOfDevice()
{
    // The buffer holds only trailing bytes; look further in the device and come back, so that
    // nothing is consumed. The device is a regular file or a buffer, both seekable.
    const qint64 back = m_device->pos();
    QByteArray chunk(kChunk, Qt::Uninitialized);
    qint64 offset = back;
    for (;;) {
        if (offset - (m_sharedAllowance ? m_recordStart : position()) >= kMaxRecordBytes) {
            finish();
            return true;
        }
        const qint64 n = m_device->read(chunk.data(), kChunk);
        if (n <= 0)
            break;
        const qsizetype at = findNotTrailing(chunk.constData(), qsizetype(n));
        if (at < n) {
            m_knownNonBlankAt = offset + at;
            m_device->seek(back);
            return false;
        }
        offset += n;
    }
    finish();
    return true;
}

bool RecordReader::atEnd()
{
    if (!fill())
        return true;
    if (m_knownNonBlankAt >= position())
        return false;
    const qsizetype at = findNotTrailing(m_buffer.bytes() + m_pos, m_len - m_pos);
    if (at < m_len - m_pos) {
        m_knownNonBlankAt = position() + at;
        return false;
    }
    return trailingToEndOfDevice();
}

void RecordReader::countLines(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n') {
            if (!m_pendingCr)
                ++m_line;
            m_pendingCr = false;
            m_lineStart = m_bufferStart + (data + i + 1 - m_buffer.bytes());
        } else if (c == '\r') {
            ++m_line;
            m_pendingCr = true;
            m_lineStart = m_bufferStart + (data + i + 1 - m_buffer.bytes());
        } else {
            m_pendingCr = false;
        }
    }
}

void RecordReader::consumeLineEnd(char first)
{
    // CR LF, CR alone and LF alone each end one line.
    ++m_pos;
    ++m_line;
    if (first == '\r' && peek() == '\n')
        ++m_pos;
    m_lineStart = position();
    m_pendingCr = false;
}

void RecordReader::appendContent(const char *data, qsizetype size, FieldInfo &info)
{
    const qsizetype room = kMaxFieldBytes - m_content.size();
    if (size > room) {
        info.truncated = true;
        size = room;
    }
    if (size > 0)
        m_content.append(data, size);
}

RecordReader::Piece RecordReader::decodePiece(bool quoted, const char *data, qsizetype size,
                                              FieldInfo &info, QString &text)
{
    using Form = Piece::Form;
    Piece piece{};
    if (!quoted && size == 0)
        return piece;
    if (!quoted && size == 1 && data[0] >= '0' && data[0] <= '9')
        return {Form::Digit, data[0] - '0', 1, kDigitNumbers[data[0] - '0']};
    // Decoded straight onto the end of the record's text; what the decoder did not use of the
    // room it asked for is cut off again.
    piece.offset = text.size();
    if (m_utf8) {
        // Only the file's first three bytes are a byte order mark; a U+FEFF that begins a field
        // is a character of it.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        text.resize(piece.offset + decoder.requiredSpace(size));
        QChar *out = text.data() + piece.offset;
        piece.size = decoder.appendToBuffer(out, QByteArrayView(data, size)) - out;
        text.resize(piece.offset + piece.size);
        info.undefinedBytes = decoder.hasError();
    } else {
        piece.size = size;
        text.resize(piece.offset + size);
        info.undefinedBytes = !decodeCp1251(
            data, std::size_t(size), reinterpret_cast<char16_t *>(text.data()) + piece.offset);
    }
    piece.form = Form::Text;
    if (quoted)
        return piece;
    if (auto number = Decimal::parse(std::string_view(data, std::size_t(size)))) {
        piece.form = Form::Number;
        piece.number = *number;
    }
    return piece;
}

RecordReader::Piece RecordReader::readPiece(FieldInfo &info, QString &text)
{
    // A field that ends in the chunk where it began is decoded in place. Only one that crosses a
    // chunk boundary is gathered in m_content, and then before the next fill overwrites the chunk.
    m_content.truncate(0);
    bool gathered = false;

    int c = peek();
    while (c >= 0 && isBlank(char(c))) {
        ++m_pos;
        c = peek();
    }
    info.line = m_line;
    info.column = column();
    if (c < 0) {
        info.end = FieldInfo::End::EndOfFile;
        return Piece();
    }

    if (c == '"') {
        info.quoted = true;
        ++m_pos;
        Piece piece{};
        // A quoted field runs to the next quote, across commas and line ends.
        for (;;) {
            if (!fill()) {
                (m_pastRecordLimit ? info.pastRecordLimit : info.unterminatedQuote) = true;
                info.end = FieldInfo::End::EndOfFile;
                return decodePiece(true, m_content.constData(), m_content.size(), info, text);
            }
            const char *begin = m_buffer.bytes() + m_pos;
            const qsizetype avail = m_len - m_pos;
            const auto *quote =
                static_cast<const char *>(std::memchr(begin, '"', std::size_t(avail)));
            const qsizetype n = quote ? quote - begin : avail;
            if (std::memchr(begin, '\n', std::size_t(n)) ||
                std::memchr(begin, '\r', std::size_t(n)))
                countLines(begin, n);
            else if (n > 0)
                m_pendingCr = false;
            m_pos += n;
            if (quote && !gathered) {
                // The value is decoded before the bytes after the quote are read, which may
                // refill the chunk.
                piece = decodePiece(true, begin, n, info, text);
                ++m_pos;
                break;
            }
            appendContent(begin, n, info);
            gathered = true;
            if (quote) {
                piece = decodePiece(true, m_content.constData(), m_content.size(), info, text);
                ++m_pos;
                break;
            }
        }
        m_pendingCr = false;
        // Whatever follows the closing quote up to the field's end is not part of the value.
        for (;;) {
            c = peek();
            if (c < 0) {
                info.end = FieldInfo::End::EndOfFile;
                break;
            }
            if (c == ',') {
                ++m_pos;
                info.end = FieldInfo::End::Comma;
                break;
            }
            if (isLineEnd(char(c))) {
                consumeLineEnd(char(c));
                info.end = FieldInfo::End::LineEnd;
                break;
            }
            // Old editors ended the file with Ctrl-Z or NUL bytes right after the last quote: up to
            // the end of the file, those are its end, as after any record.
            if (!isBlank(char(c)) && !info.textAfterQuote) {
                if ((c == '\x1A' || c == '\0') && atEnd()) {
                    info.end = FieldInfo::End::EndOfFile;
                    break;
                }
                info.textAfterQuote = true;
                info.byteAfterQuote = char(c);
            }
            ++m_pos;
        }
        return piece;
    }

    auto trimmed = [&](const char *data, qsizetype size) {
        while (size > 0 && isBlank(data[size - 1]))
            --size;
        return decodePiece(false, data, size, info, text);
    };
    for (;;) {
        if (!fill()) {
            info.pastRecordLimit = m_pastRecordLimit;
            info.end = FieldInfo::End::EndOfFile;
            return trimmed(m_content.constData(), m_content.size());
        }
        const char *begin = m_buffer.bytes() + m_pos;
        const qsizetype avail = m_len - m_pos;
        const qsizetype n = findUnquotedEnd(begin, avail);
        m_pos += n;
        if (n == avail) {
            appendContent(begin, n, info);
            gathered = true;
            continue;
        }
        // Decoded before the line end is consumed: a CR at the chunk's end refills it.
        Piece piece{};
        if (gathered) {
            appendContent(begin, n, info);
            piece = trimmed(m_content.constData(), m_content.size());
        } else {
            piece = trimmed(begin, n);
        }
        const char stop = begin[n];
        if (stop == ',') {
            ++m_pos;
            info.end = FieldInfo::End::Comma;
        } else {
            consumeLineEnd(stop);
            info.end = FieldInfo::End::LineEnd;
        }
        return piece;
    }
}

FieldInfo RecordReader::readField()
{
    startField();
    m_indexed = false;
    FieldInfo info;
    TestRecord one;
    one.m_pieces[0] = readPiece(info, one.m_text);
    info.value = one.field(1);
    return info;
}

template <bool kPlainLine> bool RecordReader::readRecordInChunk(TestRecord &record, Spot *spots)
{
    // A record that lies wholly in the chunk, in Windows-1251, is read from the chunk's index of
    // quotes, line ends and the commas outside quotes, and kept as the bytes it is. Where the index
    // and the fields disagree (a quote inside an unquoted field, another after a closing one) the
    // index took a quote for an opening or closing one that is not; such a record, one that
    // crosses the chunk's end, and every later one in the chunk are left to the general path,
    // and nothing is consumed here. (The first fill is what finds a byte order mark, so it comes
    // before the check.)
    if (!fill() || m_utf8 || !m_inOnePiece)
        return false;
    const char *const base = m_buffer.bytes();
    if (!m_indexed) {
        // Sized to the bytes read, not to a whole chunk: the index of a whole chunk is larger
        // than malloc's threshold for mapping memory of its own, and one made and freed with
        // every test opened leaves the heap that much more fragmented.
        const qsizetype needed = m_len - m_pos + fieldindex::kPadding;
        if (m_indexCapacity < needed) {
            m_index = std::make_unique<quint32[]>(std::size_t(needed));
            m_indexCapacity = needed;
        }
        m_indexOrigin = m_pos;
        m_indexCount = fieldindex::index(base + m_pos, m_len - m_pos, m_index.get());
        m_indexAt = 0;
        m_indexed = true;
    }
    using Form = Piece::Form;
    const char *const origin = base + m_indexOrigin;
    const char *const end = base + m_len;
    const quint32 *const index = m_index.get();
    const qsizetype count = m_indexCount;
    qsizetype k = m_indexAt;
    const char *const start = base + m_pos;
    const char *p = start;
    qint32 textSize = 0;
    qint64 lines = 0;
    const char *lineStart = nullptr;
    const auto fail = [&] {
        m_indexed = false;
        m_inOnePiece = false;
        return false;
    };
    // The line end at `at`, a CR LF counting once; false when its LF may lie in the next chunk.
    const auto lineEnd = [&](const char *at) {
        ++lines;
        if (*at == '\r') {
            if (at + 1 == end)
                return false;
            if (at[1] == '\n') {
                ++at;
                ++k; // the LF is the next position in the index
            }
        }
        lineStart = at + 1;
        return true;
    };
    for (int field = 0; field < TestRecord::kFieldCount; ++field) {
        Piece &piece = record.m_pieces[std::size_t(field)];
        const char *const begin = p;
        while (p < end && isBlank(*p))
            ++p;
        if (p == end || k == count)
            return fail();
        if constexpr (kPlainLine)
            spots[field] = {begin, p, lines > 0 ? lineStart : nullptr, lines, *p == '"'};
        const char *stop;
        if (*p == '"') {
            if (origin + index[k] != p)
                return fail();
            // The text runs to the next quote; line ends on the way are the text's.
            for (++k; k < count && origin[index[k]] != '"'; ++k)
                if (!lineEnd(origin + index[k]))
                    return fail();
            if (k == count)
                return fail();
            const char *close = origin + index[k++];
            piece = {Form::Text, qint32(p + 1 - start), qint32(close - p - 1), Decimal()};
            textSize = qint32(close - start);
            // What follows the closing quote up to the field's end is not part of the value.
            if (k == count)
                return fail();
            stop = origin + index[k];
            if constexpr (kPlainLine) {
                for (const char *q = close + 1; q < stop; ++q)
                    if (!isBlank(*q))
                        return fail(); // text after the closing quote
            }
        } else {
            stop = origin + index[k];
            qsizetype size = stop - p;
            while (size > 0 && isBlank(p[size - 1]))
                --size;
            if (size == 1 && p[0] >= '0' && p[0] <= '9') {
                piece = {Form::Digit, p[0] - '0', 1, kDigitNumbers[p[0] - '0']};
            } else if (size == 0) {
                piece = Piece{};
            } else {
                // Short ones are converted here, while their bytes are at hand.
                Decimal number;
                const Form form = std::size_t(size) > Decimal::kSmallSize ? Form::Unquoted
                                  : Decimal::parseSmall(p, std::size_t(size), number) ? Form::Number
                                                                                      : Form::Text;
                piece = {form, qint32(p - start), qint32(size), number};
                textSize = qint32(p + size - start);
            }
        }
        if (*stop == '"')
            return fail();
        if constexpr (kPlainLine) {
            // Six fields end at commas, the seventh at the line's end.
            if ((*stop == ',') != (field + 1 < TestRecord::kFieldCount))
                return fail();
        }
        ++k;
        if (*stop != ',' && !lineEnd(stop))
            return fail();
        p = *stop == ',' ? stop + 1 : lineStart;
    }

    if constexpr (kPlainLine) {
        // A line with the one byte that Windows-1251 leaves undefined goes to readField(), which
        // flags it.
        if (std::memchr(start, 0x98, std::size_t(p - start)))
            return fail();
    }
    m_pos = p - base;
    m_indexAt = k;
    // The end test that comes next need not look again: a field follows.
    if (p < end && !isTrailing(*p))
        m_knownNonBlankAt = position();
    if (lines > 0) {
        m_line += lines;
        m_lineStart = m_bufferStart + (lineStart - base);
    }
    m_pendingCr = false;
    record.m_chunk = m_buffer;
    record.m_base = start - base;
    record.m_textSize = textSize;
    return true;
}

TestRecord RecordReader::readRecord()
{
    // The record's allowance of bytes starts here, whichever path reads it, unless the caller
    // gave the records one to share.
    if (!m_sharedAllowance)
        m_recordStart = position();
    m_fieldInRecord = 0;
    TestRecord record{TestRecord::Unset()};
    if (readRecordInChunk<false>(record, nullptr))
        return record;
    m_indexed = false;
    // One string holds the text of all seven fields, so a record costs one allocation, not one
    // per field. Records of a test are much alike in length: the last one's is a good first
    // guess, and a longer record only makes the string grow.
    constexpr qsizetype kMaxGuess = 4096;
    QString text;
    text.reserve(std::min(m_lastRecordSize + m_lastRecordSize / 2 + 16, kMaxGuess));
    std::array<Piece, TestRecord::kFieldCount> pieces;
    for (Piece &piece : pieces) {
        FieldInfo info;
        startField();
        piece = readPiece(info, text);
    }
    m_lastRecordSize = text.size();
    record.m_text = std::move(text);
    record.m_pieces = pieces;
    return record;
}

bool RecordReader::readPlainLine(std::span<FieldInfo, TestRecord::kFieldCount> fields)
{
    // Only from the chunk at hand: reading the next one is readField()'s, as it first starts the
    // allowance that the read is held to.
    if (m_pos >= m_len)
        return false;
    const qint64 lineStart = m_lineStart;
    const qint64 line = m_line;
    const qint64 bufferStart = m_bufferStart;
    const char *const bytes = m_buffer.bytes();
    TestRecord record{TestRecord::Unset()};
    std::array<Spot, TestRecord::kFieldCount> spots;
    if (!readRecordInChunk<true>(record, spots.data()))
        return false;
    // A record's allowance starts where readField() would start it: at the field whose count of
    // fields comes round to 0.
    if (!m_sharedAllowance)
        m_recordStart =
            bufferStart + (spots[std::size_t((TestRecord::kFieldCount - m_fieldInRecord) %
                                             TestRecord::kFieldCount)]
                               .begin -
                           bytes);
    // The fields share one string of the record's text: one allocation for the line.
    const QString text =
        record.m_textSize == 0
            ? QString()
            : QString(reinterpret_cast<const QChar *>(record.chars()), record.m_textSize);
    for (int n = 1; n <= TestRecord::kFieldCount; ++n) {
        const Spot &spot = spots[std::size_t(n - 1)];
        const Piece &piece = record.piece(n);
        FieldInfo &info = fields[std::size_t(n - 1)];
        if (piece.form == Piece::Form::Empty || piece.form == Piece::Form::Digit || piece.size == 0)
            info.value = record.field(n);
        else
            info.value =
                FieldValue(record.kind(n), record.number(n), text, piece.offset, piece.size);
        info.line = line + spot.lines;
        const qint64 at = bufferStart + (spot.at - bytes);
        info.column =
            at - (spot.lineStart ? bufferStart + (spot.lineStart - bytes) : lineStart) + 1;
        info.end = n < TestRecord::kFieldCount ? FieldInfo::End::Comma : FieldInfo::End::LineEnd;
        info.quoted = spot.quoted;
        info.unterminatedQuote = info.pastRecordLimit = info.truncated = info.undefinedBytes =
            info.textAfterQuote = false;
        info.byteAfterQuote = 0;
    }
    return true;
}

} // namespace ormik
