/*
 * Prepares a template's background picture, finds it a file name that clashes with no other
 * picture, and builds the starting row of a new item. A chosen file is read and checked by
 * readTemplatePicture(), may be shrunk by pictureForCard(), gets its name from placeForPicture()
 * and is written by writeTemplatePicture(). Nothing here keeps state between calls. Failures are
 * thrown, and pictureRefusalReason() turns those from reading into words for the user.
 */
#include "TemplateStore.h"

#include "AppState.h"
#include "Controls.h"
#include "ItemCodes.h"
#include "JpegImage.h"
#include "PictureImport.h"
#include "PictureStore.h"
#include "ProgramFiles.h"
#include "Query.h"
#include "RegularFile.h"
#include "TDM.h"
#include "TEmbedPrintEdit.h"
#include "TItem.h"
#include "TemplateLimits.h"
#include "TemplateTables.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cmath>
#include <optional>

namespace {

// A large scan's copy at the card's screen size is encoded at this quality.
constexpr int CardCopyQuality = 92;

// The format a file's name says it holds, or Other.
PictureKind namedKind(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"jpg" || suffix == u"jpeg")
        return PictureKind::Jpeg;
    if (suffix == u"png")
        return PictureKind::Png;
    return PictureKind::Other;
}

} // namespace

PictureError::PictureError(const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("%1: %2").arg(path, reason).toStdString()), why(reason) {}

PictureError::PictureError(const QString& reason) : std::runtime_error(reason.toStdString()), why(reason) {}

// The two known types give their reason without the path that what() may carry. Other exceptions
// fall back to what(), read as UTF-8.
QString pictureRefusalReason(const std::exception& error) {
    if (const auto* picture = dynamic_cast<const PictureError*>(&error))
        return picture->reason();
    if (const auto* file = dynamic_cast<const FileReadError*>(&error))
        return file->reason();
    return QString::fromUtf8(error.what());
}

QString pictureDialogFilter() {
    // "description|pattern|..." pairs, as one filter of every pattern.
    const QStringList parts = PictureFilter.split(u'|');
    // The result has the form "description (*.jpg *.jpeg *.png)", as Qt's file dialog expects.
    return QStringLiteral("%1 (%2)").arg(parts.first(), QStringList(parts.mid(1)).join(u' '));
}

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.absoluteFilePath() == second.absoluteFilePath())
        return true;
    // canonicalFilePath() is empty for a missing file, so without the exists() tests two different
    // missing files would count as the same.
    return first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

TemplatePicture readTemplatePicture(const QString& path, QSize bounds) {
    const QByteArray bytes = readRegularFile(path, PictureFileLimit);
    // A name that says the other format is a file mixed up somewhere: it is not taken for a card.
    const PictureKind named = namedKind(path);
    const PictureKind held = pictureKind(bytes);
    // Only a clear contradiction is refused here. A name with another ending, or contents of
    // neither format, goes on to importPicture().
    if (named != PictureKind::Other && held != PictureKind::Other && named != held)
        throw PictureError(path, held == PictureKind::Png
                                     ? QStringLiteral("文件名是 JPEG 图片的，内容却是 PNG 图片")
                                     : QStringLiteral("文件名是 PNG 图片的，内容却是 JPEG 图片"));
    ImportedPicture picture = importPicture(bytes, bounds);
    if (picture.loaded.status != JpegLoadStatus::Ok)
        throw PictureError(path, picture.loaded.detail);
    // storedSize is the picture's full size; with bounds, the image beside it may be smaller.
    return {std::move(picture.jpeg), std::move(picture.loaded.image), picture.loaded.storedSize};
}

QSize cardScreenPixels(QSizeF cardMm) {
    constexpr double screenDpi = 96;
    constexpr double mmPerInch = 25.4;
    // A card of 254 by 127 mm gives 960 by 480 pixels. Neither side goes below 1, even for a card
    // side of 0.
    return QSize(int(std::lround(cardMm.width() * screenDpi / mmPerInch)),
                 int(std::lround(cardMm.height() * screenDpi / mmPerInch)))
        .expandedTo(QSize(1, 1));
}

TemplatePicture pictureForCard(const TemplatePicture& picture, QSizeF cardMm) {
    const QSize bounds = cardScreenPixels(cardMm);
    // An unchanged size means that the picture already fits the card, so its bytes are kept and
    // not encoded a second time.
    if (fittedJpegSize(picture.size, bounds) == picture.size) {
        if (picture.image.size() == picture.size)
            return picture;
        // Read smaller before: the picture itself is what the card shows.
        JpegLoadResult whole = decodeJpeg(picture.bytes);
        if (whole.status != JpegLoadStatus::Ok)
            throw PictureError(whole.detail);
        return {picture.bytes, std::move(whole.image), picture.size};
    }
    // The copy is decoded from the bytes, not scaled from picture.image, which may already have
    // been reduced to other bounds.
    JpegLoadResult fitted = decodeJpeg(picture.bytes, bounds);
    if (fitted.status != JpegLoadStatus::Ok)
        throw PictureError(fitted.detail);
    QString error;
    QByteArray bytes = encodeJpeg(fitted.image, CardCopyQuality, &error);
    if (bytes.isEmpty())
        throw PictureError(QStringLiteral("缩小的图片无法保存：%1").arg(error));
    // Taken before the image is moved out in the return below.
    const QSize size = fitted.image.size();
    return {std::move(bytes), std::move(fitted.image), size};
}

