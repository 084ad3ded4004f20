// SPDX-License-Identifier: GPL-3.0-or-later
// The record reader: fields and records from bytes however the device hands them over, a bound on
// what one record may cost, and where each field stands for the checker.
#include "../common/fixtures.h"
#include "../common/index_paths.h"
#include "../common/short_reads.h"

#include "decimal.h"
#include "file_encoding.h"
#include "input_channel.h"
#include "record_reader.h"

#include <QTest>

using namespace ormik;

namespace {

// Runs the record reader over devices in memory and compares what comes out with the expected
// fields. Bytes come whole, a few at a time or without end; device() chooses between the first
// two, and EndlessDevice gives the third. Some tests read records through InputChannel, as
// dumpRecords() and firstAndLast() do, while others ask RecordReader for single fields, to see
// flags and positions. Several repeat their body through onEveryPath(). The read of a whole line
// at once is held against the field-by-field read of the same bytes.
std::unique_ptr<QIODevice> device(const QByteArray &bytes, qint64 readLimit)
{
    if (readLimit == 0)
        return fixtures::buffer(bytes);
    auto device = std::make_unique<ShortReads>(readLimit);
    device->setData(bytes);
    device->open(QIODevice::ReadOnly);
    return device;
}

// A file that never ends: `head`, then `fill` for ever, as a sparse file's hole or a device
// reads. Seekable, as the reader's look-ahead needs.
class EndlessDevice : public QIODevice {
public:
    EndlessDevice(QByteArray head, char fill) : m_head(std::move(head)), m_fill(fill)
    {
        // Unbuffered, so that QIODevice keeps no read-ahead of its own: readData() then sees the
        // reader's own requests, and served() counts just those.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // 2^50 bytes, far more than a test will read. A device that is not sequential takes its end
    // from size(), so this keeps it from reporting one.
    qint64 size() const override { return qint64(1) << 50; }
    bool seek(qint64 pos) override
    {
        // readData() is not told a position, so m_offset follows the seeks. The base class must be
        // told too, or its own pos() would fall out of step.
        m_offset = pos;
        return QIODevice::seek(pos);
    }
    qint64 served() const { return m_served; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Fills the whole request each time, so the reader meets no short read, error or end here
        // and has to stop by itself.
        for (qint64 i = 0; i < maxSize; ++i, ++m_offset)
            data[i] = m_offset < m_head.size() ? m_head[m_offset] : m_fill;
        m_served += maxSize;
        return maxSize;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_head;
    char m_fill;
    qint64 m_offset = 0;
    qint64 m_served = 0;
};

// One line per record, fields joined by '|': E for empty, N:<as written> for a number,
// T:<text> for a text.
// readLimit: the most bytes one read of the device gives, 0 for no limit.
QString dumpRecords(const QByteArray &bytes, qint64 readLimit = 0)
{
    InputChannel channel;
    if (channel.open(device(bytes, readLimit), QStringLiteral("mem")) !=
        InputChannel::OpenError::None)
        return QStringLiteral("<not opened>");
    QStringList records;
    // guard ends the loop after 100 records: a reader that did not reach its end would make the
    // comparison fail instead of hanging the test.
    for (int guard = 0; !channel.atEnd() && guard < 100; ++guard) {
        const TestRecord record = channel.readRecord();
        QStringList fields;
        // The accessors that make no value must tell the same as the values.
        for (int n = 1; n <= TestRecord::kFieldCount; ++n) {
            const FieldValue f = record.field(n);
            if (record.kind(n) != f.kind() || record.textView(n) != f.textView() ||
                record.number(n) != f.number())
                return QStringLiteral("<field %1 of record %2 differs>").arg(n).arg(guard + 1);
        }
        for (const FieldValue &f : record.fields()) {
            switch (f.kind()) {
            case FieldValue::Kind::Empty:
                fields << QStringLiteral("E");
                break;
            case FieldValue::Kind::Number:
                fields << QStringLiteral("N:") + f.text();
                break;
            case FieldValue::Kind::Text:
                fields << QStringLiteral("T:") + f.text();
                break;
            }
        }
        records << fields.join(u'|');
    }
    return records.join(u'\n');
}

// Line by line as the checker for test authors reads: with `plain`, each plain line at once and
// any other field by field; `plainLines` counts the lines read at once.
QList<FieldInfo> readLines(QIODevice *device, bool plain, int *plainLines = nullptr)
{
    RecordReader reader(device);
    QList<FieldInfo> fields;
    std::array<FieldInfo, TestRecord::kFieldCount> line;
    for (int guard = 0; !reader.atEnd() && guard < 100000; ++guard) {
        // On false the same line is read below from its first field, so a refusal must leave the
        // reader where it was; anything already consumed would be missing from the list and break
        // the comparison.
        if (plain && reader.readPlainLine(line)) {
            fields.append(QList<FieldInfo>(line.begin(), line.end()));
            if (plainLines)
                ++*plainLines;
            continue;
        }
        // Reads one line, however many fields it has: a field that ends other than at a comma is
        // the last on its line or in the file.
        do
            fields.append(reader.readField());
        while (fields.back().end == FieldInfo::End::Comma);
    }
    return fields;
}

QString describe(const FieldInfo &f)
{
    // Each arg() call fills the lowest marker left, so the calls must stand in the order of the
    // numbers. The field's text comes last, as a percent sign and digit in it would otherwise be
    // taken for a marker.
    return QStringLiteral("%1:%2 end %3 q%4 u%5 t%6 b%7 a%8 kind %9 «%10»")
        .arg(f.line)
        .arg(f.column)
        .arg(int(f.end))
        .arg(f.quoted)
        .arg(f.unterminatedQuote)
        .arg(f.truncated)
        .arg(f.undefinedBytes)
        .arg(f.textAfterQuote)
        .arg(int(f.value.kind()))
        .arg(f.value.text());
}

// Field 1 of the first and of the last record, read through the channel as the runner reads.
QStringList firstAndLast(const QByteArray &bytes, qint64 readLimit)
{
    InputChannel channel;
    if (channel.open(device(bytes, readLimit), QStringLiteral("mem")) !=
        InputChannel::OpenError::None)
        return {QStringLiteral("<not opened>")};
    QStringList ends;
    while (!channel.atEnd()) {
        channel.startAllowance(); // a press at a time, as the step button reads
        const QString text = channel.readRecord().field(1).text();
        // The first text stays, and each later one takes the second place. One record gives a list
        // of one, and a file without records an empty list.
        if (ends.size() < 2)
            ends << text;
        else
            ends.back() = text;
    }
    return ends;
}

} // namespace

class RecordReaderTest : public QObject {
    Q_OBJECT

private slots:
    void records_data();
    void records();
    void encodingWithoutTheMark_data();
    void encodingWithoutTheMark();
    void recordsAcrossChunkBoundaries();
    void recordsKeptStayIntact();
    void manyRecordsPastTheBound();
    void undefinedByteIsFlagged();
    void longFieldIsCappedAndReadPast();
    void endlessFileIsReadToABound_data();
    void endlessFileIsReadToABound();
    void positionsOfFields();
    void plainLinesAgreeWithFields_data();
    void plainLinesAgreeWithFields();

private:
    // Declared under private, not private slots, so Qt Test does not run it as a test. It returns
    // nothing because QCOMPARE and QVERIFY return from the function they stand in.
    void readManyRecords(std::unique_ptr<QIODevice> device, int count, QString (*lastAnswer)(int));
};

void RecordReaderTest::records_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");

