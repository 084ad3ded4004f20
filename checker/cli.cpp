// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"

#include "checker.h"

#include "questionnaire_file.h"
#include "regular_file.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

namespace ormik::check {

namespace {

// Turns the command line into one of three jobs, checking, converting or writing a template, and
// into an exit code. runChecker has the arguments parsed, answers a call for help, refuses bad
// combinations and only then starts a job, so the jobs rely on those checks. Checking and
// converting take the files one by one, and a file that fails does not stop the next. Results go
// to out and failures to err; the loops flush out before writing to err, which keeps messages in
// file order. The help text promises the exit codes and limits to users, so it has to change
// together with the code.
const char kHelp[] = R"(Использование:
  ormik-check [--bands] [--points] [--werror] ФАЙЛ.tst...
  ormik-check --convert [--fix-quotes] [-o НОВЫЙ.tst] ФАЙЛ.tst...
  ormik-check --template [-o НОВЫЙ.tst]

Проверяет файлы тестов ОРМИК (.tst) тем же чтением, что и программа, и сообщает обо
всём, из-за чего программа покажет не тот вопрос, не те ответы или не тот вывод.

Параметры:
  --bands       после замечаний к файлу напечатать таблицу: какие суммы баллов можно
                набрать и какой вывод получает каждая
  --points      напечатать каждый вопрос, его ответы и сколько баллов на самом деле
                получает каждый ответ (баллы записи достаются ответу на вопрос перед ней)
  --werror      считать предупреждения ошибками (код завершения 1)
  --convert     перевести файл в кодировку программы: UTF-8 (с BOM или без) становится
                Windows-1251, концы строк — CR LF. Файл пишется во временный файл рядом
                и заменяет прежний, только если всё удалось; прежний остаётся как
                ФАЙЛ.tst.bak. Знак, которого нет в Windows-1251, называется по строке и
                столбцу, и файл не меняется. Если ФАЙЛ — символическая ссылка,
                переводится файл, на который она указывает, там, где он лежит. Файл
                больше 1 ГиБ не переводится: файлов тестов такого размера не бывает
  --fix-quotes  вместе с --convert: заменить типографские кавычки «…», “…”, „…“ вокруг
                поля прямыми "…"
  --template    напечатать заготовку теста: два вопроса, закрывающий экран, запись
                результата и запись вывода; программа принимает её без изменений
  -o ФАЙЛ       с --convert или --template: записать результат в ФАЙЛ (прежний файл
                не трогается); --template без -o печатает заготовку в Windows-1251.
                Символическая ссылка в качестве ФАЙЛА не принимается: она может
                указывать на чужой файл
  -h, --help    показать эту справку

Что проверяется:
  - кодировка: байт 0x98, которого нет в Windows-1251; неверная последовательность
    UTF-8 в файле с меткой порядка байтов (BOM); файл в UTF-8 без BOM, который программа
    прочтёт как Windows-1251 и покажет искажённым (остальные проверки идут дальше по
    тексту, прочитанному как UTF-8);
  - кавычки: незакрытая кавычка, текст после закрывающей кавычки; типографские кавычки
    «…», “…”, „…“ вместо прямых "…";
  - состав записей: запись — это строка из семи полей через запятую. Пустая строка,
    недостающее или лишнее поле, десятичная запятая (1,5 вместо 1.5), запятая в тексте
    без кавычек или в типографских кавычках сдвигают все следующие записи; сообщается
    строка, где сдвиг начинается, и его вероятная причина; невидимый знак (Ctrl-Z, NUL и
    другие управляющие знаки) называется;
  - порядок записей: записи-вопросы, затем запись результата (поле 1 — «Ответ»), сразу
    за ней запись вывода (поле 1 — «Теперь можно нажать Ответ»), после неё только пустые
    строки; поле 1, похожее на эти слова, но не равное им;
  - поля: баллы (поля 3, 5 и 7 записи-вопроса) и пороги (поля 3–7 записи результата)
    должны быть числами, пустое поле считается за 0; баллы первой записи-вопроса не
    засчитываются никогда; пороги должны идти по возрастанию; выводы (поля 2–5 записи
    вывода) не должны быть пустыми; поле длиннее 1 МиБ;
  - закрывающий экран: ответ на последнюю запись-вопрос не засчитывается, поэтому тест
    кончается закрывающей записью с тремя одинаковыми ответами («Готово»). Если ответы
    последней записи-вопроса разные, выдаётся предупреждение: похоже, закрывающей
    записи нет; в тесте одна запись-вопрос;
  - выводы: какие суммы баллов можно набрать и какой вывод получает каждая. Ответ на
    вопрос k получает баллы из записи-вопроса k + 1, ответ на последний вопрос не
    засчитывается. На каждый вопрос можно выбрать один из трёх ответов или не выбрать
    ничего — тогда к сумме ничего не прибавляется. Ошибка — достижимая сумма, которая не
    получает ни одного вывода (программа сообщит, что тест не даёт вывода), и вывод с
    текстом, которого не получает ни одна сумма; предупреждение — такой же вывод с пустым
    текстом. Если различных сумм больше 100000, проверяются все суммы от наименьшей до
    наибольшей, и о суммах без вывода сообщается только предупреждением: не все из них
    достижимы.

Замечания печатаются по одному в строке, в виде, который понимают редакторы:
  ФАЙЛ:СТРОКА:СТОЛБЕЦ: ошибка: …
  ФАЙЛ:СТРОКА:СТОЛБЕЦ: предупреждение: …
Строки и столбцы считаются с 1, столбцы — в знаках, как их показывает редактор
(табуляция — до следующего столбца, кратного 8, плюс один), как у GCC.
Печатается не больше 1000 замечаний к файлу, первые по порядку; об остальных
сказано, сколько их каждого вида и где первое. С --points таблица баллов идёт
перед замечаниями, по вопросу сразу, как он прочитан.

Код завершения:
  0  ошибок нет (предупреждения могут быть, если нет --werror)
  1  хотя бы в одном файле есть ошибки (или предупреждения с --werror); --convert не
     смог перевести файл
  2  неверный вызов, или файл не удалось открыть, прочитать или записать
)";

// The options as typed, before any check that they fit together. An empty output means that -o was
// not given, because parseArguments refuses an empty name.
struct Arguments {
    bool bands = false;
    bool points = false;
    bool werror = false;
    bool convert = false;
    bool fixQuotes = false;
    bool makeTemplate = false;
    bool help = false;
    QString output;
    QStringList files;
};

// Returns the exit code so that callers can report and leave in one statement. The message goes in
// by a single arg call, so a %1 inside a file name the user typed stays as it is.
int usageError(QTextStream &err, const QString &message)
{
    err << QStringLiteral("ormik-check: %1\nПодробнее: ormik-check --help\n").arg(message);
    err.flush();
    return kExitFailure;
}

// Qt::endl flushes err at once. Text still waiting in out would therefore appear after this
// message, which is why the loops flush out before calling here.
void fileError(QTextStream &err, const QString &path, const QString &why)
{
    err << path << QStringLiteral(": ошибка: ") << why << Qt::endl;
}

// Converts each file in place, or the single file into a.output. Each pass fills two results: c
// says what became of the text, w what became of the file being written. They are read in a fixed
// order below: refusal, failure, nothing to do, success.
int runConvert(const Arguments &a, QTextStream &out, QTextStream &err)
{
    // Kept apart because they end in different exit codes: failure is a file that could not be
    // opened, read or written, refused is a text that could not be converted.
    bool failure = false, refused = false;
    const ConvertOptions options{a.fixQuotes};
    const auto converted = [](const Conversion &c) {
        return !c.refusal && !c.readError && !c.writeError;
    };
    for (const QString &path : a.files) {
        // Fresh for each file, so a refusal or an error from one cannot be taken for the next
        // one's. The callbacks below fill c by reference, since they can only return yes or no to
        // the writer.
        Conversion c;
        WriteResult w;
        if (a.output.isEmpty()) {
            // Read under the file's lock, so that a second conversion at the same time reads
            // what the first one wrote.
            w = rewriteFile(path, [&](QIODevice &old, QIODevice &to) {
                c = convertDevice(old, to, options);
                // Returning false makes the writer give up and keep the old file. A text that
                // needs no change takes this way too, so it gets no new backup.
                return converted(c) && c.changed;
            });
        } else {
            OpenError error = OpenError::None;
            const std::unique_ptr<QFile> file = openRegularFile(path, error);
            if (!file) {
                out.flush();
                fileError(err, path, openErrorText(error));
                failure = true;
                continue;
            }
            // Reads through the descriptor that file owns, so file has to outlive input; it does,
            // being declared first. The device also keeps the errno needed if reading fails.
            DescriptorDevice input(file->handle(), QIODevice::ReadOnly);
            w = writeNewFile(a.output, Existing::Replace, [&](QIODevice &to) {
                c = convertDevice(input, to, options);
                // Unlike the conversion in place, an unchanged text is still written, because the
                // user asked for a file under the new name.
                return converted(c);
            });
            // The writer only learns that the callback returned false. The cause lies in the
            // input, so the result is rewritten to name the source file and its errno instead of
            // the output.
            if (c.readError) {
                w.error = WriteResult::Error::CannotRead;
                w.path = path;
                w.code = input.lastErrno();
            }
        }
        // Comes before the look at w: a refusal also makes the callback return false, and would
        // otherwise be reported as a file with nothing to change. It is printed like a checker
        // finding, with line and column.
        if (c.refusal) {
            const Finding refusal{c.refusal->line, c.refusal->column, Severity::Error,
                                  c.refusal->message};
            out << formatFinding(path, refusal) << u'\n';
            refused = true;
            continue;
        }
        // Abandoned means that the callback declined, which is no failure of the file system, so
        // it falls through to the next test.
        if (!w.ok() && w.error != WriteResult::Error::Abandoned) {
            out.flush();
            fileError(err, path, writeErrorText(w));
            failure = true;
            continue;
        }
        if (!w.ok()) { // nothing to change: the conversion gave up on its own
            out << path
                << QStringLiteral(": файл уже в Windows-1251 с концами строк CR LF, ничего не "
                                  "изменено\n");
            continue;
        }
        // The last wording serves -o only, since in place an unchanged text never gets this far. A
        // file in UTF-8 is named as such first, whether or not its line ends changed as well.
        QString what = c.wasUtf8 ? QStringLiteral("переведён из UTF-8 в Windows-1251 с концами "
                                                  "строк CR LF")
                       : c.changed ? QStringLiteral("концы строк заменены на CR LF")
                                   : QStringLiteral("уже был в Windows-1251 с концами строк CR LF");
        if (c.quotesFixed > 0)
            what += QStringLiteral(", типографские кавычки заменены прямыми в %1 пол.")
                        .arg(c.quotesFixed);
        out << path << QStringLiteral(": ") << what
            << (a.output.isEmpty()
                    ? QStringLiteral("; прежний файл сохранён как %1\n").arg(w.backupPath)
                    : QStringLiteral("; записан в %1\n").arg(a.output));
    }
    out.flush();
    err.flush();
    // Failure outranks refusal: with one file refused and another unreadable, the code is
    // kExitFailure.
    return failure ? kExitFailure : refused ? kExitErrors : kExitClean;
}

// Writes the template's bytes as they are, to the output stream or to a new file. Unlike a
// conversion with -o, it refuses a name already in use.
int runTemplate(const Arguments &a, QTextStream &out, QTextStream &err)
{
    const QByteArray bytes = questionnaireTemplate();
    if (a.output.isEmpty()) {
        // The bytes go straight to the device, past the stream's encoder, which would otherwise
        // encode them again. Flushing first keeps text already in the stream ahead of them. A
        // stream over a string has no device; there Latin-1 turns each byte into the character of
        // the same number.
        out.flush();
        out.device() ? void(out.device()->write(bytes)) : void(out << QString::fromLatin1(bytes));
        return kExitClean;
    }
    // Only a new file: a dangling link at the name counts as taken, so nothing is created
    // wherever it points.
    const WriteResult written = writeNewFile(
        a.output, Existing::Refuse, [&](QIODevice &to) { return to.write(bytes) == bytes.size(); });
    // Told apart from other write errors only for the sake of the message, as the exit code is
    // kExitFailure either way.
    if (written.error == WriteResult::Error::Exists)
        return usageError(err, QStringLiteral("файл «%1» уже есть (или ссылка с этим именем); "
                                              "заготовка пишется только в новый файл")
                                   .arg(a.output));
    if (!written.ok()) {
        fileError(err, a.output, writeErrorText(written));
        return kExitFailure;
    }
    return kExitClean;
}

// The argument as the user wrote it for an option the parser did not know, so that the message
// names it the way it was typed.
QString typedOption(const QStringList &arguments, const QString &name)
{
    // The parser gives names without dashes or value, so each spelling is tried: for the name foo,
    // the argument --foo=3 is returned whole. The search ends at a bare --, after which everything
    // is a file name. If nothing matches, the name gets a single dash.
    for (const QString &arg : arguments) {
        if (arg == u"--")
            break;
        if (arg == u'-' + name || arg == QStringLiteral("--") + name ||
            arg.startsWith(QStringLiteral("--%1=").arg(name)))
            return arg;
    }
    return u'-' + name;
}

// Reads the options, or says what is wrong with them (empty when nothing is).
QString parseArguments(const QStringList &arguments, Arguments &a)
{
    QCommandLineParser parser;
    // "-ofile" is no "-o file": the option letters are never run together.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption bands(QStringLiteral("bands")), points(QStringLiteral("points")),
        werror(QStringLiteral("werror")), convert(QStringLiteral("convert")),
        fixQuotes(QStringLiteral("fix-quotes")), makeTemplate(QStringLiteral("template")),
        output(QStringList{QStringLiteral("o"), QStringLiteral("output")}, QString(),
               QStringLiteral("ФАЙЛ")),
        help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({bands, points, werror, convert, fixQuotes, makeTemplate, output, help});
    // parse takes the first element for the program's name, so one is put in front; without it the
    // first real argument would be skipped. Unlike process, parse neither prints nor exits, which
    // leaves the wording and the exit code to this program.
    if (!parser.parse(QStringList{QStringLiteral("ormik-check")} + arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return QStringLiteral("неизвестный параметр «%1»")
                .arg(typedOption(arguments, unknown.first()));
        // Parsing has failed, so there is at least one argument and last() is allowed. An option
        // that needs a value and stands at the very end has none.
        if (arguments.last() == u"-o" || arguments.last() == u"--output")
            return QStringLiteral("после «%1» нужно имя файла").arg(arguments.last());
        // The one failure left: a value given to an option that takes none, "--bands=1".
        for (const QString &arg : arguments) {
            if (arg.startsWith(u"--") && arg.contains(u'='))
                return QStringLiteral("неизвестный параметр «%1»").arg(arg);
        }
        return parser.errorText();
    }
    a.bands = parser.isSet(bands);
    a.points = parser.isSet(points);
    a.werror = parser.isSet(werror);
    a.convert = parser.isSet(convert);
    a.fixQuotes = parser.isSet(fixQuotes);
    a.makeTemplate = parser.isSet(makeTemplate);
    a.help = parser.isSet(help);
    a.output = parser.value(output);
    // An empty name would otherwise read as no -o at all: a conversion in place.
    if (parser.isSet(output) && a.output.isEmpty())
        return QStringLiteral("после «%1» нужно имя файла, а не пустая строка")
            .arg(typedOption(arguments, QStringLiteral("o")));
    a.files = parser.positionalArguments();
    return {};
}

// The options that make no sense together, or without what they need.
QString combinationProblem(const Arguments &a)
{
    // The order decides which problem is named when there are several. Once all tests pass, a
    // template has no files, the other jobs have at least one, and a check has no output name.
    if (a.convert && a.makeTemplate)
        return QStringLiteral("--convert и --template вместе не бывают");
    if (a.fixQuotes && !a.convert)
        return QStringLiteral("--fix-quotes бывает только с --convert");
    if (!a.output.isEmpty() && !a.convert && !a.makeTemplate)
        return QStringLiteral("-o бывает только с --convert или --template");
    if (a.makeTemplate && !a.files.isEmpty())
        return QStringLiteral("--template не принимает файлов; укажите -o");
    if (!a.makeTemplate && a.files.isEmpty())
        return QStringLiteral("не указан файл теста");
    // Every file would be written to the same name with Existing::Replace, so each would take the
    // place of the one before.
    if (a.convert && !a.output.isEmpty() && a.files.size() > 1)
        return QStringLiteral("с -o переводится только один файл");
    return {};
}

// Checks each file and prints its report: the points rows while reading goes on, then the
// findings, then the bands. A file that cannot be opened or read gets only an error from here on,
// and its findings are not printed.
int runCheck(const Arguments &a, QTextStream &out, QTextStream &err)
{
    bool failure = false;
    bool errors = false;
    Options options;
    // The points table goes out a row at a time, ahead of the findings, so nothing of it is kept.
    std::size_t rows = 0;
    QString current;
    // The callback runs inside checkDevice and holds rows, current and out by reference. Both
    // variables must be set anew before each file, or the numbering would run on and the heading
    // would be missing.
    if (a.points)
        options.pointsRow = [&](const QuestionPoints &question) {
            // The heading waits for the first row, so a file that yields no rows gets none. Rows
            // are numbered from 1, and after the check the counter holds how many went out.
            if (rows == 0)
                out << formatPointsHeading(current);
            out << formatPointsRow(++rows, question);
        };
    for (const QString &path : a.files) {
        current = path;
        rows = 0;
        OpenError error = OpenError::None;
        // Opened, not read whole: the checker keeps its memory bounded on any size of file.
        const std::unique_ptr<QFile> file = openRegularFile(path, error);
        if (!file) {
            out.flush(); // keep the messages in the order of the files
            fileError(err, path, openErrorText(error));
            failure = true;
            continue;
        }
        // Read through the descriptor, so that a failure is told with the system's reason.
        DescriptorDevice input(file->handle(), QIODevice::ReadOnly);
        const Report report = checkDevice(input, options);
        // Rows of the points table may already be in out when reading fails, so they are flushed
        // to stand before the error.
        if (report.readError) {
            out.flush();
            fileError(err, path,
                      QStringLiteral("%1 (%2)").arg(openErrorText(OpenError::CannotRead),
                                                    systemErrorText(input.lastErrno())));
            failure = true;
            continue;
        }
        if (a.points)
            out << formatPointsEnd(path, report, rows);
        for (const Finding &finding : report.findings)
            out << formatFinding(path, finding) << u'\n';
        out << formatUnshown(path, report);
        if (a.bands)
            out << formatBands(path, report);
        // Once set, errors stays set, so a later file without findings cannot clear it. Warnings
        // count only with --werror.
        errors = errors || report.hasErrors() || (a.werror && report.hasWarnings());
    }
    out.flush();
    err.flush();
    // A file that could not be read outranks findings: one unreadable file and one with errors
    // give kExitFailure, not kExitErrors.
    return failure ? kExitFailure : errors ? kExitErrors : kExitClean;
}

} // namespace

int runChecker(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    Arguments a;
    if (const QString problem = parseArguments(arguments, a); !problem.isEmpty())
        return usageError(err, problem);
    // Answered before the combinations are checked, because --help alone names no file and would
    // be refused there.
    if (a.help) {
        out << QString::fromUtf8(kHelp);
        out.flush();
        return kExitClean;
    }
    if (const QString problem = combinationProblem(a); !problem.isEmpty())
        return usageError(err, problem);
    if (a.makeTemplate)
        return runTemplate(a, out, err);
    return a.convert ? runConvert(a, out, err) : runCheck(a, out, err);
}

} // namespace ormik::check
