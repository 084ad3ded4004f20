// SPDX-License-Identifier: GPL-3.0-or-later
#include "../common/checker_program.h"
#include "../common/fake_view.h"
#include "../common/fixtures.h"

#include "bands.h"
#include "checker.h"
#include "cli.h"
#include "display_columns.h"
#include "questionnaire_file.h"
#include "questionnaire_runner.h"
#include "record_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

using namespace ormik;
using namespace ormik::check;

namespace {

// A small well-formed test: the sums 0 to 4 are reachable and each verdict gets some of them.
const QStringList kBase = {
    QStringLiteral("\"Как дела?\",\"Хорошо\",0,\"Так себе\",0,\"Плохо\",0"),
    QStringLiteral("\"Вопрос 2\",\"а\",0,\"б\",1,\"в\",2"),
    QStringLiteral("\"Конец\",\"Готово\",0,\"Готово\",1,\"Готово\",2"),
    QStringLiteral("\"Ответ\",\"\",1,1,2,2,3"),
    QStringLiteral("\"Теперь можно нажать Ответ\",\"Вывод 1\",\"Вывод 2\",\"Вывод 3\",\"Вывод 4\","
                   "\"\",\"\""),
};

// The last line gets a CR LF too, so the text ends with a finished record. A test that needs a
// file cut short appends a piece without a line end, or chops the last two bytes.
QString joined(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Windows-1251 takes one byte per character, so in a file made here the column of a character is
// also its byte's place in the line, as long as no tab stands before it.
QByteArray file(const QStringList &lines)
{
    return fixtures::cp1251(joined(lines));
}

// The base test with line `number` (1-based) replaced.
QStringList replaced(int number, const QString &line)
{
    QStringList lines = kBase;
    // Writing through the index detaches the copy, so kBase stays as it was for the other tests.
    // The number must be that of an existing line, 1 to 5.
    lines[number - 1] = line;
    return lines;
}

QStringList inserted(int before, const QString &line)
{
    QStringList lines = kBase;
    lines.insert(before - 1, line);
    return lines;
}

QStringList without(std::initializer_list<int> numbers)
{
    QStringList lines;
    for (int i = 0; i < kBase.size(); ++i) {
        if (std::find(numbers.begin(), numbers.end(), i + 1) == numbers.end())
            lines << kBase[i];
    }
    return lines;
}

// Every check gets a device and options of its own, so nothing carries over between two calls in
// one test. A small `cap` limits how many different sums are kept; `points` asks for the table of
// points in the report.
Report checked(const QByteArray &bytes, std::size_t cap = ReachableScores::kDefaultCap,
               bool points = false)
{
    auto device = fixtures::buffer(bytes);
    Options options;
    options.scoreCap = cap;
    options.points = points;
    return checkDevice(*device, options);
}

// One finding a line, in the order of the report and with no line end after the last one. That
// lets a test compare the whole text, and a report with no findings gives an empty string.
QString dump(const Report &report)
{
    QStringList lines;
    for (const Finding &f : report.findings)
        lines << formatFinding(QStringLiteral("t.tst"), f);
    return lines.join(u'\n');
}

// Records are parted by semicolons and the three points of a record by spaces: "0 1 2; 5 -3 0"
// gives two records. Empty parts are skipped, so an empty text gives no record at all. Each record
// must hold three numbers that Decimal can parse, since the result is used unchecked.
std::vector<RecordPoints> parsePoints(const QString &text)
{
    std::vector<RecordPoints> records;
    for (const QString &record : text.split(u';', Qt::SkipEmptyParts)) {
        const QStringList p = record.split(u' ', Qt::SkipEmptyParts);
        RecordPoints points;
        for (int k = 0; k < 3; ++k)
            points[std::size_t(k)] = *Decimal::parse(p[k].toStdString());
        records.push_back(points);
    }
    return records;
}

} // namespace

// QTest runs the private slots; one whose name ends in _data fills the table from which the slot
// of the same name is run, once for each row. The class has no fields, so the tests share no state
// and their order does not matter.
class CheckerTest : public QObject {
    Q_OBJECT

private slots:
    void findings_data();
    void findings();
    void cleanFiles_data();
    void cleanFiles();
    void bandsOfASmallTest();
    void bandsAgreeWithTheRunner();
    void reachableScores_data();
    void reachableScores();
    void fallbackToTheRange();
    void manyQuestions();
    void findingsPastTheBoundAreCounted();
    void pointsTable();
    void pointsRowsStream_data();
    void pointsRowsStream();
    void displayColumns_data();
    void displayColumns();
    void templatePassesUnchanged();
    void commandLine_data();
    void commandLine();
};

// A row holds a file and one finding that it must bring: line and column, both counted from 1,
// whether it is an error or a warning, and a part of its message. Columns are worked out by hand
// from the line's text, so a changed text needs a new count.
void CheckerTest::findings_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("column");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("phrase");

    // Layout: where the records start to shift, and why.
    QTest::newRow("empty line") << file(inserted(2, QString())) << qint64(2) << qint64(1) << true
                                << QStringLiteral("пустая строка между записями");
    // The question takes columns 1 to 10 and "а" columns 12 to 14, so column 16 is where the
    // points of answer 1 should stand and the text "б" stands instead.
    QTest::newRow("missing field")
        << file(replaced(2, QStringLiteral("\"Вопрос 2\",\"а\",\"б\",1,\"в\",2"))) << qint64(2)
        << qint64(16) << true << QStringLiteral("пропущено поле 3 (баллы за ответ 1)");
    // The fifth line has only its first field and no line end, so the verdict record is begun but
    // never completed.
    QTest::newRow("file ends inside a record")
        << fixtures::cp1251(joined(without({5})) + QStringLiteral("\"Теперь можно нажать Ответ\""))
        << qint64(5) << qint64(1) << true << QStringLiteral("файл кончается посреди записи");
    // The comma splits 1,5 into two fields, which makes eight. The finding points at the first of
    // them: after "б" in columns 18 to 20 and a comma, the digit 1 is in column 22.
    QTest::newRow("decimal comma")
        << file(replaced(2, QStringLiteral("\"Вопрос 2\",\"а\",0,\"б\",1,5,\"в\",2"))) << qint64(2)
        << qint64(22) << true << QStringLiteral("десятичную запятую в «1,5»");
    QTest::newRow("comma in an unquoted text")
        << file(replaced(2, QStringLiteral("\"Вопрос 2\",а, б,0,\"б\",1,\"в\",2"))) << qint64(2)
        << qint64(12) << true << QStringLiteral("запятая в тексте без кавычек «а, б»");
    // The mark takes 25 characters and two quotes, 27 columns in all. After the comma in column 28
    // the unquoted verdict begins in column 29.
    QTest::newRow("comma in an unquoted verdict")
        << file(replaced(5, QStringLiteral("\"Теперь можно нажать Ответ\",Вывод 1, подробно,"
                                           "\"Вывод 2\",\"Вывод 3\",\"Вывод 4\",\"\",\"\"")))
        << qint64(5) << qint64(29) << true << QStringLiteral("запятая в выводе без кавычек");
    QTest::newRow("comma at the line end")
        << file(replaced(2, kBase[1] + u',')) << qint64(2) << qint64(30) << true
        << QStringLiteral("кончается лишней запятой");
    // Eight fields with nothing that shows which one is too many: the finding then stands at the
    // start of the record, in column 1.
    QTest::newRow("extra threshold")
        << file(replaced(4, QStringLiteral("\"Ответ\",\"\",1,1,2,2,3,5"))) << qint64(4) << qint64(1)
        << true << QStringLiteral("8 полей вместо 7");

