// SPDX-License-Identifier: GPL-3.0-or-later
#include "record_reader.h"

#include "regular_file.h"

#include "cp1251.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ormik {

namespace {

constexpr qsizetype kChunk = 64 * 1024;
// A field that lies within one chunk is decoded straight from the chunk, uncapped.
static_assert(kChunk <= RecordReader::kMaxFieldBytes);
// The scans below read whole blocks of bytes and ignore what lies past the chunk's end; the buffer
// has room for that.
constexpr qsizetype kBlock = 16;
constexpr qsizetype kWindow = 64;
constexpr qsizetype kPadding = kWindow;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool isBlankOrLineEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Where an unquoted field ends: the first comma or line end among the n bytes at p, else n.
qsizetype findUnquotedEnd(const char *p, qsizetype n)
{
#ifdef __SSE2__
    for (qsizetype i = 0; i < n; i += kBlock) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(',')),
                                                        _mm_cmpeq_epi8(block, _mm_set1_epi8('\r'))),
                                           _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(stops)))
            return std::min(i + std::countr_zero(mask), n);
    }
    return n;
#else
    qsizetype i = 0;
    while (i < n && p[i] != ',' && !isLineEnd(p[i]))
        ++i;
    return i;
#endif
}

// The bytes that end a quoted field's text and those that end a field, found 64 at a time: one
// window's masks serve every field that ends inside it, so a record costs a few vector steps and,
// above all, a few mispredicted branches rather than some for each field.
class Window {
public:
    Window(const char *begin, const char *end) : m_end(end) { load(begin); }

    // The first quote or line end at or after `from`, else the end.
    const char *nextQuoteOrLineEnd(const char *from) { return next(from, &Window::m_quotes); }
    // The first comma or line end at or after `from`, else the end.
    const char *nextStop(const char *from) { return next(from, &Window::m_stops); }

private:
    Q_ALWAYS_INLINE const char *next(const char *from, quint64 Window::*mask)
    {
        for (;;) {
            const qsizetype offset = from - m_begin;
            if (offset >= 0 && offset < kWindow) {
                if (const quint64 bits = this->*mask >> offset)
                    return from + std::countr_zero(bits);
                from = m_begin + kWindow;
            }
            if (from >= m_end)
                return m_end;
            load(from);
        }
    }

    void load(const char *begin)
    {
        m_begin = begin;
        m_quotes = m_stops = 0;
#ifdef __SSE2__
        for (int k = 0; k < kWindow / kBlock; ++k) {
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(begin + k * kBlock));
            const __m128i lineEnds = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                                  _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
            const auto bits = [&](char c) {
                const __m128i hits =
                    _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(c)), lineEnds);
                return quint64(unsigned(_mm_movemask_epi8(hits))) << (k * kBlock);
            };
            m_quotes |= bits('"');
            m_stops |= bits(',');
        }
#else
        for (int k = 0; k < kWindow; ++k) {
            const char c = begin[k];
            const quint64 bit = quint64(isLineEnd(c)) << k;
            m_quotes |= bit | quint64(c == '"') << k;
            m_stops |= bit | quint64(c == ',') << k;
        }
#endif
        if (m_end - begin < kWindow) {
            const quint64 inside = (quint64(1) << (m_end - begin)) - 1;
            m_quotes &= inside;
            m_stops &= inside;
        }
    }

    const char *m_end;
    const char *m_begin;
    quint64 m_quotes;
    quint64 m_stops;
};

// Points are nearly always one digit; these texts are shared, so such a field costs no allocation.
const QString kDigitTexts[10] = {
    QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
    QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
    QStringLiteral("8"), QStringLiteral("9"),
};
const Decimal kDigitNumbers[10] = {
    Decimal::fromInt(0), Decimal::fromInt(1), Decimal::fromInt(2), Decimal::fromInt(3),
    Decimal::fromInt(4), Decimal::fromInt(5), Decimal::fromInt(6), Decimal::fromInt(7),
    Decimal::fromInt(8), Decimal::fromInt(9),
};

} // namespace

