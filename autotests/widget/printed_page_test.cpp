// SPDX-License-Identifier: GPL-3.0-or-later
// The printed page read back by poppler-utils, as a reader of the paper would see it: how tall its
// letters stand and whether its fonts travel with the file; and the screen after a print, which
// must draw letters it never drew before as a program that never printed does.
#include "print_result.h"
#include "window_fonts.h"

#include "../common/widget_start.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

using namespace ormik;

namespace {

// Printed in a program that was started just before, as a taker prints.
const auto kFileName = QStringLiteral("stress.tst");
const auto kVerdict = QStringLiteral("Вы бодры и хорошо спите.\r\nВторая строка вывода");

// Letters, digits and signs that nothing drew before the question: the page printed has none
// of Щ, Э, Ю, ё, №, and the question draws them first.
const auto kQuestion = QStringLiteral("Вопрос № 7: сколько раз в неделю (от 0 до 9) вы "
                                      "просыпаетесь ночью? Щёки, Эхо, Юла");

// With this variable set, the program draws the question into the PNG file it names and ends,
// without printing anything first.
constexpr char kDrawOnly[] = "ORMIK_DRAW_QUESTION_TO";

struct Word {
    QString text;
    qreal height; // in points, the word's box as the page lays it out
};

// The words of the PDF's one page with their heights, from `pdftotext -bbox`; empty where the
// tool is missing.
QList<Word> printedWords(const QString &pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(20000) || tool.exitCode() != 0)
        return {};
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<Word> words;
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    for (auto match = word.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        words.append({m.captured(5), m.captured(4).toDouble() - m.captured(2).toDouble()});
    }
    return words;
}

struct PdfFont {
    QString name;
    bool embedded;
};

// The fonts of the PDF as `pdffonts` lists them; empty where the tool is missing.
QList<PdfFont> printedFonts(const QString &pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdffonts"), {pdf});
    if (!tool.waitForFinished(20000) || tool.exitCode() != 0)
        return {};
    const QStringList lines =
        QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The ruler under the heading gives each column's place: "name type encoding emb sub uni".
    if (lines.size() < 2 || !lines[1].startsWith(u'-'))
        return {};
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < lines[1].size(); ++i) {
        if (lines[1][i] == u'-' && (i == 0 || lines[1][i - 1] == u' '))
            starts.append(i);
    }
    if (starts.size() < 4)
        return {};
    QList<PdfFont> fonts;
    for (const QString &line : lines.mid(2)) {
        const QString embedded = line.mid(starts[3], 3).trimmed();
        fonts.append({line.left(starts[1]).trimmed(), embedded == u"yes"});
    }
    return fonts;
}

QString print(const QTemporaryDir &dir)
{
    const QString pdf = dir.filePath(QStringLiteral("result.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printResult(printer,
                PrintedResult{kFileName, QDateTime(QDate(2026, 12, 25), QTime(21, 51)), kVerdict});
    return pdf;
}

// The question as the text area and the options draw it: in the dialog font, and in the step
// button's face and size.
QImage drawQuestion()
{
    QLabel dialogFont(kQuestion);
    dialogFont.adjustSize();
    QLabel stepFont(kQuestion);
    stepFont.setFont(layoutFont({u"Tahoma", 20.25, true}));
    stepFont.adjustSize();
    const QImage small = dialogFont.grab().toImage();
    const QImage large = stepFont.grab().toImage();
    QImage both(qMax(small.width(), large.width()), small.height() + large.height(),
                QImage::Format_RGB32);
    both.fill(Qt::white);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            both.setPixel(x, y, small.pixel(x, y));
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x)
            both.setPixel(x, small.height() + y, large.pixel(x, y));
    return both;
}

} // namespace

class PrintedPageTest : public QObject {
    Q_OBJECT
private slots:
    void lettersStandTallEnoughToRead_data();
    void lettersStandTallEnoughToRead();
    void everyFontIsEmbedded();
    void screenDrawsNewLettersAfterAPrint();

private:
    QTemporaryDir m_dir;
};

void PrintedPageTest::lettersStandTallEnoughToRead_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<qreal>("smallest"); // points

    QTest::newRow("the title") << "ОРМИК" << 16.0;
    QTest::newRow("the test's name") << kFileName << 8.0;
    QTest::newRow("the date") << "декабря" << 8.0;
    QTest::newRow("the result's heading") << "Результат:" << 8.0;
    QTest::newRow("the verdict's first line") << "бодры" << 8.0;
    QTest::newRow("the verdict's second line") << "вывода" << 8.0;
}

// A face drawn at its pixel size in the printer's pixels prints letters a point high, a page
// that looks blank.
void PrintedPageTest::lettersStandTallEnoughToRead()
{
    QFETCH(QString, word);
    QFETCH(qreal, smallest);

    const QList<Word> words = printedWords(print(m_dir));
    QVERIFY2(!words.isEmpty(), "pdftotext (poppler-utils) must be installed");
    const auto found =
        std::find_if(words.begin(), words.end(), [&](const Word &w) { return w.text == word; });
    QVERIFY2(found != words.end(), qPrintable(word + " is not on the page"));
    QVERIFY2(found->height >= smallest,
             qPrintable(QStringLiteral("%1 pt high").arg(found->height)));
}

// A font left out of the file prints in whatever the printer or viewer puts in its place.
void PrintedPageTest::everyFontIsEmbedded()
{
    const QList<PdfFont> fonts = printedFonts(print(m_dir));
    QVERIFY2(!fonts.isEmpty(), "pdffonts (poppler-utils) must be installed");
    for (const PdfFont &font : fonts)
        QVERIFY2(font.embedded, qPrintable(font.name + " is not embedded"));
}

// After a print the screen must still draw what it never drew before: the question drawn after
// printing is, pixel for pixel, the question drawn by a copy of this program that never printed.
void PrintedPageTest::screenDrawsNewLettersAfterAPrint()
{
    const QString png = m_dir.filePath(QStringLiteral("unprinted.png"));
    QProcess unprinted;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kDrawOnly), png);
    unprinted.setProcessEnvironment(environment);
    unprinted.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(unprinted.waitForFinished(60000));
    QCOMPARE(unprinted.exitCode(), 0);
    const QImage expected(png);
    QVERIFY(!expected.isNull());

    print(m_dir);
    const QImage drawn = drawQuestion();
    QCOMPARE(drawn.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            differing += drawn.pixel(x, y) != expected.pixel(x, y);
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    fixtures::startLikeTheProgram();
    // As the program: every control without a font of its own draws in the dialog font.
    QApplication::setFont(layoutFont(kDialogFont));
    if (const QByteArray png = qgetenv(kDrawOnly); !png.isEmpty())
        return drawQuestion().save(QString::fromLocal8Bit(png)) ? 0 : 1;
    PrintedPageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "printed_page_test.moc"
