// SPDX-License-Identifier: GPL-3.0-or-later
#include "draft_edit.h"

#include "editor_window.h"

namespace ormik::editor {

// Turns edits of a questionnaire into undoable steps that change the draft through the editor
// window. A text edit is reduced to a position with removed and inserted lengths, from which
// FieldEdit decides whether a keystroke continues the step before it. QuestionsEdit addresses
// questions by position, so its steps hold only when undone and redone in stack order.
TextChange textChange(const QString &before, const QString &after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    // Limited to what the prefix left over, so that no character counts twice: "aa" to "aaa" has
    // prefix 2 and suffix 0, giving one insertion at 2. Without the limit the removed length would
    // be negative.
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return {prefix, before.size() - prefix - suffix, after.size() - prefix - suffix};
}

FieldEdit::FieldEdit(EditorWindow *window, std::vector<FieldChange> changes, FieldRef typedIn,
                     TextChange change, bool startsStep)
    : m_window(window), m_changes(std::move(changes)), m_typedIn(typedIn),
      m_run(change.removed == 0    ? Run::Insert
            : change.inserted == 0 ? Run::Delete
                                   : Run::Replace),
      m_at(change.at), m_end(change.at + change.inserted), m_removed(change.removed),
      m_startsStep(startsStep)
{
}

bool FieldEdit::mergeWith(const QUndoCommand *command)
{
    // The undo stack offers only commands with an equal id(), which the cast relies on.
    const auto *other = static_cast<const FieldEdit *>(command);
    if (other->m_startsStep || !(other->m_typedIn == m_typedIn))
        return false;
    bool joins = false;
    // Typing also continues a replacement: one character typed over a selection at 3 ends at 4,
    // and the next joins if it goes in at 4.
    if (other->m_run == Run::Insert)
        joins = m_run != Run::Delete && other->m_at == m_end;
    else if (other->m_run == Run::Delete && m_run == Run::Delete)
        // Backspace ends where the run now begins; Delete starts where it began.
        joins = other->m_at + other->m_removed == m_at || other->m_at == m_at;
    if (!joins)
        return false;
    // Backspacing at 3 and then at 2 moves the run's start to 2, where the next backspace must
    // end.
    if (other->m_run == Run::Delete)
        m_at = std::min(m_at, other->m_at);
    // Only `after` is taken from the newer edit below; `before` stays, so one undo goes back past
    // the whole run.
    m_end = other->m_end;
    // The other edit changes the same fields (one control sets the same ones every time).
    for (std::size_t i = 0; i < m_changes.size() && i < other->m_changes.size(); ++i)
        m_changes[i].after = other->m_changes[i].after;
    bool same = true;
    for (const FieldChange &c : m_changes)
        same = same && c.before == c.after;
    setObsolete(same); // typed and deleted again: no step at all
    return true;
}

void FieldEdit::redo()
{
    // The first time, the control already shows what was typed; refilling it would move the
    // caret.
    m_window->applyChanges(m_changes, true, !m_first);
    // Pushing the command calls redo() once; later calls follow an undo, when the control has to
    // be refilled.
    m_first = false;
}

void FieldEdit::undo()
{
    m_window->applyChanges(m_changes, false, true);
}

QuestionsEdit::QuestionsEdit(EditorWindow *window, Kind kind, int at, Question question, int other)
    : m_window(window), m_kind(kind), m_at(at), m_other(other), m_question(std::move(question))
{
}

void QuestionsEdit::insert()
{
    // Recorded on the first run only, before the draft changes, so that undo and later redos use
    // the same closing screen.
    if (!m_closingKnown) {
        m_closingBefore = m_window->m_draft.closing;
        m_closingKnown = true;
    }
    m_window->insertQuestionAt(m_at, m_question,
                               m_closingBefore ? m_closingBefore
                                               : QuestionnaireDraft::defaultClosingScreen());
}

void QuestionsEdit::remove()
{
    if (!m_closingKnown) {
        m_closingBefore = m_window->m_draft.closing;
        m_closingKnown = true;
    }
    m_window->removeQuestionAt(m_at, m_closingBefore);
}

void QuestionsEdit::redo()
{
    switch (m_kind) {
    case Kind::Insert:
        insert();
        break;
    case Kind::Remove:
        remove();
        break;
    case Kind::Swap:
        // Swapping the same pair again reverses it, so redo and undo differ only in the last
        // argument.
        m_window->swapQuestions(m_at, m_other, m_other);
        break;
    }
}

void QuestionsEdit::undo()
{
    switch (m_kind) {
    case Kind::Insert:
        m_window->removeQuestionAt(m_at, m_closingBefore);
        break;
    case Kind::Remove:
        // Puts back the question given to the constructor, which must therefore be the one
        // removed.
        m_window->insertQuestionAt(m_at, m_question, m_closingBefore);
        break;
    case Kind::Swap:
        m_window->swapQuestions(m_at, m_other, m_at);
        break;
    }
}

} // namespace ormik::editor
