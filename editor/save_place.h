// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace ormik::editor {

// Where the Save dialog starts: beside the test's own file, or for a new test in `folder` (the
// program's current folder). A folder the user cannot write (the installed sample tests, a
// folder since removed) gives way to the user's documents folder, then the home folder.
QString suggestedSavePath(const QString &testPath, const QString &folder, const QString &newName);

} // namespace ormik::editor
