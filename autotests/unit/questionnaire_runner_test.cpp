// SPDX-License-Identifier: GPL-3.0-or-later
#include "../common/fake_view.h"
#include "../common/fixtures.h"

#include "questionnaire_runner.h"

#include <QTest>

using namespace ormik;

// Feeds small questionnaire files, built as text and opened from memory as Windows-1251, to a
// QuestionnaireRunner and checks what it scores and what it tells a fake view. Run ties channel,
// view and runner together: its constructor opens the channel on the file, and press() sets the
// selected answer before each step(). The fake view logs calls made on it, so the tests can check
// order and count as well as the final text, caption and clipboard. Data tables cover whole runs,
// threshold edges and files that give no verdict; the other tests drive special cases.
Q_DECLARE_METATYPE(ormik::QuestionnaireRunner::Fault)

namespace {

// A question record: field 1 is the question, then each answer in fields 2, 4 and 6 is followed by
// its points in fields 3, 5 and 7. The points go in unquoted, so a row passes a number as it is
// and a text by bringing its own quotes.
QString q(const QString &question, const QString &p1, const QString &p2, const QString &p3)
{
    return QStringLiteral("\"%1\",\"А\",%2,\"Б\",%3,\"В\",%4\r\n").arg(question, p1, p2, p3);
}

// The record with the score limits: the word in field 1 marks it, field 2 stays empty and
// thresholds 1 to 5 fill fields 3 to 7.
QString result(const QString &t1, const QString &t2, const QString &t3, const QString &t4,
               const QString &t5)
{
    return QStringLiteral("\"Ответ\",\"\",%1,%2,%3,%4,%5\r\n").arg(t1, t2, t3, t4, t5);
}

// Verdicts 1 to 4 stand in fields 2 to 5; the two empty fields at the end make up the seven of a
// record.
const QString kVerdicts =
    QStringLiteral("\"Теперь можно нажать Ответ\",\"v1\",\"v2\",\"v3\",\"v4\",\"\",\"\"\r\n");

// A test whose only counted answer scores exactly `score`: answer 1 to the first question.
QString scoring(const QString &score, const QString &thresholds)
{
    const QStringList t = thresholds.split(u',');
    // The score sits in Q2 because an answer is scored against the record that the next press
    // reads: presses {-1, 0, -1} show Q1, add Q2's first points, then read the result and verdict
    // records.
    return q("Q1", "0", "0", "0") + q("Q2", score, "0", "0") +
           result(t[0], t[1], t[2], t[3], t[4]) + kVerdicts;
}

// What the taker reads when a file gives no verdict, around the reason.
QString faultText(const QString &why)
{
    return QStringLiteral("Этот файл теста не даёт здесь вывода: ") + why +
           QStringLiteral(". Автор теста может найти ошибку программой ormik-check.");
}

// The verdict is handed on as the main window needs it: shown in the text area, then put on the
// clipboard, and only then the result window opened, which reads the clipboard as it opens.
void verifyHandedOn(const FakeView &view, const QString &verdict)
{
    const QString shown = QStringLiteral("setText(%1)").arg(verdict);
    const QString copied = QStringLiteral("setClipboardText(%1)").arg(verdict);
    const QString log = view.calls.join(QStringLiteral(" "));
    // A failed check returns from this helper only; the calling test goes on to its own checks but
    // still counts as failed.
    QVERIFY2(view.inOrder({shown, copied, QStringLiteral("showResultWindow()")}), qPrintable(log));
    QVERIFY2(view.inOrder({shown, QStringLiteral("repaint()")}), qPrintable(log));
    // The order alone would also hold if a step were done twice, so the counts rule out a second
    // window, repaint or copy.
    QCOMPARE(view.count(QStringLiteral("showResultWindow()")), 1);
    QCOMPARE(view.count(QStringLiteral("repaint()")), 1);
    QCOMPARE(view.count(copied), 1);
    QCOMPARE(view.shown, verdict);
}

// A question for each of `points`, each answered with its first answer; `selections` for Run.
QString answeredWith(const QStringList &points, const QString &thresholds)
{
    const QStringList t = thresholds.split(u',');
    // Q0 is read by the first press, with nothing selected, so points[0] belongs to Q1 and is
    // added by the second press.
    QString file = q("Q0", "0", "0", "0");
    for (qsizetype i = 0; i < points.size(); ++i)
        file += q(QStringLiteral("Q%1").arg(i + 1), points[i], "0", "0");
    return file + result(t[0], t[1], t[2], t[3], t[4]) + kVerdicts;
}

// One press to show Q0, one for each question after it and one to read the result and verdict
// records: firstAnswers(3) gives {-1, 0, 0, 0, -1}.
QList<int> firstAnswers(qsizetype questions)
{
    QList<int> selections{-1};
    selections += QList<int>(questions, 0);
    return selections << -1;
}

// One questionnaire under test. The order of the members matters: they are built as declared, and
// runner is given channel and view, so both must stand above it.
struct Run {
    InputChannel channel;
    FakeView view;
    QuestionnaireRunner runner{channel, view};