    const QString rec = QStringLiteral("\"Вопрос\",\"да\",1,\"нет\",2,\"не знаю\",3");
    const QString recDump = QStringLiteral("T:Вопрос|T:да|N:1|T:нет|N:2|T:не знаю|N:3");

    QTest::newRow("plain record") << fixtures::cp1251(rec + "\r\n") << recDump;
    QTest::newRow("quoted comma stays in the field")
        << fixtures::cp1251(QStringLiteral("\"а, б\",\"x\",1,\"y\",2,\"z\",3\r\n"))
        << QStringLiteral("T:а, б|T:x|N:1|T:y|N:2|T:z|N:3");
    QTest::newRow("blank inside quotes is kept")
        << fixtures::cp1251(QStringLiteral("\" Ответ\",,1,2,3,4,5\r\n"))
        << QStringLiteral("T: Ответ|E|N:1|N:2|N:3|N:4|N:5");
    // Records are counted in fields, seven each, not in lines. The blank line is one empty field
    // and becomes field 1 of record 2, which pushes the 3 into a third record filled up with empty
    // fields.
    QTest::newRow("empty line shifts the records after it")
        << fixtures::cp1251(rec + "\r\n\r\n" + rec + "\r\n")
        << recDump + QStringLiteral("\nE|T:Вопрос|T:да|N:1|T:нет|N:2|T:не знаю\nN:3|E|E|E|E|E|E");
    // Six fields stand on the first line, so the seventh is taken from the next one and everything
    // after it moves up by one; one empty field fills the end.
    QTest::newRow("missing field shifts the next record")
        << fixtures::cp1251(QStringLiteral("\"q\",\"a\",1,\"b\",2,\"c\"\r\n") + rec + "\r\n")
        << QStringLiteral("T:q|T:a|N:1|T:b|N:2|T:c|T:Вопрос\nT:да|N:1|T:нет|N:2|T:не знаю|N:3|E");
    // A number needs digits on both sides of its point and takes no exponent, so 1., -, .5 and 1e3
    // are texts. The blanks around -1.50 do not matter.
    QTest::newRow("numbers and texts unquoted")
        << QByteArray("abc, -1.50 ,007,1.,-,.5,1e3\r\n")
        << QStringLiteral("T:abc|N:-1.50|N:007|T:1.|T:-|T:.5|T:1e3");
    QTest::newRow("decimal comma splits a number")
        << QByteArray("q,a,1,5,b,2,c\r\n") << QStringLiteral("T:q|T:a|N:1|N:5|T:b|N:2|T:c");
    QTest::newRow("quoted number stays a text")
        << QByteArray("\"5\",,,,,,\r\n") << QStringLiteral("T:5|E|E|E|E|E|E");
    QTest::newRow("unquoted text keeps inner blanks, loses outer ones")
        << fixtures::cp1251(QStringLiteral("  Как дела  \t,a,b,c,d,e,f\r\n"))
        << QStringLiteral("T:Как дела|T:a|T:b|T:c|T:d|T:e|T:f");
    QTest::newRow("text after closing quote is dropped")
        << QByteArray("\"ab\" cd,x,,,,,\r\n") << QStringLiteral("T:ab|T:x|E|E|E|E|E");
    QTest::newRow("empty fields") << QByteArray(",,,,,,\r\n") << QStringLiteral("E|E|E|E|E|E|E");
    QTest::newRow("LF alone and CR alone end lines")
        << QByteArray("a,b,c,d,e,f,g\nh,i,j,k,l,m,n\ro,p,q,r,s,t,u")
        << QStringLiteral("T:a|T:b|T:c|T:d|T:e|T:f|T:g\nT:h|T:i|T:j|T:k|T:l|T:m|T:n\n"
                          "T:o|T:p|T:q|T:r|T:s|T:t|T:u");
    QTest::newRow("quoted field spans lines")
        << fixtures::cp1251(
               QStringLiteral("\"Теперь можно нажать Ответ\",\"строка 1\r\nстрока 2\",b,c,d,,\r\n"))
        << QStringLiteral("T:Теперь можно нажать Ответ|T:строка 1\r\nстрока 2|T:b|T:c|T:d|E|E");
    QTest::newRow("unterminated quote runs to the end of the file")
        << QByteArray("\"q,1,2\r\nmore") << QStringLiteral("T:q,1,2\r\nmore|E|E|E|E|E|E");
    QTest::newRow("file ends inside a record")
        << QByteArray("\"a\",\"b\"") << QStringLiteral("T:a|T:b|E|E|E|E|E");
    // Blank lines give empty fields only when something follows them; here atEnd() must look past
    // them to find that nothing does.
    QTest::newRow("trailing blank lines are the end of the file")
        << fixtures::cp1251(rec + "\r\n\r\n  \r\n\t\n") << recDump;
    QTest::newRow("Ctrl-Z after the last record is the end of the file")
        << fixtures::cp1251(rec + "\r\n") + "\x1A" << recDump;
    // The first length is given because these bytes hold NULs, at which a QByteArray made from a
    // plain C string would end.
    QTest::newRow("Ctrl-Z and NUL padding mixed with blank lines are the end of the file")
        << fixtures::cp1251(rec + "\r\n") + QByteArray("\x1A\0\0 \r\n\0\x1A\x1A\t\0", 12) +
               QByteArray(5000, '\0')
        << recDump;
    QTest::newRow("Ctrl-Z inside a field is a byte of it")
        << QByteArray("a\x1A b,\"\x1A\",,,,,\r\n")
        << QStringLiteral("T:a\u001A b|T:\u001A|E|E|E|E|E");
    // A record follows the Ctrl-Z, so it counts as a field. With it in front, z moves to field 2,
    // and the line's last empty field is left over with only a line end after it, which makes no
    // third record.
    QTest::newRow("a record after Ctrl-Z is read, the Ctrl-Z in its first field")
        << fixtures::cp1251(rec + "\r\n") + "\x1A\r\nz,,,,,,\r\n"
        << recDump + QStringLiteral("\nT:\u001A|T:z|E|E|E|E|E");
    QTest::newRow("empty file has no records") << QByteArray() << QString();
    QTest::newRow("only blank lines") << QByteArray("\r\n\r\n   \r\n") << QString();
    QTest::newRow("UTF-8 with byte order mark")
        << QByteArray("\xEF\xBB\xBF") + QStringLiteral("\"Ответ\",,1,2,3,4,5\r\n").toUtf8()
        << QStringLiteral("T:Ответ|E|N:1|N:2|N:3|N:4|N:5");
    // Only the mark at the very start of the file is dropped. The same character later on belongs
    // to its field, and in front of 5 it turns a number into a text.
    QTest::newRow("U+FEFF that begins a field of a UTF-8 file is a character of it")
        << QByteArray("\xEF\xBB\xBF") +
               QStringLiteral("\"\uFEFFОтвет\",\uFEFF5,\uFEFF,\"\uFEFF\",,,\r\n").toUtf8()
        << QStringLiteral("T:\uFEFFОтвет|T:\uFEFF5|T:\uFEFF|T:\uFEFF|E|E|E");
    // EF and BB are the characters п and » in Windows-1251.
    QTest::newRow("two bytes of the mark alone are Windows-1251 text")
        << QByteArray("\xEF\xBB") << QStringLiteral("T:п»|E|E|E|E|E|E");
    QTest::newRow("UTF-8 without the mark is read as UTF-8")
        << QStringLiteral("\"Да\"").toUtf8() << QStringLiteral("T:Да|E|E|E|E|E|E");
    QTest::newRow("NUL bytes are kept in the text")
        << QByteArray("a\0b,c,,,,,\r\n", 12)
        << QStringLiteral("T:a") + QChar(0) + QStringLiteral("b|T:c|E|E|E|E|E");
    QTest::newRow("number too long to hold exactly is a text")
        << QByteArray("1234567890123456789,0.0000000000000000001,,,,,\r\n")
        << QStringLiteral("T:1234567890123456789|T:0.0000000000000000001|E|E|E|E|E");
}

void RecordReaderTest::records()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    onEveryPath([&](const char *) {
        QCOMPARE(dumpRecords(input), expected);
        // The same bytes one and two at a time.
        QCOMPARE(dumpRecords(input, 1), expected);
        // Reads this small split bytes that belong together, such as CR LF, the two bytes of a
        // Cyrillic letter in UTF-8 and the byte order mark.
        QCOMPARE(dumpRecords(input, 2), expected);
    });
}

