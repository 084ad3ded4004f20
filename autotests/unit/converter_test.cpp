// SPDX-License-Identifier: GPL-3.0-or-later
// ormik-check --convert: a test rewritten in the program's encoding, and the author's file never
// lost on the way.
#include "../common/checker_program.h"
#include "../common/fixtures.h"

#include "checker.h"
#include "cli.h"
#include "questionnaire_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace ormik;
using namespace ormik::check;

namespace {

// Checks the conversion at two levels: in memory through convertToProgramEncoding, and on disk by
// running the checker with --convert and looking at exit status, output, and what the folder then
// holds. Nearly all the inputs are spelled from one set of question lines in different encodings
// and line ends, so a single expected byte string serves many cases. The disk tests each work in a
// temporary folder of their own and compare the source file byte for byte after the run. The
// read-only folder test also needs the process to obey folder modes, so under root it gives up one
// capability around the run.
const QStringList kLines = {
    QStringLiteral("\"Как дела?\",\"Хорошо\",0,\"Так себе\",0,\"Плохо\",0"),
    QStringLiteral("\"Конец\",\"Готово\",0,\"Готово\",1,\"Готово\",2"),
    QStringLiteral("\"Ответ\",\"\",1,1,2,2,2"),
    QStringLiteral("\"Теперь можно нажать Ответ\",\"Вывод 1\",\"Вывод 2\",\"Вывод 3\",\"Вывод 4\","
                   "\"\",\"\""),
};

// The line end also follows the last line, so a converter that only handles separators between
// lines would not pass.
QString text(const QString &lineEnd)
{
    return kLines.join(lineEnd) + lineEnd;
}

// What the program needs: Windows-1251, CR LF.
QByteArray wanted()
{
    // Built from the same lines as the inputs, so rows that differ only in encoding, byte order
    // mark or line ends share this result.
    return fixtures::cp1251(text(QStringLiteral("\r\n")));
}

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened gives a marker rather than empty bytes, so a vanished file is
    // not mistaken for an empty one in a comparison.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Has to return void: QVERIFY and QCOMPARE leave a failed function by a bare return. The write
// replaces whatever the file held before.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Takes the arguments without the program's name and returns the exit status; out may stay null
// when the test has no interest in the messages.
int run(const QStringList &arguments, QString *out = nullptr,
        const std::function<void()> &inChild = {})
{
    return checker_program::status(arguments, out, inChild);
}

// Root writes into any folder whatever its mode says. Lowering the thread's effective
// capabilities for a while makes it obey the mode like any user; they are raised again after.
class WithoutDacOverride {
public:
    // Any early return leaves m_active false, so the destructor then restores nothing. For an
    // ordinary user that is the normal outcome, as the folder's mode already binds them.
    WithoutDacOverride()
    {
        if (::geteuid() != 0)
            return;
        // Pid 0 means the calling thread. Version 3 of this interface carries 64 capability bits
        // in two 32-bit structs, hence the arrays of two.
        m_header = {_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        // CAP_DAC_OVERRIDE is number 1, so its bit is in the first struct. Only the effective set
        // loses it: the permitted set keeps it, and without that the destructor could not raise it
        // again.
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        m_active = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~WithoutDacOverride()
    {
        if (m_active)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    // True only for root whose capability could not be lowered. A test must ask this before
    // relying on the folder's mode, since root would otherwise write regardless of it.
    bool failed() const { return ::geteuid() == 0 && !m_active; }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    // Set only after capset succeeded, so m_saved is written back only when it holds the real
    // earlier state.
    bool m_active = false;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot with the _data suffix supplies the rows for
// the slot of the same name without it. Renaming one of such a pair means renaming both.
class ConverterTest : public QObject {
    Q_OBJECT

private slots:
    void conversion_data();
    void conversion();
    void refusesAnUnmappableCharacter_data();
    void refusesAnUnmappableCharacter();
    void replacesTheFileKeepingABackup();
    void writesToAnotherFile();
    void refusesAFileTooLargeForATest();
    void leavesTheFileWhenNothingChanges();
    void leavesTheFileInAReadOnlyFolder();
};

void ConverterTest::conversion_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("fixQuotes");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("changed");

    const QString lf = QStringLiteral("\n");
    QTest::newRow("UTF-8 without the mark, LF line ends")
        << text(lf).toUtf8() << false << wanted() << true;
    QTest::newRow("UTF-8 with the mark, CR LF line ends")
        << "\xEF\xBB\xBF" + text(QStringLiteral("\r\n")).toUtf8() << false << wanted() << true;
    QTest::newRow("UTF-8 with the mark, lone CR line ends")
        << "\xEF\xBB\xBF" + text(QStringLiteral("\r")).toUtf8() << false << wanted() << true;
    // Nothing tells the converter the input's encoding: it gets the same call as for the UTF-8
    // rows and must work it out from the bytes.
    QTest::newRow("Windows-1251 with LF line ends")
        << fixtures::cp1251(text(lf)) << false << wanted() << true;
    QTest::newRow("already as the program needs it") << wanted() << false << wanted() << false;

    const QString quoted =
        QStringLiteral("«Как дела, друг?»,“Хорошо”,0,„Так себе“,0,\"Плохо\",0\n") +
        kLines.mid(1).join(lf) + lf;
    // These quote marks all have codes in Windows-1251, so they can stay as they are; the row
    // still counts as changed because of the encoding and the line ends.
    QTest::newRow("typographic quotes stay without the flag")
        << quoted.toUtf8() << false
        << fixtures::cp1251(QString(quoted).replace(lf, QStringLiteral("\r\n"))) << true;
    // The comma in the first field lies inside a typographic pair, so it must not be taken for a
    // field separator.
    QTest::newRow("typographic quotes become straight with the flag")
        << quoted.toUtf8() << true
        << fixtures::cp1251(QStringLiteral("\"Как дела, друг?\",\"Хорошо\",0,\"Так себе\",0,"
                                           "\"Плохо\",0\r\n") +
                            kLines.mid(1).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))
        << true;
    // The file is converted a mebibyte at a time: a line end, a letter and a pair of quotes that
    // fall across the end of a piece.
    constexpr qsizetype kPiece = 1024 * 1024;
    // Places the first character of tail on the last byte of a piece, one byte per character in
    // Windows-1251. With before = 1048576 the pad grows to 1048573 characters, the closing quote
    // and comma make 1048575, and tail starts at offset 1048575.
    const auto padded = [&](qsizetype before, const QString &tail) {
        QString pad = QStringLiteral("\"");
        // The last repetition is cut to the characters still wanted, so the length comes out exact
        // whatever the length of the filler.
        while (pad.size() < before - 3)
            pad += QStringLiteral("абвгд ежзик").left(int(before - 3 - pad.size()));
        return pad + QStringLiteral("\",") + tail;
    };
    const QString crlfAcross =
        padded(kPiece, QStringLiteral("\r\n")) + text(QStringLiteral("\r\n"));
    // The CR ends one piece and the LF begins the next. Treating them as two line ends would add
    // bytes and report a change.
    QTest::newRow("CR LF across two pieces, nothing to change")
        << fixtures::cp1251(crlfAcross) << false << fixtures::cp1251(crlfAcross) << false;
    // In UTF-8 each of these letters is two bytes: the piece ends inside «я».
    QString letterAcross = QStringLiteral("\"") + QString((kPiece - 1) / 2 - 1, u'ж') +
                           QStringLiteral("я\",\n") + text(lf);
    QTest::newRow("UTF-8 letter across two pieces")
        << letterAcross.toUtf8() << false
        << fixtures::cp1251(QString(letterAcross).replace(lf, QStringLiteral("\r\n"))) << true;
    // ASCII before them, so that the piece ends after «а in UTF-8.
    const QString quotesAcross =
        u'"' + QString(kPiece - 6, u'x') + QStringLiteral("\",«а, б»,0,\"в\",0,\"г\",0\r\n");
    QTest::newRow("typographic quotes across two pieces")
        << quotesAcross.toUtf8() << true
        << fixtures::cp1251(QString(quotesAcross).replace(u'«', u'"').replace(u'»', u'"')) << true;
    // An opening quote with no closing one on its line: the text after it is read again as
    // fields, and none of it is lost, another opening quote held in it included.
    const QString unclosed = QStringLiteral(" „,\t«» ”а"); // and no line end
    QTest::newRow("an unclosed typographic quote keeps every character after it")
        << fixtures::cp1251(unclosed) << true << fixtures::cp1251(unclosed) << false;
    // The reader ends an unquoted field at the line's end: quotes on two lines are no pair.
    const QString twoLines = QStringLiteral("«а\r\nб»,0\r\n");
    QTest::newRow("typographic quotes on two lines stay")
        << fixtures::cp1251(twoLines) << true << fixtures::cp1251(twoLines) << false;
    // U+FEFF has no code in Windows-1251, so a second mark left in the text could not be written
    // out.
    QTest::newRow("a second byte order mark goes with the first")
        << "\xEF\xBB\xBF\xEF\xBB\xBF" + text(lf).toUtf8() << false << wanted() << true;
    const QString inside = QStringLiteral("\"Что значит «да»?\",«а «б» в»,0,\"в\",0,\"г\",0\n");
    // The nested pair shows that the closing mark is not simply the first one found: «а «б» в»
    // loses its outer marks only.
    QTest::newRow("quotes inside a text stay, the outer pair is fixed")
        << inside.toUtf8() << true
        << fixtures::cp1251(
               QStringLiteral("\"Что значит «да»?\",\"а «б» в\",0,\"в\",0,\"г\",0\r\n"))
        << true;
}

void ConverterTest::conversion()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, fixQuotes);
    QFETCH(QByteArray, output);
    QFETCH(bool, changed);