    explicit Run(const QString &file)
    {
        QVERIFY(channel.open(fixtures::buffer(fixtures::cp1251(file)), "t.tst") ==
                InputChannel::OpenError::None);
    }
    // Selects each answer (0, 1, 2; -1 for none) and presses the step button after it.
    void press(const QList<int> &selections)
    {
        for (int s : selections) {
            // Set before step(), which takes the selection of the moment. The runner clears the
            // selection when it shows a question, so each press has to set it anew.
            view.selected = s;
            runner.step();
        }
    }
};

} // namespace

class QuestionnaireRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void wholeRuns_data();
    void wholeRuns();
    void verdictBands_data();
    void verdictBands();
    void questionShowsItsAnswers();
    void noOptionEverSelected();
    void faultyFiles_data();
    void faultyFiles();
    void pressesAfterTheVerdict();
    void recordsAfterTheVerdict();
    void closedChannelChangesNothing();
    void emptyFileSetsOnlyTheCaption();
    void clipboardFailureStillShowsVerdict();
    void resetStartsFromZero();
};

void QuestionnaireRunnerTest::wholeRuns_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<int>>("selections");
    QTest::addColumn<QString>("score");
    QTest::addColumn<QString>("verdict");

    const QString threeQuestions = q("Q1", "1", "2", "3") + q("Q2", "10", "20", "30") +
                                   q("Q3", "100", "200", "300") +
                                   result("0", "0", "1000", "1000", "1000") + kVerdicts;
    // The presses read Q1 with no choice, Q2 with answer 1 (10 points), Q3 with answer 2 (200) and
    // the result record with answer 3, which no question is left to score: 10 + 200 = 210.
    QTest::newRow("answer k is scored with record k+1, the last answer not at all")
        << threeQuestions << QList<int>{-1, 0, 1, 2} << "210"
        << "v2";
    // Answer 3 is already selected when Q1 is read, so Q1's third points count too: 3 + 10 + 200 =
    // 213.
    QTest::newRow("an answer selected before the first record counts with its points")
        << threeQuestions << QList<int>{2, 0, 1, 2} << "213"
        << "v2";
    // One press is enough, because after the result record the runner goes straight on to the
    // verdict record. The score is still 0, below t1 = 10.
    QTest::newRow("only the result and verdict records give a verdict at once")
        << result("10", "10", "20", "20", "30") + kVerdicts << QList<int>{-1} << "0"
        << "v1";
    // In binary floating point 0.1 + 0.2 comes out slightly above 0.3, which would show in the
    // score's text.
    QTest::newRow("decimal points add exactly")
        << q("Q1", "0", "0", "0") + q("Q2", "0.1", "0", "0") + q("Q3", "0.2", "0", "0") +
               result("0.3", "0.3", "0.3", "0.3", "0.3") + kVerdicts
        << QList<int>{-1, 0, 0, -1} << "0.3"
        << "v4";
    QTest::newRow("a text score counts as 0")
        << q("Q1", "0", "0", "0") + q("Q2", "\"пять\"", "0", "0") +
               result("1", "1", "2", "2", "3") + kVerdicts
        << QList<int>{-1, 0, -1} << "0"
        << "v1";
    // With the four texts as 0, a score of 5 reaches t4 = 0 but not t5 = 10, hence the third
    // verdict.
    QTest::newRow("a text threshold counts as 0")
        << q("Q1", "0", "0", "0") + q("Q2", "5", "0", "0") + result("x", "x", "x", "x", "10") +
               kVerdicts
        << QList<int>{-1, 0, -1} << "5"
        << "v3";
    // If the blank lines counted as a record, the runner would read on after the verdict and could
    // replace the shown text.
    QTest::newRow("blank lines after the verdict keep it")
        << scoring("25", "10,10,20,20,30") + "\r\n\r\n   \r\n"
        << QList<int>{-1, 0, -1} << "25"
        << "v3";
    // Thresholds of 0 give a score of 0 the fourth verdict, the one that spans two lines.
    QTest::newRow("a verdict on several lines")
        << q("Q1", "0", "0", "0") + result("0", "0", "0", "0", "0") +
               "\"Теперь можно нажать Ответ\",\"a\",\"b\",\"c\",\"строка 1\r\nстрока 2\",,\r\n"
        << QList<int>{-1, -1} << "0"
        << "строка 1\r\nстрока 2";
    QTest::newRow("negative points")
        << scoring("-3", "-4,-4,1,1,6") << QList<int>{-1, 0, -1} << "-3"
        << "v2";

    // Far past what one field can hold, a sum stays exact, both on its way and where it ends.
    const QString largest = QStringLiteral("999999999999999999");
    // Twelve times 999999999999999999 is 11999999999999999988, so each list takes the running
    // total far out on its side of zero before the other brings it back.
    const QStringList up(12, largest), down(12, u'-' + largest);
    QTest::newRow("twelve of the largest points up and twelve down total exactly 0")
        << answeredWith(up + down, "-1,-1,1,1,2") << firstAnswers(24) << "0"
        << "v2";
    QTest::newRow("twelve down and twelve up total exactly 0")
        << answeredWith(down + up, "-1,-1,1,1,2") << firstAnswers(24) << "0"
        << "v2";
    QTest::newRow("twelve of the largest points up")
        << answeredWith(up, "-1,-1,1,1," + largest) << firstAnswers(12) << "11999999999999999988"
        << "v4";
    QTest::newRow("twelve of the largest points down")
        << answeredWith(down, "-1,-1,1,1,2") << firstAnswers(12) << "-11999999999999999988"
        << "v1";
    QTest::newRow("a sum past a field's range keeps its fraction")
        << answeredWith({"-999999999999999999.25", "-999999999999999999.25", "-0.25"},
                        "-1,-1,1,1,2")
        << firstAnswers(3) << "-1999999999999999998.75"
        << "v1";
    QTest::newRow("a sum just one block out, negative, shows its zeros")
        << answeredWith({"-999999999999999999", "-1"}, "-1,-1,1,1,2") << firstAnswers(2)
        << "-1000000000000000000"
        << "v1";
    QTest::newRow("a sum one block out and a little back")
        << answeredWith({"999999999999999999", "1", "0.5"}, "-1,-1,1,1,2") << firstAnswers(3)
        << "1000000000000000000.5"
        << "v4";
}

