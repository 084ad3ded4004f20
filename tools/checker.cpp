// SPDX-License-Identifier: GPL-3.0-or-later
#include "checker.h"

#include "cp1251.h"
#include "questionnaire_runner.h"
#include "record_reader.h"

#include <QIODevice>
#include <QStringList>

#include <algorithm>

namespace ormik::check {

namespace {

constexpr int kFields = TestRecord::kFieldCount;
// A line may hold any number of fields; the layout checks need only the first few.
constexpr std::size_t kKeptFields = 16;

enum class Kind { Question, Result, Verdict, Blank };
enum class Expect { Text, Number, Any };

constexpr Expect kQuestionFields[kFields] = {Expect::Text,  Expect::Text,   Expect::Number,
                                             Expect::Text,  Expect::Number, Expect::Text,
                                             Expect::Number};
constexpr Expect kResultFields[kFields] = {Expect::Any,    Expect::Any,    Expect::Number,
                                           Expect::Number, Expect::Number, Expect::Number,
                                           Expect::Number};
constexpr Expect kVerdictFields[kFields] = {Expect::Any,  Expect::Text, Expect::Text, Expect::Text,
                                            Expect::Text, Expect::Any,  Expect::Any};

// The fields up to a line end outside quotes: the record as the author laid it out. The runner
// reads seven fields whatever the lines say, so a line of any other length shifts what follows.
struct Line {
    std::vector<FieldInfo> fields; // the first kKeptFields of them
    qint64 count = 0;
    Kind kind = Kind::Question;

    const FieldInfo &field(int number) const { return fields.at(std::size_t(number - 1)); }
    qint64 line() const { return fields.front().line; }
    qint64 column() const { return fields.front().column; }
    bool wellFormed() const { return count == kFields; }
};

QString plural(qint64 n, const char *one, const char *few, const char *many)
{
    const qint64 tens = n % 100, units = n % 10;
    const char *word = many;
    if (tens < 11 || tens > 14) {
        if (units == 1)
            word = one;
        else if (units >= 2 && units <= 4)
            word = few;
    }
    return QString::number(n) + u' ' + QString::fromUtf8(word);
}

QString excerpt(const QString &text, qsizetype maxChars = 40)
{
    QString s = text.simplified();
    if (s.size() > maxChars) {
        s.truncate(maxChars);
        const qsizetype space = s.lastIndexOf(u' ');
        if (space > maxChars / 2)
            s.truncate(space);
        while (!s.isEmpty() && (s.back().isPunct() || s.back().isSpace()))
            s.chop(1);
        s += u'…';
    }
    return s;
}

// Keeps the blanks that make a text differ, but never breaks the one line of a finding.
QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("↵"));
    text.replace(u'\r', u'↵');
    text.replace(u'\n', u'↵');
    return text;
}

QString quote(const QString &text)
{
    return u'«' + excerpt(text) + u'»';
}

QString questionRole(int field)
{
    switch (field) {
    case 1:
        return QStringLiteral("текст вопроса");
    case 2:
    case 4:
    case 6:
        return QStringLiteral("ответ %1").arg(field / 2);
    default:
        return QStringLiteral("баллы за ответ %1").arg((field - 1) / 2);
    }
}

