/*
 * Checks that pictures decode to the right status, size, orientation and colours, and that
 * damaged, oversized or foreign data is refused. Helper functions build the input in memory:
 * quadrant pictures encoded through Qt or libjpeg, then cut or patched where damage is wanted.
 * Data slots turn this into rows, and the matching tests pass it to loadJpegFile through a
 * temporary folder, or straight to decodeJpeg and importPicture. Colours are compared within a
 * tolerance, because JPEG is lossy.
 */
#include "ExifJpeg.h"
#include "JpegImage.h"
#include "PictureImport.h"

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
// One point inside each quadrant, plus (69, 44), the very last pixel. 70 and 45 are not multiples
// of 16, so that one lies in the partly filled MCU at the corner.
constexpr std::array<QPoint, 5> kSamples{{{8, 8}, {40, 8}, {8, 24}, {40, 24}, {69, 44}}};
constexpr std::array<int, 5> kSampleQuadrant{0, 1, 2, 3, 3};

// Numbers the quadrants row by row: (40, 8) gives 1 + 0 = 1, top right, and (8, 24) gives 0 + 2 =
// 2, bottom left. Colour lists and ink arrays are indexed with this number and need four entries
// in that order.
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

// Quality 95 keeps JPEG loss within the colour tolerances; a PNG is lossless at any quality.
// QVERIFY cannot be used in a function that returns a value, so a failed write ends the whole run.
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
    // The error manager must be in place before jpeg_CreateCompress, which reports through it. The
    // standard one exits the process on an error, so no failure is checked for below.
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
    // Stores CMYK as it is or converts it to YCCK. The call also switches write_Adobe_marker on
    // for both, so the marker is set after it; in the other order the row without a marker would
    // get one.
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
    // Since out began as null, libjpeg allocated the buffer with malloc, and jpeg_destroy_compress
    // leaves it to the caller. The address and length are final only after jpeg_finish_compress.
    // The copy made here lets the buffer be freed.
    QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(outSize));
    std::free(out);
    return bytes;
}

// A picture with enough entropy-coded data that cutting it in half lands well past the headers.
QByteArray gradientJpeg() {
    // 160 × 120 makes 19200 pixels; the rows that test the pixel limit and look for 160×120 in the
    // message depend on this size.
    QImage image(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / 160, y * 255 / 120, (x * y) % 256));
    return encode(image, "JPG");
}