QPoint cardPrintPosition(QPoint picture, QSize pictureSize, QSizeF cardMm, double zoom, double screenDpi) {
    // Without a picture size there is no scale, and the divisions below would be by zero; the
    // position is returned unchanged.
    if (pictureSize.isEmpty())
        return picture;
    const double unitMm = printUnitMm(zoom, screenDpi);
    const double mmAcross = cardMm.width() / pictureSize.width();
    const double mmDown = cardMm.height() / pictureSize.height();
    // On a 200 mm card shown 800 pixels wide, x = 100 is 25 mm; with a print unit of 0.25 mm that
    // is 100. ghostTopLeft() goes the other way, adding the template's offsets and the text
    // indent.
    return {int(std::nearbyint(picture.x() * mmAcross / unitMm)),
            int(std::nearbyint(picture.y() * mmDown / unitMm))};
}

QSize cardSizeMatching(QSize cardMm, QSize picture) {
    if (cardMm.isEmpty() || picture.isEmpty())
        return cardMm;
    const double pictureRatio = double(picture.width()) / picture.height();
    const double cardRatio = double(cardMm.width()) / cardMm.height();
    // The difference is relative. A 200 by 100 mm card (2.0) and a 1500 by 1000 picture (1.5)
    // differ by 0.25, so a new size is sought: first 200 by 133, and if that height is outside the
    // limits, 150 by 100.
    if (std::abs(pictureRatio / cardRatio - 1.0) <= ProportionTolerance)
        return cardMm;
    const int height = int(std::lround(cardMm.width() / pictureRatio));
    if (height >= MinCardSideMm && height <= MaxCardSideMm)
        return {cardMm.width(), height};
    const int width = int(std::lround(cardMm.height() * pictureRatio));
    if (width >= MinCardSideMm && width <= MaxCardSideMm)
        return {width, cardMm.height()};
    return cardMm;
}

void writeTemplatePicture(const QString& name, const QByteArray& bytes) {
    const QString folder = pictureFolder();
    if (!QDir().mkpath(folder))
        throw FileWriteError(QStringLiteral("%1: 无法创建文件夹").arg(folder).toStdString());
    // The folder and the name are joined as they are, so pictureFolder() has to end with a
    // separator.
    writeFileAtomically(folder + name, bytes);
}

bool holdsBytes(const QString& path, const QByteArray& bytes) {
    const QFileInfo file(path);
    // A different size settles the answer without reading the file.
    if (!file.isFile() || file.size() != bytes.size())
        return false;
    try {
        return readRegularFile(path, bytes.size()) == bytes;
    } catch (const FileReadError& error) {
        qWarning("%s counts as another picture: %s", qPrintable(path), error.what());
        // To placeForPicture() an unreadable file is thus a different picture, and its name counts
        // as taken.
        return false;
    }
}

PicturePlace placeForPicture(const QString& chosen, const QByteArray& bytes) {
    const QFileInfo info(chosen);
    // Only the last ending is dropped: "card.front.png" becomes "card.front.jpg". A JPEG's own
    // ending keeps its spelling, as in "CARD.JPG".
    const QString base = info.completeBaseName();
    // The picture kept is a JPEG: a PNG's name, or none, gets a JPEG's ending.
    const QString suffix =
        QLatin1Char('.') + (namedKind(chosen) == PictureKind::Jpeg ? info.suffix() : QStringLiteral("jpg"));
    const bool server = databaseKeepsPictures();
    constexpr int Tries = 1000;
    // The plain name is tried first, then "card-2.jpg" and so on up to "card-1000.jpg".
    for (int n = 1; n <= Tries; ++n) {
        const QString name = n == 1 ? base + suffix : QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix);
        const QString target = pictureFolder() + name;
        const QFileInfo there(target);
        const bool same = sameFile(chosen, target) || holdsBytes(target, bytes);
        // exists() follows links and is false for one whose target is gone, so isSymLink() is
        // needed to count that name as taken.
        if (!same && (there.exists() || there.isSymLink()))
            continue;
        if (server) {
            const std::optional<QByteArray> stored = pictureFromDatabase(name);
            // A name the database lacks, or keeps with these same bytes, is still usable.
            if (stored && *stored != bytes)
                continue;
        }
        return {name, same};
    }
    throw FileWriteError(
        QStringLiteral("%1: 没有可用的文件名").arg(pictureFolder() + base + suffix).toStdString());
}

QPoint newItemPicturePosition(const TItem& item) {
    // The place depends on iType alone: 0 starts at x = 3, 4 at x = 83, and items of one iType
    // start on the same spot.
    return {item.iType * 20 + 3, 3};
}

void appendNewItemRow(int TabID, const TItem& item, QPoint picture, QPoint print) {
    const bool shape = itemControlKind(item.iContrlType) == ControlKind::Shape;
    const bool marker = isMarkerCode(item.Note);
    TemplateItemRow row;
    row.iContrlType = item.iContrlType;
    row.Note = item.Note;
    row.Text = item.Text;
    // x1 and y1 hold the print position, x2 and y2 the place on the picture. Neither is worked out
    // from the other here, so the caller must pass two that belong together.
    row.x1 = print.x();
    row.y1 = print.y();
    row.x2 = picture.x();
    row.y2 = picture.y();
    // Shapes and markers show at once; other items start hidden.
    row.Hidden = !(shape || marker);
    row.Width = shape ? 96 : 100;
    row.Height = shape ? 40 : 20;
    row.FontName = QStringLiteral("宋体");
    row.FontSize = 12;
    TemplateTables().appendItem(TabID, row, item.iType);
}
