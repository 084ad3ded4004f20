// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bands.h"
#include "checker_engine.h"

#include <QString>

// The wording of findings: how a field is named to the author, how a text is quoted, how numbers
// and ranges are written. Kept apart from the checks so that every message reads alike.
namespace ormik::check::detail {

QString plural(qint64 n, const char *one, const char *few, const char *many);
QString excerpt(QStringView text, qsizetype maxChars = 40);
// Keeps the blanks that make a text differ, but never breaks the one line of a finding.
QString oneLine(QString text);
QString quote(const QString &text);
QString questionRole(int field);
QString roleOf(Kind kind, int field);
// " (дробную часть отделяют точкой: 1.5)" after a finding about "1,5" or "-0,25" written where a
// number belongs; empty for any other text.
QString decimalCommaHint(const QString &text);
QString withPoint(QString text);
QString formatRange(const Band &b, bool exact);
// What the taker sees where a test gives no verdict: the runner tells them so, in place of one.
QString noVerdictShown();

} // namespace ormik::check::detail
