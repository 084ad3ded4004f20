// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>

namespace ormik {

// Windows-1251 as the Windows code page defines it. Byte 0x98 is the one byte the code page leaves
// undefined; it decodes to U+FFFD.
char16_t cp1251ToUnicode(unsigned char byte);
bool isCp1251Defined(unsigned char byte);
QString decodeCp1251(const char *data, std::size_t size);
// Writes the `size` characters of the `size` bytes at `data` to `out`. False when one of the
// bytes is the undefined one.
bool decodeCp1251(const char *data, std::size_t size, char16_t *out);

// The byte that stands for `c` in Windows-1251, or -1 where the code page has no such character.
int cp1251Byte(char16_t c);
// The Windows-1251 bytes of `text`, or nothing when one of its characters has no byte there;
// `failedAt`, when given, is then the index of the first such character. The table is the
// decoder's read backwards, so both directions agree by construction.
std::optional<QByteArray> encodeCp1251(QStringView text, qsizetype *failedAt = nullptr);

} // namespace ormik
