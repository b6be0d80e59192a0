#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Template background pictures are stored as JPEG only. They are decoded with libjpeg directly, not
// QImageReader, so that a PNG with a .jpg name, a truncated file or an absurd header is refused instead of
// shown half-grey or allocated blindly. A phone's photo comes turned as the phone was held: its Exif
// orientation is applied, so every picture comes upright, at its upright size.

enum class JpegLoadStatus { Ok, Missing, Unsupported };

struct JpegLoadResult {
    JpegLoadStatus status = JpegLoadStatus::Unsupported;
    QImage image; // valid only when status == Ok; Format_RGBX8888, shown at its pixel size
    QString
        detail; // why it is refused, in the program's words (libjpeg's text in brackets); empty on success
    QSize storedSize;    // the picture's upright size at full scale, once its header was read
    int orientation = 1; // the Exif orientation applied (1 to 8; 1 = stored upright)
};

// Pictures with more pixels than this are refused before any pixel memory is allocated.
inline constexpr qint64 kMaxJpegPixels = 40'000'000;
// Nor may a side be longer: QPainter's raster engine clips coordinates at 32767 (QT_RASTER_COORD_LIMIT).
inline constexpr int kMaxPictureSide = 32767;

// Why a picture of `size` pixels is refused for its size, in the program's words.
QString pictureTooLargeText(QSize size, qint64 maxPixels);

// Missing: the path does not exist or is a directory. Unsupported: anything else that is not a complete,
// clean JPEG (unreadable file, other format, corrupt or truncated data, too large).
JpegLoadResult loadJpegFile(const QString& path, qint64 maxPixels = kMaxJpegPixels);

// Never returns Missing.
JpegLoadResult decodeJpeg(const QByteArray& data, qint64 maxPixels = kMaxJpegPixels);

// The same, with a picture larger than `bounds` (upright, as the picture shows) scaled down to fit within
// them, keeping its proportions (a picture that fits comes at its own size). libjpeg decodes it at 1/2, 1/4
// or 1/8 of its size first, whichever still covers the bounds, so a large scan never takes its full size in
// memory. maxPixels still applies to the picture as stored.
JpegLoadResult loadJpegFile(const QString& path, QSize bounds, qint64 maxPixels = kMaxJpegPixels);
JpegLoadResult decodeJpeg(const QByteArray& data, QSize bounds, qint64 maxPixels = kMaxJpegPixels);

// The size a picture of `size` takes when fitted within `bounds` as above.
QSize fittedJpegSize(QSize size, QSize bounds);

// The Exif orientation (1 to 8) that the APP1 segment `app1` carries ("Exif\0\0" and a TIFF header in either
// byte order); 1 when it carries none, or none that can be trusted. Every offset is checked against the
// segment's size.
int exifOrientation(const QByteArray& app1);

// `image` turned as Exif orientation `orientation` says, upright: 6 turns it a quarter to the right, 8 to the
// left, 3 half round; 2, 4, 5 and 7 mirror it as well. Other values leave it as it is.
QImage orientedImage(const QImage& image, int orientation);