// Rewrites the frame header's size, as a forged or damaged file could.
QByteArray withFrameSize(QByteArray jpeg, int width, int height) {
    qsizetype pos = 2; // after SOI
    // Walks from one marker segment to the next. The bound keeps every byte touched below, up to
    // pos + 8, inside the array.
    while (pos + 9 < jpeg.size() && static_cast<uchar>(jpeg[pos]) == 0xFF) {
        const auto marker = static_cast<uchar>(jpeg[pos + 1]);
        // Big-endian, and counting its own two bytes but not the two of the marker: a segment of
        // length 16 is passed by moving 18 bytes on.
        const int length = (static_cast<uchar>(jpeg[pos + 2]) << 8) | static_cast<uchar>(jpeg[pos + 3]);
        // Baseline, extended sequential and progressive frame headers share one layout: length, a
        // byte of sample precision, then height before width, high byte first. 30000 is 0x7530 and
        // goes in as 0x75, 0x30.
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

// Quadrants split at the middle of a picture of `size`, in `colours` (top left, top right, bottom left,
// bottom right).
QImage halves(QSize size, const QList<QColor>& colours) {
    // ARGB32 keeps the alpha of the colours, which the PNG row with transparent parts needs.
    QImage picture(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixelColor(
                x, y, colours.at((x * 2 >= size.width() ? 1 : 0) + (y * 2 >= size.height() ? 2 : 0)));
    return picture;
}

// Any two of these differ by at least 150 in one channel, far more than the tolerance of 16, so a
// swapped, mirrored or wrongly turned quadrant cannot pass for the right one.
const QList<QColor> kHalvesColours{QColor(220, 40, 30), QColor(30, 200, 60), QColor(40, 50, 210),
                                   QColor(240, 230, 200)};

// Whether the quadrants of `image` are those colours, sampled at the quarter points.
bool showsQuadrants(const QImage& image, const QList<QColor>& colours, QString& why) {
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        // Stays away from the borders, where scaling and compression mix colours. In a 32 × 64
        // picture quadrant 1 is sampled at (32 * 3 / 4, 64 / 4) = (24, 16).
        const QPoint at(image.width() * (quadrant % 2 == 0 ? 1 : 3) / 4,
                        image.height() * (quadrant < 2 ? 1 : 3) / 4);
        const QColor got = image.pixelColor(at);
        const QColor want = colours.at(quadrant);
        if (qAbs(got.red() - want.red()) > 16 || qAbs(got.green() - want.green()) > 16 ||
            qAbs(got.blue() - want.blue()) > 16) {
            why = QStringLiteral("quadrant %1 is %2, expected about %3")
                      .arg(quadrant)
                      .arg(got.name(), want.name());
            return false;
        }
    }
    return true;
}

// A PNG chunk: its length, type, body and CRC-32.
QByteArray pngChunk(const QByteArray& type, const QByteArray& body) {
    const QByteArray typed = type + body;
    quint32 crc = 0xFFFFFFFF;
    for (const char c : typed) {
        crc ^= static_cast<uchar>(c);
        // Works without a table: 0U - (crc & 1U) is all ones when the low bit is set and zero
        // otherwise, so the constant is mixed in only for a set bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    char length[4];
    char sum[4];
    qToBigEndian(quint32(body.size()), length);
    qToBigEndian(~crc, sum);
    return QByteArray(length, 4) + typed + QByteArray(sum, 4);
}

// A PNG whose header claims a picture of `size` and that holds no pixels at all: its data chunk is empty.
QByteArray pngHeaderOnly(QSize size) {
    char header[13] = {};
    qToBigEndian(quint32(size.width()), header);
    qToBigEndian(quint32(size.height()), header + 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    // Each chunk carries a correct checksum, so a refusal comes from the claimed size or the
    // absent pixels and not from a damaged header.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", QByteArray(header, 13)) +
           pngChunk("IDAT", QByteArray()) + pngChunk("IEND", QByteArray());
}

// True only if all bytes were accepted. The QFile is destroyed on return, which flushes and closes
// it before a test reads the path.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

enum class Setup { File, NoFile, Directory };

} // namespace

// Lets the type serve as a test data column. The macro specialises a global Qt template, so it has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(JpegLoadStatus)

class TestJpegImage : public QObject {
    Q_OBJECT

private slots:
    // QTestLib runs a slot once for each row added by the slot of the same name plus _data.
    // Renaming only one of the two separates the test from its rows.
    void decodesPictures_data();
    void decodesPictures();
    void refusesUnusableFiles_data();
    void refusesUnusableFiles();
    void unreadableFileIsNotMissing();
    void fitsLargePicturesWithin_data();
    void fitsLargePicturesWithin();
    void turnsPhotosUpright_data();
    void turnsPhotosUpright();
    void distrustsHostileExif_data();
    void distrustsHostileExif();
    void importsChosenPictures_data();
    void importsChosenPictures();
    void refusesChosenPictures_data();
    void refusesChosenPictures();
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
    // Each channel is (255 - ink) * (255 - black) / 255. Black at 128 gives 255 * 127 / 255 = 127
    // in all three; yellow with the same black gives 127, 127 and 0.
    const QList<QColor> printed{QColor(255, 0, 0), QColor(0, 0, 255), QColor(127, 127, 127),
                                QColor(127, 127, 0)};
    QTest::newRow("cmyk, adobe") << encodeCmyk(inks, JCS_CMYK, true) << printed;
    QTest::newRow("ycck, adobe") << encodeCmyk(inks, JCS_YCCK, true) << printed;
    // These samples are not inverted, yet the same colours are expected, so a reader that treats
    // all CMYK files alike fails one of the rows.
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
    // libjpeg by itself only warns when the data ends early and fills up the rest, so the loader
    // has to turn that into a refusal.
    QTest::newRow("cut in half") << Setup::File << jpeg.left(jpeg.size() / 2) << kMaxJpegPixels
                                 << JpegLoadStatus::Unsupported << "";
    QTest::newRow("empty file") << Setup::File << QByteArray() << kMaxJpegPixels
                                << JpegLoadStatus::Unsupported << "";
    // Refused from the header alone: decoding would first want gigabytes.
    QTest::newRow("header claims 30000 x 30000")
        << Setup::File << withFrameSize(jpeg, 30000, 30000) << kMaxJpegPixels << JpegLoadStatus::Unsupported
        << "30000×30000";
    // Only 320000 pixels, far fewer than the 2835 × 2008 scan loaded in another test, so the
    // refusal must come from the length of a side.
    QTest::newRow("header claims 40000 x 8") << Setup::File << withFrameSize(jpeg, 40000, 8) << kMaxJpegPixels
                                             << JpegLoadStatus::Unsupported << "40000×8";
    // The limit is inclusive: 19199 refuses the picture of 19200 pixels, and the 19200 of the next
    // row lets it through.
    QTest::newRow("one pixel over the limit")
        << Setup::File << jpeg << qint64{160 * 120 - 1} << JpegLoadStatus::Unsupported << "160×120";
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
    // The same bytes must get the same verdict from memory as from disk. The other setups have no
    // content to decode.
    if (setup == Setup::File)
        QCOMPARE(decodeJpeg(bytes, maxPixels).status, status);
}

void TestJpegImage::unreadableFileIsNotMissing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("card.jpg"));
    QVERIFY(writeFile(path, gradientJpeg()));
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    // Finds out whether the permissions take effect at all. A privileged user can still open the
    // file; loading would then succeed and the comparison below would fail.
    if (QFile file(path); file.open(QIODevice::ReadOnly))
        QSKIP("permissions do not stop this user from reading (root?)");

    const JpegLoadResult result = loadJpegFile(path);
    QCOMPARE(result.status, JpegLoadStatus::Unsupported);
    QVERIFY(!result.detail.isEmpty());
}

// The fitted size keeps the proportions, rounds down and does not enlarge. 70 × 45 within 35 × 100
// is scaled by 35 / 70, and 45 / 2 = 22.5 becomes 22.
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

    // The calculation is checked alone first, then the loader must deliver exactly that size. For
    // 1600 × 800 within 201 × 201 it is 201 × 100; a plain eighth would be 200 wide, one pixel
    // short.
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

void TestJpegImage::turnsPhotosUpright_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("littleEndian");
    QTest::addColumn<QSize>("bounds");
    QTest::addColumn<QList<int>>("from"); // the stored quadrant each upright quadrant shows
    QTest::addColumn<QSize>("expected");

    // Stored 64 × 32: top left 0, top right 1, bottom left 2, bottom right 3.
    const QSize across(64, 32);
    const QSize down(32, 64);
    // Entry orientation - 1 lists the stored quadrants in the order they appear upright.
    // Orientation 6 has {2, 0, 3, 1}: the stored bottom left comes to the top left, a quarter turn
    // clockwise.
    const QList<QList<int>> from{{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1},
                                 {0, 2, 1, 3}, {2, 0, 3, 1}, {3, 1, 2, 0}, {1, 3, 0, 2}};
    // All eight values in both byte orders. The default QSize sets no bounds, and from 5 on the
    // turn swaps the sides, so 64 × 32 comes out as 32 × 64.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (const bool little : {true, false})
            QTest::addRow("%d, %s", orientation, little ? "Intel" : "Motorola")
                << orientation << little << QSize() << from.at(orientation - 1)
                << (orientation >= 5 ? down : across);
    }
    // Read small: the bounds are the upright picture's, and the picture is decoded at half its size.
    QTest::newRow("6, read within 16 × 40") << 6 << true << QSize(16, 40) << from.at(5) << QSize(16, 32);
    // Upright this picture is 32 × 64, so a height of 16 means a quarter: 8 × 16. Bounds applied
    // to the stored 64 × 32 would wrongly allow a half.
    QTest::newRow("8, read within 40 × 16") << 8 << false << QSize(40, 16) << from.at(7) << QSize(8, 16);
    QTest::newRow("3, read within 32 × 32") << 3 << true << QSize(32, 32) << from.at(2) << QSize(32, 16);
}

