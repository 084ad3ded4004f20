// SPDX-License-Identifier: GPL-3.0-or-later
// The index of the quotes, commas and line ends in a run of bytes, against a plain walk, on
// every vector path.
#include "../common/index_paths.h"
#include "../common/plain_index.h"

#include "field_index.h"

#include <QTest>

#include <random>

using namespace ormik;

class FieldIndexTest : public QObject {
    Q_OBJECT

private slots:
    void indexAgreesOnEveryPath();
};

void FieldIndexTest::indexAgreesOnEveryPath()
{
    // Quotes, commas and line ends thick and thin, so that quoted runs open and close inside a
    // block and across blocks, at every length around the block size.
    std::minstd_rand random(7);
    const char alphabet[] = "\",\r\n ab\xC0\x1A";
    for (int round = 0; round < 400; ++round) {
        const int size = round < 200 ? round : int(random() % 2000);
        const int spread = 1 + int(random() % 40); // one in `spread` bytes is structural
        QByteArray bytes(size, Qt::Uninitialized);
        for (char &c : bytes)
            c = random() % spread == 0 ? alphabet[random() % 4] : alphabet[4 + random() % 5];
        const std::vector<quint32> expected = plainIndex(bytes);
        // The index reads past the end it is given; what lies there must not count.
        QByteArray padded = bytes + QByteArray(fieldindex::kPadding, '"');
        onEveryPath([&](const char *path) {
            std::vector<quint32> got(std::size_t(size) + 64);
            got.resize(std::size_t(fieldindex::index(padded.constData(), size, got.data())));
            QVERIFY2(got == expected, qPrintable(QStringLiteral("%1 bytes, round %2, %3")
                                                     .arg(size)
                                                     .arg(round)
                                                     .arg(QLatin1String(path))));
        });
    }
}

QTEST_GUILESS_MAIN(FieldIndexTest)
#include "field_index_test.moc"
