// Prints through a real CUPS queue and checks that the page reaches the printer behind it.
// The queue comes from scripts/cups-test-queue, which exports QJ_CUPS_QUEUE (the queue) and
// QJ_CUPS_SPOOL (where its virtual printer keeps each job it receives, as Apple raster).
#include "CupsPrinter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRect>
#include <QtTest>

#include <optional>

namespace {

constexpr int kArrivalTimeoutMs = 60000;
constexpr int kPollMs = 200;

// lpstat's standard output; fails the test when lpstat fails or hangs.
std::optional<QString> lpstat(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("lpstat"), arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        qWarning("lpstat %s did not finish: %s", qPrintable(arguments.join(' ')),
                 qPrintable(process.errorString()));
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("lpstat %s failed: %s", qPrintable(arguments.join(' ')),
                 qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
        return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The ids ("qj_test-7") of the jobs the queue lists as finished.
std::optional<QStringList> finishedJobs(const QString& queue) {
    const std::optional<QString> out = lpstat({"-W", "completed", "-o", queue});
    if (!out)
        return std::nullopt;
    QStringList ids;
    for (const QString& line : out->split('\n', Qt::SkipEmptyParts))
        ids << line.section(' ', 0, 0, QString::SectionSkipEmpty);
    return ids;
}

// The printer names a kept job "N-<job name>.urf", the name in lower case.
QString arrivedJobFile(const QString& spool, const QString& title) {
    const QStringList files = QDir(spool).entryList({"*-" + title.toLower() + ".urf"}, QDir::Files);
    return files.isEmpty() ? QString() : QDir(spool).filePath(files.first());
}

struct RasterPage {
    int width = 0;
    int height = 0;
    int dpi = 0;
    QRect ink; // bounding box of the dark pixels
};

quint32 bigEndian32(const QByteArray& data, qsizetype at) {
    const auto byte = [&](qsizetype i) { return quint32(quint8(data.at(at + i))); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// Reads the first page of an Apple raster (URF) file: a header, then for each run of equal lines
// a repeat count and the line packed in runs of equal pixels or literal pixels.
std::optional<RasterPage> readUrfPage(const QByteArray& data) {
    constexpr qsizetype kFileHeader = 12;
    constexpr qsizetype kPageHeader = 32;
    if (!data.startsWith(QByteArray("UNIRAST", 8)) || data.size() < kFileHeader + kPageHeader)
        return std::nullopt;
    const qsizetype page = kFileHeader;
    const int bytesPerPixel = quint8(data.at(page)) / 8;
    RasterPage result;
    result.width = int(bigEndian32(data, page + 12));
    result.height = int(bigEndian32(data, page + 16));
    result.dpi = int(bigEndian32(data, page + 20));
    if (bytesPerPixel < 1 || result.width <= 0 || result.height <= 0)
        return std::nullopt;

    const auto dark = [&](qsizetype at) {
        for (int i = 0; i < bytesPerPixel; ++i)
            if (quint8(data.at(at + i)) < 128)
                return true;
        return false;
    };
    int left = result.width, top = result.height, right = -1, bottom = -1;
    qsizetype pos = kFileHeader + kPageHeader;
    for (int y = 0; y < result.height;) {
        if (pos >= data.size())
            return std::nullopt;
        const int lines = quint8(data.at(pos++)) + 1;
        int lineLeft = result.width, lineRight = -1;
        for (int x = 0; x < result.width;) {
            if (pos >= data.size())
                return std::nullopt;
            const int code = quint8(data.at(pos++));
            if (code == 0x80) { // the rest of the line is white
                x = result.width;
            } else if (code < 0x80) { // one pixel, repeated
                const int count = code + 1;
                if (pos + bytesPerPixel > data.size() || x + count > result.width)
                    return std::nullopt;
                if (dark(pos)) {
                    lineLeft = qMin(lineLeft, x);
                    lineRight = qMax(lineRight, x + count - 1);
                }
                pos += bytesPerPixel;
                x += count;
            } else { // literal pixels
                const int count = 257 - code;
                if (pos + qsizetype(count) * bytesPerPixel > data.size() || x + count > result.width)
                    return std::nullopt;
                for (int i = 0; i < count; ++i, pos += bytesPerPixel)
                    if (dark(pos)) {
                        lineLeft = qMin(lineLeft, x + i);
                        lineRight = qMax(lineRight, x + i);
                    }
                x += count;
            }
        }
        if (lineRight >= 0) {
            left = qMin(left, lineLeft);
            right = qMax(right, lineRight);
            top = qMin(top, y);
            bottom = qMin(result.height, y + lines) - 1;
        }
        y += lines;
    }
    if (right >= 0)
        result.ink = QRect(QPoint(left, top), QPoint(right, bottom));
    return result;
}

double mm(int dots, int dpi) {
    return dots * 25.4 / dpi;
}

} // namespace

class TestCupsPrint : public QObject {
    Q_OBJECT

private slots:
    void printsPageThatArrivesAtPrinter();
    void rejectsUnknownPrinterIndex_data();
    void rejectsUnknownPrinterIndex();
};

void TestCupsPrint::printsPageThatArrivesAtPrinter() {
    const QString queue = qEnvironmentVariable("QJ_CUPS_QUEUE");
    const QString spool = qEnvironmentVariable("QJ_CUPS_SPOOL");
    if (queue.isEmpty() || spool.isEmpty())
        QSKIP("no test print queue: run scripts/cups-test-queue start and export what it prints");
    QVERIFY2(QDir(spool).exists(), qPrintable(spool));

    CupsPrinter printer;
    const int index = int(printer.Printers().indexOf(queue));
    QVERIFY2(index >= 0, qPrintable(queue + " is not among " + printer.Printers().join(", ")));
    printer.SetPrinterIndex(index);
    QCOMPARE(printer.PrinterIndex(), index);

    // Lower case letters, digits and '-' only, so the printer keeps the name as it is.
    const QString title =
        QStringLiteral("qj-cupsprint-%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0'));
    printer.SetTitle(title);
    const std::optional<QStringList> before = finishedJobs(queue);
    QVERIFY(before);

    // The text's cell starts 20 mm from the left and 30 mm from the top of the printable area.
    const int x = qRound(20 / 25.4 * printer.ResolutionX());
    const int y = qRound(30 / 25.4 * printer.ResolutionY());
    const int offsetY = printer.PhysicalOffsetY();
    QElapsedTimer sinceEnd;
    try {
        printer.BeginDoc();
        printer.SetFont({QStringLiteral("宋体"), 14});
        printer.TextOut(x, y, QStringLiteral("谨订于公历二〇二六年十月一日"));
        printer.EndDoc();
        sinceEnd.start();
    } catch (const PrintError& error) {
        QFAIL(error.what());
    }
    QVERIFY(!printer.Printing());

    QString file;
    QStringList newJobs;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kArrivalTimeoutMs) {
        if (file.isEmpty())
            file = arrivedJobFile(spool, title);
        if (newJobs.isEmpty())
            if (const std::optional<QStringList> now = finishedJobs(queue))
                for (const QString& id : *now)
                    if (!before->contains(id))
                        newJobs << id;
        if (!file.isEmpty() && !newJobs.isEmpty())
            break;
        QTest::qWait(kPollMs);
    }
    QVERIFY2(!newJobs.isEmpty(), qPrintable(queue + " lists no new finished job"));
    QVERIFY2(!file.isEmpty(), qPrintable("no job named " + title + " arrived in " + spool));
    qInfo("the job arrived %lld ms after EndDoc (%s, %s)", sinceEnd.elapsed(), qPrintable(newJobs.join(' ')),
          qPrintable(QFileInfo(file).fileName()));

    // The page carries the text where it was drawn.
    QFile raster(file);
    QVERIFY2(raster.open(QIODevice::ReadOnly), qPrintable(raster.errorString()));
    const std::optional<RasterPage> page = readUrfPage(raster.readAll());
    QVERIFY2(page, "the arrived job is not an Apple raster page");
    QVERIFY2(!page->ink.isNull(), "the arrived page is blank");
    // The raster covers the whole paper. The test printer has no side margins, so across the page the
    // printable area starts at the paper's edge; down the page it starts PhysicalOffsetY() below it.
    const QRect& ink = page->ink;
    const double left = mm(ink.left(), page->dpi);
    const double top = mm(ink.top(), page->dpi) - mm(offsetY, printer.ResolutionY());
    const double width = mm(ink.width(), page->dpi);
    const double height = mm(ink.height(), page->dpi);
    const QString where =
        QStringLiteral("ink at %1,%2 mm, %3 x %4 mm").arg(left).arg(top).arg(width).arg(height);
    // The glyphs sit inside their cell, a little in from its corner; a 14 point line is about 5 mm high
    // and fourteen full-width characters about 69 mm wide.
    QVERIFY2(left >= 19.5 && left <= 22, qPrintable(where));
    QVERIFY2(top >= 29.5 && top <= 32, qPrintable(where));
    QVERIFY2(height >= 3 && height <= 6, qPrintable(where));
    QVERIFY2(width >= 60 && width <= 72, qPrintable(where));
}

void TestCupsPrint::rejectsUnknownPrinterIndex_data() {
    QTest::addColumn<bool>("pastEnd"); // counted from the end of the list
    QTest::addColumn<int>("value");
    QTest::newRow("one past the end") << true << 0;
    QTest::newRow("far past the end") << true << 1000;
    QTest::newRow("negative") << false << -1;
}

void TestCupsPrint::rejectsUnknownPrinterIndex() {
    QFETCH(bool, pastEnd);
    QFETCH(int, value);
    CupsPrinter printer;
    const int before = printer.PrinterIndex();
    const int index = pastEnd ? int(printer.Printers().size()) + value : value;
    QVERIFY_THROWS_EXCEPTION(PrintError, printer.SetPrinterIndex(index));
    QCOMPARE(printer.PrinterIndex(), before);
}

QTEST_MAIN(TestCupsPrint)
#include "test_cupsprint.moc"
