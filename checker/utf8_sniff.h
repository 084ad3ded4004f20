// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

namespace ormik::check::detail {

inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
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
    qint64 column = 1;
    QByteArray sample; // a few characters from the first multi-byte one on
};

// Reads the device to its end (or to the first byte that cannot be UTF-8).
Utf8Scan scanUtf8(QIODevice &device);

} // namespace ormik::check::detail