    // Quotes and bytes.
    QTest::newRow("unterminated quote")
        << fixtures::cp1251(joined(kBase) + QStringLiteral("\"Вопрос 3,а,0\r\n")) << qint64(6)
        << qint64(1) << true << QStringLiteral("кавычка не закрыта");
    // The quote opened before а is closed by the one before б, so the commas between them count as
    // text. The trouble shows only at б, but the finding points at the field where it began, in
    // column 12.
    QTest::newRow("missing quote shifts the record")
        << file(replaced(2, QStringLiteral("\"Вопрос 2\",\"а,0,\"б\",1,\"в\",2"))) << qint64(2)
        << qint64(12) << true << QStringLiteral("в поле 2 пропущена или лишняя кавычка");
    QTest::newRow("text after the closing quote")
        << file(replaced(2, QStringLiteral("\"Вопрос 2\",\"а\" б,0,\"б\",1,\"в\",2"))) << qint64(2)
        << qint64(12) << true << QStringLiteral("после закрывающей кавычки стоит текст");
    // The byte 0x98 stands for no character in Windows-1251, so it cannot be written as text. A
    // Latin X, found nowhere else in the file, keeps its place until the text is encoded. It is
    // the second letter after the quote in column 12, hence column 14.
    QByteArray undefined =
        file(replaced(2, QStringLiteral("\"Вопрос 2\",\"аX\",0,\"б\",1,\"в\",2")));
    undefined[undefined.indexOf('X')] = '\x98';
    QTest::newRow("byte 0x98") << undefined << qint64(2) << qint64(14) << true
                               << QStringLiteral("байт 0x98 не определён в Windows-1251");
    // The expected message quotes what the UTF-8 bytes look like when read as Windows-1251: К is
    // D0 9A in UTF-8, and those two bytes are Р and љ. Column 2 is the first Cyrillic letter,
    // after the opening quote.
    QTest::newRow("UTF-8 without the byte order mark")
        << joined(kBase).toUtf8() << qint64(1) << qint64(2) << false
        << QStringLiteral("покажут «РљР°Рє РґРµР»Р°?» вместо «Как дела?»");
    // The byte 0xFF never occurs in UTF-8, so here too the letter X is swapped for it only after
    // encoding. Unlike the row for 0x98, the expected column is the start of field 2, not the
    // place of the byte itself.
    QByteArray badUtf8 =
        "\xEF\xBB\xBF" + joined(replaced(2, QStringLiteral("\"Вопрос 2\",\"аX\",0,\"б\",1,"
                                                           "\"в\",2")))
                             .toUtf8();
    badUtf8[badUtf8.indexOf('X')] = '\xFF';
    // Columns count characters: "Вопрос 2" takes 14 bytes in UTF-8 but 8 columns.
    QTest::newRow("invalid UTF-8 after the byte order mark")
        << badUtf8 << qint64(2) << qint64(12) << true
        << QStringLiteral("неверная последовательность UTF-8");
    // Each я is one byte in Windows-1251, so the question is one byte longer than the reader
    // keeps. That is only a warning; a record past the record limit, in a later row, is an error.
    QTest::newRow("field longer than the reader keeps")
        << file(replaced(2, QStringLiteral("\"%1\",\"а\",0,\"б\",1,\"в\",2")
                                .arg(QString(RecordReader::kMaxFieldBytes + 1, u'я'))))
        << qint64(2) << qint64(1) << false << QStringLiteral("поле длиннее");

    // Field kinds.
    QTest::newRow("score not a number")
        << file(replaced(2, QStringLiteral("\"Вопрос 2\",\"а\",0,\"б\",x,\"в\",2"))) << qint64(2)
        << qint64(22) << true
        << QStringLiteral("поле 5 (баллы за ответ 2 на предыдущий вопрос) — не число: «x»");
    // Inside quotes the comma does not split the field, so the record keeps its seven fields and
    // the finding is about the number itself, not about the count of fields.
    QTest::newRow("score with a decimal comma in quotes")
        << file(replaced(2, QStringLiteral("\"Вопрос 2\",\"а\",0,\"б\",\"1,5\",\"в\",2")))
        << qint64(2) << qint64(22) << true << QStringLiteral("отделяют точкой: 1.5");
    QTest::newRow("empty score")
        << file(replaced(2, QStringLiteral("\"Вопрос 2\",\"а\",0,\"б\",,\"в\",2"))) << qint64(2)
        << qint64(22) << false
        << QStringLiteral("поле 5 (баллы за ответ 2 на предыдущий вопрос) пусто");
    // The points of a record belong to the answer to the question before it. The first record has
    // no question before it, so its 5 in column 22 can never be counted.
    QTest::newRow("points of the first question record")
        << file(
               replaced(1, QStringLiteral("\"Как дела?\",\"Хорошо\",5,\"Так себе\",0,\"Плохо\",0")))
        << qint64(1) << qint64(22) << false
        << QStringLiteral("баллы первой записи-вопроса не засчитываются");
    QTest::newRow("number as a question")
        << file(replaced(2, QStringLiteral("7,\"а\",0,\"б\",1,\"в\",2"))) << qint64(2) << qint64(1)
        << false << QStringLiteral("стоит число «7»");
    QTest::newRow("result mark in the wrong case")
        << file(replaced(4, QStringLiteral("\"ответ\",\"\",1,1,2,2,3"))) << qint64(4) << qint64(1)
        << false << QStringLiteral("«ответ» похоже на «Ответ»");
    // The thresholds follow the mark and an empty field, so threshold n is field n + 2: threshold
    // 2 is field 4, in column 14.
    QTest::newRow("threshold not a number")
        << file(replaced(4, QStringLiteral("\"Ответ\",\"\",1,abc,2,2,3"))) << qint64(4)
        << qint64(14) << true << QStringLiteral("порог 2 (поле 4) — не число");
    // The line ends with a comma but has its seven fields, the last of them empty. The column is
    // therefore 20, one past the comma in column 19, and the finding is about the threshold and
    // not about an extra comma.
    QTest::newRow("empty threshold")
        << file(replaced(4, QStringLiteral("\"Ответ\",\"\",1,1,2,2,"))) << qint64(4) << qint64(20)
        << false << QStringLiteral("порог 5 (поле 7) пуст");
    QTest::newRow("descending thresholds")
        << file(replaced(4, QStringLiteral("\"Ответ\",\"\",1,1,2,0,3"))) << qint64(4) << qint64(18)
        << false << QStringLiteral("порог 4 (0) меньше порога 3 (2)");
    // A verdict field is nine characters with its quotes, so the texts begin in columns 29, 39, 49
    // and 59. The empty text here is the second one, in column 39.
    QTest::newRow("empty verdict that a score gets")
        << file(replaced(5, QStringLiteral("\"Теперь можно нажать Ответ\",\"Вывод 1\",\"\","
                                           "\"Вывод 3\",\"Вывод 4\",\"\",\"\"")))
        << qint64(5) << qint64(39) << true << QStringLiteral("текст вывода 2 (поле 3) пуст");

