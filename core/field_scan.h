// SPDX-License-Identifier: GPL-3.0-or-later
// Finding where fields end, many bytes at a time. For the reader only.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ormik::scan {

// The scans below read whole blocks of bytes and ignore what lies past the end they are given;
// the caller's buffer has room for that.
constexpr qsizetype kBlock = 16;
constexpr qsizetype kPadding = 64;

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
inline bool isBlankOrLineEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
inline bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}
// What may follow the last record and still be the end of the file: blanks and line ends, and the
// Ctrl-Z and NUL bytes that old editors and file transfers ended or padded text files with.
inline bool isTrailing(char c)
{
    return isBlankOrLineEnd(c) || c == '\x1A' || c == '\0';
}

// The first of the n bytes at p that cannot follow the last record, else n.
inline qsizetype findNotTrailing(const char *p, qsizetype n)
{
    qsizetype i = 0;
#ifdef __SSE2__
    for (; i + kBlock <= n; i += kBlock) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const auto is = [&](char c) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(c)); };
        const __m128i trailing = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(is(' '), is('\t')), _mm_or_si128(is('\r'), is('\n'))),
            _mm_or_si128(is('\x1A'), is('\0')));
        if (const unsigned other = ~unsigned(_mm_movemask_epi8(trailing)) & 0xFFFF)
            return i + std::countr_zero(other);
    }
#endif
    while (i < n && isTrailing(p[i]))
        ++i;
    return i;
}

// Where an unquoted field ends: the first comma or line end among the n bytes at p, else n.
inline qsizetype findUnquotedEnd(const char *p, qsizetype n)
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

} // namespace ormik::scan
