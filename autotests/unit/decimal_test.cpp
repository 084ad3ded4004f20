// SPDX-License-Identifier: GPL-3.0-or-later
// The exact numbers of points and thresholds: what counts as a number, and sums that never round.
#include "decimal.h"

#include <QTest>

#include <random>

using namespace ormik;

// Each case is either a table of rows or a loop that compares two computations. The single-byte
// reader parseSmall() is held to whatever parse() says, so parse() itself is pinned down first by
// the literal rows.
class DecimalTest : public QObject {
    Q_OBJECT

private slots:
    // Supplies the rows for decimal(); Qt Test pairs the two by the _data suffix, so they must be
    // renamed together.
    void decimal_data();
    void decimal();
    void decimalSumsAreExact();
    void shortDecimalsAgree();
};

void DecimalTest::decimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("value");

    QTest::newRow("integer") << "42" << true << "42";
    QTest::newRow("negative fraction") << "-0.50" << true << "-0.5";
    // The bound of eighteen integer digits applies to what is left after the leading zeros, here
    // the single digit 7.
    QTest::newRow("leading zeros do not count as digits")
        << "000000000000000000000007" << true << "7";
    QTest::newRow("eighteen integer digits")
        << "999999999999999999" << true << "999999999999999999";
    QTest::newRow("nineteen integer digits") << "1000000000000000000" << false << "";
    QTest::newRow("eighteen fraction digits")
        << "0.000000000000000001" << true << "0.000000000000000001";
    QTest::newRow("nineteen fraction digits") << "0.0000000000000000001" << false << "";
    QTest::newRow("plus sign") << "+1" << false << "";
    QTest::newRow("no digits before the point") << ".5" << false << "";
    QTest::newRow("no digits after the point") << "5." << false << "";
    QTest::newRow("decimal comma") << "1,5" << false << "";
    QTest::newRow("exponent") << "1e3" << false << "";
    QTest::newRow("lone minus") << "-" << false << "";
    QTest::newRow("inner blank") << "1 0" << false << "";
}

void DecimalTest::decimal()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, value);
    // The view given to parse() points into this array, so the array needs a name and must outlive
    // the call.
    const QByteArray bytes = text.toLatin1();
    const auto parsed = Decimal::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    // A mismatch leaves the function here, so the optional below is dereferenced only when it
    // holds a value.
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(parsed->toString(), value);
}

void DecimalTest::decimalSumsAreExact()
{
    // Dereferences without a check, so it may be given only text that parse() accepts.
    const auto d = [](const char *s) { return *Decimal::parse(s); };
    QCOMPARE(d("0.1") + d("0.2"), d("0.3"));
    // The right side is larger by one unit in the eighteenth fraction place, the smallest step the
    // text form can express; a sum that rounded would miss it.
    QVERIFY(d("0.1") + d("0.2") < d("0.300000000000000001"));
    QVERIFY(d("-1") < d("-0.999999999999999999"));
    // The largest text parse() takes, with eighteen nines on each side of the point, so the
    // doublings soon leave the range.
    Decimal big = d("999999999999999999.999999999999999999");
    for (int i = 0; i < 1000; ++i)
        big += big; // saturates instead of wrapping to a negative sum
    QVERIFY(big > d("999999999999999999"));
    QVERIFY(big.isSaturated());
}

void DecimalTest::shortDecimalsAgree()
{
    // Digits right after the field must not count.
    const char alphabet[] = "-.0159a ";
    const auto agree = [](const QByteArray &text) {
        const QByteArray padded = text + "77777777";
        const auto expected =
            Decimal::parse(std::string_view(text.constData(), size_t(text.size())));
        // A sentinel that shows whether a refused text left the output untouched, as the second
        // check below demands.
        Decimal got = Decimal::fromInt(-12345);
        const bool converted = Decimal::parseSmall(padded.constData(), size_t(text.size()), got);
        QVERIFY2(converted == expected.has_value(), text.constData());
        QVERIFY2(converted ? got == *expected : got == Decimal::fromInt(-12345), text.constData());
    };
    // Every text of up to five characters of the alphabet, then longer ones at random.
    for (int size = 1; size <= 5; ++size) {
        int combinations = 1;
        for (int i = 0; i < size; ++i)
            combinations *= 8;
        // Reads n as a number in base 8, lowest digit first, one digit for each character. With
        // size 2 and n = 10 the digits are 2 and 1, which gives the text "0.".
        for (int n = 0; n < combinations; ++n) {
            QByteArray text;
            for (int i = 0, rest = n; i < size; ++i, rest /= 8)
                text.append(alphabet[rest % 8]);
            agree(text);
        }
    }
    std::minstd_rand random(11);
    for (int round = 0; round < 30000; ++round) {
        QByteArray text;
        // Sizes 6 to 8; all texts of 8 characters would already be 8^8, about 16.8 million, hence
        // the sampling with a fixed seed.
        const int size = 6 + int(random() % 3);
        for (int i = 0; i < size; ++i)
            text.append(random() % 4 == 0 ? alphabet[random() % 8] : char('0' + random() % 10));
        agree(text);
    }
}

QTEST_GUILESS_MAIN(DecimalTest)
#include "decimal_test.moc"
