// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's model of a test: points move between an answer and the record after it, a file
// opened and saved gives the same records, thresholds not in the bands form stay as written,
// texts and numbers the file cannot hold are refused, and a failed save keeps the old file.
#include "../common/fixtures.h"

#include "checker.h"
#include "cp1251.h"
#include "draft_file.h"
#include "guide_place.h"
#include "input_channel.h"
#include "questionnaire_draft.h"
#include "save_place.h"
#include "score_spread.h"
#include "text_rules.h"

#include <QDirIterator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ormik;
using namespace ormik::editor;

// Sends the editor's draft through the parts a finished file meets: it is written to bytes, read
// back as records, given to the checker and compared with what came out. Small drafts come from
// draftWithPoints(), while the round trip takes files from the example and corpus folders the
// build names through macros. Other tests set the score spread against a count made by trying
// every answer, check what may be typed, and save into temporary folders. The failed save lowers a
// limit of the whole process and has to put it back.
Q_DECLARE_METATYPE(ormik::editor::DraftPlace::Part)

namespace {

// Reads with RecordReader directly, so the records compared do not pass through the draft code
// under test. The device owns the buffer and the reader gets a bare pointer, so the device must
// live until the loop ends.
std::vector<TestRecord> readRecords(const QByteArray &bytes)
{
    auto device = fixtures::buffer(bytes);
    RecordReader reader(device.get());
    std::vector<TestRecord> records;
    while (!reader.atEnd())
        records.push_back(reader.readRecord());
    return records;
}

// A file that cannot be opened gives the same empty array as an empty file, so a caller can rely
// on it only when it expects contents.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Questions with the given points, answers named after their question and number.
QuestionnaireDraft draftWithPoints(const std::vector<std::array<const char *, 3>> &points)
{
    // newDraft() supplies the parts not set here, such as the closing screen. Its own questions
    // are removed so that the table alone decides how many there are.
    QuestionnaireDraft d = QuestionnaireDraft::newDraft();
    d.questions.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
        Question q;
        // The texts count from 1 and the arrays from 0, so questions[1].answers[2] reads "Ответ
        // 2.3".
        q.text = textValue(QStringLiteral("Вопрос %1").arg(i + 1));
        for (std::size_t k = 0; k < 3; ++k)
            q.answers[k] = {textValue(QStringLiteral("Ответ %1.%2").arg(i + 1).arg(k + 1)),
                            numberValue(QString::fromLatin1(points[i][k]))};
        d.questions.push_back(q);
    }
    d.verdicts = {textValue(QStringLiteral("мало")), textValue(QStringLiteral("средне")),
                  textValue(QStringLiteral("много")), textValue(QStringLiteral("очень много"))};
    return d;
}

} // namespace

class QuestionnaireDraftTest : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void theCorpusHoldsTestsThatOpen();
    void pointsMoveToTheFollowingRecord();
    void thresholds_data();
    void thresholds();
    void refusedFiles_data();
    void refusedFiles();
    void utf8WithoutBomIsReadOnlyWhenAsked();
    void openFailureIsWordedAsInTheProgram_data();
    void openFailureIsWordedAsInTheProgram();
    void textRules_data();
    void textRules();
    void typedNumbers_data();
    void typedNumbers();
    void findingsPointAtTheQuestion();
    void spreadCountsCombinations();
    void spreadAgreesWithEveryWayOfAnswering_data();
    void spreadAgreesWithEveryWayOfAnswering();
    void spreadOfALongTest_data();
    void spreadOfALongTest();
    void fieldsByReference();
    void theGuideFromTheBuildOrTheInstallation();
    void aFileTooLargeIsRefused();
    void saveStartsInAWritableFolder_data();
    void saveStartsInAWritableFolder();
    void saveReplacesTheFile();
    void failedSaveKeepsTheOldFile();
};

