#include "CardPicture.h"

#include "AppState.h"
#include "PictureStore.h"
#include "ProgramFiles.h"
#include "Query.h"
#include "TemplateTables.h"

#include <optional>

namespace {

// The picture of that name that the template server keeps, or nullopt.
std::optional<QByteArray> serverPicture(const QString& picName) {
    if (!databaseKeepsPictures() || !isPlainPictureName(picName))
        return std::nullopt;
    try {
        return pictureFromDatabase(picName);
    } catch (const DatabaseError& error) {
        qWarning("the card picture %s cannot be read from the database: %s", qPrintable(picName),
                 error.what());
        return std::nullopt;
    }
}

} // namespace

CardPicture loadCardPicture(const QString& picName) {
    CardPicture picture;
    picture.path = pictureFolder() + picName;
    if (picName.trimmed().isEmpty())
        return picture;
    JpegLoadResult loaded = loadJpegFile(picture.path);
    // A picture this computer lacks is read from the template server, and nothing is written: the
    // preview and the proofs run in folders that may not be written (the print command's).
    if (loaded.status == JpegLoadStatus::Missing) {
        if (const std::optional<QByteArray> stored = serverPicture(picName)) {
            loaded = decodeJpeg(*stored);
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