    // Record order.
    QTest::newRow("no result record") << file(without({4, 5})) << qint64(3) << qint64(1) << true
                                      << QStringLiteral("нет записи результата");
    QTest::newRow("no verdict record") << file(without({5})) << qint64(4) << qint64(1) << true
                                       << QStringLiteral("за записью результата нет записи вывода");
    QTest::newRow("verdict without a result record")
        << file(without({4})) << qint64(4) << qint64(1) << true
        << QStringLiteral("перед записью вывода нет записи результата");
    QTest::newRow("question between result and verdict")
        << file(inserted(5, kBase[1])) << qint64(5) << qint64(1) << true
        << QStringLiteral("сразу за записью результата должна идти запись вывода");
    // Two records follow the verdict; the finding names the line of the first of them.
    QTest::newRow("records after the verdict")
        << file(kBase + QStringList{kBase[1], kBase[2]}) << qint64(6) << qint64(1) << true
        << QStringLiteral("после записи вывода идут ещё записи");
    QTest::newRow("a single question record") << file(without({2, 3})) << qint64(1) << qint64(1)
                                              << false << QStringLiteral("одна запись-вопрос");

    // Verdict bands.
    QTest::newRow("scores without a verdict")
        << file(replaced(4, QStringLiteral("\"Ответ\",\"\",1,2,2,3,3"))) << qint64(4) << qint64(1)
        << true << QStringLiteral("достижимые суммы баллов 1 … 2 (например, 1)");
    // The points of records 2 and 3 give sums up to 2 + 2 = 4, so nobody reaches the threshold 9
    // and the fourth verdict, in column 59, is never shown. It has a text that somebody wrote,
    // which makes this an error.
    QTest::newRow("verdict with a text that no score gets")
        << file(replaced(4, QStringLiteral("\"Ответ\",\"\",1,1,2,2,9"))) << qint64(5) << qint64(59)
        << true << QStringLiteral("вывод 4 не получает ни одна достижимая сумма");
    QTest::newRow("descending thresholds leave written verdicts unreachable")
        << file(replaced(4, QStringLiteral("\"Ответ\",\"\",3,2,2,1,1"))) << qint64(5) << qint64(39)
        << true << QStringLiteral("вывод 2 не получает ни одна достижимая сумма");
    // The same thresholds with the fourth verdict left empty: no text is lost, so the same message
    // comes as a warning.
    QTest::newRow("empty verdict that no score gets")
        << file(replaced(4, QStringLiteral("\"Ответ\",\"\",1,1,2,2,9"))
                    .replaceInStrings(QStringLiteral("\"Вывод 4\""), QStringLiteral("\"\"")))
        << qint64(5) << qint64(59) << false
        << QStringLiteral("вывод 4 не получает ни одна достижимая сумма");

    // The closing screen.
    QTest::newRow("last question record is a real question")
        << file(replaced(3, QStringLiteral("\"Вопрос 3\",\"да\",0,\"нет\",1,\"не знаю\",2")))
        << qint64(3) << qint64(1) << false
        << QStringLiteral("последняя запись-вопрос похожа на настоящий вопрос");
    // A closing screen has all three answers the same; two alike are not enough, wherever the
    // third stands.
    for (const auto &[odd, answers] :
         {std::pair{1, QStringLiteral("\"Нет\",0,\"Готово\",1,\"Готово\",2")},
          std::pair{2, QStringLiteral("\"Готово\",0,\"Нет\",1,\"Готово\",2")},
          std::pair{3, QStringLiteral("\"Готово\",0,\"Готово\",1,\"Нет\",2")}})
        QTest::addRow("last question record with answer %d unlike the other two", odd)
            << file(replaced(3, QStringLiteral("\"Конец\",") + answers)) << qint64(3) << qint64(1)
            << false << QStringLiteral("последняя запись-вопрос похожа на настоящий вопрос");

    // Typographic quotes.
    QTest::newRow("guillemets with a comma shift the record")
        << file(replaced(2, QStringLiteral("«Вопрос 2, подробно»,\"а\",0,\"б\",1,\"в\",2")))
        << qint64(2) << qint64(1) << true
        << QStringLiteral("8 полей вместо 7 — похоже, текст в поле 1 взят в типографские кавычки "
                          "«…» вместо прямых");
    // Only a mark that the program would miss makes it an error; a question merely shows them.
    QTest::newRow("guillemets around a question text")
        << file(replaced(2, QStringLiteral("«Вопрос 2»,\"а\",0,\"б\",1,\"в\",2"))) << qint64(2)
        << qint64(1) << false << QStringLiteral("типографские кавычки «…» вместо прямых");
    // The curly quotes are taken as part of the answer's text, and there is no comma inside them,
    // so the record keeps its seven fields and only a warning is due.
    QTest::newRow("curly quotes around an answer")
        << file(replaced(2, QStringLiteral("\"Вопрос 2\",“а”,0,\"б\",1,\"в\",2"))) << qint64(2)
        << qint64(12) << false << QStringLiteral("типографские кавычки “…” вместо прямых");
    // Here the quotes become part of the mark itself, so the record is not recognised as a result
    // record. That is why the same kind of slip is an error in this row.
    QTest::newRow("low-high quotes around the result mark")
        << file(replaced(4, QStringLiteral("„Ответ“,\"\",1,1,2,2,3"))) << qint64(4) << qint64(1)
        << true << QStringLiteral("не узнает запись «Ответ»");

    // Invisible bytes. After the last record they are the end of the file; anywhere else they
    // are bytes that shift the records, and an editor shows nothing there.
    QTest::newRow("Ctrl-Z line between records")
        << file(inserted(4, QStringLiteral("\x1A"))) << qint64(4) << qint64(1) << true
        << QStringLiteral("в записи 1 поле вместо 7 (в поле 1 невидимый знак Ctrl-Z (байт 0x1A");
    // The line holds two NUL characters and nothing else: one field where seven are needed. The
    // message must name the character, because the line looks empty.
    QTest::newRow("NUL bytes between records")
        << file(inserted(4, QString(2, QChar(0)))) << qint64(4) << qint64(1) << true
        << QStringLiteral("невидимый знак NUL (байт 0x00)");
    // After the last record a Ctrl-Z is accepted, as cleanFiles() checks. Between a closing quote
    // and a comma it counts as text after the quote, reported at the start of the field in column
    // 12.
    QTest::newRow("Ctrl-Z after a closing quote inside the file is named")
        << file(replaced(2, QStringLiteral("\"Вопрос 2\",\"а\"\x1A,0,\"б\",1,\"в\",2")))
        << qint64(2) << qint64(12) << true
        << QStringLiteral("после закрывающей кавычки стоит невидимый знак Ctrl-Z (байт 0x1A");
    // The comma before the byte makes it a field of its own, the eighth, though the line seems to
    // end with a plain comma.
    QTest::newRow("DEL byte in a shifted line is named")
        << file(replaced(2, kBase[1] + QStringLiteral(",\x7F"))) << qint64(2) << qint64(1) << true
        << QStringLiteral("8 полей вместо 7 (в поле 8 невидимый знак DEL (байт 0x7F)");
    // A closed field longer than a record may be: the program stops reading inside it.
    QTest::newRow("closed quoted field past the record limit")
        << file(replaced(
               2, QStringLiteral("\"%1\",\"а\",0,\"б\",1,\"в\",2")
                      .arg(QString(RecordReader::kMaxRecordBytes + RecordReader::kMaxFieldBytes,
                                   u'я'))))
        << qint64(2) << qint64(1) << true << QStringLiteral("запись длиннее 16 МиБ");
    // The two marks differ only in the case of one letter. The record still counts as a slip to
    // warn about, at its first column, not as an error by this message.
    QTest::newRow("verdict mark in the wrong case")
        << file(replaced(5, QStringLiteral("\"Теперь можно нажать ответ\",\"Вывод 1\",\"Вывод 2\","
                                           "\"Вывод 3\",\"Вывод 4\",\"\",\"\"")))
        << qint64(5) << qint64(1) << false
        << QStringLiteral("«Теперь можно нажать ответ» похоже на «Теперь можно нажать Ответ»");
    QTest::newRow("control byte after a trailing comma")
        << file(replaced(2, kBase[1] + QStringLiteral(",\a"))) << qint64(2) << qint64(1) << true
        << QStringLiteral("8 полей вместо 7 (в поле 8 невидимый знак Ctrl-G (байт 0x07)");