// A phone's photo comes upright and says its upright size, read whole or read small, file or bytes.
void TestJpegImage::turnsPhotosUpright() {
    QFETCH(int, orientation);
    QFETCH(bool, littleEndian);
    QFETCH(QSize, bounds);
    QFETCH(QList<int>, from);
    QFETCH(QSize, expected);

    const QByteArray photo = withApp1(encode(halves(QSize(64, 32), kHalvesColours), "JPG"),
                                      exifPayload(orientation, littleEndian));
    QList<QColor> upright;
    for (const int quadrant : from)
        upright << kHalvesColours.at(quadrant);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(writeFile(path, photo));
    for (const JpegLoadResult& result : {loadJpegFile(path, bounds), decodeJpeg(photo, bounds)}) {
        QCOMPARE(result.status, JpegLoadStatus::Ok);
        QCOMPARE(result.orientation, orientation);
        // storedSize already counts the turn: 32 × 64 for 5 to 8, although the file holds 64 × 32.
        // The bounds do not change it.
        QCOMPARE(result.storedSize, orientation >= 5 ? QSize(32, 64) : QSize(64, 32));
        QCOMPARE(result.image.size(), expected);
        QString why;
        QVERIFY2(showsQuadrants(result.image, upright, why), qPrintable(why));
    }

    // Kept upright: the picture to store needs no turning any more, and shows the same.
    const ImportedPicture chosen = importPicture(photo, bounds);
    QCOMPARE(chosen.loaded.status, JpegLoadStatus::Ok);
    QCOMPARE(chosen.loaded.image.size(), expected);
    // With nothing to turn, the bytes must be kept as they came, without a second lossy encoding.
    if (orientation == 1)
        QCOMPARE(chosen.jpeg, photo);
    // The JPEG to keep has full size even when the shown picture was read small: in the row with
    // bounds 16 × 40 the image is 16 × 32 and the kept one 32 × 64. Its orientation must be 1, or
    // the next reader would turn it again.
    const JpegLoadResult kept = decodeJpeg(chosen.jpeg);
    QCOMPARE(kept.status, JpegLoadStatus::Ok);
    QCOMPARE(kept.orientation, 1);
    QCOMPARE(kept.image.size(), chosen.loaded.storedSize);
    QString why;
    QVERIFY2(showsQuadrants(kept.image, upright, why), qPrintable(why));
}

