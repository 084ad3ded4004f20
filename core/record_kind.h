// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

namespace ormik {

// The texts of field 1 that mark the two closing records of a test.
inline const QString kResultMark = QStringLiteral("Ответ");
inline const QString kVerdictMark = QStringLiteral("Теперь можно нажать Ответ");

enum class RecordKind { Question, Result, Verdict };

// A record's kind is told by its first field alone, compared exactly.
inline RecordKind recordKind(QStringView field1)
{
    if (field1 == kResultMark)
        return RecordKind::Result;
    if (field1 == kVerdictMark)
        return RecordKind::Verdict;
    return RecordKind::Question;
}

} // namespace ormik