    // Columns count characters as an editor shows them.
    QTest::newRow("a tab before a field moves its column to the next tab stop")
        << file(replaced(2, QStringLiteral("\"Вопрос 2\",\t\"а\",0,\"б\",x,\"в\",2"))) << qint64(2)
        << qint64(27) << true << QStringLiteral("поле 5 (баллы за ответ 2");
    // The 21 characters before x hold eight Cyrillic letters of two bytes each, so x is byte 30 of
    // the line but must be reported in column 22, as in the Windows-1251 rows.
    QTest::newRow("UTF-8 with the byte order mark counts characters")
        << "\xEF\xBB\xBF" +
               joined(replaced(2, QStringLiteral("\"Вопрос 2\",\"а\",0,\"б\",x,\"в\",2"))).toUtf8()
        << qint64(2) << qint64(22) << true << QStringLiteral("поле 5 (баллы за ответ 2");
    // The missing mark brings its own warning, and the rest of the file must still be read as
    // UTF-8: read byte by byte, x would not come out in column 22.
    QTest::newRow("UTF-8 without the mark is checked on as UTF-8")
        << joined(replaced(2, QStringLiteral("\"Вопрос 2\",\"а\",0,\"б\",x,\"в\",2"))).toUtf8()
        << qint64(2) << qint64(22) << true << QStringLiteral("поле 5 (баллы за ответ 2");

    // Columns along a line of thousands of fields are counted in steps, one field after another.
    QTest::newRow("UTF-8 columns far along a line of many fields")
        << "\xEF\xBB\xBF" + joined(replaced(2, QStringLiteral("\"ж\",\t").repeated(5000) +
                                                   QStringLiteral("\"а\" б,0,\"б\",1,\"в\",2")))
                                .toUtf8()
        << qint64(2) << qint64(5000 * 8 + 1) << true
        << QStringLiteral("после закрывающей кавычки стоит текст");
    // A test of over 64 KiB, read in chunks: a question that spans two lines early on (question
    // 100), then question `at` replaced by `line`, which lies well past the first chunk, at line
    // at + 3.
    const auto longFile = [](int at, const QString &line) {
        QStringList lines{kBase[0]};
        for (int i = 0; i < 3000; ++i)
            lines << (i == at ? line
                      : i == 100 ? QStringLiteral("\"Вопрос\r\nсто\",\"а\",0,\"б\",1,\"в\",2")
                                 : QStringLiteral("\"Вопрос %1\",\"а\",0,\"б\",1,\"в\",2").arg(i));
        // The last question becomes a closing screen with three equal answers, so that the file
        // does not also draw the warning about a last record that looks like a real question.
        lines.back() = QStringLiteral("\"Конец\",\"Готово\",0,\"Готово\",1,\"Готово\",2");
        lines << QStringLiteral("\"Ответ\",\"\",250,250,500,500,750") << kBase[4];
        return file(lines);
    };
    // The question takes 13 columns and its comma is in column 14. The tab in column 15 moves "а"
    // to the next stop, column 17, so x is in column 21.
    QTest::newRow("text points past the first chunk")
        << longFile(2000, QStringLiteral("\"Вопрос 2000\",\t\"а\",x,\"б\",1,\"в\",2"))
        << qint64(2003) << qint64(21) << true << QStringLiteral("поле 3 (баллы за ответ 1");
    QTest::newRow("six fields past the first chunk")
        << longFile(2500, QStringLiteral("\"Вопрос\",\"а\",0,\"б\",1,\"в\"")) << qint64(2503)
        << qint64(1) << true << QStringLiteral("в записи 6 полей вместо 7");
}

// Looks for the first finding whose message has the phrase and then compares its place and
// severity. Other findings are allowed, since one slip may bring several; when none matches, the
// failure prints them all.
void CheckerTest::findings()
{
    QFETCH(QByteArray, input);
    QFETCH(qint64, line);
    QFETCH(qint64, column);
    QFETCH(bool, error);
    QFETCH(QString, phrase);

    const Report report = checked(input);
    const auto match = std::find_if(report.findings.begin(), report.findings.end(),
                                    [&](const Finding &f) { return f.message.contains(phrase); });
    if (match == report.findings.end())
        QFAIL(qPrintable(QStringLiteral("no finding with «%1» in:\n%2").arg(phrase, dump(report))));
    QCOMPARE(match->line, line);
    QCOMPARE(match->column, column);
    QCOMPARE(match->severity == Severity::Error, error);
}

// Files that must pass without even a warning. They guard against a checker that finds too much,
// as the rows of findings_data() guard against one that finds too little.
void CheckerTest::cleanFiles_data()
{
    QTest::addColumn<QByteArray>("input");

    // The rows of findings_data() change this file, so it has to be clean itself: otherwise their
    // findings could come from the base and not from the change.
    QTest::newRow("the base test") << file(kBase);
    QTest::newRow("UTF-8 with the byte order mark") << "\xEF\xBB\xBF" + joined(kBase).toUtf8();
    QTest::newRow("unquoted texts") << file(replaced(2, QStringLiteral("Вопрос 2,а,0,б,1,в,2")));
    QTest::newRow("verdict over two lines, comma inside quotes")
        << file(replaced(5, QStringLiteral("\"Теперь можно нажать Ответ\",\"Вывод 1\",\"Вывод 2\","
                                           "\"Вывод 3, первая строка\r\nвторая\",\"Вывод 4\","
                                           "\"\",\"\"")));
    QTest::newRow("LF line ends, blank lines at the end, no last line end")
        << fixtures::cp1251(kBase.join(u'\n') + QStringLiteral("\n\n  \n"));
    // What old editors left after the last closing quote, with no line end before it.
    for (const QByteArray &end : {QByteArray("\x1A"), QByteArray("\x1A\x1A\x1A"),
                                  QByteArray("\0\0", 2), QByteArray(" \x1A\r\n\0", 6)}) {
        // The CR LF goes away first, so that the leftover bytes come straight after the closing
        // quote of the last field.
        QByteArray bytes = file(kBase);
        bytes.chop(2);
        // The percent encoding makes a readable row name out of control bytes: the byte 0x1A shows
        // as %1A.
        QTest::addRow("closing quote, then %s", end.toPercentEncoding().constData()) << bytes + end;
    }
    QTest::newRow("fractional points")
        << file({kBase[0], QStringLiteral("\"Вопрос 2\",\"а\",0,\"б\",0.5,\"в\",1"),
                 QStringLiteral("\"Конец\",\"Готово\",0,\"Готово\",0.5,\"Готово\",1"),
                 QStringLiteral("\"Ответ\",\"\",0.5,0.5,1,1,1.5"), kBase[4]});
}

