// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionnaire_draft.h"

#include "cp1251.h"
#include "display_columns.h"
#include "record_kind.h"
#include "text_rules.h"

#include <QBuffer>

#include <algorithm>

namespace ormik::editor {

namespace {

using Row = std::array<FieldValue, 7>;

// Turns a questionnaire between reader records, the draft the author edits and the bytes of the
// file. fromRecords() checks the record order, moves the points back beside their question and
// refuses texts that could not be written again. rows() makes the opposite shift and lays out the
// seven fields of each record, so write() and what rests on it, toBytes(), placesOf() and
// records(), agree on where a field stands. write() can also note where each field starts, which
// placesOf() uses to lead a line and column back to a part of the draft. field() and setField()
// both go through slot().
const auto kClosingText = QStringLiteral("Тест окончен. Нажмите кнопку, чтобы узнать результат.");
const auto kClosingCaption = QStringLiteral("Готово");

FieldValue zero()
{
    return numberValue(QStringLiteral("0"));
}

} // namespace

// Text that does not parse as a decimal gives a default FieldValue and no error, so a caller that
// must tell the two apart has to check the result.
FieldValue numberValue(const QString &written)
{
    const QByteArray latin = written.toLatin1();
    const auto d = Decimal::parse(std::string_view(latin.constData(), std::size_t(latin.size())));
    return d ? FieldValue::fromNumber(*d, written) : FieldValue();
}

FieldValue textValue(const QString &text)
{
    return FieldValue::fromText(text);
}

Question QuestionnaireDraft::newQuestion()
{
    Question q;
    q.text = textValue(QString());
    // The answers start with 0, 1 and 2 points and empty texts.
    for (int i = 0; i < 3; ++i)
        q.answers[std::size_t(i)] = {textValue(QString()), numberValue(QString::number(i))};
    return q;
}

ClosingScreen QuestionnaireDraft::defaultClosingScreen()
{
    ClosingScreen c;
    c.text = textValue(kClosingText);
    c.captions.fill(textValue(kClosingCaption));
    return c;
}

QuestionnaireDraft QuestionnaireDraft::newDraft()
{
    QuestionnaireDraft d;
    d.questions.push_back(newQuestion());
    d.closing = defaultClosingScreen();
    d.uncountedPoints.fill(zero());
    d.resultNote = textValue(QString());
    // setBands() cannot refuse here, since 1 < 2 < 3, so its result is not looked at.
    d.setBands(numberValue(QStringLiteral("1")), numberValue(QStringLiteral("2")),
               numberValue(QStringLiteral("3")));
    d.verdicts.fill(textValue(QString()));
    d.verdictNotes.fill(textValue(QString()));
    return d;
}

namespace {

// Where the result record stands, when the records are in the order the editor can keep: question
// records, the result record, the verdict record, and nothing after it.
std::optional<std::size_t> resultRecordIndex(const std::vector<TestRecord> &records, QString &why)
{
    // Counts the leading question records, so the count is also the index of the record after
    // them. With three questions records in a file of five, result is 3, the verdict must be at 4,
    // and 3 + 2 must equal the size.
    std::size_t result = 0;
    while (result < records.size() &&
           recordKind(records[result].field(1).textView()) == RecordKind::Question)
        ++result;
    if (result == records.size()) {
        why = QStringLiteral("в файле нет записи результата (поле 1 — «%1»)").arg(kResultMark);
        return std::nullopt;
    }
    if (recordKind(records[result].field(1).textView()) != RecordKind::Result) {
        why = QStringLiteral("запись вывода стоит раньше записи результата");
        return std::nullopt;
    }
    // The size is tested first, so that a file ending with the result record is refused and not
    // read past its end.
    if (result + 1 >= records.size() ||
        recordKind(records[result + 1].field(1).textView()) != RecordKind::Verdict) {
        why =
            QStringLiteral("сразу за записью результата должна идти запись вывода (поле 1 — «%1»)")
                .arg(kVerdictMark);
        return std::nullopt;
    }
    if (result + 2 != records.size()) {
        why = QStringLiteral("после записи вывода в файле есть ещё записи");
        return std::nullopt;
    }
    return result;
}

// The first `count` records as questions and the closing screen, each record's points going to
// the question before it.
bool takeQuestionRecords(QuestionnaireDraft &d, const std::vector<TestRecord> &records,
                         std::size_t count, QString &why)
{
    // With question records A, B and C, A's points go to uncountedPoints and A becomes the first
    // question; B's points go to the first question and B becomes the second; C's points go to the
    // second and C becomes the closing screen. With a count of 0 the draft has neither questions
    // nor a closing screen; with 1 it has only the closing screen.
    for (std::size_t r = 0; r < count; ++r) {
        const TestRecord &rec = records[r];
        // Fields 3, 5 and 7 hold points. Only text is refused, so an empty field passes and stays
        // empty. The check comes before any points of this record are stored.
        for (int f = 3; f <= 7; f += 2) {
            if (rec.field(f).isText()) {
                why = QStringLiteral("в записи-вопросе %1 баллы (поле %2) — не число: «%3»")
                          .arg(r + 1)
                          .arg(f)
                          .arg(rec.field(f).text());
                return false;
            }
        }
        for (int k = 0; k < 3; ++k) {
            // This must run before the record's own question is pushed, while back() is still the
            // question before it. From the second record on there is one, because each record but
            // the last adds a question.
            const FieldValue points = rec.field(3 + 2 * k);
            if (r == 0)
                d.uncountedPoints[std::size_t(k)] = points;
            else
                d.questions.back().answers[std::size_t(k)].points = points;
        }
        if (r + 1 < count) {
            Question q;
            q.text = rec.field(1);
            for (int k = 0; k < 3; ++k)
                q.answers[std::size_t(k)].text = rec.field(2 + 2 * k);
            d.questions.push_back(q);
        } else {
            ClosingScreen c;
            c.text = rec.field(1);
            for (int k = 0; k < 3; ++k)
                c.captions[std::size_t(k)] = rec.field(2 + 2 * k);
            d.closing = c;
        }
    }
    return true;
}

// Fields 3 to 7 of the result record become thresholds 0 to 4; the message numbers them from 1. As
// with points, only text is refused.
bool takeResultAndVerdicts(QuestionnaireDraft &d, const TestRecord &result,
                           const TestRecord &verdict, QString &why)
{
    d.resultNote = result.field(2);
    for (int i = 0; i < 5; ++i) {
        d.thresholds[std::size_t(i)] = result.field(3 + i);
        if (d.thresholds[std::size_t(i)].isText()) {
            why = QStringLiteral("порог %1 (поле %2 записи результата) — не число: «%3»")
                      .arg(i + 1)
                      .arg(i + 3)
                      .arg(d.thresholds[std::size_t(i)].text());
            return false;
        }
    }
    for (int i = 0; i < 4; ++i)
        d.verdicts[std::size_t(i)] = verdict.field(2 + i);
    d.verdictNotes = {verdict.field(6), verdict.field(7)};
    return true;
}

} // namespace

std::optional<QuestionnaireDraft>
QuestionnaireDraft::fromRecords(const std::vector<TestRecord> &records, QString &why)
{
    const std::optional<std::size_t> result = resultRecordIndex(records, why);
    if (!result)
        return std::nullopt;
    QuestionnaireDraft d;
    // The index found above guarantees that a verdict record follows, so *result + 1 is in range.
    // The || stops at the first failure, which leaves that step's reason in `why`.
    if (!takeQuestionRecords(d, records, *result, why) ||
        !takeResultAndVerdicts(d, records[*result], records[*result + 1], why))
        return std::nullopt;

    // Every text must be writable again exactly.
    for (const Row &row : d.rows()) {
        // Numbers and empty fields skip the text rules. Going through rows() covers the notes,
        // captions and verdicts as well as the questions.
        for (const FieldValue &v : row) {
            const QString problem = v.isText() ? textProblem(v.textView()) : QString();
            if (!problem.isEmpty()) {
                why = QStringLiteral("текст «%1» нельзя записать обратно: %2")
                          .arg(v.text().left(40), problem);
                return std::nullopt;
            }
        }
    }
    return d;
}

std::vector<Row> QuestionnaireDraft::rows() const
{
    std::vector<Row> out;
    // When questions exist but `closing` is unset, the default screen stands in, because the last
    // question's points need a record after it. With neither, no question record is written at
    // all.
    const ClosingScreen closingScreen =
        closing ? *closing : (questions.empty() ? ClosingScreen{} : defaultClosingScreen());
    const bool hasClosing = closing || !questions.empty();
    const std::size_t count = questions.size() + (hasClosing ? 1 : 0);
    for (std::size_t r = 0; r < count; ++r) {
        Row row;
        if (r < questions.size()) {
            row[0] = questions[r].text;
            for (std::size_t k = 0; k < 3; ++k)
                row[1 + 2 * k] = questions[r].answers[k].text;
        } else {
            row[0] = closingScreen.text;
            for (std::size_t k = 0; k < 3; ++k)
                row[1 + 2 * k] = closingScreen.captions[k];
        }
        // Undoes the shift of takeQuestionRecords(): record 0 gets the uncounted points, record r
        // those of question r - 1. The closing record, at r = questions.size(), so carries the
        // last question's points.
        for (std::size_t k = 0; k < 3; ++k)
            row[2 + 2 * k] = r == 0 ? uncountedPoints[k] : questions[r - 1].answers[k].points;
        out.push_back(row);
    }
    Row result;
    result[0] = textValue(kResultMark);
    result[1] = resultNote;
    for (std::size_t i = 0; i < 5; ++i)
        result[2 + i] = thresholds[i];
    out.push_back(result);
    Row verdict;
    verdict[0] = textValue(kVerdictMark);
    for (std::size_t i = 0; i < 4; ++i)
        verdict[1 + i] = verdicts[i];
    verdict[5] = verdictNotes[0];
    verdict[6] = verdictNotes[1];
    out.push_back(verdict);
    return out;
}

// Builds the bytes field by field while line and column follow them. The place is noted before the
// field's opening quote: for the row "ab",,3 the fields start at columns 1, 6 and 7. One text that
// cannot be written makes the whole result empty.
std::optional<QByteArray> QuestionnaireDraft::write(Layout *layout) const
{
    QByteArray out;
    qint64 line = 1, column = 1;
    // Places are counted as the checker counts them: CR LF, a lone CR and a lone LF end a line;
    // a column is a character (a byte in Windows-1251), a tab going on as DisplayColumns says.
    const auto advance = [&](qsizetype from) {
        for (qsizetype i = from; i < out.size(); ++i) {
            const char c = out[i];
            // In a CR LF pair the CR is passed over and the LF ends the line, so the pair counts
            // once.
            if (c == '\n' || (c == '\r' && (i + 1 >= out.size() || out[i + 1] != '\n'))) {
                ++line;
                column = 1;
            } else if (c == '\t') {
                column = DisplayColumns::afterTab(column);
            } else if (c != '\r') {
                ++column;
            }
        }
    };
    for (const Row &row : rows()) {
        std::array<std::pair<qint64, qint64>, 7> places{};
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) {
                out.append(',');
                ++column;
            }
            places[i] = {line, column};
            const FieldValue &v = row[i];
            // An empty field adds no bytes, not even quotes, but its place is already noted, so it
            // can still be found.
            if (v.isEmpty())
                continue;
            if (v.isText() && !textProblem(v.textView()).isEmpty())
                return std::nullopt;
            const auto bytes = encodeCp1251(v.textView());
            if (!bytes)
                return std::nullopt;
            const qsizetype from = out.size();
            if (v.isText())
                out.append('"').append(*bytes).append('"');
            else
                out.append(*bytes);
            // Must follow the append, since it reads the new bytes from `out`. A text may hold
            // line breaks, so the next field can start on a later line.
            advance(from);
        }
        if (layout)
            layout->records.push_back(places);
        out.append("\r\n");
        ++line;
        column = 1;
    }
    return out;
}

