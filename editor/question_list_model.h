// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "questionnaire_draft.h"

#include <QAbstractListModel>

namespace ormik::editor {

// The question list, read from the draft when a row is drawn: an edit redraws its own row, and
// a test of 100,000 questions is never copied into 100,000 item texts.
class QuestionListModel : public QAbstractListModel {
    Q_OBJECT

public:
    QuestionListModel(const QuestionnaireDraft *draft, QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The one row whose question text changed.
    void rowChanged(int row);
    // The rows from `row` on moved or were renumbered.
    void rowsChangedFrom(int row);
    // The draft's questions change between begin and end calls.
    void beginInsert(int row) { beginInsertRows({}, row, row); }
    void endInsert() { endInsertRows(); }
    void beginRemove(int row) { beginRemoveRows({}, row, row); }
    void endRemove() { endRemoveRows(); }
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }

    // "3. Текст вопроса", shortened to what a row shows.
    static QString rowText(int row, const FieldValue &text);

private:
    const QuestionnaireDraft *m_draft;
};

} // namespace ormik::editor
