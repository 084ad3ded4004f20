// SPDX-License-Identifier: GPL-3.0-or-later
// What the reader's index of a run of bytes must hold, found by a plain walk over them: quotes and
// line ends always, commas outside quotes. Shared by the reader's unit tests and its fuzz target.
#pragma once

#include <QByteArray>

#include <vector>

inline std::vector<quint32> plainIndex(const QByteArray &bytes)
{
    std::vector<quint32> positions;
    bool quoted = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '"')
            quoted = !quoted;
        if (c == '"' || c == '\r' || c == '\n' || (c == ',' && !quoted))
            positions.push_back(quint32(i));
    }
    return positions;
}