void QuestionnaireDraftTest::roundTrip_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("sample");
    QDirIterator examples(QStringLiteral(ORMIK_EXAMPLES), {QStringLiteral("*.tst")}, QDir::Files);
    // Each example file becomes a row marked as a sample, which must open and come back byte for
    // byte.
    while (examples.hasNext()) {
        const QString path = examples.next();
        QTest::addRow("sample %s", qPrintable(examples.fileName())) << path << true;
    }
    QDirIterator corpus(QStringLiteral(ORMIK_FUZZ_CORPUS), QDir::Files,
                        QDirIterator::Subdirectories);
    while (corpus.hasNext()) {
        const QString path = corpus.next();
        // The path below the corpus folder names the row, since two subfolders may hold files of
        // the same name.
        QTest::addRow("corpus %s",
                      qPrintable(QDir(QStringLiteral(ORMIK_FUZZ_CORPUS)).relativeFilePath(path)))
            << path << false;
    }
}

// Opened and saved unchanged, a test gives the runner the same records; saved again, the
// canonical form comes back byte for byte. The samples are written in that form already.
void QuestionnaireDraftTest::roundTrip()
{
    QFETCH(QString, path);
    QFETCH(bool, sample);
    const QByteArray original = readAll(path);
    const OpenedDraft opened = readDraft(original);
    if (!opened.draft) {
        // A sample that does not open is a failure and prints the reader's reason; a corpus file
        // that does not open is passed over.
        QVERIFY2(!sample, qPrintable(opened.error));
        return; // not a test the editor opens: nothing to keep
    }
    const auto saved = opened.draft->toBytes();
    QVERIFY(saved);
    // Records are compared here, not bytes, because a corpus file may spell the same records in
    // another way than the canonical form.
    QVERIFY(readRecords(*saved) == readRecords(original));
    const OpenedDraft again = readDraft(*saved);
    QVERIFY2(again.draft, qPrintable(again.error));
    QVERIFY(*again.draft == *opened.draft);
    QCOMPARE(again.draft->toBytes().value(), *saved);
    if (sample)
        QCOMPARE(*saved, original);
}

void QuestionnaireDraftTest::theCorpusHoldsTestsThatOpen()
{
    // Else the round trip above would pass over the corpus without trying a single file of it.
    QDirIterator corpus(QStringLiteral(ORMIK_FUZZ_CORPUS), QDir::Files,
                        QDirIterator::Subdirectories);
    // Stays false when the folder is empty or missing too, so a wrong corpus path fails here.
    bool opened = false;
    while (corpus.hasNext() && !opened)
        opened = readDraft(readAll(corpus.next())).draft.has_value();
    QVERIFY(opened);
}

// Each record's points go to the answer before it: answers 1, 2 and 3 to Q1, Q2 and Q3 score
// Q2's field 3 and Q3's field 5.
void QuestionnaireDraftTest::pointsMoveToTheFollowingRecord()
{
    // Each question uses its own power of ten, so a value found in a record tells which question
    // it came from.
    const QuestionnaireDraft d =
        draftWithPoints({{"1", "2", "3"}, {"10", "20", "30"}, {"100", "200", "300"}});
    const std::vector<TestRecord> records = d.records();
    QCOMPARE(records.size(), std::size_t(6)); // 3 questions, closing screen, result, verdict
    // A record holds its text in field 1 and then three pairs of answer and points, which puts the
    // points in fields 3, 5 and 7.
    const auto points = [&](std::size_t r) {
        return QStringList{records[r].field(3).text(), records[r].field(5).text(),
                           records[r].field(7).text()};
    };
    // No question comes before the first record, so it has no points to carry and holds zeros.
    QCOMPARE(points(0), QStringList({"0", "0", "0"}));
    QCOMPARE(points(1), QStringList({"1", "2", "3"}));
    QCOMPARE(points(2), QStringList({"10", "20", "30"}));
    // The last question's points need a record after it; the closing screen provides it.
    QCOMPARE(points(3), QStringList({"100", "200", "300"}));
    QCOMPARE(records[3].field(1).text(),
             QStringLiteral("Тест окончен. Нажмите кнопку, чтобы узнать результат."));
    QCOMPARE(records[1].field(1).text(), QStringLiteral("Вопрос 2"));

    QString why;
    const auto back = QuestionnaireDraft::fromRecords(records, why);
    QVERIFY2(back, qPrintable(why));
    QVERIFY(*back == d);
    // Reading has to undo the shift: 30 stands in field 7 of the third record and returns to the
    // third answer of the second question.
    QCOMPARE(back->questions[1].answers[2].points.text(), QStringLiteral("30"));
}

