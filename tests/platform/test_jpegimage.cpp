#include "JpegImage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstdio> // jpeglib.h expects FILE and size_t to be declared already
#include <cstdlib>
#include <vector>

// Only to write CMYK fixtures, which Qt cannot produce; libjpeg comes in with qj_platform.
#include <jpeglib.h>

namespace {

// Four colour quadrants. The size is not a multiple of the 16-pixel MCU, and the quadrant borders lie on MCU
// borders so that compression ringing stays out of the sampled blocks.
constexpr QSize kSize(70, 45);
constexpr int kSplitX = 32;
constexpr int kSplitY = 16;
constexpr std::array<QPoint, 5> kSamples{{{8, 8}, {40, 8}, {8, 24}, {40, 24}, {69, 44}}};
constexpr std::array<int, 5> kSampleQuadrant{0, 1, 2, 3, 3};

int quadrantAt(int x, int y) {
    return (x >= kSplitX ? 1 : 0) + (y >= kSplitY ? 2 : 0);
}

QImage quadrants(const QList<QColor>& colours) {
    QImage image(kSize, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, colours.at(quadrantAt(x, y)));
    return image;
}

QByteArray encode(const QImage& image, const char* format, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        qFatal("cannot encode fixture: %s", qPrintable(writer.errorString()));
    return bytes;
}

// Ink amounts, 255 = full ink.
struct Ink {
    uchar c, m, y, k;
};

// Writes the quadrants as a four-component JPEG. With the Adobe marker the samples are stored inverted, as
// Photoshop does; YCCK always carries the marker.
QByteArray encodeCmyk(const std::array<Ink, 4>& inks, J_COLOR_SPACE stored, bool adobe) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(kSize.width());
    info.image_height = static_cast<JDIMENSION>(kSize.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, stored);
    info.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uchar> row(static_cast<size_t>(kSize.width()) * 4);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < kSize.width(); ++x) {
            const Ink& ink =
                inks.at(static_cast<size_t>(quadrantAt(x, static_cast<int>(info.next_scanline))));
            const std::array<uchar, 4> samples{ink.c, ink.m, ink.y, ink.k};
            for (size_t i = 0; i < 4; ++i)
                row[static_cast<size_t>(x) * 4 + i] =
                    adobe ? static_cast<uchar>(255 - samples[i]) : samples[i];
        }
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(outSize));
    std::free(out);
    return bytes;
}

// A picture with enough entropy-coded data that cutting it in half lands well past the headers.
QByteArray gradientJpeg() {
    QImage image(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / 160, y * 255 / 120, (x * y) % 256));
    return encode(image, "JPG");
}