void RecordReaderTest::encodingWithoutTheMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("ends"); // field 1 of the first and the last record

    const auto utf8 = [](const QString &text) { return text.toUtf8(); };
    const auto record = [](const QString &field) {
        return QStringLiteral("\"%1\",,,,,,\r\n").arg(field);
    };
    const QString da = QStringLiteral("Да"), net = QStringLiteral("Нет");
    const QString both = record(da) + record(net);
    QTest::newRow("UTF-8 with Cyrillic is read as UTF-8") << utf8(both) << QStringList{da, net};
    QTest::newRow("Windows-1251 reads as before") << fixtures::cp1251(both) << QStringList{da, net};
    QTest::newRow("ASCII alone") << QByteArray("\"Yes\",,,,,,\r\n\"No\",,,,,,\r\n")
                                 << QStringList{"Yes", "No"};
    // Not valid UTF-8 throughout: every byte is a Windows-1251 letter, as before.
    QTest::newRow("a UTF-8 character cut by the end of the file")
        << utf8(record(da)) + "\xD0" << QStringList{"Р”Р°", "Р"};
    // ED A0 80 would be U+D800, which UTF-8 does not allow, so the whole file falls back to
    // Windows-1251 and the two letters of the first record read as four characters.
    QTest::newRow("a surrogate encoded in UTF-8 is no UTF-8")
        << utf8(record(da)) + "\xED\xA0\x80" << QStringList{"Р”Р°", "н\u00A0Ђ"};
    // C0 AF would be a slash written in two bytes where one is enough, which UTF-8 forbids.
    QTest::newRow("an overlong form is no UTF-8")
        << QByteArray("\"\xC0\xAF\",,,,,,\r\n") + utf8(record(da)) << QStringList{"АЇ", "Р”Р°"};
    QTest::newRow("one Windows-1251 word among UTF-8")
        << utf8(record(da)) + fixtures::cp1251(record(net)) << QStringList{"Р”Р°", net};

    // The first part of the file decides, however many chunks and presses the rest takes.
    QByteArray padding;
    const QByteArray line = '"' + QByteArray(1000, 'a') + "\",,,,,,\r\n";
    while (padding.size() < kUtf8DecidingBytes)
        padding += line;
    // UTF-8 has been chosen by the time the word comes. Its bytes CD E5 F2 form no valid sequence,
    // and each becomes one replacement character.
    QTest::newRow("past the first part, a Windows-1251 word of a UTF-8 file is undefined")
        << utf8(record(da)) + padding + fixtures::cp1251(record(net))
        << QStringList{da, QString(3, QChar::ReplacementCharacter)};
    // ASCII alone does not decide for UTF-8, so the three letters, two bytes each, read as six
    // Windows-1251 characters.
    QTest::newRow("past the first part, UTF-8 in an ASCII file is Windows-1251")
        << QByteArray("\"Yes\",,,,,,\r\n") + padding + utf8(record(net))
        << QStringList{"Yes", "РќРµС‚"};
    // The first part ends inside a character, which counts as valid.
    QByteArray head = utf8(record(da));
    // Stops more than 2000 bytes short of the limit, which leaves room for a last record whose
    // length can be set to the byte.
    while (head.size() + line.size() < kUtf8DecidingBytes - 2000)
        head += line;
    // head, the opening quote and filler make kUtf8DecidingBytes - 1 bytes together, so the first
    // byte of Д is the last of the first part and its second byte lies beyond it.
    const QByteArray filler(kUtf8DecidingBytes - 1 - head.size() - 1, 'b');
    const QByteArray cut = head + '"' + filler + utf8(QStringLiteral("Д")) + "\",,,,,,\r\n";
    // Checks the row itself: a wrong count above would put the whole letter on one side of the
    // limit, and the test would prove nothing.
    QVERIFY(cut.mid(kUtf8DecidingBytes - 1, 2) == utf8(QStringLiteral("Д")));
    QTest::newRow("a character cut by the end of the first part")
        << cut << QStringList{da, QString::fromLatin1(filler) + QStringLiteral("Д")};
}

