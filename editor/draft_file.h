// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "questionnaire_draft.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace ormik::editor {

struct OpenedDraft {
    std::optional<QuestionnaireDraft> draft;
    QString error; // why there is no draft, for the author
    // Valid UTF-8 without a byte order mark: the program would read it as Windows-1251 and show
    // it garbled. The caller asks whether to read it as UTF-8 after all.
    bool looksUtf8WithoutBom = false;
};

// The largest test file the editor opens.
constexpr qint64 kMaxDraftBytes = 16 * 1024 * 1024;

// Reads a test with the program's own reader: Windows-1251, or UTF-8 with a byte order mark,
// or UTF-8 without one when `asUtf8` (the author said so).
OpenedDraft openDraft(const QString &path, bool asUtf8 = false);
OpenedDraft readDraft(const QByteArray &bytes, bool asUtf8 = false);

// The draft in Windows-1251 with CR LF, written as every test file is written: through a
// temporary file in the same folder that replaces the target only once it is complete, so a
// full disk or a read-only folder leaves the old file whole. Returns the reason for the author
// when it failed, else an empty string.
QString saveDraft(const QuestionnaireDraft &draft, const QString &path);

} // namespace ormik::editor