void QuestionnaireRunnerTest::wholeRuns()
{
    QFETCH(QString, file);
    QFETCH(QList<int>, selections);
    QFETCH(QString, score);
    QFETCH(QString, verdict);

    Run run(file);
    run.press(selections);
    QCOMPARE(run.runner.score().toString(), score);
    verifyHandedOn(run.view, verdict);
    QCOMPARE(run.view.clipboard, verdict);
    QCOMPARE(run.view.stepCaption, QStringLiteral("Выберите следующий тест"));
}

void QuestionnaireRunnerTest::verdictBands_data()
{
    QTest::addColumn<QString>("thresholds");
    QTest::addColumn<QString>("score");
    QTest::addColumn<QString>("shown");

    // These bands meet: t1 = t2 and t3 = t4, so a score below 10 gets v1, from 10 to under 20 v2,
    // from 20 to under 30 v3, and from 30 on v4.
    const QString meeting = "10,10,20,20,30";
    QTest::newRow("below the first band") << meeting << "5"
                                          << "v1";
    QTest::newRow("lower edge of band 2") << meeting << "10"
                                          << "v2";
    QTest::newRow("top of band 2") << meeting << "19"
                                   << "v2";
    QTest::newRow("lower edge of band 3") << meeting << "20"
                                          << "v3";
    QTest::newRow("top of band 3") << meeting << "29"
                                   << "v3";
    QTest::newRow("lower edge of band 4") << meeting << "30"
                                          << "v4";
    QTest::newRow("far above") << meeting << "100"
                               << "v4";
    const QString gapped = "10,15,20,25,30";
    // 22 is past t3 = 20 and still gets verdict 2, because it reaches t2 = 15 and not t4 = 25; t3
    // does not close band 2 here.
    QTest::newRow("above threshold 2 with condition 3 failing") << gapped << "22"
                                                                << "v2";
    QTest::newRow("above threshold 4") << gapped << "27"
                                       << "v3";
}

