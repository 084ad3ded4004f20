// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionnaire_generator.h"

#include "cp1251.h"

#include <QList>
#include <QString>

#include <stdexcept>

namespace {

// Kept in lower case, since appendSentence() capitalises the first word itself. No entry holds a
// quote mark, so sentences can go between quotes unescaped.
const char16_t *const kWords[] = {
    u"как",         u"вы",         u"часто",   u"обычно",     u"иногда",   u"никогда",  u"всегда",
    u"думаете",     u"чувствуете", u"работе",  u"дома",       u"друзьями", u"вечером",  u"утром",
    u"перед",       u"экзаменом",  u"важным",  u"разговором", u"спокойно", u"тревожно", u"устаёте",
    u"отдыхаете",   u"планируете", u"решение", u"новом",      u"месте",    u"людей",    u"компании",
    u"одиночестве", u"времени",    u"сил",     u"настроение", u"сон",      u"аппетит",  u"мысли",
    u"дела",        u"ещё",        u"легко",   u"трудно",     u"немного",  u"сразу",    u"потом",
    u"если",        u"когда",      u"или",     u"но",         u"и",        u"не",
};

// Encodes with the program's own table; the benchmark needs the bytes a test author's editor
// would write, and every character used here exists in the code page.
QByteArray toCp1251(const char16_t *text)
{
    const std::optional<QByteArray> bytes = ormik::encodeCp1251(QStringView(text));
    if (!bytes)
        throw std::logic_error("character outside Windows-1251");
    return *bytes;
}

// Encoded once, on the first call. A word outside the code page therefore throws there, not at
// program start.
const QList<QByteArray> &words()
{
    static const QList<QByteArray> list = [] {
        QList<QByteArray> l;
        for (const char16_t *w : kWords)
            l.append(toCp1251(w));
        return l;
    }();
    return list;
}

// In Windows-1251 а..я is 0xE0..0xFF and the capitals lie 0x20 lower, so 0xE0 becomes 0xC0; ё sits
// outside that run. The cast matters because a signed char would make these bytes negative and
// fail the comparison.
char upper(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0xE0) // а..я
        return char(b - 0x20);
    if (b == 0xB8) // ё
        return char(0xA8);
    return c;
}

} // namespace

// All random choices draw from this one generator, so adding or reordering a draw changes all the
// text after it for the same seed.
QuestionnaireGenerator::QuestionnaireGenerator(unsigned seed) : m_random(seed) {}

// Both bounds are inclusive, and minWords must not exceed maxWords.
void QuestionnaireGenerator::appendSentence(QByteArray &out, int minWords, int maxWords, char end)
{
    const QList<QByteArray> &list = words();
    const int count = std::uniform_int_distribution<int>(minWords, maxWords)(m_random);
    std::uniform_int_distribution<qsizetype> pick(0, list.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int i = 0; i < count; ++i) {
        QByteArray word = list[pick(m_random)];
        // Changing the first letter detaches this copy, so the shared list stays in lower case.
        // Separators go before later words, leaving no space ahead of the end mark; about 12 in
        // 100 are commas.
        if (i == 0)
            word[0] = upper(word[0]);
        else
            out.append(percent(m_random) < 12 ? ", " : " ");
        out.append(word);
    }
    out.append(end);
}

void QuestionnaireGenerator::appendPoints(QByteArray &out)
{
    // Mostly small whole points, as in the sample tests, now and then a negative or decimal one.
    static const char *const kPoints[] = {"0", "1", "2", "3", "0", "1", "2", "-1", "0.5", "10"};
    // The bounds 0 and 9 must follow the length of kPoints. Repeats act as weights: 0, 1 and 2
    // come up 20% of the time each, the other values 10% each.
    out.append(kPoints[std::uniform_int_distribution<int>(0, 9)(m_random)]);
}

// Seven fields: the quoted question, then three pairs of quoted answer and bare points.
// makePoints() in the checker benchmark inserts its padding at index 1, so the opening quote must
// stay the first byte.
QByteArray QuestionnaireGenerator::questionRecord()
{
    QByteArray out;
    out.reserve(256);
    out.append('"');
    appendSentence(out, 5, 14, '?');
    out.append('"');
    for (int option = 0; option < 3; ++option) {
        out.append(",\"");
        appendSentence(out, 1, 6, '.');
        out.append("\",");
        appendPoints(out);
    }
    out.append("\r\n");
    return out;
}

// Two records of seven fields each, which callers append after the last question. The line break
// in the last verdict lies inside quotes, so it belongs to the field.
QByteArray QuestionnaireGenerator::closingRecords()
{
    static const QByteArray records = [] {
        QByteArray r = toCp1251(u"\"Ответ\",\"\",5,5,10,10,14\r\n"
                                u"\"Теперь можно нажать Ответ\",\"Тревога низкая.\","
                                u"\"Тревога умеренная.\",\"Тревога повышена.\","
                                u"\"Тревога высокая.\r\nПоговорите с психологом.\",\"\",\"\"\r\n");
        return r;
    }();
    return records;
}

// The result has at least the requested size and overshoots by less than one question, unless the
// closing records alone are longer. The extra 512 bytes leave room for that overshoot.
QByteArray QuestionnaireGenerator::test(qsizetype bytes)
{
    QByteArray out;
    out.reserve(bytes + 512);
    const qsizetype closing = closingRecords().size();
    while (out.size() + closing < bytes)
        out.append(questionRecord());
    out.append(closingRecords());
    return out;
}
