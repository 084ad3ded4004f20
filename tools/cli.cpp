// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"

#include "checker.h"

#include "regular_file.h"

#include <QTextStream>

namespace ormik::check {

namespace {

// Handles the command line of the checker: reads the options, checks each named file and picks the
// exit code. All arguments are read before a file is opened, so a wrong option or a help request
// ends the run with nothing checked. Each path then goes through openQuestionnaire() and
// checkDevice(); findings and the optional table go to out, failures to err, and a file that fails
// does not stop the ones after it. The help text restates the exit codes and the limit on distinct
// sums, so a change to either belongs here too.
const char kHelp[] = R"(Использование: ormik-check [--bands] ФАЙЛ.tst...

Проверяет файлы тестов ОРМИК (.tst) тем же чтением, что и программа, и сообщает обо
всём, из-за чего программа покажет не тот вопрос, не те ответы или не тот вывод.

Параметры:
  --bands     после замечаний к файлу напечатать таблицу: какие суммы баллов можно
              набрать и какой вывод получает каждая
  -h, --help  показать эту справку

Что проверяется:
  - кодировка: байт 0x98, которого нет в Windows-1251; файл в UTF-8 без метки порядка
    байтов (BOM), который программа прочтёт как Windows-1251 и покажет искажённым;
  - кавычки: незакрытая кавычка, текст после закрывающей кавычки;
  - состав записей: запись — это строка из семи полей через запятую. Пустая строка,
    недостающее или лишнее поле, десятичная запятая (1,5 вместо 1.5), запятая в тексте
    без кавычек сдвигают все следующие записи; сообщается строка, где сдвиг начинается,
    и его вероятная причина;
  - порядок записей: записи-вопросы, затем запись результата (поле 1 — «Ответ»), сразу
    за ней запись вывода (поле 1 — «Теперь можно нажать Ответ»), после неё только пустые
    строки; поле 1, похожее на эти слова, но не равное им;
  - поля: баллы (поля 3, 5 и 7 записи-вопроса) и пороги (поля 3–7 записи результата)
    должны быть числами, пустое поле считается за 0; баллы первой записи-вопроса не
    засчитываются никогда; пороги должны идти по возрастанию; выводы (поля 2–5 записи
    вывода) не должны быть пустыми;
  - выводы: какие суммы баллов можно набрать и какой вывод получает каждая. Ответ на
    вопрос k получает баллы из записи-вопроса k + 1, ответ на последний вопрос не
    засчитывается. На каждый вопрос можно выбрать один из трёх ответов или не выбрать
    ничего — тогда к сумме ничего не прибавляется. Ошибка — достижимая сумма, которая не
    получает ни одного вывода (программа покажет «Теперь можно нажать Ответ»);
    предупреждение — вывод, которого не получает ни одна сумма. Если различных сумм
    больше 100000, проверяются все суммы от наименьшей до наибольшей, и о суммах без
    вывода сообщается только предупреждением: не все из них достижимы.

Замечания печатаются по одному в строке, в виде, который понимают редакторы:
  ФАЙЛ:СТРОКА:СТОЛБЕЦ: ошибка: …
  ФАЙЛ:СТРОКА:СТОЛБЕЦ: предупреждение: …
Строки и столбцы считаются с 1, столбцы — в байтах.

Код завершения:
  0  ошибок нет (предупреждения могут быть)
  1  хотя бы в одном файле есть ошибки
  2  неверный вызов, или файл не удалось открыть или прочитать
)";

} // namespace

// Translates the reason given by openRegularFile() into a message for the user and hands the file
// on to the caller, who owns it. error is written only when there is a reason to report and is
// otherwise left as it was, so callers test the returned pointer and not the text.
std::unique_ptr<QFile> openQuestionnaire(const QString &path, QString &error)
{
    FileOpenError why = FileOpenError::None;
    std::unique_ptr<QFile> file = openRegularFile(path, why);
    switch (why) {
    case FileOpenError::None:
        break;
    case FileOpenError::NotFound:
        error = QStringLiteral("файл не найден");
        break;
    case FileOpenError::NoPermission:
        error = QStringLiteral("нет прав на чтение файла");
        break;
    case FileOpenError::Folder:
        error = QStringLiteral("это папка, а не файл теста");
        break;
    case FileOpenError::NotRegularFile:
        error = QStringLiteral("это не обычный файл");
        break;
    case FileOpenError::CannotOpen:
        error = QStringLiteral("не удаётся открыть файл");
        break;
    }
    return file;
}

int runChecker(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    bool bands = false;
    bool help = false;
    bool optionsEnd = false;
    QStringList files;
    for (const QString &arg : arguments) {
        // A lone "-" is taken as a file name like any other. After "--" everything is, so "--
        // --bands" checks a file called --bands.
        if (optionsEnd || arg == u"-" || !arg.startsWith(u'-')) {
            files << arg;
        } else if (arg == u"--") {
            optionsEnd = true;
        } else if (arg == u"--bands") {
            bands = true;
        } else if (arg == u"-h" || arg == u"--help") {
            help = true;
        } else {
            // An unknown option ends the run as soon as it is met, even after a help request:
            // "--help --foo" prints this message and returns kExitFailure.
            err << QStringLiteral("ormik-check: неизвестный параметр «%1»\n"
                                  "Подробнее: ormik-check --help\n")
                       .arg(arg);
            err.flush();
            return kExitFailure;
        }
    }
    // Tested before the list of files, so that --help alone is not reported as a missing file
    // name. Files named along with it are not opened.
    if (help) {
        out << QString::fromUtf8(kHelp);
        out.flush();
        return kExitClean;
    }
    // Also reached by --bands with no path after it.
    if (files.isEmpty()) {
        err << QStringLiteral("ormik-check: не указан файл теста\n"
                              "Подробнее: ormik-check --help\n");
        err.flush();
        return kExitFailure;
    }

    // Both flags only ever go from false to true, so a later good file cannot hide an earlier bad
    // one.
    bool failure = false;
    bool errors = false;
    for (const QString &path : files) {
        QString error;
        // The file belongs to this pass of the loop and is closed at its end, so only one is open
        // at a time however many are named.
        const std::unique_ptr<QFile> file = openQuestionnaire(path, error);
        if (!file) {
            out.flush(); // keep the messages in the order of the files
            err << path << QStringLiteral(": ошибка: ") << error << Qt::endl;
            failure = true;
            continue;
        }
        const Report report = checkDevice(*file);
        // Findings collected before the read error are dropped, and no table is printed, because
        // they would describe only part of the file.
        if (report.readError) {
            out.flush();
            err << path << QStringLiteral(": ошибка: не удаётся прочитать файл") << Qt::endl;
            failure = true;
            continue;
        }
        for (const Finding &finding : report.findings)
            out << formatFinding(path, finding) << u'\n';
        // The table follows the findings of its own file. If it could not be computed,
        // formatBands() prints a line saying so instead.
        if (bands)
            out << formatBands(path, report);
        // Warnings do not count here, so a file that has only warnings still leaves the exit code
        // at kExitClean.
        errors = errors || report.hasErrors();
    }
    out.flush();
    err.flush();
    // A file that could not be read outranks errors found in others: with one of each the result
    // is kExitFailure, not kExitErrors.
    return failure ? kExitFailure : errors ? kExitErrors : kExitClean;
}

} // namespace ormik::check
