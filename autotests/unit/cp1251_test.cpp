// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows-1251 decoder against glibc's iconv, byte by byte and in runs on every vector path.
#include "../common/fixtures.h"
#include "../common/index_paths.h"

#include "cp1251.h"

#include <QTest>

using namespace ormik;

class Cp1251Test : public QObject {
    Q_OBJECT

private slots:
    void decoderMatchesIconv();
};

void Cp1251Test::decoderMatchesIconv()
{
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        char16_t expected =
            0xFFFD; // what the reader shows for a byte the code page leaves undefined
        try {
            const QByteArray utf16 = fixtures::iconvConvert(byte, "CP1251", "UTF-16LE");
            QCOMPARE(utf16.size(), 2);
            expected = char16_t(uchar(utf16[0]) | (uchar(utf16[1]) << 8));
        } catch (const std::runtime_error &) {
        }
        QCOMPARE(uint(cp1251ToUnicode(uchar(b))), uint(expected));
        QCOMPARE(decodeCp1251(byte.constData(), 1), QString(QChar(expected)));
    }
    // The same bytes in runs long enough for the vector path, at every alignment.
    QByteArray all;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
    onEveryPath([&](const char *) {
        for (int offset = 0; offset < 33; ++offset) {
            for (const qsizetype size :
                 {qsizetype(0), qsizetype(1), qsizetype(15), qsizetype(16), qsizetype(31),
                  qsizetype(32), qsizetype(33), qsizetype(700)}) {
                const QByteArray run = all.mid(offset, size);
                char16_t out[768];
                std::fill(std::begin(out), std::end(out), u'#');
                QCOMPARE(decodeCp1251(run.constData(), std::size_t(run.size()), out),
                         !run.contains('\x98'));
                for (qsizetype i = 0; i < run.size(); ++i)
                    QCOMPARE(uint(out[i]), uint(cp1251ToUnicode(uchar(run[i]))));
                // Nothing is written past the characters asked for.
                QCOMPARE(uint(out[run.size()]), uint(u'#'));
            }
        }
    });
}

QTEST_GUILESS_MAIN(Cp1251Test)
#include "cp1251_test.moc"