// Rewrites the frame header's size, as a forged or damaged file could.
QByteArray withFrameSize(QByteArray jpeg, int width, int height) {
    qsizetype pos = 2; // after SOI
    while (pos + 9 < jpeg.size() && static_cast<uchar>(jpeg[pos]) == 0xFF) {
        const auto marker = static_cast<uchar>(jpeg[pos + 1]);
        const int length = (static_cast<uchar>(jpeg[pos + 2]) << 8) | static_cast<uchar>(jpeg[pos + 3]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            jpeg[pos + 5] = static_cast<char>(height >> 8);
            jpeg[pos + 6] = static_cast<char>(height & 0xFF);
            jpeg[pos + 7] = static_cast<char>(width >> 8);
            jpeg[pos + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
        pos += 2 + length;
    }
    qFatal("no frame header in fixture");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

enum class Setup { File, NoFile, Directory };

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(JpegLoadStatus)

class TestJpegImage : public QObject {
    Q_OBJECT

private slots:
    void decodesPictures_data();
    void decodesPictures();
    void refusesUnusableFiles_data();
    void refusesUnusableFiles();
    void unreadableFileIsNotMissing();
    void fitsLargePicturesWithin_data();
    void fitsLargePicturesWithin();
};

void TestJpegImage::decodesPictures_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QColor>>("expected");

    const QList<QColor> colours{QColor(220, 40, 30), QColor(30, 200, 60), QColor(40, 50, 210),
                                QColor(240, 230, 200)};
    QTest::newRow("rgb") << encode(quadrants(colours), "JPG") << colours;
    QTest::newRow("progressive") << encode(quadrants(colours), "JPG", true) << colours;

    const QList<QColor> greys{QColor(30, 30, 30), QColor(90, 90, 90), QColor(160, 160, 160),
                              QColor(230, 230, 230)};
    QTest::newRow("grayscale") << encode(quadrants(greys).convertToFormat(QImage::Format_Grayscale8), "JPG")
                               << greys;

    // Red, blue, black at half strength, yellow with half black.
    const std::array<Ink, 4> inks{{{0, 255, 255, 0}, {255, 255, 0, 0}, {0, 0, 0, 128}, {0, 0, 255, 128}}};
    const QList<QColor> printed{QColor(255, 0, 0), QColor(0, 0, 255), QColor(127, 127, 127),
                                QColor(127, 127, 0)};
    QTest::newRow("cmyk, adobe") << encodeCmyk(inks, JCS_CMYK, true) << printed;
    QTest::newRow("ycck, adobe") << encodeCmyk(inks, JCS_YCCK, true) << printed;
    QTest::newRow("cmyk, no adobe marker") << encodeCmyk(inks, JCS_CMYK, false) << printed;
}

void TestJpegImage::decodesPictures() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QColor>, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("card.jpg"));
    QVERIFY(writeFile(path, bytes));

    const JpegLoadResult result = loadJpegFile(path);
    QCOMPARE(result.status, JpegLoadStatus::Ok);
    QVERIFY2(result.detail.isEmpty(), qPrintable(result.detail));
    QCOMPARE(result.image.size(), kSize);
    for (size_t i = 0; i < kSamples.size(); ++i) {
        const QPoint at = kSamples.at(i);
        const QColor got = result.image.pixelColor(at);
        const QColor want = expected.at(kSampleQuadrant.at(i));
        const bool close = qAbs(got.red() - want.red()) <= 12 && qAbs(got.green() - want.green()) <= 12 &&
                           qAbs(got.blue() - want.blue()) <= 12 && got.alpha() == 255;
        QVERIFY2(close, qPrintable(QStringLiteral("pixel (%1,%2) is %3, expected about %4")
                                       .arg(at.x())
                                       .arg(at.y())
                                       .arg(got.name(QColor::HexArgb), want.name(QColor::HexArgb))));
    }
}

void TestJpegImage::refusesUnusableFiles_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("maxPixels");
    QTest::addColumn<JpegLoadStatus>("status");
    QTest::addColumn<QString>("detailHas");

    const QByteArray jpeg = gradientJpeg();
    QImage plain(16, 16, QImage::Format_RGB32);
    plain.fill(Qt::red);
    const QByteArray png = encode(plain, "PNG");

    QTest::newRow("png renamed .jpg")
        << Setup::File << png << kMaxJpegPixels << JpegLoadStatus::Unsupported << "Not a JPEG file";
    QTest::newRow("cut in half") << Setup::File << jpeg.left(jpeg.size() / 2) << kMaxJpegPixels
                                 << JpegLoadStatus::Unsupported << "";
    QTest::newRow("empty file") << Setup::File << QByteArray() << kMaxJpegPixels
                                << JpegLoadStatus::Unsupported << "";
    // Refused from the header alone: decoding would first want gigabytes.
    QTest::newRow("header claims 30000 x 30000")
        << Setup::File << withFrameSize(jpeg, 30000, 30000) << kMaxJpegPixels << JpegLoadStatus::Unsupported
        << "30000 x 30000";
    QTest::newRow("header claims 40000 x 8") << Setup::File << withFrameSize(jpeg, 40000, 8) << kMaxJpegPixels
                                             << JpegLoadStatus::Unsupported << "40000 x 8";
    QTest::newRow("one pixel over the limit")
        << Setup::File << jpeg << qint64{160 * 120 - 1} << JpegLoadStatus::Unsupported << "160 x 120";
    QTest::newRow("exactly at the limit")
        << Setup::File << jpeg << qint64{160 * 120} << JpegLoadStatus::Ok << "";
    QTest::newRow("missing") << Setup::NoFile << QByteArray() << kMaxJpegPixels << JpegLoadStatus::Missing
                             << "";
    QTest::newRow("directory") << Setup::Directory << QByteArray() << kMaxJpegPixels
                               << JpegLoadStatus::Missing << "";
}

