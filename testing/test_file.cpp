// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_file.h"

#include "cp1251.h"

#include <QFile>
#include <QStringDecoder>

#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ormik {

namespace {

// Reads comma-separated test files as a stream of fields, seven to a record, and manages the file
// being read. TestChannel opens and owns a device and passes its calls to a RecordReader that
// borrows it. The reader pulls bytes through one buffer refilled by fill(); readField() gathers a
// field's raw bytes in m_content, and makeValue() turns them into an empty, number or text value.
// Position and line state carries over between calls, so fields come out strictly in file order.
constexpr qsizetype kChunk = 64 * 1024;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool isBlankOrLineEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes that end an unquoted field.
struct StopTable {
    bool stop[256] = {};
    constexpr StopTable()
    {
        stop[static_cast<unsigned char>(',')] = true;
        stop[static_cast<unsigned char>('\r')] = true;
        stop[static_cast<unsigned char>('\n')] = true;
    }
};
constexpr StopTable kStops;

} // namespace

FieldValue FieldValue::fromText(QString text)
{
    FieldValue v;
    v.m_kind = Kind::Text;
    v.m_text = std::move(text);
    return v;
}

// Equality compares the written text too, so 1 and 1.0 are unequal values even if their numbers
// match.
FieldValue FieldValue::fromNumber(Decimal number, QString written)
{
    FieldValue v;
    v.m_kind = Kind::Number;
    v.m_number = number;
    v.m_text = std::move(written);
    return v;
}

RecordReader::RecordReader(QIODevice *device) : m_device(device) {}

RecordReader::~RecordReader() = default;

// Reads the next chunk only once the old one is used up. A refill overwrites m_buffer, so pointers
// into it must not be kept across a call.
bool RecordReader::fill()
{
    if (m_pos < m_len)
        return true;
    if (m_eof)
        return false;
    if (m_buffer.size() != kChunk)
        m_buffer.resize(kChunk);
    // Must use the old m_len before it is reset: after one full chunk of 65536 bytes,
    // m_bufferStart is 65536 and m_pos 0, so position() stays continuous.
    m_bufferStart += m_len;
    m_pos = m_len = 0;
    const qint64 n = m_device->read(m_buffer.data(), kChunk);
    if (n <= 0) {
        // A failed read ends the input just as a real end does; only m_readError tells them apart.
        m_readError = n < 0;
        m_eof = true;
        return false;
    }
    m_len = qsizetype(n);
    if (!m_started) {
        m_started = true;
        // A UTF-8 byte order mark selects the decoder for the whole file. Moving m_lineStart along
        // with m_pos puts the byte after it at column 1 (3 - 3 + 1).
        if (m_len >= 3 && std::memcmp(m_buffer.constData(), "\xEF\xBB\xBF", 3) == 0) {
            m_utf8 = true;
            m_pos = 3;
            m_lineStart = 3;
        }
    }
    return m_pos < m_len;
}

int RecordReader::peek()
{
    if (!fill())
        return -1;
    // Unsigned, so that byte 0xFF comes back as 255 and not as the -1 that means end.
    return static_cast<unsigned char>(m_buffer[m_pos]);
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
    // fill() reads on from the device's own position; without this seek the bytes scanned here
    // would be lost to readField().
    m_device->seek(back);
    return blank;
}

bool RecordReader::atEnd()
{
    if (!fill())
        return true;
    // A non-blank byte found earlier and not yet passed settles the answer, which avoids scanning
    // a long blank stretch again on each call.
    if (m_knownNonBlankAt >= position())
        return false;
    for (qsizetype i = m_pos; i < m_len; ++i) {
        if (!isBlankOrLineEnd(m_buffer[i])) {
            m_knownNonBlankAt = m_bufferStart + i;
            return false;
        }
    }
    return blankToEndOfDevice();
}

// Counts line ends inside quotes; data must point into m_buffer, as line starts are derived from
// its distance to the buffer's beginning. m_pendingCr survives a refill, so a CR ending one chunk
// and an LF starting the next add one line together, the LF only moving the line start.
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
    // The CR is already passed here, so peek() may refill the buffer and still find an LF that
    // begins the next chunk.
    if (first == '\r' && peek() == '\n')
        ++m_pos;
    m_lineStart = position();
    m_pendingCr = false;
}

void RecordReader::appendContent(const char *data, qsizetype size, FieldInfo &info)
{
    // With 10 bytes of room and 25 offered, 10 are kept and the field is marked truncated; the
    // caller still advances past all 25.
    const qsizetype room = kMaxFieldBytes - m_content.size();
    if (size > room) {
        info.truncated = true;
        size = room;
    }
    if (size > 0)
        m_content.append(data, size);
}

FieldValue RecordReader::makeValue(bool quoted, FieldInfo &info)
{
    QString text;
    if (m_utf8) {
        // Stateless makes an incomplete sequence at the end count as an error instead of being
        // held for a later call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder.decode(m_content);
        info.undefinedBytes = decoder.hasError();
    } else {
        text = decodeCp1251(m_content.constData(), std::size_t(m_content.size()));
        // 0x98 is the one byte Windows-1251 leaves undefined.
        info.undefinedBytes =
            std::memchr(m_content.constData(), 0x98, std::size_t(m_content.size()));
    }
    // Quotes force text: a quoted 12 is not a number, and a pair of quotes with nothing inside is
    // an empty Text, not Empty.
    if (quoted)
        return FieldValue::fromText(std::move(text));
    if (m_content.isEmpty())
        return FieldValue();
    if (auto number =
            Decimal::parse(std::string_view(m_content.constData(), std::size_t(m_content.size()))))
        return FieldValue::fromNumber(*number, std::move(text));
    return FieldValue::fromText(std::move(text));
}

