#include "JpegImage.h"

#include "RegularFile.h"

#include <QFileInfo>
#include <QTransform>

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h expects FILE and size_t to be declared already
#include <cstring>
#include <utility>

#include <jpeglib.h>

namespace {

// A scan of a card is a few megabytes; refusing huge files up front keeps a stray video or disk image
// renamed .jpg from being read into memory whole.
constexpr qint64 kMaxJpegFileBytes = 512LL * 1024 * 1024;

constexpr JDIMENSION kMaxJpegSide = kMaxPictureSide;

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

// The Exif orientation of one APP1 segment, or 0 when it holds no Exif data with an orientation. The segment
// comes from the file: every offset and count is checked against its size before it is followed.
int orientationOf(const uchar* data, size_t size) {
    constexpr char exifHeader[] = {'E', 'x', 'i', 'f', '\0', '\0'};
    constexpr size_t tiffStart = sizeof exifHeader;
    constexpr quint16 orientationTag = 0x0112;
    constexpr quint16 shortType = 3;
    constexpr size_t entryBytes = 12;
    if (size < tiffStart + 8 || std::memcmp(data, exifHeader, tiffStart) != 0)
        return 0;
    const uchar* tiff = data + tiffStart;
    const size_t length = size - tiffStart;
    bool little = false;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (!(tiff[0] == 'M' && tiff[1] == 'M'))
        return 0;
    const auto read16 = [&](size_t at) -> quint32 {
        return little ? quint32(tiff[at]) | quint32(tiff[at + 1]) << 8
                      : quint32(tiff[at]) << 8 | tiff[at + 1];
    };
    const auto read32 = [&](size_t at) -> quint32 {
        return little ? read16(at) | read16(at + 2) << 16 : read16(at) << 16 | read16(at + 2);
    };
    if (read16(2) != 42)
        return 0;
    // The first directory: a count, then its entries of 12 bytes. Only the bytes that are there count.
    const size_t directory = read32(4);
    if (directory < 8 || directory > length - 2)
        return 0;
    const size_t entries = read16(directory);
    const size_t first = directory + 2;
    const size_t present = std::min(entries, (length - first) / entryBytes);
    for (size_t i = 0; i < present; ++i) {
        const size_t entry = first + i * entryBytes;
        if (read16(entry) != orientationTag)
            continue;
        if (read16(entry + 2) != shortType || read32(entry + 4) != 1)
            return 0;
        // A short value sits in the first two bytes of the value field.
        const quint32 value = read16(entry + 8);
        return value >= 1 && value <= 8 ? int(value) : 0;
    }
    return 0;
}

// The orientation of the first APP1 segment with Exif data that names one; 1 when none does.
int savedOrientation(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1)
            continue;
        if (const int orientation = orientationOf(marker->data, marker->data_length))
            return orientation;
    }
    return 1;
}