// A file without the byte order mark is UTF-8 when its first part is valid UTF-8 and holds a
// character past ASCII; everything else reads as Windows-1251, as it always did.
void RecordReaderTest::encodingWithoutTheMark()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, ends);
    QCOMPARE(firstAndLast(bytes, 0), ends);
    QCOMPARE(firstAndLast(bytes, 7), ends); // a few bytes at a time, as some devices give them
}

void RecordReaderTest::recordsAcrossChunkBoundaries()
{
    // Records of varying length, so that every kind of field meets the reader's chunk ends;
    // every third one has a line end inside quotes, which reads by another path.
    const auto lastAnswer =
        +[](int i) { return i % 3 ? QStringLiteral("не знаю") : QStringLiteral("не\r\nзнаю"); };
    QString file;
    const int count = 6000;
    // The run of ж grows by one letter from record to record and starts again after 37 records, so
    // the field ends drift against the chunk ends. For i = 7 field 5 is -7.5; field 7 is empty
    // throughout.
    for (int i = 0; i < count; ++i)
        file += QStringLiteral("\"Вопрос %1%2\",\"да, конечно\",%3,нет,-%4.5,\"%5\",\n")
                    .arg(i)
                    .arg(QString(i % 37, u'ж'))
                    .arg(i)
                    .arg(i % 10)
                    .arg(lastAnswer(i));
    const QByteArray bytes = fixtures::cp1251(file);
    onEveryPath([&](const char *) {
        readManyRecords(fixtures::buffer(bytes), count, lastAnswer);
        // A few bytes from the start, then whole chunks: the chunks indexed later are larger
        // than the first.
        auto pipe = std::make_unique<ShortReads>(100, true);
        pipe->setData(bytes);
        pipe->open(QIODevice::ReadOnly);
        readManyRecords(std::move(pipe), count, lastAnswer);
    });
}

