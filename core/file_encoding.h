// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which encoding a test file is in, and the file rewritten in the program's own: every place that
// tells Windows-1251 from UTF-8, or turns one into the other, goes through here.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

class QIODevice;

namespace ormik {

// A file that starts with these bytes is read as UTF-8, the rest as Windows-1251.
inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
inline constexpr qsizetype kByteOrderMarkSize = 3;
// Looks at the first bytes without reading them.
bool startsWithByteOrderMark(QIODevice &device);

// A file saved as UTF-8 without the byte order mark is read as Windows-1251 and shows garbled
// text. Real Windows-1251 Cyrillic is practically never valid UTF-8, so valid UTF-8 that holds
// multi-byte sequences gives such a file away.
struct Utf8Scan {
    bool looksUtf8 = false;
    bool readError = false;
    bool byteOrderMark = false; // the file starts with one; nothing else was looked at
    qint64 line = 1;
    qint64 column = 1; // a display column, as DisplayColumns counts
    QByteArray sample; // a few characters from the first multi-byte one on
};

// Reads the device to its end (or to the first byte that cannot be UTF-8).
Utf8Scan scanUtf8(QIODevice &device);
Utf8Scan scanUtf8(const QByteArray &bytes);

// A test file rewritten in the program's own encoding: Windows-1251 with CR LF line ends.
struct ConvertOptions {
    // Typographic quotes («…», “…”, „…“) used in place of the straight ones around a field become
    // straight quotes. Off by default: such a quote may be meant as part of the text.
    bool fixQuotes = false;
};
// Where a character stands that Windows-1251 cannot hold, and what to tell the author.
struct EncodingRefusal {
    qint64 line = 1;
    qint64 column = 1; // a display column
    QString message;
};
struct Conversion {
    QByteArray bytes;
    bool changed = false; // false: the file is already as the program needs it
    bool wasUtf8 = false; // the input was read as UTF-8 (with or without the mark)
    int quotesFixed = 0;  // fields whose typographic quotes were made straight
    std::optional<EncodingRefusal> refusal; // nothing to write
};
Conversion convertToProgramEncoding(const QByteArray &input, const ConvertOptions &options = {});

} // namespace ormik