QString roleOf(Kind kind, int field)
{
    switch (kind) {
    case Kind::Result:
        return field >= 3 ? QStringLiteral("порог %1").arg(field - 2) : QString();
    case Kind::Verdict:
        return field >= 2 && field <= 5 ? QStringLiteral("вывод %1").arg(field - 1) : QString();
    default:
        return questionRole(field);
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

// "1,5" or "-0,25" written where a number belongs.
bool looksLikeDecimalComma(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype comma = t.indexOf(u',');
    if (comma <= 0 || comma == t.size() - 1)
        return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (i == comma || (i == 0 && c == u'-' && comma > 1))
            continue;
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString withPoint(QString text)
{
    return text.replace(u',', u'.');
}

QString formatRange(const Band &b, bool exact)
{
    if (b.low == b.high && b.lowIncluded && b.highIncluded)
        return b.low.toString();
    if (exact)
        return b.low.toString() + QStringLiteral(" … ") + b.high.toString();
    return (b.lowIncluded ? u'[' : u'(') + b.low.toString() + QStringLiteral("; ") +
           b.high.toString() + (b.highIncluded ? u']' : u')');
}

// A file saved as UTF-8 without the byte order mark is read as Windows-1251 and shows garbled
// text. Real Windows-1251 Cyrillic is practically never valid UTF-8, so valid UTF-8 that holds
// multi-byte sequences gives such a file away.
struct Utf8Scan {
    bool looksUtf8 = false;
    bool readError = false;
    qint64 line = 1;
    qint64 column = 1;
    QByteArray sample; // a few characters from the first multi-byte one on
};

Utf8Scan scanUtf8(QIODevice &device)
{
    constexpr int kSampleChars = 12;
    Utf8Scan scan;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    qint64 offset = 0, lineStart = 0, line = 1;
    bool pendingCr = false, found = false, capturing = false;
    int need = 0, sampleChars = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    for (;;) {
        const qint64 n = device.read(chunk.data(), chunk.size());
        if (n < 0)
            scan.readError = true;
        if (n <= 0)
            break;
        for (qint64 i = 0; i < n; ++i, ++offset) {
            const auto b = static_cast<unsigned char>(chunk[i]);
            if (need > 0) {
                if (b < lo || b > hi)
                    return scan;
                lo = 0x80;
                hi = 0xBF;
                if (--need == 0)
                    ++sampleChars;
                if (capturing)
                    scan.sample.append(char(b));
                continue;
            }
            if (capturing &&
                (sampleChars >= kSampleChars || b == '\r' || b == '\n' || b == '"' || b == ','))
                capturing = false;
            if (b < 0x80) {
                if (b == '\r' || (b == '\n' && !pendingCr)) {
                    ++line;
                    lineStart = offset + 1;
                } else if (b == '\n') {
                    lineStart = offset + 1;
                }
                pendingCr = b == '\r';
                if (capturing) {
                    scan.sample.append(char(b));
                    ++sampleChars;
                }
                continue;
            }
            pendingCr = false;
            if (b >= 0xC2 && b <= 0xDF) {
                need = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need = 2;
                lo = b == 0xE0 ? 0xA0 : 0x80;
                hi = b == 0xED ? 0x9F : 0xBF;
            } else if (b >= 0xF0 && b <= 0xF4) {
                need = 3;
                lo = b == 0xF0 ? 0x90 : 0x80;
                hi = b == 0xF4 ? 0x8F : 0xBF;
            } else {
                return scan;
            }
            if (!found) {
                found = true;
                capturing = true;
                scan.line = line;
                scan.column = offset - lineStart + 1;
            }
            if (capturing)
                scan.sample.append(char(b));
        }
    }
    scan.looksUtf8 = found && need == 0 && !scan.readError;
    return scan;
}

class Checker {
public:
    Checker(QIODevice &device, std::size_t cap) : m_device(device), m_cap(cap) {}
    Report run();

private:
    void add(qint64 line, qint64 column, Severity severity, QString message)
    {
        m_report.findings.push_back({line, column, severity, std::move(message)});
    }
    void add(const FieldInfo &at, Severity severity, QString message)
    {
        add(at.line, at.column, severity, std::move(message));
    }

    Line readLine(RecordReader &reader);
    void checkField(const FieldInfo &f);
    void checkLayout(const Line &line);
    void checkMarkLookalike(const Line &line);
    void checkQuestion(const Line &line, bool first);
    void checkResult(const Line &line);
    void checkOrder(const Line &line);
    void finishOrder();
    void checkBands();

    QIODevice &m_device;
    std::size_t m_cap;
    Report m_report;
    Utf8Scan m_utf8;
    bool m_bomUtf8 = false;

    bool m_layoutError = false;
    bool m_orderError = false;
    bool m_previousBlank = false;

    enum class Phase { Questions, AfterResult, ResultInterrupted, AfterVerdict, Trailing };
    Phase m_phase = Phase::Questions;
    std::vector<Line> m_questions;
    std::optional<Line> m_result;
    std::optional<Line> m_verdict;
    qint64 m_lastLine = 0;
};

Report Checker::run()
{
    m_utf8 = scanUtf8(m_device);
    if (m_utf8.readError || !m_device.seek(0)) {
        m_report.readError = true;
        return m_report;
    }
    RecordReader reader(&m_device);
    while (!reader.atEnd()) {
        m_bomUtf8 = reader.isUtf8(); // known once atEnd() has read the first bytes
        const Line line = readLine(reader);
        if (line.kind == Kind::Blank) {
            if (!m_previousBlank)
                checkLayout(line);
            m_previousBlank = true;
            continue;
        }
        m_previousBlank = false;
        m_lastLine = line.line();
        checkLayout(line);
        checkMarkLookalike(line);
        checkOrder(line);
    }
    if (reader.hadReadError()) {
        m_report.readError = true;
        return m_report;
    }
    if (m_utf8.looksUtf8 && !reader.isUtf8()) {
        // Every other finding would only be a consequence of the garbled text.
        m_report.findings.clear();
        const QString garbled =
            decodeCp1251(m_utf8.sample.constData(), std::size_t(m_utf8.sample.size()));
        add(m_utf8.line, m_utf8.column, Severity::Error,
            QStringLiteral("файл похож на UTF-8 без метки порядка байтов (BOM): программа читает "
                           "его как Windows-1251 и покажет %1 вместо %2; сохраните файл в "
                           "Windows-1251 или в UTF-8 с BOM")
                .arg(quote(garbled), quote(QString::fromUtf8(m_utf8.sample))));
        return m_report;
    }
    finishOrder();
    checkBands();
    std::stable_sort(m_report.findings.begin(), m_report.findings.end(),
                     [](const Finding &a, const Finding &b) {
                         return a.line != b.line ? a.line < b.line : a.column < b.column;
                     });
    return m_report;
}

Line Checker::readLine(RecordReader &reader)
{
    Line line;
    for (;;) {
        FieldInfo f = reader.readField();
        checkField(f);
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
    if (f.unterminatedQuote)
        add(f, Severity::Error, QStringLiteral("кавычка не закрыта: поле тянется до конца файла"));
    if (f.textAfterQuote)
        add(f, Severity::Error,
            QStringLiteral("после закрывающей кавычки стоит текст, программа его не покажет; "
                           "кавычку внутри текста поставить нельзя"));
    if (f.truncated)
        add(f, Severity::Warning,
            QStringLiteral("поле длиннее %1 байт: программа прочтёт только их")
                .arg(RecordReader::kMaxFieldBytes));
    if (f.undefinedBytes && !m_utf8.looksUtf8) {
        if (m_bomUtf8) {
            add(f, Severity::Error,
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
        add(line, column, Severity::Error,
            QStringLiteral("байт 0x98 не определён в Windows-1251: программа покажет на его месте "
                           "знак «\uFFFD»"));
    }
}

void Checker::checkLayout(const Line &line)
{
    if (line.kind == Kind::Blank) {
        m_layoutError = true;
        add(line.line(), 1, Severity::Error,
            QStringLiteral("пустая строка между записями: программа прочтёт её как пустое поле, "
                           "и все следующие записи сдвинутся"));
        return;
    }
    const auto *expect = line.kind == Kind::Result    ? kResultFields
                         : line.kind == Kind::Verdict ? kVerdictFields
                                                      : kQuestionFields;
    if (line.wellFormed()) {
        // Empty verdict texts are judged with the bands: one that no score reaches may be empty.
        switch (line.kind) {
        case Kind::Result:
            checkResult(line);
            break;
        case Kind::Verdict:
            break;
        default:
            checkQuestion(line, m_phase == Phase::Questions && m_questions.empty());
            break;
        }
        return;
    }
    m_layoutError = true;
    const FieldInfo &last = line.fields.back();
    if (last.unterminatedQuote)
        return; // told at the quote; the rest of the file is one field
    const auto kept = qint64(line.fields.size());
    const QString count =
        QStringLiteral("в записи %1 вместо 7").arg(plural(line.count, "поле", "поля", "полей"));
    qint64 column = line.column();
    QString guess;

    // A quote left out or put in pairs the quotes wrongly from there on: that explains the count
    // better than any field kind.
    for (int i = 1; i <= kept; ++i) {
        if (line.field(i).textAfterQuote) {
            guess = QStringLiteral(" — похоже, в поле %1 пропущена или лишняя кавычка").arg(i);
            column = line.field(i).column;
            break;
        }
    }

    if (line.count < kFields) {
        for (int i = 2; i <= kept && guess.isEmpty(); ++i) {
            if (contradicts(line.field(i).value, expect[i - 1])) {
                guess = QStringLiteral(" — похоже, пропущено поле %1 (%2)")
                            .arg(i)
                            .arg(roleOf(line.kind, i));
                column = line.field(i).column;
                break;
            }
        }
        if (last.end == FieldInfo::End::EndOfFile)
            add(line.line(), column, Severity::Error,
                count + guess + QStringLiteral(": файл кончается посреди записи"));
        else
            add(line.line(), column, Severity::Error,
                count + guess +
                    QStringLiteral(": строка кончается раньше седьмого поля, и все следующие "
                                   "записи сдвинутся"));
        return;
    }

    if (guess.isEmpty() && line.count == kFields + 1 && last.value.isEmpty() && !last.quoted) {
        guess = QStringLiteral(" — похоже, строка кончается лишней запятой");
        column = last.column;
    }
    if (guess.isEmpty() && line.kind == Kind::Question) {
        for (int i = 2; i <= kept; ++i) {
            const FieldInfo &before = line.field(i - 1), &here = line.field(i);
            if (i - 1 <= kFields && expect[i - 2] == Expect::Number && !before.quoted &&
                before.value.isNumber() && isDigitsOnly(here) &&
                (i > kFields || expect[i - 1] != Expect::Number)) {
                const QString written = before.value.text() + u',' + here.value.text();
                guess = QStringLiteral(" — похоже на десятичную запятую в «%1» (дробную часть "
                                       "отделяют точкой: %2)")
                            .arg(written, withPoint(written));
                column = before.column;
                break;
            }
            if (i <= kFields && expect[i - 1] == Expect::Number && !here.quoted &&
                here.value.isText() && !before.quoted && before.value.isText()) {
                guess = QStringLiteral(" — похоже, запятая в тексте без кавычек «%1, %2» делит "
                                       "его на поля; заключите текст в кавычки")
                            .arg(excerpt(before.value.text()), excerpt(here.value.text()));
                column = before.column;
                break;
            }
        }
    } else if (guess.isEmpty() && line.kind == Kind::Verdict) {
        for (int i = 2; i <= std::min<qint64>(kept, 5); ++i) {
            if (!line.field(i).quoted && line.field(i).value.isText()) {
                guess = QStringLiteral(" — похоже, запятая в выводе без кавычек делит его на "
                                       "поля; заключите тексты выводов в кавычки");
                column = line.field(i).column;
                break;
            }
        }
    } else if (guess.isEmpty()) {
        guess = QStringLiteral(" — если среди порогов есть дробное число, дробную часть отделяют "
                               "точкой, а не запятой");
    }
    add(line.line(), column, Severity::Error,
        count + guess +
            QStringLiteral(": седьмое поле кончается запятой, а не концом строки, и все следующие "
                           "записи сдвинутся"));
}

void Checker::checkMarkLookalike(const Line &line)
{
    if (line.kind != Kind::Question || !line.field(1).value.isText())
        return;
    const QString &text = line.field(1).value.text();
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

void Checker::checkQuestion(const Line &line, bool first)
{
    const FieldInfo &question = line.field(1);
    if (question.value.isNumber())
        add(question, Severity::Warning,
            QStringLiteral("в поле 1 (текст вопроса) стоит число «%1»: похоже, записи сдвинуты "
                           "или пропущен вопрос")
                .arg(question.value.text()));
    else if (question.value.isEmpty())
        add(question, Severity::Warning,
            QStringLiteral("поле 1 (текст вопроса) пусто: программа покажет вопрос без текста"));

    for (int i = 3; i <= kFields; i += 2) {
        const FieldInfo &f = line.field(i);
        const FieldValue &v = f.value;
        if (first) {
            if (v.isText() || (v.isNumber() && v.number() != Decimal())) {
                add(f, Severity::Warning,
                    QStringLiteral("баллы первой записи-вопроса не засчитываются: баллы записи "
                                   "достаются ответу на вопрос перед ней, а перед первым "
                                   "вопросом его нет"));
                return;
            }
            continue;
        }
        if (v.isText()) {
            QString message = QStringLiteral("поле %1 (%2 на предыдущий вопрос) — не число: %3; "
                                             "программа считает его за 0")
                                  .arg(i)
                                  .arg(questionRole(i), quote(v.text()));
            if (looksLikeDecimalComma(v.text()))
                message += QStringLiteral(" (дробную часть отделяют точкой: %1)")
                               .arg(withPoint(v.text().trimmed()));
            add(f, Severity::Error, message);
        } else if (v.isEmpty()) {
            add(f, Severity::Warning,
                QStringLiteral("поле %1 (%2 на предыдущий вопрос) пусто: программа считает его "
                               "за 0")
                    .arg(i)
                    .arg(questionRole(i)));
        }
    }
}

void Checker::checkResult(const Line &line)
{
    int highest = 0; // the field of the highest threshold so far
    for (int i = 3; i <= kFields; ++i) {
        const FieldInfo &f = line.field(i);
        const FieldValue &v = f.value;
        if (v.isText()) {
            QString message = QStringLiteral("порог %1 (поле %2) — не число: %3; программа "
                                             "считает его за 0")
                                  .arg(i - 2)
                                  .arg(i)
                                  .arg(quote(v.text()));
            if (looksLikeDecimalComma(v.text()))
                message += QStringLiteral(" (дробную часть отделяют точкой: %1)")
                               .arg(withPoint(v.text().trimmed()));
            add(f, Severity::Error, message);
            continue;
        }
        if (v.isEmpty()) {
            add(f, Severity::Warning,
                QStringLiteral("порог %1 (поле %2) пуст: программа считает его за 0")
                    .arg(i - 2)
                    .arg(i));
            continue;
        }
        const FieldValue *top = highest ? &line.field(highest).value : nullptr;
        if (top && v.number() < top->number())
            add(f, Severity::Warning,
                QStringLiteral("порог %1 (%2) меньше порога %3 (%4): пороги должны идти по "
                               "возрастанию")
                    .arg(i - 2)
                    .arg(v.text())
                    .arg(highest - 2)
                    .arg(top->text()));
        if (!top || v.number() > top->number())
            highest = i;
    }
}

void Checker::checkOrder(const Line &line)
{
    switch (m_phase) {
    case Phase::Questions:
        if (line.kind == Kind::Question) {
            m_questions.push_back(line);
        } else if (line.kind == Kind::Result) {
            m_result = line;
            m_phase = Phase::AfterResult;
        } else {
            m_orderError = true;
            m_verdict = line;
            m_phase = Phase::AfterVerdict;
            add(line.line(), line.column(), Severity::Error,
                QStringLiteral("перед записью вывода нет записи результата «%1»: программа "
                               "сравнит сумму баллов с пустыми порогами")
                    .arg(kResultMark));
        }
        break;
    case Phase::AfterResult:
        if (line.kind == Kind::Verdict) {
            m_verdict = line;
            m_phase = Phase::AfterVerdict;
            break;
        }
        m_orderError = true;
        m_phase = Phase::ResultInterrupted;
        add(line.line(), line.column(), Severity::Error,
            QStringLiteral("сразу за записью результата должна идти запись вывода «%1», а здесь "
                           "%2: программа забудет пороги 2–5")
                .arg(kVerdictMark, line.kind == Kind::Result
                                       ? QStringLiteral("ещё одна запись результата")
                                       : QStringLiteral("запись-вопрос")));
        break;
    case Phase::ResultInterrupted:
        if (line.kind == Kind::Verdict) {
            m_verdict = line;
            m_phase = Phase::AfterVerdict;
        }
        break;
    case Phase::AfterVerdict:
        m_phase = Phase::Trailing;
        add(line.line(), line.column(), Severity::Error,
            QStringLiteral("после записи вывода идут ещё записи: программа прочтёт их в том же "
                           "шаге, и вместо вывода на экране окажется их поле 1"));
        break;
    case Phase::Trailing:
        break;
    }
}

void Checker::finishOrder()
{
    const qint64 line = m_lastLine > 0 ? m_lastLine : 1;
    switch (m_phase) {
    case Phase::Questions:
        m_orderError = true;
        add(line, 1, Severity::Error,
            QStringLiteral("нет записи результата (поле 1 — «%1»): программа не покажет вывод")
                .arg(kResultMark));
        add(line, 1, Severity::Error,
            QStringLiteral("нет записи вывода (поле 1 — «%1»)").arg(kVerdictMark));
        break;
    case Phase::AfterResult:
        m_orderError = true;
        add(m_result->line(), m_result->column(), Severity::Error,
            QStringLiteral("за записью результата нет записи вывода (поле 1 — «%1»): программа "
                           "остановится на «%2»")
                .arg(kVerdictMark, kResultMark));
        break;
    case Phase::ResultInterrupted:
        add(line, 1, Severity::Error,
            QStringLiteral("нет записи вывода (поле 1 — «%1»)").arg(kVerdictMark));
        break;
    default:
        break;
    }
}

void Checker::checkBands()
{
    if (m_questions.size() == 1 && !m_layoutError)
        add(m_questions.front().field(1), Severity::Warning,
            QStringLiteral("в тесте одна запись-вопрос: ответ на неё не засчитывается (баллы за "
                           "ответ берутся из следующей записи-вопроса), и сумма баллов всегда 0"));

    const bool computable = !m_layoutError && !m_orderError && m_result && m_verdict;
    if (!computable) {
        if (m_verdict && m_verdict->wellFormed()) {
            for (int k = 1; k <= 4; ++k) {
                if (m_verdict->field(k + 1).value.text().isEmpty())
                    add(m_verdict->field(k + 1), Severity::Error,
                        QStringLiteral("текст вывода %1 (поле %2) пуст").arg(k).arg(k + 1));
            }
        }
        return;
    }

    // The answer to question k is scored with the points of question record k + 1, so the first
    // record's points never count.
    std::vector<RecordPoints> counted;
    counted.reserve(m_questions.size());
    for (std::size_t i = 1; i < m_questions.size(); ++i) {
        const Line &q = m_questions[i];
        counted.push_back(
            {q.field(3).value.number(), q.field(5).value.number(), q.field(7).value.number()});
    }
    BandReport br;
    br.scores = ReachableScores::build(counted, m_cap);
    Thresholds t;
    for (int i = 0; i < 5; ++i)
        t[std::size_t(i)] = m_result->field(3 + i).value.number();
    br.bands = verdictBands(br.scores, t);
    for (int k = 0; k < 4; ++k)
        br.verdicts[std::size_t(k)] = m_verdict->field(k + 2).value.text();

    const bool exact = br.scores.exact;
    const QString range =
        QStringLiteral("от %1 до %2").arg(br.scores.low.toString(), br.scores.high.toString());
    if (!exact) {
        const Line &at = m_questions[br.scores.overflowAt + 1];
        add(at.line(), at.column(), Severity::Warning,
            QStringLiteral("различных сумм баллов с этой записи больше %1: выводы проверены для "
                           "всех сумм %2, а не только для достижимых")
                .arg(m_cap)
                .arg(range));
    }

    bool reached[5] = {};
    QStringList gaps;
    const Band *firstGap = nullptr;
    for (const Band &b : br.bands) {
        reached[b.verdict] = true;
        if (b.verdict != 0)
            continue;
        gaps << formatRange(b, exact);
        if (!firstGap)
            firstGap = &b;
    }
    // An example score, unless the first gap is one score anyway or has no closed end.
    QString example;
    if (firstGap && firstGap->low != firstGap->high &&
        (firstGap->lowIncluded || firstGap->highIncluded))
        example = (firstGap->lowIncluded ? firstGap->low : firstGap->high).toString();
    if (!gaps.isEmpty()) {
        const qsizetype shown = std::min<qsizetype>(gaps.size(), 3);
        QString list = gaps.mid(0, shown).join(QStringLiteral(", "));
        if (gaps.size() > shown)
            list += QStringLiteral(" и ещё ") +
                    plural(gaps.size() - shown, "промежуток", "промежутка", "промежутков");
        if (!example.isEmpty())
            list += QStringLiteral(" (например, %1)").arg(example);
        add(m_result->line(), m_result->column(), exact ? Severity::Error : Severity::Warning,
            (exact ? QStringLiteral("ни одного вывода не получают достижимые суммы баллов %1")
                   : QStringLiteral("ни одного вывода не получат суммы баллов %1, если они "
                                    "достижимы"))
                    .arg(list) +
                QStringLiteral(": программа покажет «%1»").arg(kVerdictMark));
    }
    for (int k = 1; k <= 4; ++k) {
        const FieldInfo &f = m_verdict->field(k + 1);
        if (!reached[k])
            add(f, Severity::Warning,
                QStringLiteral("вывод %1 не получает ни одна %2 сумма баллов (они %3)")
                    .arg(k)
                    .arg(exact ? QStringLiteral("достижимая") : QStringLiteral("возможная"))
                    .arg(range));
        else if (f.value.text().isEmpty())
            add(f, Severity::Error,
                QStringLiteral("текст вывода %1 (поле %2) пуст: программа покажет пустой вывод")
                    .arg(k)
                    .arg(k + 1));
    }
    m_report.bands = std::move(br);
}

} // namespace

bool Report::hasErrors() const
{
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding &f) { return f.severity == Severity::Error; });
}

Report checkDevice(QIODevice &device, std::size_t scoreCap)
{
    return Checker(device, scoreCap).run();
}

QString formatFinding(const QString &fileName, const Finding &finding)
{
    return QStringLiteral("%1:%2:%3: %4: %5")
        .arg(fileName)
        .arg(finding.line)
        .arg(finding.column)
        .arg(finding.severity == Severity::Error ? QStringLiteral("ошибка")
                                                 : QStringLiteral("предупреждение"),
             finding.message);
}

QString formatBands(const QString &fileName, const Report &report)
{
    if (!report.bands)
        return fileName + QStringLiteral(": таблица выводов не построена: сначала исправьте "
                                         "ошибки в составе и порядке записей\n");
    const BandReport &br = *report.bands;
    const bool exact = br.scores.exact;
    QString out = fileName;
    if (exact)
        out += QStringLiteral(": достижимые суммы баллов — %1, от %2 до %3\n")
                   .arg(br.scores.values.size())
                   .arg(br.scores.low.toString(), br.scores.high.toString());
    else
        out += QStringLiteral(": различных сумм баллов слишком много, показаны все суммы от %1 до "
                              "%2\n")
                   .arg(br.scores.low.toString(), br.scores.high.toString());
    QStringList ranges;
    qsizetype width = 0;
    for (const Band &b : br.bands) {
        ranges << formatRange(b, exact);
        width = std::max(width, ranges.back().size());
    }
    for (std::size_t i = 0; i < br.bands.size(); ++i) {
        const Band &b = br.bands[i];
        out +=
            QStringLiteral("  ") + ranges[qsizetype(i)].leftJustified(width) + QStringLiteral("  ");
        if (b.verdict == 0)
            out += QStringLiteral("нет вывода: программа покажет «%1»").arg(kVerdictMark);
        else
            out += QStringLiteral("вывод %1: %2")
                       .arg(b.verdict)
                       .arg(quote(br.verdicts[std::size_t(b.verdict - 1)]));
        out += u'\n';
    }
    return out;
}

} // namespace ormik::check