void RecordReaderTest::readManyRecords(std::unique_ptr<QIODevice> device, int count,
                                       QString (*lastAnswer)(int))
{
    InputChannel channel;
    QCOMPARE(channel.open(std::move(device), "big"), InputChannel::OpenError::None);
    for (int i = 0; i < count; ++i) {
        const TestRecord r = channel.readRecord();
        const QString where = QString::number(i);
        QVERIFY2(r.field(1).text() ==
                     QStringLiteral("Вопрос %1%2").arg(i).arg(QString(i % 37, u'ж')),
                 qPrintable(where));
        QVERIFY2(r.field(2).text() == QStringLiteral("да, конечно"), qPrintable(where));
        QVERIFY2(r.field(3).isNumber() && r.field(3).text() == QString::number(i),
                 qPrintable(where));
        QVERIFY2(r.field(4).text() == QStringLiteral("нет") && r.field(4).isText(),
                 qPrintable(where));
        QVERIFY2(r.field(5).number() ==
                     *Decimal::parse(QStringLiteral("-%1.5").arg(i % 10).toStdString()),
                 qPrintable(where));
        QVERIFY2(r.field(6).text() == lastAnswer(i), qPrintable(where));
        QVERIFY2(r.field(7).isEmpty(), qPrintable(where));
    }
    QVERIFY(channel.atEnd());
}