void CheckerTest::cleanFiles()
{
    QFETCH(QByteArray, input);
    const Report report = checked(input);
    QVERIFY2(report.findings.empty(), qPrintable(dump(report)));
    // An empty list of findings alone would also fit a check that never got as far as the
    // verdicts; the bands show that it did.
    QVERIFY(report.bands);
}

// The report is compared as a whole, layout included. Neighbouring sums with the same outcome
// share one line, so the five sums 0 to 4 come out as three lines.
void CheckerTest::bandsOfASmallTest()
{
    const Report report = checked(file(replaced(4, QStringLiteral("\"Ответ\",\"\",1,2,2,3,3"))));
    QCOMPARE(
        formatBands(QStringLiteral("t.tst"), report),
        QStringLiteral("t.tst: достижимые суммы баллов — 5, от 0 до 4\n"
                       "  0      вывод 1: «Вывод 1»\n"
                       "  1 … 2  нет вывода: программа вместо вывода сообщит, что файл теста не "
                       "даёт вывода\n"
                       "  3 … 4  вывод 4: «Вывод 4»\n"));

    // A file whose records are shifted gets no table: its verdicts mean nothing.
    QVERIFY(!checked(file(inserted(2, QString()))).bands);
}

// Runs the real runner through every way of answering (including no answer) and compares the
// scores it ends with and the verdicts it shows with what the checker predicts.
void CheckerTest::bandsAgreeWithTheRunner()
{
    // The first record's points would show in the scores if they were counted.
    const QStringList lines = {
        QStringLiteral("\"Q1\",\"a\",7,\"b\",8,\"c\",9"),
        QStringLiteral("\"Q2\",\"a\",-1,\"b\",0.5,\"c\",3"),
        QStringLiteral("\"Q3\",\"a\",2,\"b\",2,\"c\",-0.5"),
        QStringLiteral("\"Q4\",\"a\",1,\"b\",4,\"c\",0"),
        QStringLiteral("\"Ответ\",\"\",0,1,1.5,3,4"),
        kBase[4],
    };
    const QByteArray bytes = file(lines);
    const Report report = checked(bytes);
    QVERIFY(report.bands);
    const BandReport &br = *report.bands;
    // Only an exact result lists the sums that can really be reached; with a bare range the
    // comparison with the runner below would mean nothing.
    QVERIFY(br.scores.exact);
    // Every sum a taker can reach, with the verdict it gets, worked out by hand from the
    // thresholds 0, 1, 1.5, 3, 4: below 0 verdict 1; from 0 to below 1 none (a score on t1 is not
    // below it, and t2 is higher); from 1 verdict 2, from 3 verdict 3, from 4 verdict 4.
    const std::map<QString, int> expectedVerdict = {
        {"-1.5", 1}, {"-1", 1}, {"-0.5", 1}, {"0", 0},   {"0.5", 0}, {"1", 2},
        {"1.5", 2},  {"2", 2},  {"2.5", 2},  {"3", 3},   {"3.5", 3}, {"4", 4},
        {"4.5", 4},  {"5", 4},  {"6", 4},    {"6.5", 4}, {"7", 4},   {"9", 4},
    };

    std::set<QString> reached;
    // Each of the four questions has four outcomes, three answers or none, so the 256 numbers
    // cover them all as digits in base 4. Number 6 has the digits 2, 1, 0, 0: the second answer to
    // Q1 earns 0.5 from record Q2, the first to Q2 earns 2 from record Q3, the rest is unanswered,
    // and the score is 2.5.
    for (int combination = 0; combination < 4 * 4 * 4 * 4; ++combination) {
        // The channel, the view and the runner are made anew for each combination, so no score,
        // selection or place in the file is left from the one before.
        InputChannel channel;
        FakeView view;
        QuestionnaireRunner runner(channel, view);
        QVERIFY(channel.open(fixtures::buffer(bytes), QStringLiteral("t.tst")) ==
                InputChannel::OpenError::None);
        // This first step must come before any answer is chosen. Each later step takes the choice
        // for the question on show and moves on, so the fourth pass of the loop ends with the
        // verdict or the fault.
        runner.step(); // shows the first question
        for (int question = 0, c = combination; question < 4; ++question, c /= 4) {
            view.selected = c % 4 - 1; // -1: nothing selected
            runner.step();
        }
        const QString score = runner.score().toString();
        // The lookup is by text, so it also checks how the runner writes a score: 0.5 must come
        // out just as the table spells it. A sum that is not in the table fails the test at once.
        const auto found = expectedVerdict.find(score);
        QVERIFY2(found != expectedVerdict.end(), qPrintable(score));
        // A verdict of 0 in the table means that no verdict fits. The runner must then report this
        // fault and show the score in brackets.
        if (found->second == 0) {
            QCOMPARE(runner.fault(), QuestionnaireRunner::Fault::ScoreMeetsNoCondition);
            QVERIFY2(view.shown.contains(QStringLiteral("(%1)").arg(score)),
                     qPrintable(view.shown));
        } else {
            QCOMPARE(view.shown, QStringLiteral("Вывод %1").arg(found->second));
        }
        reached.insert(score);
    }
    // Every score reached was found in the table, so equal sizes mean that each of the table's 18
    // sums was reached as well.
    QCOMPARE(reached.size(), expectedVerdict.size());

    // The checker predicts the same sums, and gives each the same verdict as the table.
    QStringList predictedScores;
    for (const auto &score : br.scores.values)
        predictedScores << score.toString();
    QStringList tableScores;
    for (const auto &[score, verdict] : expectedVerdict)
        tableScores << score;
    // The checker's sums come in order of size, the table's in order of text, where "-0.5" stands
    // before "-1.5". Sorting both lists as text makes them comparable.
    std::sort(tableScores.begin(), tableScores.end());
    std::sort(predictedScores.begin(), predictedScores.end());
    QCOMPARE(predictedScores, tableScores);
    for (const Band &b : br.bands) {
        for (const auto &[score, verdict] : expectedVerdict) {
            const Decimal value = *Decimal::parse(score.toStdString());
            // A band may include or leave out either end. A sum on the border of two bands thus
            // belongs to the one that includes it, and a band of a single sum has both ends equal
            // and included.
            const bool inside = (b.low < value || (b.lowIncluded && b.low == value)) &&
                                (value < b.high || (b.highIncluded && value == b.high));
            if (inside)
                QVERIFY2(b.verdict == verdict, qPrintable(score));
        }
    }
}

