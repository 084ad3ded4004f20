// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_encoding.h"

#include "cp1251.h"
#include "display_columns.h"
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

// Every lone CR or LF becomes CR LF, inside quoted texts too: the reader takes all three alike.
QString withCrLf(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            out += QStringLiteral("\r\n");
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Walks the fields as the reader splits them and makes typographic quotes straight where they
// stand around a whole field: the opening one first in the field, the closing one last before
// the comma or the line end. A text that holds a straight quote cannot be quoted and is left.
int straightenQuotes(QString &text)
{
    int fixed = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && isBlank(text[i]))
            ++i;
        if (i < n && text[i] == u'"') {
            const qsizetype close = text.indexOf(u'"', i + 1);
            i = close < 0 ? n : close + 1;
        } else if (i < n && isTypographicOpening(text[i])) {
            const QChar close = typographicClosing(text[i]);
            for (qsizetype j = i + 1; j < n; ++j) {
                if (text[j] == u'"')
                    break;
                if (text[j] != close)
                    continue;
                qsizetype k = j + 1;
                while (k < n && isBlank(text[k]))
                    ++k;
                if (k == n || text[k] == u',' || text[k] == u'\r') {
                    text[i] = u'"';
                    text[j] = u'"';
                    ++fixed;
                    i = j + 1;
                    break;
                }
            }
        }
        // On to the end of the field.
        while (i < n && text[i] != u',' && text[i] != u'\r')
            ++i;
        if (i < n && text[i] == u'\r')
            i += 2; // CR LF, after withCrLf
        else if (i < n)
            ++i;
    }
    return fixed;
}

// Where the character at `index` of the converted text stands, as the author's editor shows it.
std::pair<qint64, qint64> placeOf(const QString &text, qsizetype index)
{
    qint64 line = 1, column = 1;
    for (qsizetype i = 0; i < index; ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            ++line;
            column = 1;
        } else if (c == u'\t') {
            column = DisplayColumns::afterTab(column);
        } else if (c != u'\r') {
            ++column;
        }
    }
    return {line, column};
}

EncodingRefusal refusalAt(const QString &text, qsizetype index)
{
    const char16_t c = text[index].unicode();
    const char32_t code = QChar::isHighSurrogate(c) && index + 1 < text.size()
                              ? QChar::surrogateToUcs4(c, text[index + 1].unicode())
                              : c;
    const QString shown =
        c == 0xFFFD ? QStringLiteral("неверный байт")
                    : QStringLiteral("знак «%1» (U+%2)")
                          .arg(QString::fromUcs4(&code, 1))
                          .arg(QString::number(code, 16).toUpper().rightJustified(4, u'0'));
    const auto [line, column] = placeOf(text, index);
    return {line, column,
            QStringLiteral("%1 нельзя записать в Windows-1251: файл не изменён; замените его "
                           "(например, «…» — тремя точками, «—» — дефисом) и повторите")
                .arg(shown)};
}

} // namespace

Conversion convertToProgramEncoding(const QByteArray &input, const ConvertOptions &options)
{
    Conversion result;
    const Utf8Scan scan = scanUtf8(input);
    QString text;
    if (scan.byteOrderMark || scan.looksUtf8) {
        result.wasUtf8 = true;
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8(QByteArrayView(input).sliced(scan.byteOrderMark ? kByteOrderMarkSize : 0));
    } else {
        text = decodeCp1251(input.constData(), std::size_t(input.size()));
    }
    text = withCrLf(text);
    if (options.fixQuotes)
        result.quotesFixed = straightenQuotes(text);

    qsizetype failedAt = -1;
    std::optional<QByteArray> out = encodeCp1251(text, &failedAt);
    if (!out) {
        result.refusal = refusalAt(text, failedAt);
        return result;
    }
    result.changed = *out != input;
    result.bytes = std::move(*out);
    return result;
}

} // namespace ormik