void QuestionnaireRunnerTest::verdictBands()
{
    QFETCH(QString, thresholds);
    QFETCH(QString, score);
    QFETCH(QString, shown);

    Run run(scoring(score, thresholds));
    run.press({-1, 0, -1});
    QCOMPARE(run.runner.score().toString(), score);
    verifyHandedOn(run.view, shown);
    QCOMPARE(run.view.clipboard, shown);
}

void QuestionnaireRunnerTest::questionShowsItsAnswers()
{
    Run run(QStringLiteral("\"Как спите?\",\"Хорошо\",1,\"Плохо\",2,\"По-разному\",3\r\n") +
            result("1", "1", "2", "2", "3") + kVerdicts);
    run.view.selected = 1;
    run.runner.step();
    QCOMPARE(run.view.shown, QStringLiteral("Как спите?"));
    QCOMPARE(run.view.captions[0], QStringLiteral("Хорошо"));
    QCOMPARE(run.view.captions[1], QStringLiteral("Плохо"));
    QCOMPARE(run.view.captions[2], QStringLiteral("По-разному"));
    // The choice is cleared once it has been scored, otherwise the old answer would carry over to
    // the next press.
    QCOMPARE(run.view.selected, -1);
    QCOMPARE(run.view.stepCaption, QStringLiteral("Следующий вопрос"));
    QCOMPARE(run.runner.score().toString(), QStringLiteral("2"));
}

void QuestionnaireRunnerTest::noOptionEverSelected()
{
    Run run(scoring("7", "1,1,2,2,3"));
    run.press({-1, -1, -1});
    QCOMPARE(run.runner.score(), Decimal());
    QCOMPARE(run.view.shown, QStringLiteral("v1"));
}

void QuestionnaireRunnerTest::faultyFiles_data()
{
    using Fault = QuestionnaireRunner::Fault;
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<int>>("selections");
    // Fault can serve as a column, and be fetched again by QFETCH, because it is declared to Qt's
    // metatype system at the top.
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("why"); // the reason, as the taker reads it

    const QString noBand =
        QStringLiteral("набранные баллы (%1) не подходят ни к одному из его выводов");
    const QString noResult =
        QStringLiteral("перед его выводами нет записи «Ответ» с границами баллов");
    const QString noVerdicts = QStringLiteral("после записи «Ответ» в нём нет выводов");

    // 12 is not below t1 = 10 and does not reach t2 = 15, so neither verdict 1 nor a later one
    // fits.
    QTest::newRow("a score in a gap between the bands")
        << scoring("12", "10,15,20,25,30") << QList<int>{-1, 0, -1} << Fault::ScoreMeetsNoCondition
        << noBand.arg("12");
    // Condition 1 is "below t1": a score on t1 where t2 lies higher meets none.
    QTest::newRow("a score exactly on threshold 1 below threshold 2")
        << scoring("10", "10,15,20,25,30") << QList<int>{-1, 0, -1} << Fault::ScoreMeetsNoCondition
        << noBand.arg("10");
    QTest::newRow("a decimal score in a gap is named as it adds up")
        << scoring("0.5", "0,1,2,3,4") << QList<int>{-1, 0, -1} << Fault::ScoreMeetsNoCondition
        << noBand.arg("0.5");
    // The two extra presses have answer 1 selected, so reading on after the fault would show the
    // added question in place of the message.
    QTest::newRow("a gap, and records after the verdict record are not read")
        << scoring("12", "10,15,20,25,30") + q("Лишний", "1", "1", "1")
        << QList<int>{-1, 0, -1, 0, 0} << Fault::ScoreMeetsNoCondition << noBand.arg("12");
    QTest::newRow("a verdict record with no result record in the file")
        << q("Q1", "0", "0", "0") + kVerdicts << QList<int>{-1, 0} << Fault::NoResultRecord
        << noResult;
    // The file has a result record, but it counts only when the verdict record follows it
    // directly; here Q2 stands in between.
    QTest::newRow("a question between the result record and the verdict record")
        << q("Q1", "0", "0", "0") + result("5", "5", "10", "10", "20") + q("Q2", "0", "0", "0") +
               kVerdicts
        << QList<int>{-1, -1, -1} << Fault::NoResultRecord << noResult;
    QTest::newRow("the file ends after its result record")
        << q("Q1", "0", "0", "0") + result("1", "1", "2", "2", "3") << QList<int>{-1, 0}
        << Fault::NoVerdictRecord << noVerdicts;
    QTest::newRow("only a result record") << result("1", "1", "2", "2", "3") << QList<int>{-1}
                                          << Fault::NoVerdictRecord << noVerdicts;
}