void TestJpegImage::refusesUnusableFiles() {
    QFETCH(Setup, setup);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxPixels);
    QFETCH(JpegLoadStatus, status);
    QFETCH(QString, detailHas);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("card.jpg"));
    if (setup == Setup::File)
        QVERIFY(writeFile(path, bytes));
    else if (setup == Setup::Directory)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("card.jpg")));

    const JpegLoadResult result = loadJpegFile(path, maxPixels);
    QCOMPARE(result.status, status);
    QVERIFY2(result.detail.contains(detailHas), qPrintable(result.detail));
    if (status != JpegLoadStatus::Ok) {
        QVERIFY(result.image.isNull());
        QVERIFY(!result.detail.isEmpty());
    }
    if (setup == Setup::File)
        QCOMPARE(decodeJpeg(bytes, maxPixels).status, status);
}

void TestJpegImage::unreadableFileIsNotMissing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("card.jpg"));
    QVERIFY(writeFile(path, gradientJpeg()));
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    if (QFile file(path); file.open(QIODevice::ReadOnly))
        QSKIP("permissions do not stop this user from reading (root?)");

    const JpegLoadResult result = loadJpegFile(path);
    QCOMPARE(result.status, JpegLoadStatus::Unsupported);
    QVERIFY(!result.detail.isEmpty());
}

void TestJpegImage::fitsLargePicturesWithin_data() {
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("bounds");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("fits: its own size") << QSize(70, 45) << QSize(1000, 1000) << QSize(70, 45);
    QTest::newRow("exactly the bounds") << QSize(640, 480) << QSize(640, 480) << QSize(640, 480);
    QTest::newRow("wider than the bounds") << QSize(70, 45) << QSize(35, 100) << QSize(35, 22);
    QTest::newRow("taller than the bounds") << QSize(45, 70) << QSize(100, 35) << QSize(22, 35);
    // A card scanned at 300 dpi: decoded at a quarter, then brought to the fitted size.
    QTest::newRow("300-dpi scan") << QSize(2835, 2008) << QSize(907, 907) << QSize(907, 642);
    // Just under an eighth: the decoder must not go below the fitted size.
    QTest::newRow("an eighth would be too small") << QSize(1600, 800) << QSize(201, 201) << QSize(201, 100);
}

void TestJpegImage::fitsLargePicturesWithin() {
    QFETCH(QSize, stored);
    QFETCH(QSize, bounds);
    QFETCH(QSize, expected);

    // Quadrants split at the middle, so every scale keeps the colours at the quarter points.
    QImage picture(stored, QImage::Format_RGB32);
    const QList<QColor> colours{QColor(220, 40, 30), QColor(30, 200, 60), QColor(40, 50, 210),
                                QColor(240, 230, 200)};
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x)
            picture.setPixelColor(
                x, y, colours.at((x * 2 >= stored.width() ? 1 : 0) + (y * 2 >= stored.height() ? 2 : 0)));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("scan.jpg"));
    QVERIFY(writeFile(path, encode(picture, "JPG")));

    QCOMPARE(fittedJpegSize(stored, bounds), expected);
    const JpegLoadResult result = loadJpegFile(path, bounds);
    QCOMPARE(result.status, JpegLoadStatus::Ok);
    QCOMPARE(result.image.size(), expected);
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const QPoint at(expected.width() * (quadrant % 2 == 0 ? 1 : 3) / 4,
                        expected.height() * (quadrant < 2 ? 1 : 3) / 4);
        const QColor got = result.image.pixelColor(at);
        const QColor want = colours.at(quadrant);
        QVERIFY2(qAbs(got.red() - want.red()) <= 16 && qAbs(got.green() - want.green()) <= 16 &&
                     qAbs(got.blue() - want.blue()) <= 16,
                 qPrintable(got.name()));
    }
    // The picture's own pixel limit still holds for its stored size.
    QCOMPARE(loadJpegFile(path, bounds, qint64{stored.width()} * stored.height() - 1).status,
             JpegLoadStatus::Unsupported);
}

QTEST_GUILESS_MAIN(TestJpegImage)
#include "test_jpegimage.moc"