void QuestionnaireDraftTest::thresholds_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("bands");
    // The form with a = 10, b = 20 and c = 30: the two inner limits are each written twice, as the
    // end of one band and the start of the next.
    QTest::newRow("bands that meet") << "\"Ответ\",\"\",10,10,20,20,30" << true;
    QTest::newRow("gaps between the bands") << "\"Ответ\",\"\",10,15,20,25,30" << false;
    // Equal as numbers, but a single limit could not be written back in two spellings, so the
    // thresholds are kept as they stand.
    QTest::newRow("equal but written differently") << "\"Ответ\",\"\",10,10.0,20,20,30" << false;
    QTest::newRow("descending") << "\"Ответ\",\"\",30,30,20,20,10" << false;
    QTest::newRow("an empty threshold") << "\"Ответ\",\"\",,,20,20,30" << false;
}

// Thresholds of any other form than a < b < c open as written and are written back exactly.
void QuestionnaireDraftTest::thresholds()
{
    QFETCH(QString, result);
    QFETCH(bool, bands);
    // Puts the row's result record into a complete file: a question, a closing record with its
    // points, the result and the verdicts. The text is in canonical form already, so the saved
    // bytes can be compared with it directly.
    const QByteArray file = fixtures::cp1251(
        QStringLiteral("\"В\",\"а\",0,\"б\",0,\"в\",0\r\n\"Конец\",\"г\",1,\"г\",2,\"г\",3\r\n") +
        result + QStringLiteral("\r\n\"Теперь можно нажать Ответ\",\"1\",\"2\",\"3\",\"4\",,\r\n"));
    const OpenedDraft opened = readDraft(file);
    QVERIFY2(opened.draft, qPrintable(opened.error));
    QCOMPARE(opened.draft->bands().has_value(), bands);
    // Checked for each row, bands or not: opening and saving must not tidy up the thresholds.
    QCOMPARE(opened.draft->toBytes().value(), file);
}

void QuestionnaireDraftTest::refusedFiles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    const QString verdict =
        QStringLiteral("\"Теперь можно нажать Ответ\",\"1\",\"2\",\"3\",\"4\",,\r\n");
    // Valid by itself. The rows that use it spoil the order of the records or the question part
    // before it.
    const QString result = QStringLiteral("\"Ответ\",,1,1,2,2,3\r\n");
    QTest::newRow("no result record")
        << QStringLiteral("\"В\",\"а\",0,\"б\",0,\"в\",0\r\n") << "нет записи результата";
    QTest::newRow("verdict first") << verdict + result << "раньше записи результата";
    QTest::newRow("records after the verdict")
        << result + verdict + QStringLiteral("\"В\",\"а\",0,\"б\",0,\"в\",0\r\n")
        << "есть ещё записи";
    // The bad value stands in the second record because points there belong to an answer of the
    // first question.
    QTest::newRow("points that are text")
        << QStringLiteral(
               "\"В\",\"а\",0,\"б\",0,\"в\",0\r\n\"Г\",\"а\",1,\"б\",\"два\",\"в\",3\r\n") +
               result + verdict
        << "не число";
    // The comma makes eight fields where a record has seven. The last one, 3, starts the next
    // record and pushes "Ответ" into its second field, where it no longer marks a result.
    QTest::newRow("a decimal comma shifts the record")
        << QStringLiteral("\"В\",\"а\",0,\"б\",0,\"в\",0\r\n\"Г\",\"а\",1,5,\"б\",2,\"в\",3\r\n") +
               result + verdict
        << "нет записи результата";
}

// What the editor cannot keep exactly it does not open, and says why.
void QuestionnaireDraftTest::refusedFiles()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    const OpenedDraft opened = readDraft(fixtures::cp1251(text));
    QVERIFY(!opened.draft);
    // Only part of the reason is compared, so the words around it may change without breaking the
    // row.
    QVERIFY2(opened.error.contains(reason), qPrintable(opened.error));
}

