// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "input_channel.h"
#include "record_kind.h"

#include <QString>

namespace ormik {

inline const QString kCaptionNextQuestion = QStringLiteral("Следующий вопрос");
inline const QString kCaptionChooseNextTest = QStringLiteral("Выберите следующий тест");

// What the runner needs of the main window; the window implements it, tests use a fake.
class RunnerView {
public:
    virtual ~RunnerView() = default;

    virtual QString text() const = 0; // the text area
    virtual void setText(const QString &text) = 0;
    virtual void setOptionCaption(int option, const QString &caption) = 0; // option 0, 1 or 2
    virtual bool isOptionSelected(int option) const = 0;
    virtual void clearOptionSelection() = 0;
    virtual void setStepCaption(const QString &caption) = 0;
    // Returns false when the clipboard could not be written; the step goes on regardless.
    virtual bool setClipboardText(const QString &text) = 0;
    virtual void showResultWindow() = 0;
    virtual void repaint() = 0;
    // Tells the taker that the open test file gives no verdict, in place of one: never on the
    // clipboard, in the result window or on paper.
    virtual void showFault(const QString &message) = 0;
};

// The step that each press of the step button runs, and the state kept between steps.
class QuestionnaireRunner {
public:
    // Ways a test file can end without a verdict. The runner tells the taker instead of
    // handing on something that is not one.
    enum class Fault {
        None,
        ScoreMeetsNoCondition, // the score lies in a gap between the verdicts' bands
        NoResultRecord,        // a verdict record with no result record right before it
        NoVerdictRecord,       // the file ends right after its result record
    };

    QuestionnaireRunner(InputChannel &channel, RunnerView &view);

    // Shows the next question, scoring the answer chosen to the previous one; at the result and
    // verdict records it selects the verdict. Does nothing while no test is open, and nothing
    // more once the test has shown a fault.
    void step();

    // A new test starts from zero: no score, no thresholds, no verdicts carried over, no fault.
    void reset();

    Fault fault() const { return m_fault; }
    // What the taker reads for a fault; `score` is named where the fault is about it.
    static QString faultMessage(Fault fault, const DecimalSum &score);

    const DecimalSum &score() const { return m_score; }
    const FieldValue &threshold1() const { return m_threshold1; }
    const FieldValue &verdict(int number) const { return m_verdicts.at(std::size_t(number - 1)); }

private:
    struct StepThresholds {
        Decimal t2, t3, t4, t5;
    };
    void questionStep(const TestRecord &record);
    void verdictStep(const TestRecord &record, const StepThresholds &thresholds);
    void reportFault(Fault fault);

    InputChannel &m_channel;
    RunnerView &m_view;
    DecimalSum m_score;
    FieldValue m_threshold1;
    std::array<FieldValue, 4> m_verdicts;
    Fault m_fault = Fault::None;
};

} // namespace ormik
