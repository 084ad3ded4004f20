// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <random>

// Writes test files of any size in Windows-1251 with CR LF line ends, shaped like the ones test
// authors write: quoted Cyrillic questions and answers (some with a comma inside the quotes),
// whole and decimal points, then the result record and a verdict record whose last verdict spans
// two lines. The same seed always gives the same bytes, so figures from two runs compare.
class QuestionnaireGenerator {
public:
    explicit QuestionnaireGenerator(unsigned seed = 1);

    // One question record with its line end.
    QByteArray questionRecord();
    // The result record and the verdict record that close every test.
    static QByteArray closingRecords();
    // Question records and the closing records, about `bytes` bytes in all.
    QByteArray test(qsizetype bytes);

private:
    void appendSentence(QByteArray &out, int minWords, int maxWords, char end);
    void appendPoints(QByteArray &out);

    std::minstd_rand m_random;
};