FieldInfo RecordReader::readField()
{
    FieldInfo info;
    m_content.clear();

    int c = peek();
    while (c >= 0 && isBlank(char(c))) {
        ++m_pos;
        c = peek();
    }
    // Taken after the blanks but before any content, so a quoted field is located by its opening
    // quote.
    info.line = m_line;
    info.column = column();
    if (c < 0) {
        info.end = FieldInfo::End::EndOfFile;
        return info;
    }

    if (c == '"') {
        info.quoted = true;
        ++m_pos;
        // A quoted field runs to the next quote, across commas and line ends.
        for (;;) {
            if (!fill()) {
                info.unterminatedQuote = true;
                info.end = FieldInfo::End::EndOfFile;
                info.value = makeValue(true, info);
                return info;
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
            appendContent(begin, n, info);
            m_pos += n;
            if (quote) {
                ++m_pos;
                break;
            }
        }
        // A CR just before the closing quote must not swallow an LF that opens the next quoted
        // field, which is a line end of its own.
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
            if (c == '\r' || c == '\n') {
                consumeLineEnd(char(c));
                info.end = FieldInfo::End::LineEnd;
                break;
            }
            // A doubled quote is no escape: "a""b" yields a, and the second pair only sets this
            // flag.
            if (!isBlank(char(c)))
                info.textAfterQuote = true;
            ++m_pos;
        }
        info.value = makeValue(true, info);
        return info;
    }

    for (;;) {
        if (!fill()) {
            info.end = FieldInfo::End::EndOfFile;
            break;
        }
        const char *begin = m_buffer.constData() + m_pos;
        const qsizetype avail = m_len - m_pos;
        qsizetype n = 0;
        // The cast keeps bytes above 127 from becoming negative indexes where char is signed. A
        // quote is ordinary here, so 5" stays whole.
        while (n < avail && !kStops.stop[static_cast<unsigned char>(begin[n])])
            ++n;
        appendContent(begin, n, info);
        m_pos += n;
        if (n < avail) {
            const char stop = begin[n];
            if (stop == ',') {
                ++m_pos;
                info.end = FieldInfo::End::Comma;
            } else {
                consumeLineEnd(stop);
                info.end = FieldInfo::End::LineEnd;
            }
            break;
        }
    }
    // Trailing blanks can be judged only once the field has ended: "a b  ," keeps the inner blank
    // and gives "a b".
    qsizetype keep = m_content.size();
    while (keep > 0 && isBlank(m_content[keep - 1]))
        --keep;
    m_content.truncate(keep);
    info.value = makeValue(false, info);
    return info;
}

TestRecord RecordReader::readRecord()
{
    TestRecord record;
    // Line ends separate fields just as commas do, so a record may span lines and a blank line
    // supplies an empty field. Past the end, readField() keeps returning empty values, which fills
    // up a short record.
    for (auto &field : record.fields)
        field = readField().value;
    return record;
}

// Constructor and destructor are defined here because the header only forward-declares QIODevice,
// and deleting it through unique_ptr needs the full type.
TestChannel::TestChannel() = default;

TestChannel::~TestChannel() = default;

TestChannel::OpenError TestChannel::open(const QString &path)
{
    if (isOpen())
        return OpenError::AlreadyOpen;
    std::unique_ptr<QIODevice> device;
    const OpenError error = openFile(path, device);
    return error == OpenError::None ? open(std::move(device), path) : error;
}

TestChannel::OpenError TestChannel::replace(const QString &path)
{
    std::unique_ptr<QIODevice> device;
    const OpenError error = openFile(path, device);
    if (error != OpenError::None)
        return error;
    // Has to precede open(), which refuses a channel that is still open.
    close();
    return open(std::move(device), path);
}

TestChannel::OpenError TestChannel::openFile(const QString &path,
                                             std::unique_ptr<QIODevice> &device)
{
    if (path.isEmpty())
        return OpenError::CannotOpen;
    auto file = std::make_unique<QFile>();
#ifdef Q_OS_UNIX
    // Open without blocking and look at what was opened, not at the name: a FIFO would block a
    // plain open, and the entry may change between a check by name and the open.
    const QByteArray native = QFile::encodeName(path);
    // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return OpenError::CannotOpen;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return OpenError::CannotOpen;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return OpenError::NotRegularFile;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // On success the QFile closes the descriptor itself; on failure it is closed here.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return OpenError::CannotOpen;
    }
#else
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly))
        return OpenError::CannotOpen;
#endif
    // A file that cannot be read at all (EISDIR-like or I/O failure) is refused up front.
    char probe;
    // peek() consumes nothing, so reading still starts at offset 0. An empty file gives 0 and is
    // accepted.
    if (file->peek(&probe, 1) < 0)
        return OpenError::CannotOpen;
    device = std::move(file);
    return OpenError::None;
}

// Takes ownership even when it refuses: a rejected device is destroyed with the parameter.
TestChannel::OpenError TestChannel::open(std::unique_ptr<QIODevice> device, const QString &name)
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

void TestChannel::close()
{
    // The reader holds a raw pointer to the device, so it goes first.
    m_reader.reset();
    m_device.reset();
    m_name.clear();
}

bool TestChannel::atEnd()
{
    return !m_reader || m_reader->atEnd();
}

TestRecord TestChannel::readRecord()
{
    return m_reader ? m_reader->readRecord() : TestRecord{};
}

} // namespace ormik
