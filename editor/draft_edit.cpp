// SPDX-License-Identifier: GPL-3.0-or-later
#include "draft_edit.h"

#include "editor_window.h"

namespace ormik::editor {

DraftEdit::DraftEdit(EditorWindow *window, QuestionnaireDraft before, QuestionnaireDraft after,
                     int key, int selectBefore, int selectAfter, bool structural)
    : m_window(window), m_before(std::move(before)), m_after(std::move(after)), m_key(key),
      m_selectBefore(selectBefore), m_selectAfter(selectAfter), m_structural(structural)
{
}

bool DraftEdit::mergeWith(const QUndoCommand *other)
{
    m_after = static_cast<const DraftEdit *>(other)->m_after;
    return true;
}

void DraftEdit::redo()
{
    if (m_first && !m_structural) {
        // The control already shows what was typed; refilling it would move the cursor.
        m_first = false;
        m_window->m_draft = m_after;
        m_window->refreshList();
        m_window->scheduleCheck();
        return;
    }
    m_first = false;
    m_window->showDraft(m_after, m_selectAfter);
}

void DraftEdit::undo()
{
    m_window->showDraft(m_before, m_selectBefore);
}

} // namespace ormik::editor