FieldValue::FieldValue(Kind kind, Decimal number, QString shared, qsizetype offset, qsizetype size)
    : m_kind(kind), m_shared(std::move(shared)), m_offset(offset), m_size(size), m_number(number)
{
}

FieldValue FieldValue::fromText(QString text)
{
    const qsizetype size = text.size();
    return FieldValue(Kind::Text, Decimal(), std::move(text), 0, size);
}

FieldValue FieldValue::fromNumber(Decimal number, QString written)
{
    const qsizetype size = written.size();
    return FieldValue(Kind::Number, number, std::move(written), 0, size);
}

QString FieldValue::text() const
{
    if (m_size == m_shared.size())
        return m_shared;
    return m_shared.sliced(m_offset, m_size);
}

std::array<FieldValue, TestRecord::kFieldCount> TestRecord::fields() const
{
    std::array<FieldValue, kFieldCount> all;
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = m_pieces[i].value(m_text);
    return all;
}

FieldValue TestRecord::Piece::value(const QString &text) const
{
    if (digit)
        return FieldValue(kind, number, kDigitTexts[offset], 0, 1);
    if (size == 0)
        return FieldValue(kind, number, QString(), 0, 0);
    return FieldValue(kind, number, text, offset, size);
}

RecordReader::RecordReader(QIODevice *device) : m_device(device) {}

RecordReader::~RecordReader() = default;

