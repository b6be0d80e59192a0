#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Template background pictures are JPEG only. They are decoded with libjpeg directly, not QImageReader,
// so that a PNG with a .jpg name, a truncated file or an absurd header is refused instead of shown
// half-grey or allocated blindly.

enum class JpegLoadStatus { Ok, Missing, Unsupported };

struct JpegLoadResult {
    JpegLoadStatus status = JpegLoadStatus::Unsupported;
    QImage image;     // valid only when status == Ok; Format_RGBX8888, shown at its pixel size
    QString detail;   // libjpeg's message or our reason, for logs and tests; empty on success
    QSize storedSize; // the picture's size in the file, once its header was read
};

// Pictures with more pixels than this are refused before any pixel memory is allocated.
inline constexpr qint64 kMaxJpegPixels = 40'000'000;

// Missing: the path does not exist or is a directory. Unsupported: anything else that is not a complete,
// clean JPEG (unreadable file, other format, corrupt or truncated data, too large).
JpegLoadResult loadJpegFile(const QString& path, qint64 maxPixels = kMaxJpegPixels);

// Never returns Missing.
JpegLoadResult decodeJpeg(const QByteArray& data, qint64 maxPixels = kMaxJpegPixels);

// The same, with a picture larger than `bounds` scaled down to fit within them, keeping its proportions
// (a picture that fits comes at its own size). libjpeg decodes it at 1/2, 1/4 or 1/8 of its size first,
// whichever still covers the bounds, so a large scan never takes its full size in memory. maxPixels
// still applies to the picture as stored.
JpegLoadResult loadJpegFile(const QString& path, QSize bounds, qint64 maxPixels = kMaxJpegPixels);
JpegLoadResult decodeJpeg(const QByteArray& data, QSize bounds, qint64 maxPixels = kMaxJpegPixels);

// The size a picture of `size` takes when fitted within `bounds` as above.
QSize fittedJpegSize(QSize size, QSize bounds);