void RecordReaderTest::recordsKeptStayIntact()
{
    // A record keeps the bytes it was read from; reading on must not write over them.
    QByteArray bytes;
    // A single arg() call fills all three %1, so fields 1, 3 and 7 each tell which record was
    // kept.
    for (int i = 0; i < 20000; ++i)
        bytes += QStringLiteral("\"Вопрос %1\",да,%1,нет,1.5,\"не знаю\",-%1\r\n").arg(i).toUtf8();
    bytes = fixtures::cp1251(QString::fromUtf8(bytes));
    onEveryPath([&](const char *) {
        InputChannel channel;
        QCOMPARE(channel.open(fixtures::buffer(bytes), "kept"), InputChannel::OpenError::None);
        std::vector<TestRecord> kept;
        FieldValue firstQuestion;
        for (int i = 0; i < 20000; ++i) {
            TestRecord record = channel.readRecord();
            if (i == 0)
                firstQuestion = record.field(1);
            // Keeps 21 records, numbers 0, 997 and so on up to 19940, so the kept bytes come from
            // early and late reads alike.
            if (i % 997 == 0)
                kept.push_back(std::move(record));
        }
        QVERIFY(channel.atEnd());
        // Closed before the checks, so that the kept records and the single field have to stand
        // without the channel.
        channel.close();
        QCOMPARE(firstQuestion.text(), QStringLiteral("Вопрос 0"));
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const int i = int(k) * 997;
            QCOMPARE(kept[k].textView(1), QStringLiteral("Вопрос %1").arg(i));
            QCOMPARE(kept[k].textView(2), QStringLiteral("да"));
            QCOMPARE(kept[k].field(3).text(), QString::number(i));
            QCOMPARE(kept[k].number(5), *Decimal::parse("1.5"));
            QCOMPARE(kept[k].textView(6), QStringLiteral("не знаю"));
            // Record 0 has -0 here, which must equal 0.
            QCOMPARE(kept[k].number(7), Decimal::fromInt(-i));
        }
    });
}

void RecordReaderTest::manyRecordsPastTheBound()
{
    // The bound is on one record, not on the file: a file far longer is read to its end.
    const QByteArray record("q,a,1,b,2,c,3\r\n");
    // A record is 15 bytes long, so three halves of the number that fits in the bound makes a file
    // about half as long again as the bound.
    const int count = int(RecordReader::kMaxRecordBytes / record.size()) * 3 / 2;
    const QByteArray bytes =
        record.repeated(count) + fixtures::cp1251(QStringLiteral("\"Ответ\",,,,,,\r\n"));
    InputChannel channel;
    QCOMPARE(channel.open(fixtures::buffer(bytes), "long"), InputChannel::OpenError::None);
    int read = 0;
    TestRecord last;
    while (!channel.atEnd()) {
        last = channel.readRecord();
        ++read;
    }
    QCOMPARE(read, count + 1);
    QCOMPARE(last.textView(1), QStringLiteral("Ответ"));
}