// The positions used below follow the payload's layout: 6 bytes of Exif header, 8 of TIFF header,
// a 2-byte entry count, then entries of 12 bytes. Damaged rows expect orientation 1, which means
// no turn.
void TestJpegImage::distrustsHostileExif_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("orientation");

    const QByteArray good = exifPayload(6, true);
    QTest::newRow("a good one, for comparison") << good << 6;
    // So close to the top of the 32-bit range that adding 16 would wrap round to 0 and seem to lie
    // inside the data.
    QTest::newRow("directory past the end") << exifPayload(6, true, 0xFFFFFFF0U) << 1;
    // Offsets count from the TIFF header, 6 bytes into the payload. size - 6 - 1 is therefore the
    // last byte, where the two-byte entry count no longer fits.
    QTest::newRow("directory just past the end") << exifPayload(6, false, quint32(good.size() - 6 - 1)) << 1;
    QTest::newRow("directory inside the header") << exifPayload(6, true, 2) << 1;
    QTest::newRow("65535 entries claimed, the first cut off")
        << exifPayload(6, false, 8, 0xFFFF).left(6 + 8 + 2 + 6) << 1;
    QTest::newRow("cut inside the TIFF header") << good.left(6 + 5) << 1;
    QTest::newRow("only the Exif header") << good.left(6) << 1;
    QTest::newRow("orientation 0") << exifPayload(0, true) << 1;
    QTest::newRow("orientation 9") << exifPayload(9, false) << 1;
    QTest::newRow("orientation 65535") << exifPayload(0xFFFF, true) << 1;
    // Bytes 6 and 7 hold the byte order, II or MM. IM is neither, so the numbers after it have no
    // defined reading.
    QByteArray wrongOrder = good;
    wrongOrder[6] = 'I';
    wrongOrder[7] = 'M';
    QTest::newRow("no byte order") << wrongOrder << 1;
    QByteArray longType = good;
    // The first entry starts at 6 + 8 + 2 = 16, with two bytes of tag before its type. The payload
    // is little-endian, so the low byte comes first and changing it alone is enough.
    longType[6 + 8 + 2 + 2] = 4; // LONG instead of SHORT
    QTest::newRow("not a short value") << longType << 1;
    // The length is given because the text holds a zero byte, where a QByteArray made from the
    // bare literal would stop.
    QTest::newRow("XMP, not Exif") << QByteArray("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 42) << 1;
}