// A row gives only the points; the sums to expect are worked out in reachableScores() by plain
// enumeration. The rows vary the range, the number of decimals and the order in which finer steps
// turn up.
void CheckerTest::reachableScores_data()
{
    QTest::addColumn<QString>("points");

    QTest::newRow("whole numbers") << QStringLiteral("0 1 2; 0 1 2; 5 -3 0; 10 20 30");
    QTest::newRow("repeated and negative") << QStringLiteral("-2 -2 -2; 1 1 1; 0 0 0; -7 3 3");
    QTest::newRow("one decimal") << QStringLiteral("0.1 0.2 0.3; 0.1 0.2 0.3; 1 2 -0.3");
    QTest::newRow("twelve decimals")
        << QStringLiteral("0.000000000001 0.5 1; 0.000000000002 0 3; -0.000000000001 2 2");
    // The highest sum is 5000000 + 3 + 4000000 = 9000003, yet only a few dozen sums in that range
    // can be reached.
    QTest::newRow("a range too wide for a bit set")
        << QStringLiteral("0 3000000 5000000; 1 2 3; 4000000 1 0");
    QTest::newRow("a range too wide for a bit set of single units")
        << QStringLiteral("0 1000000000000 1; 1 2 3; 7 0 0");
    // The first two records need only steps of ten. The 1 in the third and the 5 in the fourth
    // come later, when sums have already been gathered in the coarser unit.
    QTest::newRow("steps of ten, then of one: the unit shrinks")
        << QStringLiteral("0 10 20; 30 0 10; 0 1 0; 5 0 0");
    QTest::newRow("whole points, then decimals: the unit shrinks")
        << QStringLiteral("1 2 3; 0 4 0; 0.5 0 0; 0.25 0.125 1");
    // An unanswered question adds nothing, so even equal choices leave two outcomes for a record:
    // 3 or 0, then 0, then -1 or 0. The sums are -1, 0, 2 and 3.
    QTest::newRow("every choice the same") << QStringLiteral("3 3 3; 0 0 0; -1 -1 -1");
    // With no records the one sum left is 0, which is then both the lowest and the highest.
    QTest::newRow("no counted record") << QString();
    // Sums far past what one field can hold, which must come back to 0 exactly.
    QStringList largest;
    for (int i = 0; i < 12; ++i)
        largest << QStringLiteral("999999999999999999 -999999999999999999 0");
    // The sums are the multiples of 999999999999999999 from -12 to 12 times, 25 in all. The ends
    // are near 1.2e19, more than a signed 64-bit integer holds.
    QTest::newRow("twelve of the largest points either way") << largest.join(u';');
    QTest::newRow("the largest points with every fraction digit")
        << QStringLiteral("999999999999999999.999999999999999999 0 -0.000000000000000001;")
               .repeated(11)
               .chopped(1);
}

void CheckerTest::reachableScores()
{
    QFETCH(QString, points);
    const std::vector<RecordPoints> records = parsePoints(points);

    // Every way of answering, each question answered or not, one record at a time.
    std::set<DecimalSum> expected{DecimalSum()};
    // Starts from the single sum 0 and lets each record add its choices. Equal sums merge in the
    // set, so the work grows with the number of different sums and not with the number of ways to
    // answer.
    for (const RecordPoints &p : records) {
        std::set<DecimalSum> next;
        for (const DecimalSum &sum : expected) {
            // The sum is kept unchanged for a question left unanswered; without this line only
            // complete sets of answers would be counted.
            next.insert(sum);
            for (Decimal choice : p)
                next.insert(sum + choice);
        }
        expected.swap(next);
    }

    const ReachableScores scores = ReachableScores::build(records);
    QVERIFY(scores.exact);
    // The set yields its sums in rising order and without repeats, so this also requires both of
    // the values that build() returns.
    QCOMPARE(scores.values, std::vector<DecimalSum>(expected.begin(), expected.end()));
    QCOMPARE(scores.low, *expected.begin());
    QCOMPARE(scores.high, *expected.rbegin());
}

void CheckerTest::fallbackToTheRange()
{
    // Nine reachable sums, 0 to 3; with room for four the checker falls back to the whole range.
    const QByteArray bytes = file({kBase[0], QStringLiteral("\"Q2\",\"a\",0,\"b\",0.5,\"c\",1"),
                                   QStringLiteral("\"Q3\",\"x\",0,\"x\",0.25,\"x\",2"),
                                   QStringLiteral("\"Ответ\",\"\",1,2,2,3,3"), kBase[4]});
    // Records 2 and 3 give 0, 0.25, 0.5, 0.75, 1, 1.25, 2, 2.5 and 3. A cap of nine just holds
    // them: the limit is passed only by one more.
    QCOMPARE(checked(bytes, 9).bands->scores.values.size(), std::size_t(9));

    const Report report = checked(bytes, 4);
    QVERIFY(report.bands);
    QVERIFY(!report.bands->scores.exact);
    QCOMPARE(dump(report),
             QStringLiteral(
                 "t.tst:3:1: предупреждение: различных сумм баллов с этой записи больше 4: выводы "
                 "проверены для всех сумм от 0 до 3, а не только для достижимых\n"
                 "t.tst:4:1: предупреждение: ни одного вывода не получат суммы баллов [1; 2] "
                 "(например, 1), если они достижимы: программа вместо вывода сообщит, что "
                 "файл теста не даёт вывода\n"
                 "t.tst:5:49: ошибка: вывод 3 не получает ни одна возможная сумма баллов "
                 "(они от 0 до 3): его текст никто не увидит; проверьте пороги (ormik-check "
                 "--bands)"));
    // For a whole range the bands are intervals whose brackets tell which ends belong to them: [1;
    // 2] includes both 1 and 2, and (2; 3) neither 2 nor 3.
    QCOMPARE(
        formatBands(QStringLiteral("t.tst"), report),
        QStringLiteral("t.tst: различных сумм баллов слишком много, показаны все суммы от 0 "
                       "до 3\n"
                       "  [0; 1)  вывод 1: «Вывод 1»\n"
                       "  [1; 2]  нет вывода: программа вместо вывода сообщит, что файл теста не "
                       "даёт вывода\n"
                       "  (2; 3)  вывод 2: «Вывод 2»\n"
                       "  3       вывод 4: «Вывод 4»\n"));
}

// Random bytes have a finding on nearly every line: the first thousand are kept, in file order,
// and the rest only counted by kind, so memory stays bounded.
void CheckerTest::findingsPastTheBoundAreCounted()
{
    QStringList lines{kBase[0]};
    for (int i = 0; i < 1500; ++i) {
        lines << QStringLiteral("\"Вопрос %1\",\"а\",x,\"б\",1,\"в\",2").arg(i);
        // Empties the points of answer 2 in every third question, 500 in all, which adds a warning
        // to the error that the x already brings on that line.
        if (i % 3 == 0)
            lines.back().replace(QStringLiteral(",1,"), QStringLiteral(",,"));
    }
    // The closing screen, the result and the verdict follow from the base test, so the records are
    // complete and in order and the counts below come from the questions alone.
    lines << kBase.mid(2);
    const Report report = checked(file(lines));
    QCOMPARE(report.findings.size(), Report::kMaxFindings);
    // Lines 2 to 1501 hold 1500 errors and 500 warnings; the bands add none, the records being
    // unshifted and in order.
    QCOMPARE(report.errorCount, qint64(1500));
    QCOMPARE(report.warningCount, qint64(500));
    QVERIFY(report.hasErrors() && report.hasWarnings());
    for (std::size_t i = 1; i < report.findings.size(); ++i) {
        const Finding &a = report.findings[i - 1], &b = report.findings[i];
        // The order is strict: two findings in the same place would fail here as well as two in
        // the wrong order.
        QVERIFY(a.line < b.line || (a.line == b.line && a.column < b.column));
    }
    // 1000 findings cover lines 2 to 751: three lines give four.
    QCOMPARE(report.findings.front().line, qint64(2));
    QCOMPARE(report.findings.back().line, qint64(751));
    // The findings left out are grouped by kind, here the errors about x and the warnings about
    // empty points, each with a count and its first case. Of the 1500 errors 750 are kept, so 750
    // remain; of the 500 warnings 250 remain.
    QCOMPARE(report.unshown.size(), std::size_t(2));
    QCOMPARE(report.unshown[0].count, qint64(750));
    QCOMPARE(report.unshown[0].first.line, qint64(752));
    QVERIFY(report.unshown[0].first.message.contains(QStringLiteral("не число")));
    QCOMPARE(report.unshown[1].count, qint64(250));
    QCOMPARE(report.unshown[1].first.severity, Severity::Warning);
    const QString summary = formatUnshown(QStringLiteral("t.tst"), report);
    QVERIFY2(
        summary.startsWith(QStringLiteral("t.tst: … не показано ещё 1000 замечаний (показаны "
                                          "первые 1000 по порядку в файле; всего ошибок 1500, "
                                          "предупреждений 500):\n  750 таких, как t.tst:752:")),
        qPrintable(summary));
    // When nothing was left out the summary is empty, so it can be printed without asking first.
    QVERIFY(formatUnshown(QStringLiteral("t.tst"), checked(file(kBase))).isEmpty());
}

