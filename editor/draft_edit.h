// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "questionnaire_draft.h"

#include <QUndoCommand>

#include <optional>
#include <vector>

namespace ormik::editor {

class EditorWindow;

// Where one edit changed a text: `removed` characters at `at` gave way to `inserted` ones.
struct TextChange {
    qsizetype at = 0;
    qsizetype removed = 0;
    qsizetype inserted = 0;
};
TextChange textChange(const QString &before, const QString &after);

// A field's value before and after an edit. The bands change two thresholds at once.
struct FieldChange {
    FieldRef ref;
    FieldValue before, after;
};

// One typed edit: only the fields it changed, so that a keystroke in a test of 100,000 questions
// copies nothing else. Consecutive typing in one field is one step, as in a text editor: a
// keystroke joins the step before it when it types on where that one ended, or deletes on from
// where that one deleted. A step starts anew after the field lost the focus, after undo or redo,
// and whenever the caret went elsewhere.
class FieldEdit : public QUndoCommand {
public:
    // `typedIn` is the control typed into (for the bands, the threshold its boundary sets first);
    // `change` is what the keystroke did to its text.
    FieldEdit(EditorWindow *window, std::vector<FieldChange> changes, FieldRef typedIn,
              TextChange change, bool startsStep);
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand *other) override;
    void redo() override;
    void undo() override;

private:
    enum class Run { Insert, Delete, Replace };
    EditorWindow *m_window;
    std::vector<FieldChange> m_changes;
    FieldRef m_typedIn;
    Run m_run;
    qsizetype m_at;  // where the run began (for deletions, where it now ends on the left)
    qsizetype m_end; // where the caret stood after the run
    qsizetype m_removed;
    bool m_startsStep;
    bool m_first = true;
};

// Questions added, removed or swapped. The closing screen comes and goes with the first question.
class QuestionsEdit : public QUndoCommand {
public:
    enum class Kind { Insert, Remove, Swap };
    QuestionsEdit(EditorWindow *window, Kind kind, int at, Question question, int other = -1);
    void redo() override;
    void undo() override;

private:
    void insert();
    void remove();
    EditorWindow *m_window;
    Kind m_kind;
    int m_at;
    int m_other;
    Question m_question;
    std::optional<ClosingScreen> m_closingBefore;
    bool m_closingKnown = false;
};

} // namespace ormik::editor
