// SPDX-License-Identifier: GPL-3.0-or-later
#include "field_index.h"

#include <bit>

#if defined(__x86_64__) || defined(__i386__)
#define ORMIK_X86 1
#include <immintrin.h>
#endif

namespace ormik::fieldindex {

namespace {

// The bits of one block of 64 bytes: bit k stands for byte k.
struct Masks {
    quint64 quotes;
    quint64 commas;
    quint64 lineEnds;
};

// Every bit from a quote up to the next one is set: the bytes inside quotes, with the opening
// quote and without the closing one. `inside` carries the state across blocks, all ones when the
// block begins inside quotes.
Q_ALWAYS_INLINE quint64 insideQuotes(quint64 quotes, quint64 &inside)
{
    quint64 x = quotes;
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    x ^= inside;
    inside = quint64(qint64(x) >> 63);
    return x;
}

// Offsets base + k for the set bits k, in order. Eight are written at a time whatever the count,
// which spares a mispredicted branch at nearly every structural byte; what is written past the
// count is written over by the next block. `out` has room: 64 slots past the last one used.
Q_ALWAYS_INLINE quint32 *flatten(quint64 bits, quint32 base, quint32 *out)
{
    const int count = std::popcount(bits);
    quint32 *const next = out + count;
    for (;;) {
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            out[i] = base + quint32(std::countr_zero(bits));
            bits &= bits - 1;
        }
        if (bits == 0)
            return next;
        out += 8;
    }
}

#ifdef ORMIK_X86
// The same by one carry-less multiplication by all ones, where the processor has it.
__attribute__((target("pclmul"))) inline quint64 insideQuotesClmul(quint64 quotes, quint64 &inside)
{
    const __m128i product =
        _mm_clmulepi64_si128(_mm_cvtsi64_si128(qint64(quotes)), _mm_set1_epi8(char(0xFF)), 0);
    const quint64 x = quint64(_mm_cvtsi128_si64(product)) ^ inside;
    inside = quint64(qint64(x) >> 63);
    return x;
}
#endif

// The bits of a block's first `size - at` bytes, or all 64: the block at `at` may run past the
// end.
Q_ALWAYS_INLINE Masks keptOf(Masks m, qsizetype at, qsizetype size)
{
    if (size - at < 64) {
        const quint64 kept = (quint64(1) << (size - at)) - 1;
        m.quotes &= kept;
        m.commas &= kept;
        m.lineEnds &= kept;
    }
    return m;
}

// One block of the index.
template <quint64 (*inside)(quint64, quint64 &)>
Q_ALWAYS_INLINE quint32 *indexBlock(Masks m, qsizetype at, qsizetype size, quint64 &state,
                                    quint32 *next)
{
    m = keptOf(m, at, size);
    const quint64 quoted = inside(m.quotes, state);
    return flatten(m.quotes | m.lineEnds | (m.commas & ~quoted), quint32(at), next);
}

Masks scalarMasks(const unsigned char *p)
{
    Masks m{0, 0, 0};
    for (int k = 0; k < 64; ++k) {
        const quint64 bit = quint64(1) << k;
        m.quotes |= p[k] == '"' ? bit : 0;
        m.commas |= p[k] == ',' ? bit : 0;
        m.lineEnds |= p[k] == '\r' || p[k] == '\n' ? bit : 0;
    }
    return m;
}

#ifdef ORMIK_X86
Q_ALWAYS_INLINE quint64 sse2Bits(const unsigned char *p, char c)
{
    quint64 bits = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
        bits |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c)))))
                << (16 * k);
    }
    return bits;
}

Masks sse2Masks(const unsigned char *p)
{
    return {sse2Bits(p, '"'), sse2Bits(p, ','), sse2Bits(p, '\r') | sse2Bits(p, '\n')};
}

__attribute__((target("avx2"))) inline quint64 avx2Bits(__m256i lowHits, __m256i highHits)
{
    return quint64(unsigned(_mm256_movemask_epi8(lowHits))) |
           quint64(unsigned(_mm256_movemask_epi8(highHits))) << 32;
}

__attribute__((target("avx2"))) inline __m256i is(__m256i bytes, char c)
{
    return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c));
}

__attribute__((target("avx2"))) inline Masks avx2Masks(const unsigned char *p)
{
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
    return {avx2Bits(is(low, '"'), is(high, '"')), avx2Bits(is(low, ','), is(high, ',')),
            avx2Bits(_mm256_or_si256(is(low, '\r'), is(low, '\n')),
                     _mm256_or_si256(is(high, '\r'), is(high, '\n')))};
}

// With AVX-512 one register holds the block, and its bytes compare straight into masks.
__attribute__((target("avx512f,avx512bw"))) inline quint64 avx512Bits(__m512i bytes, char c)
{
    return quint64(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(c)));
}

__attribute__((target("avx512f,avx512bw"))) inline Masks avx512Masks(const unsigned char *p)
{
    const __m512i bytes = _mm512_loadu_si512(p);
    return {avx512Bits(bytes, '"'), avx512Bits(bytes, ','),
            avx512Bits(bytes, '\r') | avx512Bits(bytes, '\n')};
}

