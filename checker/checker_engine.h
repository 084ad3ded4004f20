// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The checker's inside, shared by the files that hold its groups of checks: the layout of a
// line (checker_layout.cpp), the fields of each kind of record (checker_records.cpp), the order
// of the records (checker_order.cpp) and the verdict bands (checker_bands.cpp).

#include "checker.h"
#include "display_columns.h"
#include "file_encoding.h"

#include "record_kind.h"
#include "record_reader.h"

#include <cstring>
#include <optional>
#include <vector>

namespace ormik::check::detail {

constexpr int kFields = TestRecord::kFieldCount;
// A line may hold any number of fields; the layout checks need only the first few.
constexpr std::size_t kKeptFields = 16;

enum class Kind { Question, Result, Verdict, Blank };
enum class Expect { Text, Number, Any };

constexpr Expect kQuestionFields[kFields] = {Expect::Text,  Expect::Text,   Expect::Number,
                                             Expect::Text,  Expect::Number, Expect::Text,
                                             Expect::Number};
constexpr Expect kResultFields[kFields] = {Expect::Any,    Expect::Any,    Expect::Number,
                                           Expect::Number, Expect::Number, Expect::Number,
                                           Expect::Number};
constexpr Expect kVerdictFields[kFields] = {Expect::Any,  Expect::Text, Expect::Text, Expect::Text,
                                            Expect::Text, Expect::Any,  Expect::Any};

// The fields up to a line end outside quotes: the record as the author laid it out. The runner
// reads seven fields whatever the lines say, so a line of any other length shifts what follows.
struct Line {
    std::vector<FieldInfo> fields; // the first kKeptFields of them
    qint64 count = 0;
    Kind kind = Kind::Question;

    const FieldInfo &field(int number) const { return fields.at(std::size_t(number - 1)); }
    qint64 line() const { return fields.front().line; }
    qint64 column() const { return fields.front().column; }
    bool wellFormed() const { return count == kFields; }
};

// Reads a file once, front to back, and keeps only what later checks need: the closing records,
// the last question record, the reachable scores built as the points arrive and, when asked for,
// the points table. Memory therefore stays flat in the size of the file.
class Checker {
public:
    Checker(QIODevice &device, const Options &options) : m_device(device), m_options(options) {}
    Report run();

private:
    // Columns here are display columns: every FieldInfo is converted as its line is read.
    // Findings past Report::kMaxFindings are counted by the place in the checks that made them:
    // that is their kind.
    // Where in the checks a finding is made. The builtins, as default arguments, name the
    // caller's place. (std::source_location would too, but clang 14, which builds the fuzz
    // targets, lacks what this libstdc++ needs for it.)
    struct FindingKind {
        const char *file;
        int line;
        friend bool operator==(const FindingKind &a, const FindingKind &b)
        {
            return a.line == b.line && std::strcmp(a.file, b.file) == 0;
        }
    };
    void add(qint64 line, qint64 column, Severity severity, QString message,
             const char *file = __builtin_FILE(), int at = __builtin_LINE());
    void add(const FieldInfo &at, Severity severity, QString message,
             const char *file = __builtin_FILE(), int line = __builtin_LINE())
    {
        add(at.line, at.column, severity, std::move(message), file, line);
    }
    void finishFindings();

    Line readLine(RecordReader &reader);
    void checkField(const FieldInfo &f);
    // A line of seven fields has its fields checked; any other shifts what follows, and is
    // reported with its likely cause.
    void checkLayout(const Line &line);
    void checkFields(const Line &line);
    void reportShift(const Line &line);
    void checkMarkLookalike(const Line &line);
    void checkTypographicQuotes(const Line &line);
    void checkQuestion(const Line &line, bool first);
    void checkResult(const Line &line);
    void checkOrder(Line line);
    void takeQuestion(Line line);
    void finishOrder();
    void checkClosingScreen();
    void checkBands();

    QIODevice &m_device;
    Options m_options;
    Report m_report;
    Utf8Scan m_utf8;
    bool m_bomUtf8 = false;
    DisplayColumns *m_columns = nullptr;

    bool m_layoutError = false;
    bool m_orderError = false;
    bool m_previousBlank = false;

    enum class Phase { Questions, AfterResult, ResultInterrupted, AfterVerdict, Trailing };
    Phase m_phase = Phase::Questions;
    std::size_t m_questionCount = 0;
    std::optional<Line> m_firstQuestion;
    std::optional<Line> m_lastQuestion;
    std::vector<FieldInfo> m_spareFields;
    std::optional<Line> m_result;
    std::optional<Line> m_verdict;
    qint64 m_lastLine = 0;

    ScoreSetBuilder m_scores{m_options.scoreCap};
    qint64 m_overflowLine = 0;
    qint64 m_overflowColumn = 0;
    std::vector<QuestionPoints> m_points;
    std::optional<QuestionPoints> m_pendingRow; // Options::pointsRow: waits for its points
    qint64 m_firstShift = 0;                    // the line where records first shift
    void shiftFrom(qint64 line)
    {
        m_layoutError = true;
        if (m_firstShift == 0)
            m_firstShift = line;
    }
    void finishPoints();

    // The first kMaxFindings findings in file order, kept as a heap whose top is the last of them.
    struct Kept {
        Finding finding;
        qint64 order;
        FindingKind kind;
    };
    std::vector<Kept> m_kept;
    qint64 m_added = 0;
    struct Dropped {
        FindingKind kind;
        Severity severity;
        qint64 count;
        Finding first;
    };
    std::vector<Dropped> m_dropped;
    void drop(Kept kept);
};

// A control character other than the line ends, named for the author: it shows as nothing in an
// editor, so a finding it causes would otherwise point at nothing visible. Empty when the line
// has none.
QString invisibleBytesNote(const Line &line);
// The opening typographic quote that a field's text starts with, or none.
QChar typographicOpening(QStringView text);

} // namespace ormik::check::detail
