// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace ormik::editor {

// The Russian author's guide: the copy in the source tree when the program runs from its build
// folder, else the installed one. `programFolder` is where the running program lies.
QString authorGuidePath(const QString &programFolder);

} // namespace ormik::editor
