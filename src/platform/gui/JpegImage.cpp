#include "JpegImage.h"

#include <QFile>
#include <QFileInfo>

#include <csetjmp>
#include <cstdio> // jpeglib.h expects FILE and size_t to be declared already
#include <utility>

#include <jpeglib.h>

namespace {

// A scan of a card is a few megabytes; refusing huge files up front keeps a stray video or disk image
// renamed .jpg from being read into memory whole.
constexpr qint64 kMaxJpegFileBytes = 512LL * 1024 * 1024;

// QPainter's raster engine clips coordinates at 32767 (QT_RASTER_COORD_LIMIT); larger sides would misdraw.
constexpr JDIMENSION kMaxJpegSide = 32767;

// Everything libjpeg touches between setjmp and longjmp. It is trivially destructible, so jumping out of
// libjpeg never skips a destructor.
struct Decoder {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf recovery;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void onError(j_common_ptr info) {
    auto* decoder = static_cast<Decoder*>(info->client_data);
    (*info->err->format_message)(info, decoder->message);
    std::longjmp(decoder->recovery, 1);
}

// A warning means corrupt or missing data: libjpeg would fill the gap with grey and carry on. Such a picture
// is refused anyway, so stop at the first one instead of decoding the rest.
void onMessage(j_common_ptr info, int level) {
    if (level < 0) {
        ++info->err->num_warnings;
        onError(info);
    }
}

// Converts a row decoded as CMYK into RGBX in place. Adobe's applications write CMYK inverted (255 = no
// ink) and mark the file with their APP14 marker; without it the values are plain ink amounts.
void cmykRowToRgbx(uchar* row, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, row += 4) {
        int c = row[0];
        int m = row[1];
        int y = row[2];
        int k = row[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        row[0] = static_cast<uchar>(c * k / 255);
        row[1] = static_cast<uchar>(m * k / 255);
        row[2] = static_cast<uchar>(y * k / 255);
        row[3] = 255;
    }
}

// Runs every libjpeg call that can longjmp back here. It creates no C++ object that outlives a statement;
// the only one it fills, `image`, belongs to the caller. On failure d.message says why.
// With `bounds` valid, decodes at the smallest of libjpeg's scales (1/1, 1/2, 1/4, 1/8) whose picture still
// covers the bounds' fitted size.
bool runDecoder(Decoder& d, const uchar* data, unsigned long size, qint64 maxPixels, QSize bounds,
                QImage& image, QSize& storedSize) {
    if (setjmp(d.recovery) != 0)
        return false;

    jpeg_CreateDecompress(&d.info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    jpeg_mem_src(&d.info, data, size);
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(d.message, sizeof d.message, "no image in the JPEG data");
        return false;
    }

    // Checked before jpeg_start_decompress and before the QImage: a forged header must not cost memory.
    const JDIMENSION width = d.info.image_width;
    const JDIMENSION height = d.info.image_height;
    storedSize = QSize(static_cast<int>(width), static_cast<int>(height));
    if (width > kMaxJpegSide || height > kMaxJpegSide || qint64{width} * height > maxPixels) {
        std::snprintf(d.message, sizeof d.message, "picture too large: %u x %u pixels", width, height);
        return false;
    }

    if (bounds.isValid()) {
        const QSize wanted = fittedJpegSize(QSize(static_cast<int>(width), static_cast<int>(height)), bounds);
        d.info.scale_num = 1;
        d.info.scale_denom = 1;
        for (unsigned denom : {8U, 4U, 2U}) {
            // libjpeg rounds a scaled side up.
            if ((width + denom - 1) / denom >= static_cast<JDIMENSION>(wanted.width()) &&
                (height + denom - 1) / denom >= static_cast<JDIMENSION>(wanted.height())) {
                d.info.scale_denom = denom;
                break;
            }
        }
    }

    bool cmyk = false;
    switch (d.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_RGB:
    case JCS_YCbCr:
        d.info.out_color_space = JCS_EXT_RGBX;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        // libjpeg-turbo cannot turn CMYK into RGB itself.
        d.info.out_color_space = JCS_CMYK;
        cmyk = true;
        break;
    default:
        std::snprintf(d.message, sizeof d.message, "unsupported colour space %d", d.info.jpeg_color_space);
        return false;
    }

    jpeg_calc_output_dimensions(&d.info);
    const JDIMENSION outWidth = d.info.output_width;
    const JDIMENSION outHeight = d.info.output_height;
    image = QImage(static_cast<int>(outWidth), static_cast<int>(outHeight), QImage::Format_RGBX8888);
    if (image.isNull()) {
        std::snprintf(d.message, sizeof d.message, "not enough memory for %u x %u pixels", outWidth,
                      outHeight);
        return false;
    }

    jpeg_start_decompress(&d.info);
    if (d.info.output_components != 4) {
        std::snprintf(d.message, sizeof d.message, "unexpected %d output components",
                      d.info.output_components);
        return false;
    }
    const bool inverted = d.info.saw_Adobe_marker != FALSE;
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(d.info.output_scanline));
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1) {
            std::snprintf(d.message, sizeof d.message, "no data for row %u", d.info.output_scanline);
            return false;
        }
        if (cmyk)
            cmykRowToRgbx(row, outWidth, inverted);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

} // namespace

QSize fittedJpegSize(QSize size, QSize bounds) {
    if (!bounds.isValid() || (size.width() <= bounds.width() && size.height() <= bounds.height()))
        return size;
    return size.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

JpegLoadResult decodeJpeg(const QByteArray& data, qint64 maxPixels) {
    return decodeJpeg(data, QSize(), maxPixels);
}

JpegLoadResult decodeJpeg(const QByteArray& data, QSize bounds, qint64 maxPixels) {
    JpegLoadResult result;
    if (data.isEmpty()) {
        result.detail = QStringLiteral("empty file");
        return result;
    }

    Decoder d{};
    d.info.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = onError;
    d.errors.emit_message = onMessage;
    d.info.client_data = &d;

    QImage image;
    QSize storedSize;
    const bool ok = runDecoder(d, reinterpret_cast<const uchar*>(data.constData()),
                               static_cast<unsigned long>(data.size()), maxPixels, bounds, image, storedSize);
    jpeg_destroy_decompress(&d.info);

    result.storedSize = storedSize;
    if (!ok) {
        result.detail = QString::fromLatin1(d.message);
        return result;
    }
    if (bounds.isValid()) {
        const QSize wanted = fittedJpegSize(storedSize, bounds);
        if (image.size() != wanted)
            image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    result.status = JpegLoadStatus::Ok;
    result.image = std::move(image);
    return result;
}

JpegLoadResult loadJpegFile(const QString& path, qint64 maxPixels) {
    return loadJpegFile(path, QSize(), maxPixels);
}

JpegLoadResult loadJpegFile(const QString& path, QSize bounds, qint64 maxPixels) {
    JpegLoadResult result;
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        result.status = JpegLoadStatus::Missing;
        result.detail = info.isDir() ? QStringLiteral("is a directory") : QStringLiteral("no such file");
        return result;
    }
    // Devices and pipes could be read forever.
    if (!info.isFile()) {
        result.detail = QStringLiteral("not a regular file");
        return result;
    }
    if (info.size() > kMaxJpegFileBytes) {
        result.detail = QStringLiteral("file too large: %1 bytes").arg(info.size());
        return result;
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.detail = file.errorString();
        return result;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.detail = file.errorString();
        return result;
    }
    return decodeJpeg(data, bounds, maxPixels);
}
