/*
 * Loads the scanned card picture, from the picture folder first and from the database only when
 * the file is missing. The outcome travels as a status in CardPicture, which cardPictureProblem
 * later turns into a message. cardPictureBounds gives the pixel limit that a caller can pass on to
 * the loader.
 */
#include "CardPicture.h"

#include "AppState.h"
#include "PictureStore.h"
#include "ProgramFiles.h"
#include "Query.h"
#include "TemplateTables.h"

#include <QtMath>
#include <optional>

namespace {

// The picture of that name that the template server keeps, or nullopt.
std::optional<QByteArray> serverPicture(const QString& picName) {
    if (!databaseKeepsPictures() || !isPlainPictureName(picName))
        return std::nullopt;
    // A database failure counts as no stored picture, so the caller keeps the Missing status it
    // got from the folder.
    try {
        return pictureFromDatabase(picName);
    } catch (const DatabaseError& error) {
        qWarning("the card picture %s cannot be read from the database: %s", qPrintable(picName),
                 error.what());
        return std::nullopt;
    }
}

} // namespace

QSize cardPictureBounds(QSizeF cardMm, int dpi) {
    if (cardMm.isEmpty() || dpi <= 0)
        return QSize();
    // Rounded up, so the bounds do not fall short of the card: 100 mm at 300 dpi is 1181.1 dots
    // and gives 1182.
    constexpr double mmPerInch = 25.4;
    return QSize(qMax(1, qCeil(cardMm.width() * dpi / mmPerInch)),
                 qMax(1, qCeil(cardMm.height() * dpi / mmPerInch)));
}

CardPicture loadCardPicture(const QString& picName, QSize bounds) {
    CardPicture picture;
    picture.path = pictureFolder() + picName;
    // The path is already set and the status is still Missing, so cardPictureProblem has something
    // to tell.
    if (picName.trimmed().isEmpty())
        return picture;
    JpegLoadResult loaded = loadJpegFile(picture.path, bounds);
    // A picture this computer lacks is read from the template server, and nothing is written: the
    // preview and the proofs run in folders that may not be written (the print command's).
    if (loaded.status == JpegLoadStatus::Missing) {
        if (const std::optional<QByteArray> stored = serverPicture(picName)) {
            loaded = decodeJpeg(*stored, bounds);
            // From here on the path is text for messages and no longer names a file.
            picture.path = picName + ServerPictureSuffix;
        }
    }
    picture.status = loaded.status;
    if (loaded.status == JpegLoadStatus::Ok)
        picture.image = std::move(loaded.image);
    else
        qWarning("the card picture %s cannot be used: %s", qPrintable(picture.path),
                 qPrintable(loaded.detail));
    return picture;
}

QString templatePicName(int TabID) {
    return TemplateTables().readPictureName(TabID);
}

QString cardPictureProblem(const CardPicture& picture, const QString& missingText,
                           const QString& unsupportedText) {
    switch (picture.status) {
    case JpegLoadStatus::Ok:
        return QString();
    case JpegLoadStatus::Missing:
        return missingText + picture.path;
    case JpegLoadStatus::Unsupported:
        return unsupportedText + picture.path;
    }
    return unsupportedText + picture.path;
}
