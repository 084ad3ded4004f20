// SPDX-License-Identifier: GPL-3.0-or-later
// The structure of a run of bytes, found 64 bytes at a time: where its quotes, line ends and the
// commas outside quotes lie. For the reader, and for the tests that hold its ways against each
// other.
#pragma once

#include <QtGlobal>

#include <vector>

namespace ormik::fieldindex {

// Ways of finding the structure, all giving the same positions; the decoder of Windows-1251 uses
// AVX2 or AVX-512 when this does. The best one that the processor has is chosen at start.
enum class Path { Scalar, Sse2, Avx2, Avx512 };

// The bytes past `size` that an index reads and ignores; the caller's buffer must have them.
constexpr qsizetype kPadding = 64;

// Writes to `out` the offset of every quote, CR and LF of the `size` bytes at `data`, and of every
// comma that lies outside quotes, in order, and returns how many it wrote; `out` has room for
// size + 64 of them. The bytes are taken to begin outside quotes, and every quote to open or close
// a quoted text; the reader checks that the fields agree with this and reads any record where they
// do not in another way. `size` is less than 2^32.
qsizetype index(const char *data, qsizetype size, quint32 *out);

Path path();
// The ways this processor has, Scalar first.
std::vector<Path> availablePaths();
// Uses `path` from now on; false, changing nothing, when the processor lacks it.
bool setPath(Path path);

} // namespace ormik::fieldindex