void QuestionnaireDraftTest::utf8WithoutBomIsReadOnlyWhenAsked()
{
    const QByteArray file = QStringLiteral("\"Ответ\",,1,1,2,2,3\r\n\"Теперь можно нажать "
                                           "Ответ\",\"мало\",\"2\",\"3\",\"4\",,\r\n")
                                .toUtf8();
    // The first reading reports the suspicion and gives no draft. The second passes true and reads
    // the same bytes as UTF-8.
    const OpenedDraft first = readDraft(file);
    QVERIFY(first.looksUtf8WithoutBom);
    QVERIFY(!first.draft);
    const OpenedDraft asked = readDraft(file, true);
    QVERIFY2(asked.draft, qPrintable(asked.error));
    // Checks the decoding itself: taken as Windows-1251, the eight bytes of these four letters
    // would give eight other characters.
    QCOMPARE(asked.draft->verdicts[0].text(), QStringLiteral("мало"));
    // Saved, it is Windows-1251: the bytes the program reads without asking.
    QCOMPARE(asked.draft->toBytes().value(), fixtures::cp1251(QString::fromUtf8(file)));
}

void QuestionnaireDraftTest::openFailureIsWordedAsInTheProgram_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << "gone.tst"
                                  << "нет такого файла";
    QTest::newRow("folder") << "folder.tst"
                            << "это папка, а не файл теста";
    QTest::newRow("FIFO, without blocking") << "fifo.tst"
                                            << "это не обычный файл";
}

void QuestionnaireDraftTest::openFailureIsWordedAsInTheProgram()
{
    QFETCH(QString, entry);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.tst")));
    // This FIFO has no writer, so an openDraft() that waited for one would never return.
    QCOMPARE(
        ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.tst"))).constData(), 0600), 0);
    const QString path = dir.filePath(entry);
    const OpenedDraft opened = openDraft(path);
    QVERIFY(!opened.draft);
    QCOMPARE(opened.error, reason);
    // The main window says the same of the same file.
    InputChannel channel;
    QCOMPARE(openErrorText(channel.open(path)), reason);
}

// The kept column holds what withoutForbidden() leaves. For a text without a problem it equals the
// input, so the function must not touch allowed characters.
void QuestionnaireDraftTest::textRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem"); // part of the reason, empty when the text is fine
    QTest::addColumn<QString>("kept");
    QTest::newRow("Cyrillic, guillemets, dashes, №") << "«Ёлка» — №1, 5 € …"
                                                     << ""
                                                     << "«Ёлка» — №1, 5 € …";
    QTest::newRow("line breaks") << "две\r\nстроки"
                                 << ""
                                 << "две\r\nстроки";
    // Windows-1251 has this character, but the file uses it to enclose fields, so it is refused
    // all the same.
    QTest::newRow("straight quote") << "он сказал \"да\""
                                    << "кавычку"
                                    << "он сказал да";
    // The reason has to quote the letter itself. The letter is dropped and not turned into a plain
    // o, so "Erdős" becomes "Erds".
    QTest::newRow("letter Windows-1251 lacks") << "Erdős"
                                               << "«ő»"
                                               << "Erds";
    // One character made of two UTF-16 units: both must go, as half a pair left behind could not
    // be encoded.
    QTest::newRow("emoji") << QString::fromUtf8("ура \xF0\x9F\x98\x80") << "нет в кодировке"
                           << "ура ";
    QTest::newRow("the replacement character of an undefined byte") << "a\uFFFDb"
                                                                    << "нет"
                                                                    << "ab";
}

void QuestionnaireDraftTest::textRules()
{
    QFETCH(QString, text);
    QFETCH(QString, problem);
    QFETCH(QString, kept);
    const QString found = textProblem(text);
    if (problem.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QVERIFY2(found.contains(problem), qPrintable(found));
    QCOMPARE(withoutForbidden(text), kept);
    // What remains after the removal must encode completely, and to the same bytes as the
    // fixture's own encoding.
    QCOMPARE(encodeCp1251(kept).value(), fixtures::cp1251(kept));
}

// A finished number is ok, and a beginning that more typing can complete is partial; neither flag
// means the input cannot become a number. The comma turns into a point even in an unfinished
// number, so "3," gives "3.".
void QuestionnaireDraftTest::typedNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << "12" << true << false << "12";
    QTest::newRow("point") << "1.5" << true << false << "1.5";
    QTest::newRow("comma taken as the point") << "-0,25" << true << false << "-0.25";
    // An empty input is accepted as complete, not as partial, which lets the author clear a
    // number.
    QTest::newRow("empty") << "" << true << false << "";
    QTest::newRow("a sign alone") << "-" << false << true << "-";
    QTest::newRow("a point at the end") << "3," << false << true << "3.";
    QTest::newRow("two points") << "1.2.3" << false << false << "1.2.3";
    QTest::newRow("letters") << "пять" << false << false << "пять";
}

