#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Template background pictures are JPEG only. They are decoded with libjpeg directly, not QImageReader,
// so that a PNG with a .jpg name, a truncated file or an absurd header is refused instead of shown
// half-grey or allocated blindly.

enum class JpegLoadStatus { Ok, Missing, Unsupported };

struct JpegLoadResult {
    JpegLoadStatus status = JpegLoadStatus::Unsupported;
    QImage image;   // valid only when status == Ok; Format_RGBX8888, shown at its pixel size
    QString detail; // libjpeg's message or our reason, for logs and tests; empty on success
};

// Pictures with more pixels than this are refused before any pixel memory is allocated.
inline constexpr qint64 kMaxJpegPixels = 40'000'000;

// Missing: the path does not exist or is a directory. Unsupported: anything else that is not a complete,
// clean JPEG (unreadable file, other format, corrupt or truncated data, too large).
JpegLoadResult loadJpegFile(const QString& path, qint64 maxPixels = kMaxJpegPixels);

// Never returns Missing.
JpegLoadResult decodeJpeg(const QByteArray& data, qint64 maxPixels = kMaxJpegPixels);
