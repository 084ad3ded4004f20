// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_encoding.h"

#include "cp1251.h"
#include "display_columns.h"
#include "record_reader.h"
#include "typographic_quotes.h"

#include <QBuffer>
#include <QIODevice>
#include <QStringDecoder>

#include <cstring>

namespace ormik {

bool startsWithByteOrderMark(QIODevice &device)
{
    char head[3];
    return device.peek(head, kByteOrderMarkSize) == kByteOrderMarkSize &&
           std::memcmp(head, kByteOrderMark, kByteOrderMarkSize) == 0;
}

std::optional<Utf8Lead> utf8Lead(unsigned char b)
{
    if (b < 0x80)
        return Utf8Lead{};
    if (b >= 0xC2 && b <= 0xDF)
        return Utf8Lead{1};
    if (b >= 0xE0 && b <= 0xEF)
        return Utf8Lead{2, static_cast<unsigned char>(b == 0xE0 ? 0xA0 : 0x80),
                        static_cast<unsigned char>(b == 0xED ? 0x9F : 0xBF)};
    if (b >= 0xF0 && b <= 0xF4)
        return Utf8Lead{3, static_cast<unsigned char>(b == 0xF0 ? 0x90 : 0x80),
                        static_cast<unsigned char>(b == 0xF4 ? 0x8F : 0xBF)};
    return std::nullopt;
}

Utf8Scan scanUtf8(QIODevice &device)
{
    constexpr int kSampleChars = 12;
    Utf8Scan scan;
    if (startsWithByteOrderMark(device)) {
        scan.byteOrderMark = true; // the reader reads it as UTF-8 anyway
        return scan;
    }
    qint64 display = 1; // the display column of the next byte, as DisplayColumns counts it
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    qint64 offset = 0, line = 1;
    bool pendingCr = false, found = false, capturing = false;
    int need = 0, sampleChars = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    bool cutAtBound = false;
    for (;;) {
        if (offset >= kUtf8DecidingBytes) {
            cutAtBound = true;
            break;
        }
        const qint64 n =
            device.read(chunk.data(), qMin(qint64(chunk.size()), kUtf8DecidingBytes - offset));
        if (n < 0)
            scan.readError = true;
        if (n <= 0)
            break;
        for (qint64 i = 0; i < n; ++i, ++offset) {
            const auto b = static_cast<unsigned char>(chunk[i]);
            if (need > 0) {
                if (b < lo || b > hi)
                    return scan;
                lo = 0x80;
                hi = 0xBF;
                if (--need == 0)
                    ++sampleChars;
                if (capturing)
                    scan.sample.append(char(b));
                continue;
            }
            if (capturing &&
                (sampleChars >= kSampleChars || b == '\r' || b == '\n' || b == '"' || b == ','))
                capturing = false;
            if (b < 0x80) {
                if (b == '\r' || (b == '\n' && !pendingCr)) {
                    ++line;
                    display = 1;
                } else if (b == '\n') {
                    display = 1;
                } else if (b == '\t') {
                    display = DisplayColumns::afterTab(display);
                } else {
                    ++display;
                }
                pendingCr = b == '\r';
                if (capturing) {
                    scan.sample.append(char(b));
                    ++sampleChars;
                }
                continue;
            }
            pendingCr = false;
            const std::optional<Utf8Lead> lead = utf8Lead(b);
            if (!lead)
                return scan;
            need = lead->continuations;
            lo = lead->low;
            hi = lead->high;
            if (!found) {
                found = true;
                capturing = true;
                scan.line = line;
                scan.column = display;
            }
            ++display;
            if (capturing)
                scan.sample.append(char(b));
        }
    }
    scan.looksUtf8 = found && (need == 0 || cutAtBound) && !scan.readError;
    return scan;
}

Utf8Scan scanUtf8(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return scanUtf8(buffer);
}

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Typographic quotes around a field become straight ones, as the text streams past: the opening
// one first in the field, the closing one last before the comma or the line end. A field that
// holds a straight quote, or whose closing quote is not found on its line within the reader's
// field limit, keeps its quotes. Only the text from an opening quote on is held back, so memory
// stays bounded whatever the file.
class QuoteStraightener {
public:
    explicit QuoteStraightener(QString &out) : m_out(out) {}
    int fixed() const { return m_fixed; }

    void push(QStringView text)
    {
        for (const QChar c : text) {
            take(c);
            ++m_at;
        }
    }
    void finish()
    {
        // Giving up reads the held text again, which may start holding once more.
        while (m_state == State::AfterClose || m_state == State::Holding) {
            if (m_state == State::AfterClose)
                succeed();
            else
                giveUp();
        }
    }

private:
    enum class State { FieldStart, InQuotes, InField, AfterCr, Holding, AfterClose };
    static constexpr qsizetype kMaxHeld = RecordReader::kMaxFieldBytes;

