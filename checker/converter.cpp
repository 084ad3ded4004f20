// SPDX-License-Identifier: GPL-3.0-or-later
// Rewriting a test in the program's own encoding, and writing it without ever losing the
// author's file.
#include "checker.h"

#include "typographic_quotes.h"
#include "utf8_sniff.h"

#include "cp1251.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <unistd.h>

#include <algorithm>

namespace ormik::check {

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
        } else if (i < n && detail::isTypographicOpening(text[i])) {
            const QChar close = detail::typographicClosing(text[i]);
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

} // namespace

Conversion convertToProgramEncoding(const QByteArray &input, const ConvertOptions &options)
{
    Conversion result;
    QString text;
    const bool mark = input.startsWith(detail::kByteOrderMark);
    const QByteArray body = mark ? input.mid(3) : input;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString asUtf8 = utf8(body);
    const bool nonAscii = std::any_of(body.begin(), body.end(), [](char c) { return c & 0x80; });
    if (mark || (!utf8.hasError() && nonAscii)) {
        result.wasUtf8 = true;
        text = asUtf8;
    } else {
        text = decodeCp1251(body.constData(), std::size_t(body.size()));
    }
    text = withCrLf(text);
    if (options.fixQuotes)
        result.quotesFixed = straightenQuotes(text);

    QByteArray out(text.size(), Qt::Uninitialized);
    qint64 line = 1, column = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const int byte = cp1251Byte(c);
        if (byte < 0) {
            const char32_t code = QChar::isHighSurrogate(c) && i + 1 < text.size()
                                      ? QChar::surrogateToUcs4(c, text[i + 1].unicode())
                                      : c;
            const QString shown =
                c == 0xFFFD ? QStringLiteral("неверный байт")
                            : QStringLiteral("знак «%1» (U+%2)")
                                  .arg(QString::fromUcs4(&code, 1))
                                  .arg(QString::number(code, 16).toUpper().rightJustified(4, u'0'));
            result.refusal = Finding{line, column, Severity::Error,
                                     QStringLiteral("%1 нельзя записать в Windows-1251: файл не "
                                                    "изменён; замените его (например, «…» — "
                                                    "тремя точками, «—» — дефисом) и повторите")
                                         .arg(shown)};
            result.bytes.clear();
            return result;
        }
        out[i] = char(byte);
        if (c == u'\n') {
            ++line;
            column = 1;
        } else if (c == u'\t') {
            column = (column - 1) / 8 * 8 + 9;
        } else if (c != u'\r') {
            ++column;
        }
    }
    result.changed = out != input;
    result.bytes = std::move(out);
    return result;
}

QString writeQuestionnaire(const QString &path, const QByteArray &bytes,
                           const WriteOptions &options)
{
    const bool inPlace = options.output.isEmpty();
    const QString target = inPlace ? path : options.output;
    QSaveFile file(target);
    // Never write into the target itself: a failure half-way would lose the author's file.
    file.setDirectWriteFallback(false);
    // Buffered, a write cut short by a full disk goes unnoticed: Qt 6.4 flushes what it can and
    // commits the truncated file. Unbuffered, the short count comes back from write().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return QStringLiteral("не удаётся создать временный файл рядом с «%1» (%2): файл не "
                              "изменён")
            .arg(target, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return QStringLiteral("не удаётся записать «%1» (%2): файл не изменён").arg(target, why);
    }
    if (inPlace) {
        // The original stays as FILE.bak: a hard link keeps it as it was, permissions included;
        // where the file system has none, a copy.
        const QString backup = path + QStringLiteral(".bak");
        QFile::remove(backup);
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) !=
                0 &&
            !QFile::copy(path, backup)) {
            file.cancelWriting();
            return QStringLiteral("не удаётся сохранить копию «%1»: файл не изменён").arg(backup);
        }
    }
    if (!file.commit())
        return QStringLiteral("не удаётся заменить «%1» (%2): файл не изменён")
            .arg(target, file.errorString());
    return {};
}

} // namespace ormik::check
