// SPDX-License-Identifier: GPL-3.0-or-later
#include "question_list_model.h"

namespace ormik::editor {

namespace {
// Gives a view its rows straight from the draft: data() builds the text at each request, and the
// two change methods only tell the view which rows to ask for again. The model keeps a bare
// pointer, so the draft must outlive it.
constexpr qsizetype kExcerpt = 60;
const auto kNoText = QStringLiteral("(без текста)");
} // namespace

QuestionListModel::QuestionListModel(const QuestionnaireDraft *draft, QObject *parent)
    : QAbstractListModel(parent), m_draft(draft)
{
}

int QuestionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_draft->questions.size());
}

QString QuestionListModel::rowText(int row, const FieldValue &text)
{
    // Only the start is simplified: a field of a mebibyte costs no more than a short one.
    QString s = text.text().left(kExcerpt * 4).simplified();
    // The ellipsis counts towards the limit: 61 characters become 59 and "…", 60 in all.
    if (s.size() > kExcerpt)
        s = s.left(kExcerpt - 1) + u'…';
    // The text goes in last, so a "%1" the author typed is not taken for a place marker.
    return QStringLiteral("%1. %2").arg(row + 1).arg(s.isEmpty() ? kNoText : s);
}

QVariant QuestionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
        return {};
    return rowText(index.row(), m_draft->questions[std::size_t(index.row())].text);
}

void QuestionListModel::rowChanged(int row)
{
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row), index(row));
}

void QuestionListModel::rowsChangedFrom(int row)
{
    const int count = rowCount();
    if (row >= 0 && row < count)
        emit dataChanged(index(row), index(count - 1));
}

} // namespace ormik::editor
