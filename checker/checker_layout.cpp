// SPDX-License-Identifier: GPL-3.0-or-later
#include "checker_engine.h"
#include "messages.h"
#include "typographic_quotes.h"

#include <algorithm>

namespace ormik::check::detail {

namespace {

QString invisibleName(char16_t c)
{
    switch (c) {
    case 0x00:
        return QStringLiteral("NUL (байт 0x00)");
    case 0x1A:
        return QStringLiteral("Ctrl-Z (байт 0x1A; старые редакторы ставили его в конец файла)");
    case 0x7F:
        return QStringLiteral("DEL (байт 0x7F)");
    default:
        return QStringLiteral("Ctrl-%1 (байт 0x%2)")
            .arg(QChar(char16_t(u'@' + c)))
            .arg(QString::number(c, 16).rightJustified(2, u'0').toUpper());
    }
}

} // namespace

QChar typographicOpening(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return {};
    return isTypographicOpening(t.front()) ? t.front() : QChar();
}

QString invisibleBytesNote(const Line &line)
{
    for (std::size_t i = 0; i < line.fields.size(); ++i) {
        const QStringView text = line.fields[i].value.textView();
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if ((u < 0x20 && u != u'\r' && u != u'\n' && u != u'\t') || u == 0x7F)
                return QStringLiteral(" (в поле %1 невидимый знак %2: редактор его не "
                                      "показывает, удалите его)")
                    .arg(i + 1)
                    .arg(invisibleName(u));
        }
    }
    return {};
}

void Checker::checkTypographicQuotes(const Line &line)
{
    if (!line.wellFormed())
        return; // the layout finding names them
    for (int i = 1; i <= kFields; ++i) {
        const FieldInfo &f = line.field(i);
        if (f.quoted || !f.value.isText())
            continue;
        const QChar open = typographicOpening(f.value.textView());
        if (open.isNull())
            continue;
        QStringView inner = f.value.textView().trimmed().sliced(1);
        if (!inner.isEmpty() && inner.back() == typographicClosing(open))
            inner.chop(1);
        const bool mark = i == 1 && recordKind(inner) != RecordKind::Question;
        add(f, mark ? Severity::Error : Severity::Warning,
            QStringLiteral("текст в поле %1 взят в типографские кавычки %2…%3 вместо прямых "
                           "\"…\": программа не считает их кавычками и %4; поставьте прямые "
                           "кавычки (ormik-check --convert --fix-quotes)")
                .arg(i)
                .arg(open)
                .arg(typographicClosing(open))
                .arg(mark ? QStringLiteral("не узнает запись «%1»").arg(inner)
                          : QStringLiteral("покажет их как часть текста")));
    }
}

bool contradicts(const FieldValue &value, Expect expect)
{
    return (expect == Expect::Number && value.isText()) ||
           (expect == Expect::Text && value.isNumber());
}

