#pragma once

#include "JpegImage.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

// A picture a family chooses for a card's background, as their phone, camera or scanner saved it: a JPEG,
// perhaps turned by its Exif orientation, or a PNG, perhaps with transparent parts. The program keeps
// background pictures as JPEG only; this turns such a picture into the JPEG that is kept, upright.

enum class PictureKind { Jpeg, Png, Other };

// What the bytes hold, by their signature.
PictureKind pictureKind(const QByteArray& data);

// The quality a picture is encoded at when it has to be encoded anew.
inline constexpr int StoredJpegQuality = 90;

// A chosen picture, read. `loaded` as decodeJpeg gives it (the image fitted within the bounds, upright;
// storedSize the upright size); `jpeg` the bytes to keep: the file's own bytes when it is a JPEG that
// needs no turning, else the upright picture encoded anew (a PNG flattened onto white). Empty unless
// loaded.status is Ok.
struct ImportedPicture {
    JpegLoadResult loaded;
    QByteArray jpeg;
};

// Reads a JPEG or a PNG. Anything else, a truncated or damaged file and a picture over maxPixels are
// refused (status Unsupported, the reason in detail); a PNG's size is checked from its header before any
// pixel memory is allocated.
ImportedPicture importPicture(const QByteArray& data, QSize bounds = QSize(),
                              qint64 maxPixels = kMaxJpegPixels);

// `image` as JPEG bytes at `quality`, transparent parts flattened onto white. Empty when it cannot be
// encoded; *error then says why.
QByteArray encodeJpeg(const QImage& image, int quality, QString* error);