    // The changed flag is compared apart from the bytes.
    const Conversion c = convertToProgramEncoding(input, {fixQuotes});
    QVERIFY(!c.refusal);
    QCOMPARE(c.bytes, output);
    QCOMPARE(c.changed, changed);
}

void ConverterTest::refusesAnUnmappableCharacter_data()
{
    QTest::addColumn<QString>("line2");
    QTest::addColumn<qint64>("column");
    QTest::addColumn<QString>("phrase");

    // Columns count from 1 in characters, not bytes: the quote is 1, the six letters are 2 to 7,
    // the space is 8 and the mark is 9.
    QTest::newRow("check mark") << QStringLiteral("\"Готово ✓\",\"Да\",0,\"Да\",1,\"Да\",2")
                                << qint64(9) << QStringLiteral("знак «✓» (U+2713)");
    // The tab fills columns 1 to 8, the quote is 9 and the emoji is 10. The emoji is a surrogate
    // pair in UTF-16, yet must be reported as one code point.
    QTest::newRow("character beyond the basic plane, after a tab")
        << QStringLiteral("\t\"🙂\",\"Да\",0,\"Да\",1,\"Да\",2") << qint64(10)
        << QStringLiteral("знак «🙂» (U+1F642)");
}

void ConverterTest::refusesAnUnmappableCharacter()
{
    QFETCH(QString, line2);
    QFETCH(qint64, column);
    QFETCH(QString, phrase);

    QStringList lines = kLines;
    lines[1] = line2;
    const QByteArray original = lines.join(u'\n').toUtf8();
    const Conversion c = convertToProgramEncoding(original);
    QVERIFY(c.refusal);
    QCOMPARE(c.refusal->line, qint64(2));
    QCOMPARE(c.refusal->column, column);
    QVERIFY2(c.refusal->message.contains(phrase), qPrintable(c.refusal->message));

    // And the file on disk stays exactly as it was, with no backup made.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.tst"));
    writeFile(path, original);
    QString out;
    QCOMPARE(run({QStringLiteral("--convert"), path}, &out), kExitErrors);
    QVERIFY2(out.contains(QStringLiteral("t.tst:2:%1: ошибка: ").arg(column)), qPrintable(out));
    // A refused file was not found fine as it is.
    QVERIFY2(!out.contains(QStringLiteral("ничего не изменено")), qPrintable(out));
    // The source must survive byte for byte, still in UTF-8 with its LF line ends.
    QCOMPARE(readFile(path), original);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.tst")});
}

void ConverterTest::replacesTheFileKeepingABackup()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.tst"));
    const QByteArray original = text(QStringLiteral("\n")).toUtf8();
    writeFile(path, original);
    writeFile(path + QStringLiteral(".bak"), "an older backup");
    QString out;
    QCOMPARE(run({QStringLiteral("--convert"), path}, &out), kExitClean);
    QVERIFY2(out.contains(QStringLiteral("сохранён как")), qPrintable(out));
    QCOMPARE(readFile(path), wanted());
    // The backup holds the bytes from just before this run, so the older backup has been replaced.
    QCOMPARE(readFile(path + QStringLiteral(".bak")), original);
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void ConverterTest::writesToAnotherFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.tst"));
    const QString other = dir.filePath(QStringLiteral("new.tst"));
    const QByteArray original = "\xEF\xBB\xBF" + text(QStringLiteral("\r\n")).toUtf8();
    writeFile(path, original);
    QCOMPARE(run({QStringLiteral("--convert"), QStringLiteral("-o"), other, path}), kExitClean);
    QCOMPARE(readFile(path), original);
    QCOMPARE(readFile(other), wanted());
    // With -o the source is not overwritten, so no backup of it is made.
    QVERIFY(!QFile::exists(path + QStringLiteral(".bak")));
}

