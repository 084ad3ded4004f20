// SPDX-License-Identifier: GPL-3.0-or-later
#include "cp1251.h"

#include "field_index.h"

#include <array>
#include <bit>

#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace ormik {

namespace {

// Upper half of the code page; the lower half is ASCII.
constexpr char16_t kHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// All 256 bytes, so that decoding takes no branch: a test's text switches between Cyrillic letters
// and ASCII blanks, digits and punctuation every few bytes, and a branch on the high bit
// mispredicts at each switch.
struct FullTable {
    char16_t unicode[256] = {};
    constexpr FullTable()
    {
        for (int b = 0; b < 256; ++b)
            unicode[b] = b < 0x80 ? char16_t(b) : kHigh[b - 0x80];
    }
};
constexpr FullTable kFull;

} // namespace

char16_t cp1251ToUnicode(unsigned char byte)
{
    return byte < 0x80 ? char16_t(byte) : kHigh[byte - 0x80];
}

bool isCp1251Defined(unsigned char byte)
{
    return cp1251ToUnicode(byte) != 0xFFFD;
}

#ifdef __SSE2__
namespace {

// The bytes of 0x80..0xBF follow no rule; the set bits of `which` tell where they are in the
// block. False when the undefined byte is among them.
Q_NEVER_INLINE bool lookUp(const unsigned char *src, char16_t *out, unsigned which)
{
    bool defined = true;
    for (; which != 0; which &= which - 1) {
        const int k = std::countr_zero(which);
        out[k] = kFull.unicode[src[k]];
        defined &= src[k] != 0x98;
    }
    return defined;
}

// Decodes the 16 bytes at src; false when the undefined byte is among them.
Q_ALWAYS_INLINE bool decodeBlock(const unsigned char *src, char16_t *out)
{
    // The letters А..я (0xC0..0xFF) lie at U+0410..U+044F in the same order and the lower half is
    // ASCII: widen every byte and add the distance to the letters' bytes to the high ones.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ascii = _mm_set1_epi16(0x7F);
    const __m128i shift = _mm_set1_epi16(0x0410 - 0xC0);
    const __m128i low = _mm_unpacklo_epi8(bytes, zero);
    const __m128i high = _mm_unpackhi_epi8(bytes, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                     _mm_add_epi16(low, _mm_and_si128(_mm_cmpgt_epi16(low, ascii), shift)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8),
                     _mm_add_epi16(high, _mm_and_si128(_mm_cmpgt_epi16(high, ascii), shift)));
    // The rest of the upper half (below 0xC0's -64 as signed bytes) is looked up byte by byte,
    // out of the way of the loop: in Russian text it is mostly ё, now and then.
    const unsigned others =
        unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(char(0xC0)))));
    return Q_LIKELY(others == 0) || lookUp(src, out, others);
}

// Sixteen bytes widened to their characters, for the bytes of ASCII and А..я; ё and Ё, the letters
// outside А..я that Russian text has most, are put in place here rather than looked up.
__attribute__((target("avx2"))) inline __m256i widenAvx2(__m256i w)
{
    const __m256i letter =
        _mm256_add_epi16(w, _mm256_and_si256(_mm256_cmpgt_epi16(w, _mm256_set1_epi16(0x7F)),
                                             _mm256_set1_epi16(0x0410 - 0xC0)));
    const __m256i yo = _mm256_blendv_epi8(letter, _mm256_set1_epi16(0x0451),
                                          _mm256_cmpeq_epi16(w, _mm256_set1_epi16(0xB8)));
    return _mm256_blendv_epi8(yo, _mm256_set1_epi16(0x0401),
                              _mm256_cmpeq_epi16(w, _mm256_set1_epi16(0xA8)));
}

