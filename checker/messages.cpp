// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages.h"

namespace ormik::check::detail {

// Builds the Russian phrases that findings are put together from: counted nouns, shortened
// quotations, field names, number hints and ranges. The functions keep no state and work in
// layers: quote() wraps what excerpt() cuts, and excerpt() has simplifiedStart() squeeze the
// blanks; roleOf() falls back to questionRole(); decimalCommaHint() asks looksLikeDecimalComma()
// before it rewrites the number with withPoint().
QString plural(qint64 n, const char *one, const char *few, const char *many)
{
    const qint64 tens = n % 100, units = n % 10;
    const char *word = many;
    // 11 to 14 take `many` whatever their last digit: 21 gives `one` and 22 `few`, but 12, and 112
    // through its remainder 12, give `many`.
    if (tens < 11 || tens > 14) {
        if (units == 1)
            word = one;
        else if (units >= 2 && units <= 4)
            word = few;
    }
    return QString::number(n) + u' ' + QString::fromUtf8(word);
}

namespace {

// QChar::isSpace() without its table for the letters a test holds: Cyrillic is told at once.
bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || (u >= 0x09 && u <= 0x0D);
    if (u >= 0x100 && u < 0x1680)
        return false;
    return c.isSpace();
}

// The first characters of text.simplified(), up to one past maxChars, and where they end in
// `text`.
// The first characters of text.simplified(), up to one past maxChars, into `out` (room for
// maxChars + 2 of them): a long text is read no further than the excerpt needs.
void simplifiedStart(QStringView text, qsizetype maxChars, QChar *out, qsizetype *written)
{
    qsizetype count = 0;
    bool blank = false;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i++];
        if (isSpace(c)) {
            // A run of blanks is only noted here and written as one space before the next
            // character, so leading and trailing blanks leave nothing.
            blank = count > 0;
            continue;
        }
        if (blank)
            out[count++] = u' ';
        blank = false;
        out[count] = c;
        if (++count > maxChars)
            break;
    }
    *written = count;
}

} // namespace

QString excerpt(QStringView text, qsizetype maxChars)
{
    // With maxChars characters already stored, a pending space and one more character still go in
    // before the loop stops, hence the two extra places.
    QString s(maxChars + 2, Qt::Uninitialized);
    qsizetype size = 0;
    simplifiedStart(text, maxChars, s.data(), &size);
    s.resize(size);
    if (s.size() > maxChars) {
        s.truncate(maxChars);
        const qsizetype space = s.lastIndexOf(u' ');
        // Cuts at a word's end only if more than half the limit survives: at 40, a last space at
        // 25 cuts there, while one at 15 leaves the word split.
        if (space > maxChars / 2)
            s.truncate(space);
        while (!s.isEmpty() && (s.back().isPunct() || isSpace(s.back())))
            s.chop(1);
        s += u'…';
    }
    return s;
}

QString oneLine(QString text)
{
    // CR LF goes first, or one line end would turn into two arrows.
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
        // Fields 3, 5 and 7 give answers 1, 2 and 3.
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

namespace {

bool looksLikeDecimalComma(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype comma = t.indexOf(u',');
    if (comma <= 0 || comma == t.size() - 1)
        return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // A minus needs something between it and the comma: "-0,25" passes, "-,5" does not. A
        // second comma fails the digit test below, so "1,2,3" gets no hint.
        if (i == comma || (i == 0 && c == u'-' && comma > 1))
            continue;
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

QString withPoint(QString text)
{
    return text.replace(u',', u'.');
}

QString decimalCommaHint(const QString &text)
{
    if (!looksLikeDecimalComma(text))
        return {};
    return QStringLiteral(" (дробную часть отделяют точкой: %1)").arg(withPoint(text.trimmed()));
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

QString noVerdictShown()
{
    return QStringLiteral("программа вместо вывода сообщит, что файл теста не даёт вывода");
}

} // namespace ormik::check::detail
