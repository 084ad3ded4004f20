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
constexpr qsizetype kWindow = 64;
constexpr qsizetype kPadding = kWindow;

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

} // namespace ormik::scan
