// SPDX-License-Identifier: GPL-3.0-or-later
// One press of the step button, without the window: read a question record, show it, score.
#include "questionnaire_generator.h"
#include "questionnaire_runner.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kQuestions = 10000;

// Keeps what a window keeps, the texts and the selection, and nothing more: the tests' fake view
// also logs every call, and a log that grows over millions of steps would be the figure.
class StateView : public ormik::RunnerView {
public:
    int selected = -1;

    QString text() const override { return m_shown; }
    void setText(const QString &text) override { m_shown = text; }
    void setOptionCaption(int option, const QString &caption) override
    {
        m_captions[option] = caption;
    }
    bool isOptionSelected(int option) const override { return selected == option; }
    void clearOptionSelection() override { selected = -1; }
    void setStepCaption(const QString &caption) override { m_stepCaption = caption; }
    bool setClipboardText(const QString &) override { return true; }
    void showResultWindow() override {}
    void repaint() override {}
    void showFault(const QString &message) override { m_shown = message; }

private:
    QString m_shown;
    QString m_captions[3];
    QString m_stepCaption;
};

void BM_Step(benchmark::State &state)
{
    static const QByteArray bytes = [] {
        QuestionnaireGenerator generator(7);
        QByteArray b;
        for (int i = 0; i < kQuestions; ++i)
            b.append(generator.questionRecord());
        return b;
    }();

    ormik::InputChannel channel;
    StateView view;
    ormik::QuestionnaireRunner runner(channel, view);
    auto rewind = [&] {
        channel.close();
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        channel.open(std::move(buffer), QStringLiteral("bench"));
        runner.reset();
    };
    rewind();
    // Every step reads exactly one question record, so the file is rewound after kQuestions steps
    // rather than by asking the channel, which would add its end test to the figure.
    int left = kQuestions;
    int option = 0;
    for (auto _ : state) {
        if (left-- == 0) {
            state.PauseTiming();
            rewind();
            left = kQuestions - 1;
            state.ResumeTiming();
        }
        view.selected = option; // an answer chosen each time, so the step also scores
        option = (option + 1) % 3;
        runner.step();
    }
    // The question step scores the selected answer and then clears the selection; points of 0
    // are common, so the score itself cannot tell.
    if (view.selected != -1)
        state.SkipWithError("the last step ran no question step");
}
BENCHMARK(BM_Step)->Unit(benchmark::kNanosecond);

} // namespace
