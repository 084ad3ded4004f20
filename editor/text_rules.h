// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace ormik::editor {

// Why a text cannot go into a test file as it stands, or an empty string when it can. A text
// field is written in double quotes and cannot hold one, and the file is Windows-1251, so every
// other character must be one that code page has.
QString textProblem(QStringView text);
// The text without the characters textProblem() objects to.
QString withoutForbidden(QStringView text);

// What the author typed where a number belongs, with a comma taken as the decimal point. An
// empty result with `ok` means the field was left empty.
struct TypedNumber {
    bool ok = false;      // a whole, valid number (or empty)
    bool partial = false; // not a number yet, but could become one by typing on ("-", "1.")
    QString text;         // with the point
};
TypedNumber typedNumber(QStringView typed);

} // namespace ormik::editor
