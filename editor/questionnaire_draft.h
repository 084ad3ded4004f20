// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record_reader.h"
#include "verdict.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace ormik::editor {

// A test as its author thinks of it. In the file the points of an answer stand in the record
// after its question; here each answer carries its own, and the shift is made only when records
// are read or written.
//
// Every field is kept as the reader gave it (a number as it was written, an empty field as
// empty), so a file that is opened and saved unchanged gives the same records.
struct Answer {
    FieldValue text;
    FieldValue points;
    friend bool operator==(const Answer &, const Answer &) = default;
};

struct Question {
    FieldValue text;
    std::array<Answer, 3> answers;
    friend bool operator==(const Question &, const Question &) = default;
};

// The last question record: what the runner shows after the last question, while its points are
// those of the last question's answers. Its own answer is never scored.
struct ClosingScreen {
    FieldValue text;
    std::array<FieldValue, 3> captions;
    friend bool operator==(const ClosingScreen &, const ClosingScreen &) = default;
};

// Where a field of the draft is, for jumping from a finding to what to change.
struct DraftPlace {
    enum class Part { Question, UncountedPoints, ClosingScreen, Thresholds, Verdicts };
    Part part = Part::Question;
    int index = 0; // the question (0-based) for Part::Question
    // The field within the part: 0 the text, 1 to 3 an answer, 4 to 6 its points, or the
    // threshold (1 to 5) or verdict (1 to 4).
    int field = 0;
};

// One field the author types into, for undo steps that hold only what changed.
struct FieldRef {
    enum class Kind {
        QuestionText,
        AnswerText,
        Points,
        ClosingText,
        ClosingCaption,
        Threshold,
        Verdict
    };
    Kind kind = Kind::QuestionText;
    int question = -1; // 0-based, for the question's own fields; -1 otherwise
    int item = 0;      // the answer or caption (0 to 2), threshold (0 to 4) or verdict (0 to 3)
    friend bool operator==(const FieldRef &, const FieldRef &) = default;
};

class QuestionnaireDraft {
public:
    // A new test: one question, the closing screen, bands 1 < 2 < 3 and four verdicts.
    static QuestionnaireDraft newDraft();
    static Question newQuestion();
    static ClosingScreen defaultClosingScreen();

    // The records the runner would read, turned back into a draft; nothing, with the reason in
    // `why`, when they are not a test the editor can keep exactly.
    static std::optional<QuestionnaireDraft> fromRecords(const std::vector<TestRecord> &records,
                                                         QString &why);
    // The file in the editor's canonical form: Windows-1251, one record per line, CR LF, texts
    // in quotes. Nothing when a text holds a character that Windows-1251 lacks or a quote.
    std::optional<QByteArray> toBytes() const;
    // Which field of the draft each place (1-based line, byte column) of toBytes() lies in: for
    // telling which part of the draft a finding of the checker is about. The file is written
    // once for all the places.
    std::vector<DraftPlace> placesOf(const std::vector<std::pair<qint64, qint64>> &at) const;

    std::vector<Question> questions;
    // The closing screen exists whenever there is a question: the last question's points need a
    // record to stand in. A file without question records has none.
    std::optional<ClosingScreen> closing;
    // Points of the first question record, which never count; kept so that a file round-trips.
    std::array<FieldValue, 3> uncountedPoints;
    FieldValue resultNote; // field 2 of the result record, read by nothing
    std::array<FieldValue, 5> thresholds;
    std::array<FieldValue, 4> verdicts;
    std::array<FieldValue, 2> verdictNotes; // fields 6 and 7 of the verdict record

    // Bands a < b < c, written t1 = t2 = a, t3 = t4 = b, t5 = c. Thresholds of any other form are
    // shown and kept as written.
    struct Bands {
        Decimal a, b, c;
    };
    std::optional<Bands> bands() const;
    // Sets the thresholds to the bands form; false, and nothing changed, unless a < b < c.
    bool setBands(const FieldValue &a, const FieldValue &b, const FieldValue &c);
    Thresholds numericThresholds() const;

    // The field's value; the closing screen's fields are empty values when there is none.
    FieldValue field(const FieldRef &ref) const;
    // False, and nothing changed, when the field does not exist (a question out of range, the
    // closing screen of a test without questions).
    bool setField(const FieldRef &ref, const FieldValue &value);

    std::vector<TestRecord> records() const; // what the runner reads from toBytes()

    friend bool operator==(const QuestionnaireDraft &, const QuestionnaireDraft &) = default;

private:
    // Where the field lies in the draft, or null when it does not exist.
    const FieldValue *slot(const FieldRef &ref) const;

    struct Layout {
        std::vector<std::array<std::pair<qint64, qint64>, 7>> records; // line, column of each field
    };
    std::vector<std::array<FieldValue, 7>> rows() const;
    std::optional<QByteArray> write(Layout *layout) const;
};

FieldValue numberValue(const QString &written); // a number field as the reader makes it
FieldValue textValue(const QString &text);

} // namespace ormik::editor
