#include "CardPicture.h"

#include "AppState.h"
#include "Query.h"

CardPicture loadCardPicture(const QString& picName) {
    CardPicture picture;
    picture.path = SystemInfomation.AppPath + QStringLiteral("Img/") + picName;
    if (picName.trimmed().isEmpty())
        return picture;
    JpegLoadResult loaded = loadJpegFile(picture.path);
    picture.status = loaded.status;
    if (loaded.status == JpegLoadStatus::Ok)
        picture.image = std::move(loaded.image);
    else
        qWarning("the card picture %s cannot be used: %s", qPrintable(picture.path),
                 qPrintable(loaded.detail));
    return picture;
}

QString templatePicName(int TabID) {
    Query row;
    row.Open(QStringLiteral("select PicName from ModList where TabID=%1").arg(TabID));
    return row.Eof() ? QString() : row.FieldByName(QStringLiteral("PicName")).toString();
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