// A file that gives no verdict says so in the text area and hands nothing on as a verdict: the
// clipboard keeps what it held and the result window stays closed. Later presses change nothing.
void QuestionnaireRunnerTest::faultyFiles()
{
    using Fault = QuestionnaireRunner::Fault;
    QFETCH(QString, file);
    QFETCH(QList<int>, selections);
    QFETCH(Fault, fault);
    QFETCH(QString, why);

    Run run(file);
    run.view.clipboard = "older text";
    run.press(selections);
    QCOMPARE(run.runner.fault(), fault);
    const QString message = faultText(why);
    QCOMPARE(run.view.faults, QStringList{message});
    QCOMPARE(run.view.shown, message);
    QCOMPARE(run.view.clipboard, QStringLiteral("older text"));
    const QString log = run.view.calls.join(QStringLiteral(" "));
    QVERIFY2(!log.contains(QStringLiteral("setClipboardText(")), qPrintable(log));
    QCOMPARE(run.view.count(QStringLiteral("showResultWindow()")), 0);
    QCOMPARE(run.view.stepCaption, QStringLiteral("Выберите следующий тест"));
    QVERIFY2(run.view.inOrder(
                 {QStringLiteral("showFault(%1)").arg(message), QStringLiteral("repaint()")}),
             qPrintable(log));

    // Later presses are judged by the log: not one call may be added, not even one that sets the
    // same caption or text again.
    const qsizetype before = run.view.calls.size();
    run.press({0, -1});
    QCOMPARE(run.view.calls.mid(before), QStringList());
    QCOMPARE(run.view.shown, message);

    // A new test starts free of the fault.
    run.runner.reset();
    QCOMPARE(run.runner.fault(), Fault::None);
    run.channel.close();
    QVERIFY(run.channel.open(fixtures::buffer(fixtures::cp1251(scoring("5", "10,10,20,20,30"))),
                             "b") == InputChannel::OpenError::None);
    // The log still holds the repaint() of the fault message, and verifyHandedOn() accepts exactly
    // one.
    run.view.calls.clear();
    run.press({-1, 0, -1});
    verifyHandedOn(run.view, QStringLiteral("v1"));
    QCOMPARE(run.view.clipboard, QStringLiteral("v1"));
}

void QuestionnaireRunnerTest::pressesAfterTheVerdict()
{
    Run verdictShown(scoring("5", "1,1,2,2,3"));
    verdictShown.press({-1, 0, -1});
    QCOMPARE(verdictShown.view.shown, QStringLiteral("v4"));
    // A press at the end of the file sets the caption for questions again but leaves the verdict
    // in place and opens no second result window. After a fault, in contrast, a press makes no
    // call at all.
    verdictShown.press({-1});
    QCOMPARE(verdictShown.view.stepCaption, QStringLiteral("Следующий вопрос"));
    QCOMPARE(verdictShown.view.shown, QStringLiteral("v4"));
    QCOMPARE(verdictShown.view.count(QStringLiteral("showResultWindow()")), 1);
}