std::optional<QByteArray> QuestionnaireDraft::toBytes() const
{
    return write(nullptr);
}

std::vector<DraftPlace>
QuestionnaireDraft::placesOf(const std::vector<std::pair<qint64, qint64>> &at) const
{
    Layout layout;
    write(&layout);
    // Field starts in file order, so the field a place lies in is the last start at or before it.
    std::vector<std::pair<qint64, qint64>> starts;
    for (const auto &record : layout.records)
        starts.insert(starts.end(), record.begin(), record.end());
    const std::size_t total = layout.records.size();
    std::vector<DraftPlace> out;
    out.reserve(at.size());
    for (const auto &place : at) {
        // upper_bound gives the first start after the place, so the one before it is the field.
        // With starts at columns 1 and 6, column 5, the comma, belongs to the first field. A place
        // before all starts falls to index 0.
        const auto it = std::upper_bound(starts.begin(), starts.end(), place);
        const std::size_t index = it == starts.begin() ? 0 : std::size_t(it - starts.begin()) - 1;
        const std::size_t r = index / 7;
        const int field = int(index % 7) + 1;
        DraftPlace p;
        // The last two records are told by their distance from the end: with five records, index 3
        // holds the thresholds and index 4 the verdicts.
        if (r + 2 == total) {
            p.part = DraftPlace::Part::Thresholds;
            // Fields 3 to 7 become thresholds 1 to 5; the mark and the note, fields 1 and 2, lead
            // to the first.
            p.field = std::clamp(field - 2, 1, 5);
        } else if (r + 1 >= total) {
            p.part = DraftPlace::Part::Verdicts;
            // Fields 2 to 5 become verdicts 1 to 4. The mark leads to the first and the two notes
            // to the last.
            p.field = std::clamp(field - 1, 1, 4);
        } else if (field >= 3 && field % 2 == 1) {
            // Points belong to the question of the record before, hence r - 1. Fields 3, 5 and 7
            // become 4, 5 and 6.
            p.part = r == 0 ? DraftPlace::Part::UncountedPoints : DraftPlace::Part::Question;
            p.index = r == 0 ? 0 : int(r) - 1;
            p.field = 4 + (field - 3) / 2;
        } else {
            p.part =
                r < questions.size() ? DraftPlace::Part::Question : DraftPlace::Part::ClosingScreen;
            p.index = int(r);
            // Field 1 is the text; fields 2, 4 and 6 become answers or captions 1, 2 and 3.
            p.field = field == 1 ? 0 : field / 2;
        }
        out.push_back(p);
    }
    return out;
}