// Orientations 5 to 8 lay the stored rows down as columns.
bool turnsOnItsSide(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Runs every libjpeg call that can longjmp back here. It creates no C++ object that outlives a statement;
// the ones it fills belong to the caller. On failure `reason` says why in the program's words, or, when
// libjpeg stopped, d.message has libjpeg's own text.
// With `bounds` valid (for the upright picture), decodes at the smallest of libjpeg's scales (1/1, 1/2,
// 1/4, 1/8) whose picture still covers the bounds' fitted size.
bool runDecoder(Decoder& d, const uchar* data, unsigned long size, qint64 maxPixels, QSize bounds,
                QImage& image, QSize& rawSize, int& orientation, QString& reason) {
    if (setjmp(d.recovery) != 0)
        return false;

    jpeg_CreateDecompress(&d.info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    jpeg_mem_src(&d.info, data, size);
    // APP1 holds the Exif data, with the orientation a phone was held in. libjpeg keeps it in its own pool.
    jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) {
        reason = QStringLiteral("文件中没有图片");
        return false;
    }
    orientation = savedOrientation(d.info);

    // Checked before jpeg_start_decompress and before the QImage: a forged header must not cost memory.
    const JDIMENSION width = d.info.image_width;
    const JDIMENSION height = d.info.image_height;
    rawSize = QSize(static_cast<int>(width), static_cast<int>(height));
    if (width > kMaxJpegSide || height > kMaxJpegSide || qint64{width} * height > maxPixels) {
        reason = pictureTooLargeText(rawSize, maxPixels);
        return false;
    }

    if (bounds.isValid()) {
        // The bounds are the upright picture's; a picture on its side is decoded before it is turned.
        const QSize wanted =
            fittedJpegSize(rawSize, turnsOnItsSide(orientation) ? bounds.transposed() : bounds);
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
        reason = QStringLiteral("不支持这种颜色空间（%1）").arg(int(d.info.jpeg_color_space));
        return false;
    }

    jpeg_calc_output_dimensions(&d.info);
    const JDIMENSION outWidth = d.info.output_width;
    const JDIMENSION outHeight = d.info.output_height;
    image = QImage(static_cast<int>(outWidth), static_cast<int>(outHeight), QImage::Format_RGBX8888);
    if (image.isNull()) {
        reason = QStringLiteral("内存不足，放不下 %1×%2 像素的图片").arg(outWidth).arg(outHeight);
        return false;
    }

    jpeg_start_decompress(&d.info);
    if (d.info.output_components != 4) {
        reason = QStringLiteral("解码出 %1 个颜色分量，无法显示").arg(d.info.output_components);
        return false;
    }
    const bool inverted = d.info.saw_Adobe_marker != FALSE;
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(d.info.output_scanline));
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1) {
            reason = QStringLiteral("图片数据不完整（第 %1 行没有数据）").arg(d.info.output_scanline + 1);
            return false;
        }
        if (cmyk)
            cmykRowToRgbx(row, outWidth, inverted);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

} // namespace

QString pictureTooLargeText(QSize size, qint64 maxPixels) {
    return QStringLiteral("图片太大：%1×%2 像素（最多 %3 像素，每边最多 %4 像素）")
        .arg(size.width())
        .arg(size.height())
        .arg(maxPixels)
        .arg(kMaxPictureSide);
}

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
        result.detail = QStringLiteral("文件是空的");
        return result;
    }

    Decoder d{};
    d.info.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = onError;
    d.errors.emit_message = onMessage;
    d.info.client_data = &d;

    QImage image;
    QSize rawSize;
    int orientation = 1;
    QString reason;
    const bool ok = runDecoder(d, reinterpret_cast<const uchar*>(data.constData()),
                               static_cast<unsigned long>(data.size()), maxPixels, bounds, image, rawSize,
                               orientation, reason);
    const bool warned = d.errors.num_warnings > 0;
    jpeg_destroy_decompress(&d.info);

    result.orientation = orientation;
    result.storedSize = turnsOnItsSide(orientation) ? rawSize.transposed() : rawSize;
    if (!ok) {
        if (!reason.isEmpty())
            result.detail = reason;
        else if (warned)
            result.detail =
                QStringLiteral("图片数据已损坏或不完整（%1）").arg(QString::fromLatin1(d.message));
        else
            result.detail = QStringLiteral("不是完整的 JPEG 图片（%1）").arg(QString::fromLatin1(d.message));
        return result;
    }
    image = orientedImage(image, orientation);
    if (bounds.isValid()) {
        const QSize wanted = fittedJpegSize(result.storedSize, bounds);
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
    QByteArray data;
    try {
        // Devices and pipes could be read forever; a stray video or disk image renamed .jpg is refused by
        // size.
        data = readRegularFile(path, kMaxJpegFileBytes);
    } catch (const FileReadError& error) {
        const bool missing = error.problem() == FileReadError::Problem::Missing || QFileInfo(path).isDir();
        result.status = missing ? JpegLoadStatus::Missing : JpegLoadStatus::Unsupported;
        result.detail = error.reason();
        return result;
    }
    return decodeJpeg(data, bounds, maxPixels);
}

QImage orientedImage(const QImage& image, int orientation) {
    // Each as the Exif standard describes where the stored picture's first row and column belong.
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5: // rows become columns: the first row is the left edge
        return image.mirrored(false, true).transformed(QTransform().rotate(90));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

int exifOrientation(const QByteArray& app1) {
    const int orientation =
        orientationOf(reinterpret_cast<const uchar*>(app1.constData()), static_cast<size_t>(app1.size()));
    return orientation == 0 ? 1 : orientation;
}