    void take(QChar c)
    {
        switch (m_state) {
        case State::FieldStart:
            if (isBlank(c)) {
                m_out += c;
            } else if (c == u'"') {
                m_out += c;
                m_state = State::InQuotes;
            } else if (isTypographicOpening(c) && m_at >= m_doomedUntil[kind(c)]) {
                m_held = c;
                m_heldAt = m_at;
                m_close = typographicClosing(c);
                m_state = State::Holding;
            } else {
                m_state = State::InField;
                take(c);
            }
            break;
        case State::InQuotes:
            m_out += c;
            if (c == u'"')
                m_state = State::InField;
            break;
        case State::InField:
            m_out += c;
            if (c == u',')
                m_state = State::FieldStart;
            else if (c == u'\r')
                m_state = State::AfterCr;
            break;
        case State::AfterCr: // the LF of a CR LF: every line end is one by now
            m_out += c;
            m_state = State::FieldStart;
            break;
        case State::AfterClose:
            if (c == u',' || c == u'\r') {
                succeed();
                take(c);
                break;
            }
            if (isBlank(c)) {
                m_held += c;
                break;
            }
            m_state = State::Holding;
            [[fallthrough]];
        case State::Holding:
            if (c == u'"' || c == u'\r' || m_held.size() >= kMaxHeld) {
                giveUp();
                take(c);
                break;
            }
            if (c == m_close) {
                m_closeAt = m_held.size();
                m_state = State::AfterClose;
            }
            m_held += c;
            break;
        }
    }

    static int kind(QChar opening) { return opening == u'«' ? 0 : opening == u'„' ? 1 : 2; }

    void succeed()
    {
        m_held[0] = u'"';
        m_held[m_closeAt] = u'"';
        m_out += m_held;
        m_held.clear();
        ++m_fixed;
        m_state = State::InField;
    }

    // No closing quote for this opening one: the field is plain text from it on. The text held
    // since is read again as fields; an opening quote of the same kind in it cannot find a
    // closing one before here either, so it is not held again.
    void giveUp()
    {
        const qint64 resume = m_at;
        m_doomedUntil[kind(m_held[0])] = resume;
        const QString again = m_held.mid(1);
        m_out += m_held[0];
        m_held.clear();
        m_state = State::InField;
        m_at = m_heldAt + 1;
        push(again);
        m_at = resume;
    }

    QString &m_out;
    State m_state = State::FieldStart;
    QString m_held;
    qint64 m_heldAt = 0;
    qsizetype m_closeAt = 0;
    QChar m_close;
    qint64 m_at = 0;
    qint64 m_doomedUntil[3] = {0, 0, 0};
    int m_fixed = 0;
};

constexpr qint64 kChunk = 1024 * 1024;

QString unwritable(char16_t c, char16_t next)
{
    if (c == 0xFFFD)
        return QStringLiteral("неверный байт");
    const char32_t code = QChar::isHighSurrogate(c) && QChar::isLowSurrogate(next)
                              ? QChar::surrogateToUcs4(c, next)
                              : c;
    return QStringLiteral("знак «%1» (U+%2)")
        .arg(QString::fromUcs4(&code, 1))
        .arg(QString::number(code, 16).toUpper().rightJustified(4, u'0'));
}

} // namespace