std::optional<QuestionnaireDraft::Bands> QuestionnaireDraft::bands() const
{
    const auto &t = thresholds;
    for (const FieldValue &v : t) {
        if (!v.isNumber())
            return std::nullopt;
    }
    // The number check above comes first because number() is read from here on. Thresholds 1, 1,
    // 2, 2, 3 give bands 1, 2, 3, while 1, 2, 2, 2, 3 give none.
    if (!(t[0] == t[1]) || !(t[2] == t[3]))
        return std::nullopt;
    const Bands b{t[0].number(), t[2].number(), t[4].number()};
    if (!(b.a < b.b && b.b < b.c))
        return std::nullopt;
    return b;
}

// Everything is checked before the assignment, so a refusal leaves the old thresholds whole. Equal
// neighbours are refused too.
bool QuestionnaireDraft::setBands(const FieldValue &a, const FieldValue &b, const FieldValue &c)
{
    if (!a.isNumber() || !b.isNumber() || !c.isNumber() || !(a.number() < b.number()) ||
        !(b.number() < c.number()))
        return false;
    thresholds = {a, a, b, b, c};
    return true;
}

Thresholds QuestionnaireDraft::numericThresholds() const
{
    Thresholds t;
    for (std::size_t i = 0; i < 5; ++i)
        t[i] = thresholds[i].number();
    return t;
}