// The 500 records after the first add 0, 1 or 2 each, so the sums are the 1001 whole numbers from
// 0 to 1000, though the ways to answer are beyond counting. The check must stay exact here and not
// fall back to a range.
void CheckerTest::manyQuestions()
{
    QStringList lines{kBase[0]};
    for (int i = 0; i < 500; ++i) // the last one becomes the closing screen
        lines << QStringLiteral("\"Вопрос %1\",\"а\",0,\"б\",1,\"в\",2").arg(i);
    lines.back() = QStringLiteral("\"Конец\",\"Готово\",0,\"Готово\",1,\"Готово\",2");
    lines << QStringLiteral("\"Ответ\",\"\",250,250,500,500,750") << kBase[4];
    const Report report = checked(file(lines));
    QVERIFY2(report.findings.empty(), qPrintable(dump(report)));
    const ReachableScores &scores = report.bands->scores;
    QVERIFY(scores.exact);
    QCOMPARE(scores.values.size(), std::size_t(1001));
    QCOMPARE(scores.high, Decimal::fromInt(1000));
}

void CheckerTest::pointsTable()
{
    const QByteArray bytes = file(replaced(3, QStringLiteral("\"Вопрос 3\",\"да\",0,\"нет\",1,"
                                                             "\"не знаю\",2")));
    const Report report = checked(bytes, ReachableScores::kDefaultCap, true);
    QVERIFY(report.points);
    QCOMPARE(formatPoints(QStringLiteral("t.tst"), report),
             QStringLiteral("t.tst: сколько баллов на самом деле получает каждый ответ (баллы "
                            "записи достаются ответу на вопрос перед ней)\n"
                            "  1. «Как дела?» (строка 1)\n"
                            "       ответ 1 «Хорошо» — 0\n"
                            "       ответ 2 «Так себе» — 1\n"
                            "       ответ 3 «Плохо» — 2\n"
                            "       (баллы — из записи в строке 2)\n"
                            "  2. «Вопрос 2» (строка 2)\n"
                            "       ответ 1 «а» — 0\n"
                            "       ответ 2 «б» — 1\n"
                            "       ответ 3 «в» — 2\n"
                            "       (баллы — из записи в строке 3)\n"
                            "  3. «Вопрос 3» (строка 3)\n"
                            "       ответы на этот вопрос не получают баллов: за ним нет "
                            "записи-вопроса; нужна закрывающая запись\n"));
    // Without the option nothing is kept; with shifted records the table would mislead.
    QVERIFY(!checked(bytes).points);
    QVERIFY(!checked(file(inserted(2, QString())), ReachableScores::kDefaultCap, true).points);
}

// `cutAt` is the line from which the table can no longer be trusted to follow the records, or 0
// when it runs to the end; `rows` is how many rows must have left by then.
void CheckerTest::pointsRowsStream_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("rows");
    QTest::addColumn<qint64>("cutAt");

    QTest::newRow("every question has its row") << file(kBase) << 3 << qint64(0);
    // Without the result record the fields still stand in their places, so all three rows are
    // right and the table is not cut.
    QTest::newRow("order errors leave the rows as they are")
        << file(without({4})) << 3 << qint64(0);
    // From the shift on the points would come from other fields than the author wrote.
    QTest::newRow("a blank line stops the rows before it")
        << file(inserted(3, QString())) << 1 << qint64(3);
    QTest::newRow("a shift after the last question drops its row")
        << file(replaced(5, kBase[4] + QStringLiteral(",\"\""))) << 2 << qint64(5);
}

// The rows of --points leave one at a time, as the check reads, and read as the whole table does.
void CheckerTest::pointsRowsStream()
{
    QFETCH(QByteArray, input);
    QFETCH(int, rows);
    QFETCH(qint64, cutAt);

    QString streamed;
    std::size_t count = 0;
    Options options;
    // The heading goes out with the first row, so a file that yields no rows gets no heading. The
    // count is raised before the row is written, which numbers the rows from 1.
    options.pointsRow = [&](const QuestionPoints &q) {
        if (count == 0)
            streamed += formatPointsHeading(QStringLiteral("t.tst"));
        streamed += formatPointsRow(++count, q);
    };
    auto device = fixtures::buffer(input);
    const Report report = checkDevice(*device, options);
    QCOMPARE(int(count), rows);
    QCOMPARE(report.pointsCutAt, cutAt);
    QVERIFY(!report.points); // nothing kept
    streamed += formatPointsEnd(QStringLiteral("t.tst"), report, count);
    // An uncut table must equal the one that formatPoints() writes for the base test. This holds
    // for the row without a result record too, as its three questions are on the same lines.
    if (cutAt == 0) {
        Report whole = checked(file(kBase), ReachableScores::kDefaultCap, true);
        QCOMPARE(streamed, formatPoints(QStringLiteral("t.tst"), whole));
    } else {
        QVERIFY2(streamed.endsWith(QStringLiteral("  … дальше таблицы нет: с строки %1 записи "
                                                  "сдвинуты, и баллы дальше были бы не те; сначала "
                                                  "исправьте ошибки в составе записей\n")
                                       .arg(cutAt)),
                 qPrintable(streamed));
    }
}

void CheckerTest::displayColumns_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");

    QByteArray mixed;
    // The run of 0 to 12 letters moves the tabs across the tab stops, and the line ends take
    // turns. A new line begins with a letter or a tab, never with LF, so a lone CR stays alone.
    for (int i = 0; i < 3000; ++i) {
        static const char *const kEnds[] = {"\r\n", "\n", "\r"};
        mixed += QByteArray(i % 13, 'a') + (i % 5 == 0 ? "\t" : "") + "b\tc" + kEnds[i % 3];
    }
    QTest::newRow("Windows-1251: tabs, CR LF, lone LF and lone CR") << mixed << false;
    QTest::newRow("Windows-1251: no tab at all")
        << QByteArray("ab,cd\r\nef\rgh\n\nij").repeated(2000) << false;
    QTest::newRow("UTF-8: Cyrillic and tabs")
        << QStringLiteral("\"Вопрос\",\t\"ответ\"\r\nж\tз\rи\n").repeated(1500).toUtf8() << true;
}

