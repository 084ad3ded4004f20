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

// What a byte that starts a UTF-8 character asks of the bytes after it: how many follow, and the
// range the first of them must lie in (the ranges leave out overlong forms, surrogates and values
// past U+10FFFF; the others lie in 0x80 to 0xBF). Nothing for a byte that starts no character;
// ASCII asks nothing.
struct Utf8Lead {
    int continuations = 0;
    unsigned char low = 0x80, high = 0xBF;
};
std::optional<Utf8Lead> utf8Lead(unsigned char byte);

// A file saved as UTF-8 without the byte order mark (what most editors on Linux write) is read as
// UTF-8 when its first kUtf8DecidingBytes are valid UTF-8 (a character cut by that bound counts as
// valid) and hold at least one character past ASCII; any other file without the mark is
// Windows-1251. Real Windows-1251 Cyrillic is practically never valid UTF-8: a capital letter
// (C0 to DF) followed by a small one (E0 to FF) is no UTF-8 sequence, and one Cyrillic word ends
// the doubt. The first part decides, not the whole file, so that a file of any size opens at once
// and every press of the step button reads it in the encoding chosen at its opening; a test's
// first question holds its first Cyrillic letters.
inline constexpr qint64 kUtf8DecidingBytes = 1024 * 1024;

struct Utf8Scan {
    bool looksUtf8 = false;
    bool readError = false;
    bool byteOrderMark = false; // the file starts with one; nothing else was looked at
    qint64 line = 1;
    qint64 column = 1; // a display column, as DisplayColumns counts
    QByteArray sample; // a few characters from the first multi-byte one on
};

// Reads the device up to kUtf8DecidingBytes from where it stands (or to the first byte that
// cannot be UTF-8). `looksUtf8` is the rule above; the program, the editor and the checker all
// decide by it.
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
    QByteArray bytes;     // convertToProgramEncoding() only
    bool changed = false; // false: the file is already as the program needs it
    bool wasUtf8 = false; // the input was read as UTF-8 (with or without the mark)
    int quotesFixed = 0;  // fields whose typographic quotes were made straight
    std::optional<EncodingRefusal> refusal; // nothing to write; also for a file too large
    bool readError = false;
    bool writeError = false; // the output device refused bytes; it knows why
};
Conversion convertToProgramEncoding(const QByteArray &input, const ConvertOptions &options = {});
// The same from a readable, seekable device to a writable one, a piece at a time, so memory stays
// bounded whatever the file's size; `bytes` stays empty. Past kMaxConvertBytes nothing is read
// and the refusal says so. After a refusal or an error part of the output may have been written:
// the caller throws it away.
inline constexpr qint64 kMaxConvertBytes = qint64(1) << 30; // far above any real test
Conversion convertDevice(QIODevice &input, QIODevice &output, const ConvertOptions &options = {});

} // namespace ormik