void QuestionnaireDraftTest::typedNumbers()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(bool, partial);
    QFETCH(QString, text);
    const TypedNumber n = typedNumber(typed);
    QCOMPARE(n.ok, ok);
    QCOMPARE(n.partial, partial);
    QCOMPARE(n.text, text);
}

// A finding of the checker on the written file names the question the author has to change,
// also for points, which stand one record later in the file.
void QuestionnaireDraftTest::findingsPointAtTheQuestion()
{
    QuestionnaireDraft d = draftWithPoints({{"0", "1", "2"}, {"0", "1", "2"}, {"0", "1", "2"}});
    d.questions[1].text = FieldValue();                                      // no question text
    d.questions[0].answers[2].points = FieldValue();                         // empty points
    d.questions[2].text = textValue(QStringLiteral("строка 1\r\nстрока 2")); // shifts lines
    d.questions[2].answers[1].points = FieldValue();
    // A tab before a finding on its line: columns count as the author's editor shows them.
    d.questions[2].answers[0].text = textValue(QStringLiteral("a\tb\tc"));
    d.questions[1].answers[2].points = FieldValue();
    const QByteArray bytes = d.toBytes().value();
    auto device = fixtures::buffer(bytes);
    const check::Report report = check::checkDevice(*device);
    // The checker knows only lines and columns of the file, and placesOf() turns them back into
    // places in the draft. Both sides must count alike across line breaks inside a text and across
    // tabs, or the places come out wrong.
    std::vector<std::pair<qint64, qint64>> at;
    for (const check::Finding &f : report.findings)
        at.emplace_back(f.line, f.column);
    // Findings outside the questions are left out, and additional ones inside them do no harm,
    // since the checks below only ask whether certain places are present.
    QList<QPair<int, int>> places;
    for (const DraftPlace &p : d.placesOf(at)) {
        if (p.part == DraftPlace::Part::Question)
            places.append({p.index, p.field});
    }
    // Field 0 is the question's text, and the points of its three answers are fields 4 to 6. So
    // answers[1] gives 5 and answers[2] gives 6, with the index of the question the author edits
    // and not of the record that carries the points.
    QVERIFY(places.contains(qMakePair(1, 0)));
    QVERIFY(places.contains(qMakePair(0, 6)));
    QVERIFY(places.contains(qMakePair(2, 5)));
    QVERIFY(places.contains(qMakePair(1, 6)));
}

void QuestionnaireDraftTest::spreadCountsCombinations()
{
    QuestionnaireDraft d = draftWithPoints({{"0", "1", "2"}, {"0", "1", "2"}});
    // With limits 1, 3 and 5 the score 0 gets verdict 1, scores 1 and 2 get verdict 2, and 3 and 4
    // get verdict 3: a limit belongs to the verdict above it.
    QVERIFY(d.setBands(numberValue("1"), numberValue("3"), numberValue("5")));
    const ScoreSpread spread = scoreSpread(d);
    QCOMPARE(spread.scores.size(), std::size_t(5));
    // Two questions with three answers give 9 combinations. The sum 2 comes from 0+2, 1+1 and 2+0,
    // hence 3 in the middle.
    const double counts[] = {1, 2, 3, 2, 1};
    const int verdicts[] = {1, 2, 2, 3, 3}; // nobody reaches 5, so verdict 4 gets no bar
    for (std::size_t i = 0; i < 5; ++i) {
        QCOMPARE(spread.scores[i].score, Decimal::fromInt(qint64(i)));
        QCOMPARE(spread.scores[i].combinations, counts[i]);
        QCOMPARE(spread.scores[i].verdict, verdicts[i]);
    }
}

using PointsTable = std::vector<std::array<const char *, 3>>;
// The alias is needed because the macro would take the comma inside the full type for a separator
// between arguments.
Q_DECLARE_METATYPE(PointsTable)