// The offsets of the set bits by compressing the bytes 0..63 under the mask, 16 widened at a time:
// no branch per eight positions, which a block's varying count mispredicts. Blocks of more than
// 16 positions are rare in text and take the branch.
__attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt"))) Q_ALWAYS_INLINE quint32 *
flattenAvx512(quint64 bits, quint32 base, quint32 *out)
{
    const int count = std::popcount(bits);
    const __m512i iota = _mm512_set_epi8(
        63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
        40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
        17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i offsets = _mm512_maskz_compress_epi8(bits, iota);
    const __m512i at = _mm512_set1_epi32(int(base));
    _mm512_storeu_si512(
        out, _mm512_add_epi32(at, _mm512_maskz_cvtepu8_epi32(
                                      0xFFFF, _mm512_maskz_extracti32x4_epi32(0xF, offsets, 0))));
    if (Q_UNLIKELY(count > 16)) {
        _mm512_storeu_si512(
            out + 16,
            _mm512_add_epi32(at, _mm512_maskz_cvtepu8_epi32(
                                     0xFFFF, _mm512_maskz_extracti32x4_epi32(0xF, offsets, 1))));
        _mm512_storeu_si512(
            out + 32,
            _mm512_add_epi32(at, _mm512_maskz_cvtepu8_epi32(
                                     0xFFFF, _mm512_maskz_extracti32x4_epi32(0xF, offsets, 2))));
        _mm512_storeu_si512(
            out + 48,
            _mm512_add_epi32(at, _mm512_maskz_cvtepu8_epi32(
                                     0xFFFF, _mm512_maskz_extracti32x4_epi32(0xF, offsets, 3))));
    }
    return out + count;
}

__attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi,popcnt,pclmul"))) qsizetype
indexAvx512(const char *data, qsizetype size, quint32 *out)
{
    quint32 *next = out;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    quint64 inside = 0;
    for (qsizetype at = 0; at < size; at += 64) {
        const Masks m = keptOf(avx512Masks(p + at), at, size);
        const quint64 quoted = insideQuotesClmul(m.quotes, inside);
        next = flattenAvx512(m.quotes | m.lineEnds | (m.commas & ~quoted), quint32(at), next);
    }
    return next - out;
}
#endif

// One loop for every way, so they differ only in how a block's masks are found. Each way is a
// function of its own, compiled for its instruction set, so that the masks are found inline.
#define ORMIK_INDEX_LOOP(masksOf, insideOf)                                                        \
    quint32 *next = out;                                                                           \
    const auto *p = reinterpret_cast<const unsigned char *>(data);                                 \
    quint64 inside = 0;                                                                            \
    for (qsizetype at = 0; at < size; at += 64)                                                    \
        next = indexBlock<insideOf>(masksOf(p + at), at, size, inside, next);                      \
    return next - out

qsizetype indexScalar(const char *data, qsizetype size, quint32 *out)
{
    ORMIK_INDEX_LOOP(scalarMasks, insideQuotes);
}

#ifdef ORMIK_X86
qsizetype indexSse2(const char *data, qsizetype size, quint32 *out)
{
    ORMIK_INDEX_LOOP(sse2Masks, insideQuotes);
}

__attribute__((target("avx2,bmi,popcnt,pclmul"))) qsizetype indexAvx2(const char *data,
                                                                      qsizetype size, quint32 *out)
{
    ORMIK_INDEX_LOOP(avx2Masks, insideQuotesClmul);
}
#endif

using IndexFunction = qsizetype (*)(const char *, qsizetype, quint32 *);

bool has(Path path)
{
    switch (path) {
    case Path::Scalar:
        return true;
#ifdef ORMIK_X86
    case Path::Sse2:
        return true;
    case Path::Avx2:
        // The index is first used from a static initialiser when a global reader exists.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul") &&
               __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
    case Path::Avx512:
        return has(Path::Avx2) && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512vbmi2");
#else
    default:
        return false;
#endif
    }
    return false;
}

IndexFunction functionOf(Path path)
{
    switch (path) {
#ifdef ORMIK_X86
    case Path::Avx512:
        return &indexAvx512;
    case Path::Avx2:
        return &indexAvx2;
    case Path::Sse2:
        return &indexSse2;
#endif
    default:
        return &indexScalar;
    }
}

Path best()
{
    for (const Path p : {Path::Avx512, Path::Avx2, Path::Sse2})
        if (has(p))
            return p;
    return Path::Scalar;
}

// The program has one thread; the tests switch the way between reads.
Path g_path = best();
IndexFunction g_index = functionOf(g_path);

} // namespace

qsizetype index(const char *data, qsizetype size, quint32 *out)
{
    return g_index(data, size, out);
}

Path path()
{
    return g_path;
}

std::vector<Path> availablePaths()
{
    std::vector<Path> paths;
    for (const Path p : {Path::Scalar, Path::Sse2, Path::Avx2, Path::Avx512})
        if (has(p))
            paths.push_back(p);
    return paths;
}

bool setPath(Path path)
{
    if (!has(path))
        return false;
    g_path = path;
    g_index = functionOf(path);
    return true;
}

} // namespace ormik::fieldindex