// Exif data comes from the file: whatever it claims, no offset leads outside it, and an orientation that
// cannot be trusted leaves the picture as it is stored.
void TestJpegImage::distrustsHostileExif() {
    QFETCH(QByteArray, payload);
    QFETCH(int, orientation);

    // exifOrientation gets the payload alone, decodeJpeg gets it inside a picture. Damaged Exif is
    // no reason to refuse the picture, so the status stays Ok.
    QCOMPARE(exifOrientation(payload), orientation);
    const JpegLoadResult result =
        decodeJpeg(withApp1(encode(halves(QSize(64, 32), kHalvesColours), "JPG"), payload));
    QCOMPARE(result.status, JpegLoadStatus::Ok);
    QCOMPARE(result.orientation, orientation);
    QCOMPARE(result.image.size(), orientation == 1 ? QSize(64, 32) : QSize(32, 64));
}

void TestJpegImage::importsChosenPictures_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("bounds");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QList<QColor>>("kept"); // the stored picture's quadrants

    const QSize size(70, 46);
    QTest::newRow("PNG scan") << encode(halves(size, kHalvesColours).convertToFormat(QImage::Format_RGB32),
                                        "PNG")
                              << QSize() << size << kHalvesColours;
    QTest::newRow("PNG scan, read small")
        << encode(halves(size, kHalvesColours).convertToFormat(QImage::Format_RGB32), "PNG") << QSize(35, 100)
        << QSize(35, 23) << kHalvesColours;
    // Transparent parts show the card's paper: white.
    QList<QColor> see = kHalvesColours;
    // Qt::transparent is black with alpha 0, the same as the colour given to quadrant 3. A reader
    // that merely dropped the alpha would show black where the row expects white.
    see[1] = Qt::transparent;
    see[3] = QColor(0, 0, 0, 0);
    QList<QColor> onWhite = kHalvesColours;
    onWhite[1] = Qt::white;
    onWhite[3] = Qt::white;
    QTest::newRow("PNG with transparent parts")
        << encode(halves(size, see), "PNG") << QSize() << size << onWhite;
    QTest::newRow("16-bit PNG") << encode(halves(size, kHalvesColours).convertToFormat(QImage::Format_RGBA64),
                                          "PNG")
                                << QSize() << size << kHalvesColours;
    QTest::newRow("grey PNG") << encode(halves(size, {Qt::black, Qt::white, Qt::white, Qt::black})
                                            .convertToFormat(QImage::Format_Grayscale8),
                                        "PNG")
                              << QSize() << size << QList<QColor>{Qt::black, Qt::white, Qt::white, Qt::black};
}