bool RecordReader::refill()
{
    if (m_eof)
        return false;
    if (m_buffer.isEmpty())
        m_buffer = QByteArray(kChunk + kPadding, '\0');
    m_bufferStart += m_len;
    m_pos = m_len = 0;
    const qint64 n = m_device->read(m_buffer.data(), kChunk);
    if (n <= 0) {
        m_readError = n < 0;
        m_eof = true;
        return false;
    }
    m_len = qsizetype(n);
    if (!m_started) {
        m_started = true;
        // Any device may read short; the byte order mark is looked for once, in all three bytes.
        while (m_len < 3) {
            const qint64 more = m_device->read(m_buffer.data() + m_len, kChunk - m_len);
            if (more <= 0) {
                m_readError = more < 0;
                m_eof = true;
                break;
            }
            m_len += qsizetype(more);
        }
        if (m_len >= 3 && std::memcmp(m_buffer.constData(), "\xEF\xBB\xBF", 3) == 0) {
            m_utf8 = true;
            m_pos = 3;
            m_lineStart = 3;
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
    return static_cast<unsigned char>(m_buffer.constData()[m_pos]);
}

bool RecordReader::blankToEndOfDevice()
{
    // The buffer holds only blanks; look further in the device and come back, so that nothing is
    // consumed. The device is a regular file or a buffer, both seekable.
    const qint64 back = m_device->pos();
    QByteArray chunk(kChunk, Qt::Uninitialized);
    qint64 offset = back;
    bool blank = true;
    for (;;) {
        const qint64 n = m_device->read(chunk.data(), kChunk);
        if (n <= 0)
            break;
        for (qint64 i = 0; i < n; ++i) {
            if (!isBlankOrLineEnd(chunk[i])) {
                m_knownNonBlankAt = offset + i;
                blank = false;
                break;
            }
        }
        if (!blank)
            break;
        offset += n;
    }
    m_device->seek(back);
    return blank;
}

bool RecordReader::atEnd()
{
    if (!fill())
        return true;
    if (m_knownNonBlankAt >= position())
        return false;
    for (qsizetype i = m_pos; i < m_len; ++i) {
        if (!isBlankOrLineEnd(m_buffer.constData()[i])) {
            m_knownNonBlankAt = m_bufferStart + i;
            return false;
        }
    }
    return blankToEndOfDevice();
}

void RecordReader::countLines(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n') {
            if (!m_pendingCr)
                ++m_line;
            m_pendingCr = false;
            m_lineStart = m_bufferStart + (data + i + 1 - m_buffer.constData());
        } else if (c == '\r') {
            ++m_line;
            m_pendingCr = true;
            m_lineStart = m_bufferStart + (data + i + 1 - m_buffer.constData());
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
    using Kind = FieldValue::Kind;
    Piece piece;
    if (!quoted && size == 0)
        return piece;
    if (!quoted && size == 1 && data[0] >= '0' && data[0] <= '9') {
        piece.kind = Kind::Number;
        piece.number = kDigitNumbers[data[0] - '0'];
        piece.digit = true;
        piece.offset = data[0] - '0';
        piece.size = 1;
        return piece;
    }
    // Decoded straight onto the end of the record's text; what the decoder did not use of the
    // room it asked for is cut off again.
    piece.offset = text.size();
    if (m_utf8) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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
    piece.kind = Kind::Text;
    if (quoted)
        return piece;
    if (auto number = Decimal::parse(std::string_view(data, std::size_t(size)))) {
        piece.kind = Kind::Number;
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
        Piece piece;
        // A quoted field runs to the next quote, across commas and line ends.
        for (;;) {
            if (!fill()) {
                info.unterminatedQuote = true;
                info.end = FieldInfo::End::EndOfFile;
                return decodePiece(true, m_content.constData(), m_content.size(), info, text);
            }
            const char *begin = m_buffer.constData() + m_pos;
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
            if (!isBlank(char(c)))
                info.textAfterQuote = true;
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
            info.end = FieldInfo::End::EndOfFile;
            return trimmed(m_content.constData(), m_content.size());
        }
        const char *begin = m_buffer.constData() + m_pos;
        const qsizetype avail = m_len - m_pos;
        const qsizetype n = findUnquotedEnd(begin, avail);
        m_pos += n;
        if (n == avail) {
            appendContent(begin, n, info);
            gathered = true;
            continue;
        }
        // Decoded before the line end is consumed: a CR at the chunk's end refills it.
        Piece piece;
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
    FieldInfo info;
    QString text;
    info.value = readPiece(info, text).value(text);
    return info;
}

bool RecordReader::readRecordInChunk(TestRecord &record)
{
    // Windows-1251 gives one character per byte, so the record's bytes decode in one go and every
    // field's text lies in that one string at the field's own offset from the record's start.
    // Only a record that lies wholly in the chunk and has no line end inside quotes is read here;
    // for any other nothing is consumed, and the general path reads it anew. (The first fill is
    // what finds a byte order mark, so it comes before the check.)
    if (!fill() || m_utf8)
        return false;
    using Kind = FieldValue::Kind;
    const char *const base = m_buffer.constData();
    const char *const end = base + m_len;
    const char *const start = base + m_pos;
    const char *p = start;
    const char *textEnd = start;
    qint64 lines = 0;
    const char *lineStart = nullptr;
    Window window(p, end);
    for (Piece &piece : record.m_pieces) {
        while (p < end && isBlank(*p))
            ++p;
        if (p == end)
            return false;
        if (*p == '"') {
            const char *close = window.nextQuoteOrLineEnd(p + 1);
            if (close == end || *close != '"')
                return false;
            piece = {Kind::Text, false, qint32(p + 1 - start), qint32(close - p - 1), Decimal()};
            textEnd = close;
            // Whatever follows the closing quote up to the field's end is not part of the value.
            p = window.nextStop(close + 1);
        } else {
            const char *stop = window.nextStop(p);
            qsizetype size = stop - p;
            while (size > 0 && isBlank(p[size - 1]))
                --size;
            if (size == 1 && p[0] >= '0' && p[0] <= '9') {
                piece = {Kind::Number, true, p[0] - '0', 1, kDigitNumbers[p[0] - '0']};
            } else if (size > 0) {
                const auto number = Decimal::parse(std::string_view(p, std::size_t(size)));
                piece = {number ? Kind::Number : Kind::Text, false, qint32(p - start), qint32(size),
                         number.value_or(Decimal())};
                textEnd = p + size;
            }
            p = stop;
        }
        if (p == end)
            return false;
        if (*p != ',') {
            // A CR last in the chunk may have its LF in the next one.
            if (*p == '\r' && p + 1 == end)
                return false;
            if (*p == '\r' && p[1] == '\n')
                ++p;
            ++lines;
            lineStart = p + 1;
        }
        ++p;
    }

    m_pos = p - base;
    if (lines > 0) {
        m_line += lines;
        m_lineStart = m_bufferStart + (lineStart - base);
    }
    m_pendingCr = false;

    // The bytes up to the last text are decoded. When the last record that used the string is
    // gone, it is written over instead of allocating another: implicit sharing tells when no one
    // else holds it.
    const qsizetype length = textEnd - start;
    if (length > 0) {
        if (!m_text.isDetached() || m_text.capacity() < length) {
            m_text = QString();
            m_text.reserve(std::max(length, qsizetype(256)));
        }
        m_text.resize(length);
        decodeCp1251(start, std::size_t(length), reinterpret_cast<char16_t *>(m_text.data()));
        record.m_text = m_text;
    }
    return true;
}

TestRecord RecordReader::readRecord()
{
    TestRecord record;
    if (readRecordInChunk(record))
        return record;
    // One string holds the text of all seven fields, so a record costs one allocation, not one
    // per field. Records of a test are much alike in length: the last one's is a good first
    // guess, and a longer record only makes the string grow.
    constexpr qsizetype kMaxGuess = 4096;
    QString text;
    text.reserve(std::min(m_lastRecordSize + m_lastRecordSize / 2 + 16, kMaxGuess));
    std::array<Piece, TestRecord::kFieldCount> pieces;
    for (Piece &piece : pieces) {
        FieldInfo info;
        piece = readPiece(info, text);
    }
    m_lastRecordSize = text.size();
    record.m_text = std::move(text);
    record.m_pieces = pieces;
    return record;
}

InputChannel::InputChannel() = default;

InputChannel::~InputChannel() = default;

InputChannel::OpenError InputChannel::open(const QString &path)
{
    if (isOpen())
        return OpenError::AlreadyOpen;
    std::unique_ptr<QIODevice> device;
    const OpenError error = openFile(QFile::encodeName(path), device);
    return error == OpenError::None ? open(std::move(device), path) : error;
}

InputChannel::OpenError InputChannel::replace(const QString &path)
{
    return replace(QFile::encodeName(path), path);
}

InputChannel::OpenError InputChannel::replace(const QByteArray &nativePath, const QString &name)
{
    std::unique_ptr<QIODevice> device;
    const OpenError error = openFile(nativePath, device);
    if (error != OpenError::None)
        return error;
    close();
    return open(std::move(device), name);
}

InputChannel::OpenError InputChannel::openFile(const QByteArray &path,
                                               std::unique_ptr<QIODevice> &device)
{
    if (path.isEmpty())
        return OpenError::CannotOpen;
    FileOpenError error = FileOpenError::None;
    std::unique_ptr<QFile> file = openRegularFile(path, error);
    if (!file)
        return error == FileOpenError::Folder || error == FileOpenError::NotRegularFile
                   ? OpenError::NotRegularFile
                   : OpenError::CannotOpen;
    // A file that cannot be read at all (EISDIR-like or I/O failure) is refused up front.
    char probe;
    if (file->peek(&probe, 1) < 0)
        return OpenError::CannotOpen;
    device = std::move(file);
    return OpenError::None;
}

InputChannel::OpenError InputChannel::open(std::unique_ptr<QIODevice> device, const QString &name)
{
    if (isOpen())
        return OpenError::AlreadyOpen;
    if (!device || !device->isReadable())
        return OpenError::CannotOpen;
    m_device = std::move(device);
    m_reader = std::make_unique<RecordReader>(m_device.get());
    m_name = name;
    return OpenError::None;
}

void InputChannel::close()
{
    m_reader.reset();
    m_device.reset();
    m_name.clear();
}

bool InputChannel::atEnd()
{
    return !m_reader || m_reader->atEnd();
}

TestRecord InputChannel::readRecord()
{
    return m_reader ? m_reader->readRecord() : TestRecord{};
}

} // namespace ormik
