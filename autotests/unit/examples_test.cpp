// SPDX-License-Identifier: GPL-3.0-or-later
// Takes every sample test with the answers listed in examples/answers.txt and checks the score
// and the verdict, so a sample that cannot reach one of its verdicts never ships.
#include "../common/fake_view.h"

#include "questionnaire_runner.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

using namespace ormik;

namespace {

// The lines of examples/answers.txt: file, answers (digits 1 to 3), final score, verdict number.
QList<QStringList> answerCases()
{
    // Stays empty when the file cannot be opened; answers_data() then fails on its check instead
    // of passing without a row.
    QList<QStringList> cases;
    QFile list(QStringLiteral(ORMIK_EXAMPLES "/answers.txt"));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return cases;
    while (!list.atEnd()) {
        // simplified() drops the line end and joins runs of blanks, so "a.tst  123 5 2" gives four
        // parts. Lines with any other number of parts are skipped.
        const QStringList parts = QString::fromUtf8(list.readLine()).simplified().split(u' ');
        if (parts.size() == 4)
            cases.append(parts);
    }
    return cases;
}

} // namespace

// Both tests read the same list: answers() plays each line through a QuestionnaireRunner with a
// FakeView in place of the window, and the other test checks that the list leaves no verdict out.
class ExamplesTest : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void everyVerdictOfEverySampleIsCovered();
};

void ExamplesTest::answers_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("score");
    QTest::addColumn<int>("verdict");

    const QList<QStringList> cases = answerCases();
    QVERIFY(!cases.isEmpty());
    for (const QStringList &parts : cases) {
        QTest::addRow("%s %s", qPrintable(parts[0]), qPrintable(parts[1]))
            << parts[0] << parts[1] << parts[2] << parts[3].toInt();
    }
}

void ExamplesTest::answers()
{
    QFETCH(QString, file);
    QFETCH(QString, answers);
    QFETCH(QString, score);
    QFETCH(int, verdict);

    // The runner is built on the channel and the view, so both are declared before it and outlive
    // it.
    InputChannel channel;
    QCOMPARE(channel.open(QDir(QStringLiteral(ORMIK_EXAMPLES)).filePath(file)),
             InputChannel::OpenError::None);
    FakeView view;
    QuestionnaireRunner runner(channel, view);
    runner.step(); // the first question
    // Digits count from 1 and the view's selection from 0, so '3' selects 2. The caption is
    // checked before each step, so a list with too many answers fails here. Two answers take four
    // steps: one to open, two to answer, one to close.
    for (const QChar answer : answers) {
        QCOMPARE(view.stepCaption, QStringLiteral("Следующий вопрос"));
        view.selected = answer.digitValue() - 1;
        runner.step();
    }
    runner.step(); // the closing record's answer does not count
    QCOMPARE(runner.score().toString(), score);
    QCOMPARE(view.stepCaption, QStringLiteral("Выберите следующий тест"));
    QVERIFY(!runner.verdict(verdict).text().isEmpty());
    QCOMPARE(view.shown, runner.verdict(verdict).text());
    QCOMPARE(view.clipboard, view.shown);
    // Nothing may be left unread in the sample after its verdict.
    QVERIFY(channel.atEnd());
}

void ExamplesTest::everyVerdictOfEverySampleIsCovered()
{
    QSet<QString> covered;
    // Joins file and verdict into one key, such as "a.tst#2".
    for (const QStringList &parts : answerCases())
        covered.insert(parts[0] + u'#' + parts[3]);
    const QStringList samples =
        QDir(QStringLiteral(ORMIK_EXAMPLES)).entryList({"*.tst"}, QDir::Files);
    // Without this a wrong folder would give an empty list, and the loops below would pass having
    // checked nothing.
    QVERIFY(samples.size() >= 3);
    for (const QString &sample : samples)
        for (int v = 1; v <= 4; ++v)
            QVERIFY2(covered.contains(sample + u'#' + QString::number(v)),
                     qPrintable(sample + " verdict " + QString::number(v)));
}

QTEST_GUILESS_MAIN(ExamplesTest)
#include "examples_test.moc"