// A PNG, as scanners save it, is kept as a JPEG of its size, on white.
void TestJpegImage::importsChosenPictures() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, bounds);
    QFETCH(QSize, shown);
    QFETCH(QList<QColor>, kept);

    QCOMPARE(pictureKind(bytes), PictureKind::Png);
    const ImportedPicture picture = importPicture(bytes, bounds);
    QCOMPARE(picture.loaded.status, JpegLoadStatus::Ok);
    QVERIFY2(picture.loaded.detail.isEmpty(), qPrintable(picture.loaded.detail));
    QCOMPARE(picture.loaded.storedSize, QSize(70, 46));
    QCOMPARE(picture.loaded.image.size(), shown);
    QString why;
    QVERIFY2(showsQuadrants(picture.loaded.image, kept, why), qPrintable(why));

    QCOMPARE(pictureKind(picture.jpeg), PictureKind::Jpeg);
    // Decodes what would be stored. It has all 70 × 46 pixels, also in the row whose shown image
    // is only 35 × 23.
    const JpegLoadResult stored = decodeJpeg(picture.jpeg);
    QCOMPARE(stored.status, JpegLoadStatus::Ok);
    QCOMPARE(stored.image.size(), QSize(70, 46));
    QVERIFY2(showsQuadrants(stored.image, kept, why), qPrintable(why));
    // A JPEG stays as JPEG files are read: the PNG itself is still refused there.
    QCOMPARE(decodeJpeg(bytes).status, JpegLoadStatus::Unsupported);
}

void TestJpegImage::refusesChosenPictures_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("maxPixels");
    QTest::addColumn<QString>("detailHas");

    const QByteArray png = encode(halves(QSize(160, 120), kHalvesColours), "PNG");
    const QByteArray jpeg = gradientJpeg();
    // Refused from the header: decoding would want 1.6 GB first.
    QTest::newRow("PNG header claims 20000 × 20000")
        << pngHeaderOnly(QSize(20000, 20000)) << kMaxJpegPixels << "图片太大：20000×20000";
    QTest::newRow("PNG header claims 40000 × 8")
        << pngHeaderOnly(QSize(40000, 8)) << kMaxJpegPixels << "图片太大：40000×8";
    QTest::newRow("PNG one pixel over the limit") << png << qint64{160 * 120 - 1} << "图片太大：160×120";
    // The size is acceptable here, so the refusal has to come from the empty data chunk.
    QTest::newRow("PNG header only") << pngHeaderOnly(QSize(16, 16)) << kMaxJpegPixels << "PNG";
    QTest::newRow("PNG cut in half") << png.left(png.size() / 2) << kMaxJpegPixels << "PNG";
    QTest::newRow("PNG signature only") << png.left(8) << kMaxJpegPixels << "PNG";
    QTest::newRow("JPEG cut in half") << jpeg.left(jpeg.size() / 2) << kMaxJpegPixels << "图片数据";
    QTest::newRow("JPEG over the limit") << jpeg << qint64{160 * 120 - 1} << "图片太大：160×120";
    QTest::newRow("BMP") << encode(halves(QSize(16, 16), kHalvesColours), "BMP") << kMaxJpegPixels
                         << "不是 JPEG 或 PNG 图片";
    QTest::newRow("text") << QByteArray("GIF89a, or so it says") << kMaxJpegPixels << "不是 JPEG 或 PNG 图片";
    QTest::newRow("empty") << QByteArray() << kMaxJpegPixels << "文件是空的";
}

// Only whole JPEG and PNG pictures within the limit are taken, each refusal with its reason in Chinese.
void TestJpegImage::refusesChosenPictures() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxPixels);
    QFETCH(QString, detailHas);

    const ImportedPicture picture = importPicture(bytes, QSize(), maxPixels);
    QCOMPARE(picture.loaded.status, JpegLoadStatus::Unsupported);
    QVERIFY2(picture.loaded.detail.contains(detailHas), qPrintable(picture.loaded.detail));
    // A refusal must leave neither an image to show nor bytes to store.
    QVERIFY(picture.loaded.image.isNull());
    QVERIFY(picture.jpeg.isEmpty());
}

// Runs under QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestJpegImage)
#include "test_jpegimage.moc"