void QuestionnaireDraftTest::spreadAgreesWithEveryWayOfAnswering_data()
{
    QTest::addColumn<PointsTable>("points");
    QTest::newRow("whole points") << PointsTable{{"0", "1", "2"}, {"0", "1", "2"}, {"2", "1", "0"}};
    QTest::newRow("halves and a negative") << PointsTable{{"-1", "0.5", "2"}, {"1.5", "0", "-0.5"}};
    // Answers with equal points still count separately: the sum 1 comes from 2 × 3 = 6 ways and
    // the sum 3 from 1 × 3 = 3.
    QTest::newRow("the same points twice") << PointsTable{{"1", "1", "3"}, {"0", "0", "0"}};
    QTest::newRow("steps of five")
        << PointsTable{{"0", "5", "10"}, {"5", "15", "25"}, {"10", "0", "5"}};
    QTest::newRow("empty points count 0") << PointsTable{{"", "1", "2"}, {"3", "", ""}};
    // The sums lie between 0.0000002 and 3, so a table with a place for each step of 0.0000001
    // would need about 30 million places for nine ways of answering.
    QTest::newRow("many digits after the point")
        << PointsTable{{"0.0000001", "0", "1"}, {"0.3", "0.0000002", "2"}};
    QTest::newRow("large points") << PointsTable{{"-900000", "0", "1000000.25"}, {"7", "8", "9"}};
    // Without questions ways stays 1, so one score is expected, counted once.
    QTest::newRow("no questions") << PointsTable{};
}

// Counted any way, the spread is what answering every question every way gives.
void QuestionnaireDraftTest::spreadAgreesWithEveryWayOfAnswering()
{
    QFETCH(PointsTable, points);
    QuestionnaireDraft d = draftWithPoints(points);
    QVERIFY(d.setBands(numberValue("0"), numberValue("1"), numberValue("2")));
    // The map keeps the sums in ascending order, which is the order the spread must have. Decimal
    // keys let equal sums meet exactly, which binary fractions would not guarantee for 0.3.
    std::map<Decimal, double> expected;
    std::size_t ways = 1;
    for (std::size_t i = 0; i < points.size(); ++i)
        ways *= 3;
    // w is read as a number in base 3 with one digit for each question, lowest digit first. With
    // two questions, w = 5 picks answer 2 for the first and answer 1 for the second, both counted
    // from 0.
    for (std::size_t w = 0; w < ways; ++w) {
        Decimal sum;
        std::size_t rest = w;
        for (const Question &q : d.questions) {
            sum += q.answers[rest % 3].points.number();
            rest /= 3;
        }
        expected[sum] += 1;
    }
    const ScoreSpread spread = scoreSpread(d);
    QVERIFY(!spread.tooMany);
    // Must stand before the loop, which indexes the spread by the length of the expected map.
    QCOMPARE(spread.scores.size(), expected.size());
    std::size_t i = 0;
    for (const auto &[sum, count] : expected) {
        QCOMPARE(spread.scores[i].score.toString(), sum.toString());
        QCOMPARE(spread.scores[i].combinations, count);
        // The limits are taken from the draft through numericThresholds(), so the verdict is
        // worked out for each sum independently of the spread.
        QCOMPARE(spread.scores[i].verdict, verdictNumber(sum, d.numericThresholds()));
        ++i;
    }
}

void QuestionnaireDraftTest::spreadOfALongTest_data()
{
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("tooMany");
    // Points 0, 1, 2: n questions reach 2n + 1 sums, against a limit of 20,000.
    QTest::newRow("5,000 questions are counted") << 5000 << false;
    // The last count below the limit: 2 × 9,999 + 1 = 19,999 sums, while 10,000 questions reach
    // 20,001.
    QTest::newRow("9,999 questions are counted") << 9999 << false;
    QTest::newRow("10,000 questions are too many") << 10000 << true;
    QTest::newRow("100,000 questions are too many") << 100000 << true;
}