Conversion convertDevice(QIODevice &input, QIODevice &output, const ConvertOptions &options)
{
    Conversion result;
    const qint64 size = input.size();
    if (size > kMaxConvertBytes) {
        result.refusal =
            EncodingRefusal{1, 1,
                            QStringLiteral("файл больше 1 ГиБ (%1 байт): файл теста такого "
                                           "размера не бывает; перевод не выполнен, файл не "
                                           "изменён")
                                .arg(size)};
        return result;
    }
    const bool mark = startsWithByteOrderMark(input);
    result.wasUtf8 = mark;
    if (!mark) {
        const Utf8Scan scan = scanUtf8(input);
        if (scan.readError) {
            result.readError = true;
            return result;
        }
        result.wasUtf8 = scan.looksUtf8;
    }
    if (!input.seek(mark ? kByteOrderMarkSize : 0)) {
        result.readError = true;
        return result;
    }

    // Each piece is decoded on its own; the bytes of a character cut by the piece's end wait for
    // the next one, and at the end of the file they are a wrong byte.
    QByteArray tail;
    bool bodyStart = mark;
    const auto decodeUtf8 = [&](QByteArrayView bytes, bool last) {
        QByteArray whole = tail;
        whole.append(bytes);
        qsizetype keep = 0;
        if (!last) {
            for (qsizetype back = 1; back <= 3 && back <= whole.size(); ++back) {
                const auto b = static_cast<unsigned char>(whole[whole.size() - back]);
                if ((b & 0xC0) == 0x80)
                    continue;
                const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
                if (length > back)
                    keep = back;
                break;
            }
        }
        tail = whole.right(keep);
        whole.chop(keep);
        // A second mark right after the first (an editor that added its own) goes with it; any
        // other U+FEFF is a character.
        const auto flags = bodyStart ? QStringConverter::Flag::Stateless
                                     : QStringConverter::Flag::Stateless |
                                           QStringConverter::Flag::ConvertInitialBom;
        bodyStart = false;
        QStringDecoder decoder(QStringConverter::Utf8, flags);
        return QString(decoder(whole));
    };
    QByteArray chunk(kChunk, Qt::Uninitialized);
    QString straightened;
    QuoteStraightener quotes(straightened);
    bool pendingCr = false, lineEndsChanged = false;
    qint64 line = 1, column = 1;
    // Encodes a piece of the text, its line ends made CR LF already; false when it cannot be
    // written, the reason in `result`.
    const auto encode = [&](const QString &piece) {
        qsizetype failedAt = -1;
        const std::optional<QByteArray> bytes = encodeCp1251(piece, &failedAt);
        // Where the piece ends, or where the character that cannot be written stands.
        const QStringView before = QStringView(piece).first(bytes ? piece.size() : failedAt);
        const qsizetype lastLf = before.lastIndexOf(u'\n');
        if (lastLf >= 0) {
            line += before.count(u'\n');
            column = 1;
        }
        for (const QChar c : before.sliced(lastLf + 1)) {
            if (c == u'\t')
                column = DisplayColumns::afterTab(column);
            else if (c != u'\r')
                ++column;
        }
        if (!bytes) {
            const char16_t next =
                failedAt + 1 < piece.size() ? piece[failedAt + 1].unicode() : char16_t(0);
            result.refusal = EncodingRefusal{line, column,
                                             QStringLiteral("%1 нельзя записать в Windows-1251: "
                                                            "файл не изменён; замените его "
                                                            "(например, «…» — тремя точками, "
                                                            "«—» — дефисом) и повторите")
                                                 .arg(unwritable(piece[failedAt].unicode(), next))};
            return false;
        }
        if (output.write(*bytes) != bytes->size()) {
            result.writeError = true;
            return false;
        }
        return true;
    };
    // Every lone CR or LF becomes CR LF, inside quoted texts too: the reader takes all three
    // alike. A CR at the end of one piece may have its LF at the start of the next.
    QString normal;
    const auto withCrLf = [&](QStringView decoded) {
        normal.clear();
        normal.reserve(decoded.size() + decoded.size() / 32);
        for (const QChar c : decoded) {
            if (pendingCr) {
                pendingCr = false;
                if (c == u'\n')
                    continue;
                lineEndsChanged = true; // a lone CR
            }
            if (c == u'\r') {
                normal += QStringLiteral("\r\n");
                pendingCr = true;
            } else if (c == u'\n') {
                normal += QStringLiteral("\r\n");
                lineEndsChanged = true;
            } else {
                normal += c;
            }
        }
    };
    const auto pass = [&](const QString &piece) {
        if (!options.fixQuotes)
            return encode(piece);
        straightened.clear();
        quotes.push(piece);
        return encode(straightened);
    };
    for (;;) {
        const qint64 n = input.read(chunk.data(), kChunk);
        if (n < 0) {
            result.readError = true;
            return result;
        }
        if (n == 0)
            break;
        withCrLf(result.wasUtf8 ? decodeUtf8(QByteArrayView(chunk.constData(), n), false)
                                : decodeCp1251(chunk.constData(), std::size_t(n)));
        if (!pass(normal))
            return result;
    }
    if (!tail.isEmpty()) {
        withCrLf(decodeUtf8({}, true));
        if (!pass(normal))
            return result;
    }
    if (pendingCr)
        lineEndsChanged = true; // a lone CR at the very end
    if (options.fixQuotes) {
        straightened.clear();
        quotes.finish();
        if (!encode(straightened))
            return result;
        result.quotesFixed = quotes.fixed();
    }
    result.changed = result.wasUtf8 || lineEndsChanged || result.quotesFixed > 0;
    return result;
}

Conversion convertToProgramEncoding(const QByteArray &input, const ConvertOptions &options)
{
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    Conversion result = convertDevice(in, out, options);
    if (!result.refusal)
        result.bytes = out.data();
    return result;
}

} // namespace ormik