void RecordReaderTest::undefinedByteIsFlagged()
{
    // 0x98 is the one byte that Windows-1251 leaves without a character; it becomes U+FFFD and
    // flags its own field only.
    auto device = fixtures::buffer(QByteArray("a\x98z,ok"));
    RecordReader reader(device.get());
    const FieldInfo first = reader.readField();
    QVERIFY(first.undefinedBytes);
    QCOMPARE(first.value.text(), QStringLiteral("a\uFFFDz"));
    QVERIFY(!reader.readField().undefinedBytes);
}

void RecordReaderTest::longFieldIsCappedAndReadPast()
{
    for (const bool quoted : {false, true}) {
        QByteArray big(3 * RecordReader::kMaxFieldBytes + 17, 'x');
        if (quoted)
            big = '"' + big + '"';
        auto device = fixtures::buffer(big + ",next\r\n");
        RecordReader reader(device.get());
        const FieldInfo first = reader.readField();
        QVERIFY(first.truncated);
        QCOMPARE(first.value.text().size(), RecordReader::kMaxFieldBytes);
        const FieldInfo second = reader.readField();
        QCOMPARE(second.value.text(), QStringLiteral("next"));
        QVERIFY(!second.truncated);
        QVERIFY(reader.atEnd());
    }
}

void RecordReaderTest::endlessFileIsReadToABound_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<char>("fill");
    QTest::addColumn<QString>("expected");

    // In `expected`, "<…>" stands for a run of the fill byte up to the field's cap.
    const QByteArray rec("q,a,1,b,2,c,3\r\n");
    const QString recDump = QStringLiteral("T:q|T:a|N:1|T:b|N:2|T:c|N:3");
    QTest::newRow("NUL bytes after the last record, as in a sparse file's hole")
        << rec << '\0' << recDump;
    QTest::newRow("blanks after the last record") << rec << ' ' << recDump;
    QTest::newRow("a field that never ends")
        << rec << 'x' << recDump + QStringLiteral("\nT:<…>|E|E|E|E|E|E");
    QTest::newRow("a quote that never closes")
        << rec + "\"" << '\0' << recDump + QStringLiteral("\nT:<…>|E|E|E|E|E|E");
    QTest::newRow("NUL bytes inside a record that never ends")
        << rec + "one,two" << '\0' << recDump + QStringLiteral("\nT:one|T:two<…>|E|E|E|E|E");
}

void RecordReaderTest::endlessFileIsReadToABound()
{
    QFETCH(QByteArray, head);
    QFETCH(char, fill);
    QFETCH(QString, expected);

    auto owned = std::make_unique<EndlessDevice>(head, fill);
    EndlessDevice *device = owned.get();
    InputChannel channel;
    QCOMPARE(channel.open(std::move(owned), "endless"), InputChannel::OpenError::None);
    QStringList records;
    for (int guard = 0; !channel.atEnd() && guard < 10; ++guard) {
        QStringList fields;
        for (const FieldValue &f : channel.readRecord().fields()) {
            QString text = f.text();
            // Sixteen fill characters in a row mark where the run begins, and only a field at the
            // cap is shortened: "two" followed by NULs becomes "two<…>", while a field cut at
            // another length shows as it is and fails the comparison.
            const qsizetype run = text.indexOf(QString(16, QChar(fill)));
            if (text.size() == RecordReader::kMaxFieldBytes && run >= 0)
                text = text.left(run) + QStringLiteral("<…>");
            fields << (f.isEmpty()    ? QStringLiteral("E")
                       : f.isNumber() ? QStringLiteral("N:") + text
                                      : QStringLiteral("T:") + text);
        }
        records << fields.join(u'|');
    }
    QCOMPARE(records.join(u'\n'), expected);
    // Past the bound the channel stays at its end and reads no more.
    const qint64 served = device->served();
    // Another read gives an all-empty record and asks the device for nothing, so further presses
    // on an endless file cost no more reading.
    QVERIFY(channel.readRecord() == TestRecord());
    QVERIFY(channel.atEnd());
    QCOMPARE(device->served(), served);
    QVERIFY2(served <= 2 * RecordReader::kMaxRecordBytes, qPrintable(QString::number(served)));
}

