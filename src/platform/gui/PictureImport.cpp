#include "PictureImport.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <limits>
#include <utility>

namespace {

// QImageReader counts its allocation limit in megabytes; a PNG decodes to at most 8 bytes a pixel
// (16 bits for each of four channels).
int allocationLimitMb(qint64 maxPixels) {
    constexpr qint64 bytesPerPixel = 8;
    constexpr qint64 megabyte = 1024 * 1024;
    return int(qMin<qint64>(std::numeric_limits<int>::max(), maxPixels * bytesPerPixel / megabyte + 1));
}

// The picture on white: what shows through a transparent part of a scan is the card's paper.
QImage onWhite(const QImage& image) {
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGBX8888);
    QImage flat(image.size(), QImage::Format_RGBX8888);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

// The program's words, with the reader's own text in brackets when it has one to add.
QString withReaderDetail(const QString& words, const QImageReader& reader) {
    if (reader.error() == QImageReader::UnknownError)
        return words;
    return QStringLiteral("%1（%2）").arg(words, reader.errorString());
}

// A whole PNG, upright and on white. Its size is checked from its header before any pixel is decoded.
JpegLoadResult decodePng(const QByteArray& data, qint64 maxPixels) {
    JpegLoadResult result;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid()) {
        result.detail = withReaderDetail(QStringLiteral("不是完整的 PNG 图片"), reader);
        return result;
    }
    result.storedSize = size;
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
        qint64{size.width()} * size.height() > maxPixels) {
        result.detail = pictureTooLargeText(size, maxPixels);
        return result;
    }
    reader.setAllocationLimit(allocationLimitMb(maxPixels));
    const QImage image = reader.read();
    if (image.isNull()) {
        result.detail = withReaderDetail(QStringLiteral("PNG 图片已损坏或不完整"), reader);
        return result;
    }
    result.status = JpegLoadStatus::Ok;
    result.image = onWhite(image);
    result.storedSize = result.image.size();
    return result;
}

// Fills in the JPEG to keep from the whole upright picture; `picture.loaded` stays what the caller asked
// for, unless the picture cannot be encoded.
void keepEncoded(ImportedPicture& picture, const QImage& whole) {
    QString error;
    picture.jpeg = encodeJpeg(whole, StoredJpegQuality, &error);
    if (picture.jpeg.isEmpty()) {
        picture.loaded = JpegLoadResult{};
        picture.loaded.detail = error;
    }
}

} // namespace

PictureKind pictureKind(const QByteArray& data) {
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    if (data.startsWith(pngSignature))
        return PictureKind::Png;
    if (data.startsWith("\xFF\xD8\xFF"))
        return PictureKind::Jpeg;
    return PictureKind::Other;
}

QByteArray encodeJpeg(const QImage& image, int quality, QString* error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(onWhite(image).convertToFormat(QImage::Format_RGB32))) {
        if (error)
            *error = QStringLiteral("图片无法保存为 JPEG（%1）").arg(writer.errorString());
        return QByteArray();
    }
    return bytes;
}

ImportedPicture importPicture(const QByteArray& data, QSize bounds, qint64 maxPixels) {
    ImportedPicture picture;
    switch (pictureKind(data)) {
    case PictureKind::Jpeg: {
        picture.loaded = decodeJpeg(data, bounds, maxPixels);
        if (picture.loaded.status != JpegLoadStatus::Ok)
            return picture;
        if (picture.loaded.orientation == 1) {
            picture.jpeg = data;
            return picture;
        }
        // A turned photo is kept upright, so that it shows so wherever it goes.
        if (!bounds.isValid() || picture.loaded.image.size() == picture.loaded.storedSize) {
            keepEncoded(picture, picture.loaded.image);
            return picture;
        }
        const JpegLoadResult whole = decodeJpeg(data, maxPixels);
        if (whole.status != JpegLoadStatus::Ok) {
            picture.loaded = whole;
            return picture;
        }
        keepEncoded(picture, whole.image);
        return picture;
    }
    case PictureKind::Png: {
        JpegLoadResult whole = decodePng(data, maxPixels);
        if (whole.status != JpegLoadStatus::Ok) {
            picture.loaded = std::move(whole);
            return picture;
        }
        const QSize fitted = fittedJpegSize(whole.storedSize, bounds);
        picture.loaded = whole;
        if (fitted != whole.storedSize)
            picture.loaded.image =
                whole.image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        keepEncoded(picture, whole.image);
        return picture;
    }
    case PictureKind::Other:
        break;
    }
    picture.loaded.detail =
        data.isEmpty() ? QStringLiteral("文件是空的") : QStringLiteral("不是 JPEG 或 PNG 图片");
    return picture;
}
