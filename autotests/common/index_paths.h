// SPDX-License-Identifier: GPL-3.0-or-later
// The reader finds its field ends by one of several vector paths, chosen by the processor; a
// fault in one path hides on a machine that takes another unless every path is run.
#pragma once

#include "field_index.h"

#include <QTest>

inline const char *pathName(ormik::fieldindex::Path path)
{
    using ormik::fieldindex::Path;
    switch (path) {
    case Path::Scalar:
        return "scalar";
    case Path::Sse2:
        return "SSE2";
    case Path::Avx2:
        return "AVX2";
    case Path::Avx512:
        return "AVX-512";
    }
    return "?";
}

// Runs `check` once with each way of indexing that this processor has, and leaves the best in use.
template <typename Check> void onEveryPath(Check check)
{
    namespace fieldindex = ormik::fieldindex;
    const fieldindex::Path best = fieldindex::path();
    for (const fieldindex::Path path : fieldindex::availablePaths()) {
        QVERIFY(fieldindex::setPath(path));
        check(pathName(path));
        if (QTest::currentTestFailed())
            qWarning("with the %s index", pathName(path));
    }
    QVERIFY(fieldindex::setPath(best));
}
