// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "questionnaire_draft.h"

#include <QUndoCommand>

namespace ormik::editor {

class EditorWindow;

// One edit of the draft: the whole draft before and after, which is small, so that every kind
// of edit undoes the same way. Typing in one field (the same `key`) merges into one step.
class DraftEdit : public QUndoCommand {
public:
    DraftEdit(EditorWindow *window, QuestionnaireDraft before, QuestionnaireDraft after, int key,
              int selectBefore, int selectAfter, bool structural);
    int id() const override { return m_key; }
    bool mergeWith(const QUndoCommand *other) override;
    void redo() override;
    void undo() override;

private:
    EditorWindow *m_window;
    QuestionnaireDraft m_before, m_after;
    int m_key;
    int m_selectBefore, m_selectAfter;
    bool m_structural; // questions added, removed or moved: the list changes
    bool m_first = true;
};

} // namespace ormik::editor