void QuestionnaireRunnerTest::recordsAfterTheVerdict()
{
    Run run(q("Q1", "0", "0", "0") + result("1", "1", "2", "2", "3") + kVerdicts +
            q("Лишний", "7", "8", "9"));
    // The second press reads the result record, gives v1 for a score of 0, and then goes on in the
    // same press to the extra question, whose third points, 9, are added for the selected answer
    // 3. The clipboard keeps the verdict chosen before that.
    run.press({-1, 2});
    QCOMPARE(run.view.shown, QStringLiteral("Лишний"));
    QCOMPARE(run.view.clipboard, QStringLiteral("v1"));
    QCOMPARE(run.view.stepCaption, QStringLiteral("Следующий вопрос"));
    QCOMPARE(run.runner.score().toString(), QStringLiteral("9"));
}

void QuestionnaireRunnerTest::closedChannelChangesNothing()
{
    InputChannel channel;
    FakeView view;
    QuestionnaireRunner runner(channel, view);
    runner.step();
    QCOMPARE(view.stepCaption, QStringLiteral("Начать тестирование"));
    QCOMPARE(view.shown, QStringLiteral("start notice"));
}

void QuestionnaireRunnerTest::emptyFileSetsOnlyTheCaption()
{
    // Braces are needed: with parentheses, Run run(QString()) would declare a function.
    Run run{QString()};
    run.press({-1});
    // The channel is open but holds no record, so unlike with a closed channel the caption
    // changes, while the text stays.
    QCOMPARE(run.view.stepCaption, QStringLiteral("Следующий вопрос"));
    QCOMPARE(run.view.shown, QStringLiteral("start notice"));
}

void QuestionnaireRunnerTest::clipboardFailureStillShowsVerdict()
{
    Run run(scoring("5", "1,1,2,2,3"));
    run.view.clipboard = "older text";
    run.view.clipboardWritable = false;
    run.press({-1, 0, -1});
    QCOMPARE(run.view.shown, QStringLiteral("v4"));
    QCOMPARE(run.view.clipboard, QStringLiteral("older text"));
    // The copy was asked for and failed; the result window opens all the same, after it.
    QVERIFY2(
        run.view.inOrder({QStringLiteral("setText(v4)"), QStringLiteral("setClipboardText(v4)"),
                          QStringLiteral("showResultWindow()")}),
        qPrintable(run.view.calls.join(QStringLiteral(" "))));
    QCOMPARE(run.view.stepCaption, QStringLiteral("Выберите следующий тест"));
}

void QuestionnaireRunnerTest::resetStartsFromZero()
{
    Run run(scoring("25", "10,10,20,20,30"));
    run.press({-1, 0, 0}); // the last choice stays selected after the verdict
    QCOMPARE(run.runner.score().toString(), QStringLiteral("25"));
    run.runner.reset();
    // Score, threshold and verdicts of the first file must all be gone. A leftover score would
    // turn the 5 below into 25 + 5 = 30, which reaches t5 = 30 and gives v4 instead of v1.
    QCOMPARE(run.runner.score(), Decimal());
    QVERIFY(run.runner.threshold1().isEmpty());
    for (int n = 1; n <= 4; ++n)
        QVERIFY(run.runner.verdict(n).isEmpty());

    run.channel.close();
    QVERIFY(run.channel.open(fixtures::buffer(fixtures::cp1251(scoring("5", "10,10,20,20,30"))),
                             "b") == InputChannel::OpenError::None);
    run.view.selected = -1; // the chooser clears the selection when it arms a new test
    run.press({-1, 0, -1});
    QCOMPARE(run.runner.score().toString(), QStringLiteral("5"));
    QCOMPARE(run.view.shown, QStringLiteral("v1"));
}

QTEST_GUILESS_MAIN(QuestionnaireRunnerTest)
#include "questionnaire_runner_test.moc"