void RecordReaderTest::positionsOfFields()
{
    auto device = fixtures::buffer(QByteArray("a,  b\r\n\"x\r\ny\", z\n\rw"));
    RecordReader reader(device.get());
    QList<QPair<qint64, qint64>> got;
    for (int i = 0; i < 6; ++i) {
        const FieldInfo f = reader.readField();
        got.append({f.line, f.column});
    }
    const QList<QPair<qint64, qint64>> want{{1, 1}, {1, 5}, {2, 1}, {3, 5}, {4, 1}, {5, 1}};
    QCOMPARE(got, want);
}

void RecordReaderTest::plainLinesAgreeWithFields_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("plain"); // lines read at once from a device that reads in full

    const QByteArray line = "Q,a,1,b,2,c,3\r\n";
    QTest::newRow("plain lines")
        << fixtures::cp1251(
               QStringLiteral("Вопрос,  да ,1, \"нет, увы\" ,-2.5,\"\",\t03\r\nQ2,,0,x,9,y,1\n"))
        << 2;
    QTest::newRow("quoted CR LF inside")
        << QByteArray("\"a\r\nb\",x,1,\"y\rz\",2,z,3\r\n" + line) << 2;
    QTest::newRow("truncated field")
        << QByteArray("\"" + QByteArray(RecordReader::kMaxFieldBytes + 5, 'x') +
                      "\",a,1,b,2,c,3\n" + line)
        << 1;
    // Being UTF-8 rules out the read at once for the whole file, even for its second, purely ASCII
    // line.
    QTest::newRow("UTF-8 file") << QByteArray("\xEF\xBB\xBF\xD0\x92,a,1,b,2,c,3\n" + line) << 0;
    QTest::newRow("text after quote") << QByteArray("\"a\" x,b,1,c,2,d,3\n") << 0;
    QTest::newRow("undefined byte") << QByteArray("a\x98,b,1,c,2,d,3\n") << 0;
    // Fourteen fields in all, but neither line has seven, so neither is read at once.
    QTest::newRow("six fields, then eight") << QByteArray("a,b,1,c,2,d\na,b,1,c,2,d,3,\n") << 0;
    // The full line after the blank one is not read at once either, once a lone empty field has
    // come before it.
    QTest::newRow("blank line") << QByteArray("\n" + line) << 0;
    QTest::newRow("no line end at the end") << QByteArray(line + "Q,a,1,b,2,c,3") << 1;
    QTest::newRow("unterminated quote") << QByteArray(line + "Q,\"a,1,b,2,c,3\n") << 1;
    // 100-byte lines: the 656th crosses the first chunk's end and is read field by field.
    QByteArray crossing;
    for (int i = 0; i < 1000; ++i) {
        // The sevens fill each line to 100 bytes, CR LF included. 655 lines take 65500 bytes, so
        // the 656th covers bytes 65500 to 65599, and the other 999 lines are read at once.
        const QByteArray head = "\"" + QByteArray::number(i) + "\",a,1,\"b\",2,c,";
        crossing += head + QByteArray(100 - 2 - head.size(), '7') + "\r\n";
    }
    QTest::newRow("record across a chunk's end") << crossing << 999;
}

void RecordReaderTest::plainLinesAgreeWithFields()
{
    QFETCH(QByteArray, input);
    QFETCH(int, plain);
    auto reference = fixtures::buffer(input);
    // Read once, outside onEveryPath(), field by field from a plain buffer: the one measure for
    // each path and read size.
    const QList<FieldInfo> want = readLines(reference.get(), false);
    onEveryPath([&](const char *) {
        for (const qint64 limit : {0, 7}) {
            auto d = device(input, limit);
            int plainLines = 0;
            const QList<FieldInfo> got = readLines(d.get(), true, &plainLines);
            // Has to come before the loop: on a difference in length it returns, before want[i]
            // could be read past its end.
            QCOMPARE(got.size(), want.size());
            for (qsizetype i = 0; i < got.size(); ++i)
                QCOMPARE(describe(got[i]), describe(want[i]));
            // The table's count is for a device that reads in full; with 7 bytes at a time only
            // the fields have to agree.
            if (limit == 0)
                QCOMPARE(plainLines, plain);
        }
    });
}

QTEST_GUILESS_MAIN(RecordReaderTest)
#include "record_reader_test.moc"