// The same 32 bytes at a time, where the processor has AVX2. For 32 bytes or more.
__attribute__((target("avx2"))) bool decodeAvx2(const unsigned char *src, std::size_t size,
                                                char16_t *out)
{
    const __m256i letters = _mm256_set1_epi8(char(0xC0));
    bool defined = true;
    for (std::size_t i = 0;; i += 32) {
        // As with 16 bytes, the last block may overlap the one before it.
        if (i + 32 > size)
            i = size - 32;
        const __m256i low =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i)));
        const __m256i high =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 16)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), widenAvx2(low));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i + 16), widenAvx2(high));
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i));
        const __m256i yos = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(char(0xB8))),
                                            _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(char(0xA8))));
        const unsigned others = unsigned(
            _mm256_movemask_epi8(_mm256_andnot_si256(yos, _mm256_cmpgt_epi8(letters, bytes))));
        if (others != 0)
            defined &= lookUp(src + i, out + i, others);
        if (i + 32 == size)
            return defined;
    }
}

// With AVX-512 every byte takes the same few instructions: the letters by adding the distance, the
// rest of the upper half from a table of 64 characters in two registers, and a short run or the
// last bytes under a mask, so that nothing is left to a byte-by-byte loop.
__attribute__((target("avx512f,avx512bw,avx512vl"))) bool
decodeAvx512(const unsigned char *src, std::size_t size, char16_t *out)
{
    const __m512i low = _mm512_loadu_si512(kHigh);
    const __m512i high = _mm512_loadu_si512(kHigh + 32);
    const __m512i shift = _mm512_set1_epi16(0x0410 - 0xC0);
    __mmask32 undefined = 0;
    for (std::size_t i = 0; i < size; i += 32) {
        const __mmask32 kept = size - i >= 32 ? ~__mmask32(0) : (__mmask32(1) << (size - i)) - 1;
        const __m512i w = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(kept, src + i));
        const __mmask32 letters = _mm512_cmpge_epu16_mask(w, _mm512_set1_epi16(0xC0));
        const __mmask32 others = _mm512_cmpge_epu16_mask(w, _mm512_set1_epi16(0x80)) & ~letters;
        __m512i c = _mm512_mask_add_epi16(w, letters, w, shift);
        // The table is indexed by the low six bits, which for 0x80..0xBF are the offset in it.
        c = _mm512_mask_mov_epi16(c, others, _mm512_permutex2var_epi16(low, w, high));
        undefined |= _mm512_cmpeq_epi16_mask(w, _mm512_set1_epi16(0x98));
        _mm512_mask_storeu_epi16(out + i, kept, c);
    }
    return undefined == 0;
}

} // namespace
#endif

bool decodeCp1251(const char *data, std::size_t size, char16_t *out)
{
    const auto *src = reinterpret_cast<const unsigned char *>(data);
    bool defined = true;
#ifdef __SSE2__
    if (fieldindex::path() == fieldindex::Path::Avx512)
        return decodeAvx512(src, size, out);
    if (size >= 32 && fieldindex::path() == fieldindex::Path::Avx2)
        return decodeAvx2(src, size, out);
    if (size >= 16) {
        std::size_t i = 0;
        for (; i + 16 <= size; i += 16)
            defined &= decodeBlock(src + i, out + i);
        // A character depends on its own byte only, so the last block may overlap the one before
        // it: a few characters are written twice, alike, and no byte is left to a slower loop.
        if (i < size)
            defined &= decodeBlock(src + size - 16, out + size - 16);
        return defined;
    }
#endif
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = kFull.unicode[src[i]];
        defined &= src[i] != 0x98;
    }
    return defined;
}

QString decodeCp1251(const char *data, std::size_t size)
{
    QString out(qsizetype(size), Qt::Uninitialized);
    decodeCp1251(data, size, reinterpret_cast<char16_t *>(out.data()));
    return out;
}

int cp1251Byte(char16_t c)
{
    static const std::array<qint16, 0x10000> table = [] {
        std::array<qint16, 0x10000> t;
        t.fill(-1);
        for (int b = 0; b < 256; ++b) {
            if (isCp1251Defined(static_cast<unsigned char>(b)))
                t[cp1251ToUnicode(static_cast<unsigned char>(b))] = qint16(b);
        }
        return t;
    }();
    return table[c];
}

std::optional<QByteArray> encodeCp1251(QStringView text, qsizetype *failedAt)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = cp1251Byte(text[i].unicode());
        if (byte < 0) {
            if (failedAt)
                *failedAt = i;
            return std::nullopt;
        }
        out[i] = char(byte);
    }
    return out;
}

} // namespace ormik