std::vector<TestRecord> QuestionnaireDraft::records() const
{
    std::vector<TestRecord> out;
    // An empty list means that the draft cannot be written. A draft that can be has at least its
    // result and verdict records.
    const auto bytes = toBytes();
    if (!bytes)
        return out;
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    RecordReader reader(&buffer);
    while (!reader.atEnd())
        out.push_back(reader.readRecord());
    return out;
}

const FieldValue *QuestionnaireDraft::slot(const FieldRef &ref) const
{
    using Kind = FieldRef::Kind;
    // A question out of range gives null, but an item out of range makes at() throw; a negative
    // one does too, as the cast turns it into a huge index.
    const auto item = std::size_t(ref.item);
    switch (ref.kind) {
    case Kind::QuestionText:
    case Kind::AnswerText:
    case Kind::Points: {
        if (ref.question < 0 || std::size_t(ref.question) >= questions.size())
            return nullptr;
        const Question &q = questions[std::size_t(ref.question)];
        return ref.kind == Kind::QuestionText ? &q.text
               : ref.kind == Kind::AnswerText ? &q.answers.at(item).text
                                              : &q.answers.at(item).points;
    }
    case Kind::ClosingText:
        return closing ? &closing->text : nullptr;
    case Kind::ClosingCaption:
        return closing ? &closing->captions.at(item) : nullptr;
    case Kind::Threshold:
        return &thresholds.at(item);
    case Kind::Verdict:
        return &verdicts.at(item);
    }
    return nullptr;
}

FieldValue QuestionnaireDraft::field(const FieldRef &ref) const
{
    const FieldValue *value = slot(ref);
    return value ? *value : FieldValue();
}

// The cast inside is allowed because this method is not const, so the field found by the const
// slot() may be changed.
bool QuestionnaireDraft::setField(const FieldRef &ref, const FieldValue &value)
{
    // The draft's own field, found as field() finds it.
    auto *place = const_cast<FieldValue *>(slot(ref));
    if (!place)
        return false;
    *place = value;
    return true;
}

} // namespace ormik::editor