// Columns against a plain count of the same bytes, read in pieces of every awkward size so that
// a CR LF, a tab or a UTF-8 character falls across the ends of the pieces.
void CheckerTest::displayColumns()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);

    // Expected: for each line, the display column of each byte column.
    std::vector<std::vector<qint64>> expected(1);
    qint64 display = 1;
    // An independent count, one byte at a time over the whole input. The byte columns restart with
    // each line, and a CR LF is skipped as one line end.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r' || b == '\n') {
            if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            expected.emplace_back();
            display = 1;
            continue;
        }
        // The column is noted before the byte moves it on, and for each byte: in UTF-8 the second
        // byte of ж in column 1 is noted as column 2, the same as the character after it.
        expected.back().push_back(display);
        if (b == '\t')
            display = (display - 1) / 8 * 8 + 9;
        else if (!utf8 || (b & 0xC0) != 0x80)
            ++display;
    }

    // Pieces of one byte split every pair there is; 3 and 7 shift against the text, so the splits
    // fall in ever new places; 4096 has many lines in one piece.
    for (const qint64 piece : {qint64(1), qint64(3), qint64(7), qint64(4096)}) {
        QBuffer source;
        source.setData(bytes);
        source.open(QIODevice::ReadOnly);
        DisplayColumns columns(source, utf8, false);
        QByteArray chunk(piece, Qt::Uninitialized);
        // The bytes read are thrown away. Reading to the end is what lets the object see all the
        // lines before it is asked about any of them.
        while (columns.read(chunk.data(), piece) > 0) {
        }
        for (std::size_t line = 0; line < expected.size(); ++line) {
            for (std::size_t c = 0; c < expected[line].size(); ++c) {
                const qint64 got = columns.displayColumn(qint64(line + 1), qint64(c + 1));
                if (got != expected[line][c])
                    QFAIL(qPrintable(QStringLiteral("pieces of %1: line %2 byte %3 is column %4, "
                                                    "not %5")
                                         .arg(piece)
                                         .arg(line + 1)
                                         .arg(c + 1)
                                         .arg(got)
                                         .arg(expected[line][c])));
            }
        }
    }
}

// The template that the program hands out must pass its own check without a warning, and with CR
// LF line ends throughout: as many CR LF pairs as there are LF bytes.
void CheckerTest::templatePassesUnchanged()
{
    const QByteArray bytes = questionnaireTemplate();
    QVERIFY(!bytes.contains('\n') || bytes.count("\r\n") == bytes.count('\n'));
    const Report report = checked(bytes);
    QVERIFY2(report.findings.empty(), qPrintable(dump(report)));
    QVERIFY(report.bands);
    std::set<int> verdicts;
    for (const Band &b : report.bands->bands)
        verdicts.insert(b.verdict);
    // All four verdicts can be reached, and no 0 among them means that no sum is left without a
    // verdict.
    QCOMPARE(verdicts, (std::set<int>{1, 2, 3, 4}));
    // Already in the program's encoding: the converter leaves it as it is.
    QVERIFY(!convertToProgramEncoding(bytes).changed);
}

// An empty `out` or `err` means that the stream must stay empty; any other text need only occur in
// it. So a clean file has to print nothing at all.
void CheckerTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // %1 stands for the scratch folder.
    QTest::newRow("help") << QStringList{"--help"} << kExitClean << QStringLiteral("Код завершения")
                          << QString();
    QTest::newRow("no file") << QStringList{} << kExitFailure << QString()
                             << QStringLiteral("не указан файл теста");
    QTest::newRow("unknown option") << QStringList{"-x", "%1/clean.tst"} << kExitFailure
                                    << QString() << QStringLiteral("неизвестный параметр «-x»");
    QTest::newRow("clean") << QStringList{"%1/clean.tst"} << kExitClean << QString() << QString();
    QTest::newRow("warnings only")
        << QStringList{"%1/warning.tst"} << kExitClean
        << QStringLiteral("%1/warning.tst:2:22: предупреждение: ") << QString();
    QTest::newRow("errors") << QStringList{"%1/clean.tst", "%1/error.tst"} << kExitErrors
                            << QStringLiteral("%1/error.tst:2:1: ошибка: пустая строка")
                            << QString();
    // The first file has errors and the second does not exist. The findings of the first must
    // still be printed, while the exit status is that of the failure and not of the errors.
    QTest::newRow("missing file") << QStringList{"%1/error.tst", "%1/none.tst"} << kExitFailure
                                  << QStringLiteral("ошибка: пустая строка")
                                  << QStringLiteral("%1/none.tst: ошибка: нет такого файла");
    QTest::newRow("folder") << QStringList{"%1/folder.tst"} << kExitFailure << QString()
                            << QStringLiteral("это папка");
    // Opening a FIFO for reading normally waits for a writer, and here there is none, so the
    // program must turn it down and end.
    QTest::newRow("FIFO does not block") << QStringList{"%1/fifo.tst"} << kExitFailure << QString()
                                         << QStringLiteral("это не обычный файл");
    // The same file and the same output as in the row with warnings only; just the exit status
    // changes.
    QTest::newRow("--werror makes warnings count")
        << QStringList{"--werror", "%1/warning.tst"} << kExitErrors
        << QStringLiteral("%1/warning.tst:2:22: предупреждение: ") << QString();
    QTest::newRow("points") << QStringList{"--points", "%1/clean.tst"} << kExitClean
                            << QStringLiteral("       ответ 3 «в» — 2\n") << QString();
    QTest::newRow("template refuses to overwrite")
        << QStringList{"--template", "-o", "%1/clean.tst"} << kExitFailure << QString()
        << QStringLiteral("уже есть");
    QTest::newRow("--fix-quotes without --convert")
        << QStringList{"--fix-quotes", "%1/clean.tst"} << kExitFailure << QString()
        << QStringLiteral("--fix-quotes бывает только с --convert");
    QTest::newRow("--convert refuses -o with two files")
        << QStringList{"--convert", "-o", "%1/x.tst", "%1/clean.tst", "%1/warning.tst"}
        << kExitFailure << QString() << QStringLiteral("только один файл");
    QTest::newRow("-o without a conversion")
        << QStringList{"-o", "%1/x.tst", "%1/clean.tst"} << kExitFailure << QString()
        << QStringLiteral("-o бывает только");
    QTest::newRow("bands") << QStringList{"--bands", "--", "%1/clean.tst"} << kExitClean
                           << QStringLiteral("  3 … 4  вывод 4: «Вывод 4»") << QString();
}

void CheckerTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file object closes at the end of the lambda, so the bytes are on disk before the program
    // starts. A failed QVERIFY here returns from the lambda only, not from the test.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("clean.tst"), file(kBase));
    write(QStringLiteral("warning.tst"),
          file(replaced(2, QStringLiteral("\"Вопрос 2\",\"а\",0,\"б\",,\"в\",2"))));
    write(QStringLiteral("error.tst"), file(inserted(2, QString())));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.tst")));
    // The folder and the FIFO are made for each row, whether its arguments name them or not, so
    // every row starts from the same set of files.
    QCOMPARE(
        ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.tst"))).constData(), 0600), 0);

    // Uses replace() and not arg(), because many of the texts have no %1 in them, and arg() would
    // print a warning for each of those.
    for (QString &arg : arguments)
        arg.replace(QStringLiteral("%1"), dir.path());
    out.replace(QStringLiteral("%1"), dir.path());
    err.replace(QStringLiteral("%1"), dir.path());
    const checker_program::Run done = checker_program::run(arguments);
    const QString &outText = done.out, &errText = done.err;
    QCOMPARE(done.status, status);
    if (out.isEmpty())
        QCOMPARE(outText, QString());
    else
        QVERIFY2(outText.contains(out), qPrintable(outText));
    if (err.isEmpty())
        QCOMPARE(errText, QString());
    else
        QVERIFY2(errText.contains(err), qPrintable(errText));
}

// Runs the tests with a core application and no windows, so no display is needed.
QTEST_GUILESS_MAIN(CheckerTest)
#include "checker_test.moc"