void ConverterTest::refusesAFileTooLargeForATest()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.tst"));
    writeFile(path, wanted());
    // A test followed by a hole: nothing is read before the size is judged.
    QVERIFY(QFile::resize(path, kMaxConvertBytes + 1));
    QString out;
    QCOMPARE(run({QStringLiteral("--convert"), path}, &out), kExitErrors);
    // 1073741825 is 2^30 + 1, one byte over the limit, so this also pins kMaxConvertBytes to
    // exactly 1 GiB.
    QVERIFY2(out.contains(QStringLiteral("t.tst:1:1: ошибка: файл больше 1 ГиБ (1073741825 байт)")),
             qPrintable(out));
    QVERIFY2(!out.contains(QStringLiteral("ничего не изменено")), qPrintable(out));
    QCOMPARE(QFileInfo(path).size(), kMaxConvertBytes + 1);
    // Hidden files are listed too, so a leftover whose name starts with a dot would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("t.tst")});
}

void ConverterTest::leavesTheFileWhenNothingChanges()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.tst"));
    writeFile(path, wanted());
    QString out;
    // Having nothing to do counts as success, and the listing below shows that no backup is made
    // for it.
    QCOMPARE(run({QStringLiteral("--convert"), path}, &out), kExitClean);
    QVERIFY2(out.contains(QStringLiteral("ничего не изменено")), qPrintable(out));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.tst")});
}