void QuestionnaireDraftTest::spreadOfALongTest()
{
    QFETCH(int, questions);
    QFETCH(bool, tooMany);
    const QuestionnaireDraft d =
        draftWithPoints(PointsTable(std::size_t(questions), {"0", "1", "2"}));
    const ScoreSpread spread = scoreSpread(d);
    QCOMPARE(spread.tooMany, tooMany);
    // A refused spread is judged by its flag alone; its scores are not looked at.
    if (tooMany)
        return;
    QCOMPARE(spread.scores.size(), std::size_t(2 * questions + 1));
    // The sum 0 needs the first answer throughout, so its count is exactly 1, even where the
    // counts in the middle are beyond the range of a double.
    QCOMPARE(spread.scores.front().combinations, 1.0);
    QCOMPARE(spread.scores.back().score, Decimal::fromInt(2 * questions));
}

// Each field is read and set where the author sees it; one that is not there changes nothing.
void QuestionnaireDraftTest::fieldsByReference()
{
    using Kind = FieldRef::Kind;
    QuestionnaireDraft d = draftWithPoints({{"0", "1", "2"}, {"3", "4", "5"}});
    // A reference holds the kind, the question's index and the place within it, both counted from
    // 0, so this one names the third answer of the second question.
    QCOMPARE(d.field({Kind::AnswerText, 1, 2}).text(), QStringLiteral("Ответ 2.3"));
    QCOMPARE(d.field({Kind::Points, 1, 0}).text(), QStringLiteral("3"));
    QVERIFY(d.setField({Kind::Points, 0, 2}, numberValue("7")));
    QCOMPARE(d.questions[0].answers[2].points.text(), QStringLiteral("7"));
    // Verdicts and thresholds belong to no question, so the question index is -1 and only the last
    // number selects.
    QVERIFY(d.setField({Kind::Verdict, -1, 3}, textValue("итог")));
    QCOMPARE(d.verdicts[3].text(), QStringLiteral("итог"));
    QVERIFY(d.setField({Kind::Threshold, -1, 4}, numberValue("9")));
    QCOMPARE(d.thresholds[4].text(), QStringLiteral("9"));
    const QuestionnaireDraft before = d;
    // Two questions have the indexes 0 and 1, so 2 is the first one past the end.
    QVERIFY(!d.setField({Kind::QuestionText, 2, 0}, textValue("нет такого")));
    d.closing.reset();
    // The closing screen is optional. Setting its text while it is absent must be refused and must
    // not create it.
    QVERIFY(!d.setField({Kind::ClosingText, -1, 0}, textValue("нет экрана")));
    // Put back so that the last comparison shows only what the two refused calls might have
    // changed.
    d.closing = before.closing;
    QVERIFY(d == before);
}

// Run from its build folder (as this test is), the program shows the guide of its source tree,
// which exists; installed, the packaged one, never a copy the build happens to have.
// A valid test followed by a terabyte hole is refused with the bound, not read into memory.
void QuestionnaireDraftTest::aFileTooLargeIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hole.tst"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(draftWithPoints({{"0", "1", "2"}}).toBytes().value());
    // Sets the length without writing the bytes between. The cast matters: 1 shifted by 40 does
    // not fit in an int.
    QVERIFY(file.resize(qint64(1) << 40));
    file.close();
    const OpenedDraft opened = openDraft(path);
    QVERIFY(!opened.draft);
    QVERIFY2(opened.error.contains(QStringLiteral("до 16 МиБ")), qPrintable(opened.error));
    // At the bound it opens.
    QVERIFY(QFile::resize(path, kMaxDraftBytes));
    // The draft may still be refused for the bytes that follow it; only the complaint about size
    // must be absent.
    QVERIFY(!openDraft(path).error.contains(QStringLiteral("слишком велик")));
}

void QuestionnaireDraftTest::theGuideFromTheBuildOrTheInstallation()
{
    const QString fromBuild = authorGuidePath(QCoreApplication::applicationDirPath());
    QVERIFY2(QFileInfo::exists(fromBuild), qPrintable(fromBuild));
    QVERIFY(fromBuild.endsWith(QStringLiteral("docs/author_guide.ru.md")));
    // Only the text of the path is checked, since the machine that runs the test need not have an
    // installed copy.
    const QString installed = authorGuidePath(QStringLiteral("/usr/bin"));
    QVERIFY2(installed.endsWith(QStringLiteral("/share/doc/ormik/author_guide.ru.md")),
             qPrintable(installed));
    QVERIFY(installed != fromBuild);
}

