// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_rules.h"

#include "cp1251.h"
#include "decimal.h"

#include <QList>

namespace ormik::editor {

namespace {

// Decides what a test's text and number fields may hold. textProblem() names the first character
// that cannot stay, and withoutForbidden() drops those same characters, so its result passes
// textProblem(). typedNumber() sorts input into a finished number, one that more typing may
// complete, or neither.
bool representable(char32_t c)
{
    return c <= 0xFFFF && cp1251Byte(char16_t(c)) >= 0;
}

QString shown(char32_t c)
{
    if (c < 0x20)
        return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    return QString::fromUcs4(&c, 1);
}

} // namespace

QString textProblem(QStringView text)
{
    // UCS-4 joins a surrogate pair into one character, so the message shows it whole.
    for (char32_t c : text.toUcs4()) {
        if (c == U'"')
            return QStringLiteral("Прямую кавычку \" в тексте теста поставить нельзя: в файле она "
                                  "закрывает текст. Используйте кавычки-«ёлочки» или „лапки“.");
        if (c == U'\r' || c == U'\n')
            continue;
        if (!representable(c))
            return QStringLiteral("Знака «%1» нет в кодировке Windows-1251, в которой записан "
                                  "тест: программа не сможет его показать.")
                .arg(shown(c));
    }
    return {};
}

QString withoutForbidden(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        if (c == U'\r' || c == U'\n' || (c != U'"' && representable(c)))
            out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

TypedNumber typedNumber(QStringView typed)
{
    TypedNumber n;
    n.text = typed.trimmed().toString();
    n.text.replace(u',', u'.');
    if (n.text.isEmpty()) {
        n.ok = true;
        return n;
    }
    const QByteArray latin = n.text.toLatin1();
    // Characters outside Latin-1 do not survive the conversion, so the comparison refuses them
    // before the parser sees a replacement.
    n.ok =
        n.text == QString::fromLatin1(latin) &&
        Decimal::parse(std::string_view(latin.constData(), std::size_t(latin.size()))).has_value();
    if (!n.ok) {
        // What typing on can still complete: a sign, digits, one point.
        qsizetype i = 0, points = 0;
        if (n.text.startsWith(u'-'))
            ++i;
        bool valid = true;
        for (; i < n.text.size(); ++i) {
            if (n.text[i] == u'.')
                ++points;
            else if (n.text[i] < u'0' || n.text[i] > u'9')
                valid = false;
        }
        // "-" stays partial, while "1.2.3" has two points and does not.
        n.partial = valid && points <= 1;
    }
    return n;
}

} // namespace ormik::editor