void ConverterTest::leavesTheFileInAReadOnlyFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/t.tst");
    // UTF-8 with LF needs converting, so the program cannot stop early with nothing to change and
    // has to try to write.
    const QByteArray original = text(QStringLiteral("\n")).toUtf8();
    writeFile(path, original);
    // Mode 0555 still lets the file be found and read; only creating, renaming and removing
    // entries in the folder is refused.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    // Declared after dir, so it runs first on every way out, skips included. An ordinary user
    // could not empty the folder for removal while it is locked.
    const auto unlock = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });

    QString out;
    int status = 0;
    {
        // Lives only in this block, so root has its capability back before the checks below. A
        // QSKIP returns from the function and restores it as well.
        const WithoutDacOverride asAUser;
        if (asAUser.failed())
            QSKIP("running as root and cannot lower the capability to write into any folder");
        // The folder must really refuse a new file, or this proves nothing.
        QFile probe(folder + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("this file system lets a read-only folder take new files");
        }
        // Root's child gets every capability back at exec from the bounding set: take it from
        // there too.
        status = run({QStringLiteral("--convert"), path}, &out,
                     [] { ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0); });
    }
    // A failed write has a different status from a refused text, which gives kExitErrors in the
    // tests above.
    QCOMPARE(status, kExitFailure);
    QVERIFY2(out.contains(QStringLiteral("файл не изменён")), qPrintable(out));
    QCOMPARE(readFile(path), original);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("t.tst")});
}

// Makes a main() with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ConverterTest)
#include "converter_test.moc"