void QuestionnaireDraftTest::saveStartsInAWritableFolder_data()
{
    QTest::addColumn<QString>("testPath"); // relative to a temporary folder
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("offered"); // "documents/": in the user's documents folder
    QTest::newRow("new test, writable folder") << ""
                                               << "."
                                               << "./Новый.tst";
    QTest::newRow("new test, folder removed") << ""
                                              << "gone"
                                              << "documents/Новый.tst";
    // The path exists but names a file, so checking for existence alone would accept it as a
    // folder.
    QTest::newRow("new test, a file for a folder") << ""
                                                   << "file.tst"
                                                   << "documents/Новый.tst";
    QTest::newRow("opened test beside its file") << "sub/old.tst"
                                                 << "."
                                                 << "sub/old.tst";
    // The file's own name is kept, and only its folder is replaced by the documents folder.
    QTest::newRow("opened test whose folder went") << "gone/old.tst"
                                                   << "."
                                                   << "documents/old.tst";
}

void QuestionnaireDraftTest::saveStartsInAWritableFolder()
{
    QFETCH(QString, testPath);
    QFETCH(QString, folder);
    QFETCH(QString, offered);
    QTemporaryDir dir;
    // sub and file.tst are made for the rows that need them. "gone" is left out on purpose, so the
    // rows that name it meet a missing folder.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QFile file(dir.filePath(QStringLiteral("file.tst")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Without a documents folder on this machine, the home folder stands in for it.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(documents).isDir() || !QFileInfo(documents).isWritable())
        documents = QDir::homePath();
    const QString path = testPath.isEmpty() ? QString() : dir.filePath(testPath);
    const QString got =
        suggestedSavePath(path, QDir::cleanPath(dir.filePath(folder)), QStringLiteral("Новый.tst"));
    // "documents/" is ten characters long, so mid(10) leaves the file name.
    const QString want = offered.startsWith(QStringLiteral("documents/"))
                             ? QDir(documents).filePath(offered.mid(10))
                             : QDir::cleanPath(dir.filePath(offered));
    // Both sides are cleaned, so "./Новый.tst" and the same path without the dot compare equal.
    QCOMPARE(QDir::cleanPath(got), QDir::cleanPath(want));
}

void QuestionnaireDraftTest::saveReplacesTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("тест.tst"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Longer than a draft of one question, so a save that overwrote the start without cutting the
    // file would leave a tail of x and fail.
    old.write(QByteArray(5000, 'x'));
    old.close();
    const QuestionnaireDraft d = draftWithPoints({{"0", "1", "2"}});
    // An empty string means success; otherwise the result is the message for the author.
    QCOMPARE(saveDraft(d, path), QString());
    QCOMPARE(readAll(path), d.toBytes().value());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("тест.tst")});
}

// A disk that fills up during the write (a file size limit stands in for it) or a folder the
// author cannot write to: the old file stays whole, no temporary file is left, and the author
// is told.
void QuestionnaireDraftTest::failedSaveKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("тест.tst"));
    const QuestionnaireDraft d = draftWithPoints({{"0", "1", "2"}, {"0", "1", "2"}});
    const QByteArray old = QByteArray("old contents\r\n");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(old);
    file.close();

    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error that saveDraft() can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is changed. An ordinary process cannot raise a lowered hard limit again,
    // so the old value could not be restored.
    rlimit small = saved;
    // Less than the draft of two questions takes, so the save cannot be completed.
    small.rlim_cur = 64;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString full = saveDraft(d, path);
    // Restored before any check, because a failed QVERIFY leaves the method at once and the rest
    // of the process would keep the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    QVERIFY(!full.isEmpty());
    QCOMPARE(readAll(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("тест.tst")});

    // The size limit part has been checked by now, so the skip leaves out only the read-only
    // folder.
    if (geteuid() == 0)
        QSKIP("root writes into a read-only folder anyway");
    // Only the folder loses its write permission and the file keeps its own. A save that fell back
    // to writing in place would therefore succeed, and the checks below would catch it.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const QString readOnly = saveDraft(d, path);
    // Given back before the checks, so the temporary folder can be removed even when one of them
    // fails.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!readOnly.isEmpty());
    QCOMPARE(readAll(path), old);
}

QTEST_GUILESS_MAIN(QuestionnaireDraftTest)
#include "questionnaire_draft_test.moc"