bool isDigitsOnly(const FieldInfo &f)
{
    if (f.quoted || !f.value.isNumber())
        return false;
    const QString &t = f.value.text();
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

Line Checker::readLine(RecordReader &reader)
{
    Line line;
    // The fields of the question record let go last time, so that a line costs no allocation.
    line.fields.swap(m_spareFields);
    line.fields.clear();
    line.fields.reserve(kFields + 1);
    // Nearly every line is a plain record, read at once; any other is read field by field.
    line.fields.resize(kFields);
    const bool plain =
        reader.readPlainLine(std::span<FieldInfo, kFields>(line.fields.data(), kFields));
    if (plain) {
        for (FieldInfo &f : line.fields) {
            checkField(f);
            f.column = m_columns->displayColumn(f.line, f.column);
        }
        line.count = kFields;
    } else {
        line.fields.clear();
    }
    while (!plain) {
        FieldInfo f = reader.readField();
        checkField(f);
        const qint64 byteColumn = f.column;
        f.column = m_columns->displayColumn(f.line, byteColumn);
        // Nothing before this field is asked about again.
        m_columns->forgetBefore(f.line, byteColumn);
        ++line.count;
        const bool last = f.end != FieldInfo::End::Comma;
        if (line.fields.size() < kKeptFields)
            line.fields.push_back(std::move(f));
        if (last)
            break;
    }
    const FieldInfo &first = line.fields.front();
    if (line.count == 1 && first.value.isEmpty() && !first.quoted)
        line.kind = Kind::Blank;
    else if (const RecordKind kind = recordKind(first.value.textView()); kind == RecordKind::Result)
        line.kind = Kind::Result;
    else if (kind == RecordKind::Verdict)
        line.kind = Kind::Verdict;
    return line;
}

void Checker::checkField(const FieldInfo &f)
{
    // Called while the field's line is still known to m_columns, with the reader's byte column.
    const qint64 column = m_columns->displayColumn(f.line, f.column);
    const auto add = [&](Severity severity, QString message, const char *file = __builtin_FILE(),
                         int line = __builtin_LINE()) {
        Checker::add(f.line, column, severity, std::move(message), file, line);
    };
    if (f.unterminatedQuote)
        add(Severity::Error, QStringLiteral("кавычка не закрыта: поле тянется до конца файла"));
    if (f.pastRecordLimit)
        add(Severity::Error,
            QStringLiteral("запись длиннее %1 МиБ: программа не читает запись дальше %1 МиБ от её "
                           "начала, и всё, что за этим (остаток этого поля и все следующие "
                           "записи), для неё конец файла")
                .arg(RecordReader::kMaxRecordBytes / (1024 * 1024)));
    if (f.textAfterQuote) {
        const auto byte = static_cast<unsigned char>(f.byteAfterQuote);
        if (byte < 0x20 || byte == 0x7F)
            add(Severity::Error,
                QStringLiteral("после закрывающей кавычки стоит невидимый знак %1: редактор его "
                               "не показывает, а программа считает его текстом после кавычки; "
                               "удалите его")
                    .arg(invisibleName(byte)));
        else
            add(Severity::Error,
                QStringLiteral("после закрывающей кавычки стоит текст, программа его не покажет; "
                               "кавычку внутри текста поставить нельзя"));
    }
    if (f.truncated)
        add(Severity::Warning, QStringLiteral("поле длиннее %1 байт: программа прочтёт только их")
                                   .arg(RecordReader::kMaxFieldBytes));
    if (f.undefinedBytes) {
        if (m_bomUtf8) {
            add(Severity::Error,
                QStringLiteral("в поле неверная последовательность UTF-8: программа покажет на её "
                               "месте знак «\uFFFD»"));
            return;
        }
        // One byte is one character in Windows-1251, so the column of the bad byte can be found
        // from the decoded text.
        qint64 line = f.line, column = f.column + (f.quoted ? 1 : 0);
        const QString &text = f.value.text();
        for (qsizetype i = 0; i < text.size() && text[i] != QChar(0xFFFD); ++i) {
            if (text[i] == u'\r' || text[i] == u'\n') {
                if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        Checker::add(
            line, m_columns->displayColumn(line, column), Severity::Error,
            QStringLiteral("байт 0x98 не определён в Windows-1251: программа покажет на его месте "
                           "знак «\uFFFD»"));
    }
}

namespace {

// A likely cause of a shifted record, and the field where it shows.
struct Guess {
    QString text;
    qint64 column;
};

const Expect *expectedFields(Kind kind)
{
    return kind == Kind::Result    ? kResultFields
           : kind == Kind::Verdict ? kVerdictFields
                                   : kQuestionFields;
}

// Typographic quotes are no quotes to the reader: a comma inside them splits the text.
std::optional<Guess> typographicQuotesGuess(const Line &line)
{
    for (int i = 1; i <= int(line.fields.size()); ++i) {
        const FieldInfo &f = line.field(i);
        if (f.quoted || !f.value.isText())
            continue;
        if (const QChar open = typographicOpening(f.value.textView()); !open.isNull())
            return Guess{QStringLiteral(" — похоже, текст в поле %1 взят в типографские кавычки "
                                        "%2…%3 вместо прямых \"…\": программа не считает их "
                                        "кавычками, и запятая внутри делит текст на поля; "
                                        "поставьте прямые кавычки (ormik-check --convert "
                                        "--fix-quotes)")
                             .arg(i)
                             .arg(open)
                             .arg(typographicClosing(open)),
                         f.column};
    }
    return std::nullopt;
}

// A quote left out or put in pairs the quotes wrongly from there on: that explains the count
// better than any field kind.
std::optional<Guess> quoteGuess(const Line &line)
{
    for (int i = 1; i <= int(line.fields.size()); ++i) {
        if (line.field(i).textAfterQuote)
            return Guess{QStringLiteral(" — похоже, в поле %1 пропущена или лишняя кавычка").arg(i),
                         line.field(i).column};
    }
    return std::nullopt;
}

// A short record: the first field that cannot be what its place holds is the one left out.
std::optional<Guess> missingFieldGuess(const Line &line)
{
    const Expect *expect = expectedFields(line.kind);
    for (int i = 2; i <= int(line.fields.size()); ++i) {
        if (contradicts(line.field(i).value, expect[i - 1]))
            return Guess{QStringLiteral(" — похоже, пропущено поле %1 (%2)")
                             .arg(i)
                             .arg(roleOf(line.kind, i)),
                         line.field(i).column};
    }
    return std::nullopt;
}

std::optional<Guess> trailingCommaGuess(const Line &line)
{
    const FieldInfo &last = line.fields.back();
    if (line.count == kFields + 1 && last.value.isEmpty() && !last.quoted)
        return Guess{QStringLiteral(" — похоже, строка кончается лишней запятой"), last.column};
    return std::nullopt;
}

// In a question record an extra field is most often a decimal comma in the points, or a comma
// in a text written without quotes.
std::optional<Guess> questionCommaGuess(const Line &line)
{
    const Expect *expect = kQuestionFields;
    for (int i = 2; i <= int(line.fields.size()); ++i) {
        const FieldInfo &before = line.field(i - 1), &here = line.field(i);
        if (i - 1 <= kFields && expect[i - 2] == Expect::Number && !before.quoted &&
            before.value.isNumber() && isDigitsOnly(here) &&
            (i > kFields || expect[i - 1] != Expect::Number)) {
            const QString written = before.value.text() + u',' + here.value.text();
            return Guess{QStringLiteral(" — похоже на десятичную запятую в «%1» (дробную часть "
                                        "отделяют точкой: %2)")
                             .arg(written, withPoint(written)),
                         before.column};
        }
        if (i <= kFields && expect[i - 1] == Expect::Number && !here.quoted &&
            here.value.isText() && !before.quoted && before.value.isText())
            return Guess{QStringLiteral(" — похоже, запятая в тексте без кавычек «%1, %2» делит "
                                        "его на поля; заключите текст в кавычки")
                             .arg(excerpt(before.value.text()), excerpt(here.value.text())),
                         before.column};
    }
    return std::nullopt;
}

std::optional<Guess> verdictCommaGuess(const Line &line)
{
    for (int i = 2; i <= std::min(int(line.fields.size()), 5); ++i) {
        if (!line.field(i).quoted && line.field(i).value.isText())
            return Guess{QStringLiteral(" — похоже, запятая в выводе без кавычек делит его на "
                                        "поля; заключите тексты выводов в кавычки"),
                         line.field(i).column};
    }
    return std::nullopt;
}

// A record with fields to spare, by what its kind most often gets wrong.
std::optional<Guess> longRecordGuess(const Line &line)
{
    if (std::optional<Guess> g = trailingCommaGuess(line))
        return g;
    switch (line.kind) {
    case Kind::Question:
        return questionCommaGuess(line);
    case Kind::Verdict:
        return verdictCommaGuess(line);
    default:
        return Guess{QStringLiteral(" — если среди порогов есть дробное число, дробную часть "
                                    "отделяют точкой, а не запятой"),
                     line.column()};
    }
}

} // namespace

void Checker::checkLayout(const Line &line)
{
    if (line.kind == Kind::Blank) {
        shiftFrom(line.line());
        add(line.line(), 1, Severity::Error,
            QStringLiteral("пустая строка между записями: программа прочтёт её как пустое поле, "
                           "и все следующие записи сдвинутся"));
        return;
    }
    if (line.wellFormed()) {
        checkFields(line);
        return;
    }
    shiftFrom(line.line());
    if (line.fields.back().unterminatedQuote || line.fields.back().pastRecordLimit)
        return; // told at the field; the rest of the file is one field
    reportShift(line);
}

void Checker::checkFields(const Line &line)
{
    // Empty verdict texts are judged with the bands: one that no score reaches may be empty.
    switch (line.kind) {
    case Kind::Result:
        checkResult(line);
        break;
    case Kind::Verdict:
        break;
    default:
        checkQuestion(line, m_phase == Phase::Questions && m_questionCount == 0);
        break;
    }
}

void Checker::reportShift(const Line &line)
{
    const bool shortRecord = line.count < kFields;
    std::optional<Guess> guess = typographicQuotesGuess(line);
    if (!guess)
        guess = quoteGuess(line);
    if (!guess)
        guess = shortRecord ? missingFieldGuess(line) : longRecordGuess(line);
    QString message =
        QStringLiteral("в записи %1 вместо 7").arg(plural(line.count, "поле", "поля", "полей")) +
        invisibleBytesNote(line) + (guess ? guess->text : QString());
    if (!shortRecord)
        message += QStringLiteral(": седьмое поле кончается запятой, а не концом строки, и все "
                                  "следующие записи сдвинутся");
    else if (line.fields.back().end == FieldInfo::End::EndOfFile)
        message += QStringLiteral(": файл кончается посреди записи");
    else
        message += QStringLiteral(": строка кончается раньше седьмого поля, и все следующие "
                                  "записи сдвинутся");
    add(line.line(), guess ? guess->column : line.column(), Severity::Error, message);
}

void Checker::checkMarkLookalike(const Line &line)
{
    if (line.kind != Kind::Question || !line.field(1).value.isText())
        return;
    // A text like a mark has as many letters as the longer mark at most: counting them is far
    // cheaper than simplifying every question of a long test.
    const QStringView view = line.field(1).value.textView();
    // A simplified text starts with its first letter that is not blank: for both marks an О or
    // a Т, in either case. Nearly every question is told apart by that letter alone.
    const QStringView start = view.trimmed();
    if (start.isEmpty() || (kResultMark.front().toLower() != start.front().toLower() &&
                            kVerdictMark.front().toLower() != start.front().toLower()))
        return;
    const qsizetype most = std::max(kResultMark.size(), kVerdictMark.size());
    qsizetype letters = 0;
    for (const QChar c : view) {
        // No Unicode blank lies between U+0100 and U+1680: Cyrillic letters are told at once.
        const char16_t u = c.unicode();
        const bool letter = (u > 0x20 && u < 0x7F) || (u >= 0x100 && u < 0x1680) || !c.isSpace();
        if (letter && ++letters > most)
            return;
    }
    const QString text = view.toString();
    for (const QString *mark : {&kResultMark, &kVerdictMark}) {
        if (text.simplified().compare(*mark, Qt::CaseInsensitive) == 0) {
            add(line.field(1), Severity::Warning,
                QStringLiteral("поле 1 «%1» похоже на «%2», но не совпадает с ним точно (регистр "
                               "букв, пробелы или переводы строки): программа примет запись за "
                               "вопрос")
                    .arg(oneLine(text), *mark));
            return;
        }
    }
}

} // namespace ormik::check::detail
