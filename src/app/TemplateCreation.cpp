#include "TemplateCreation.h"

#include "AppState.h"
#include "Dialogs.h"
#include "ItemCodes.h"
#include "PictureStore.h"
#include "ProgramFiles.h"
#include "Query.h"
#include "RegularFile.h"
#include "Schema.h"
#include "TDM.h"
#include "TEmbedPrintEdit.h"
#include "TItem.h"
#include "TemplateLimits.h"
#include "TemplateStore.h"
#include "TemplateTables.h"
#include "TemplateVersion.h"
#include "TfrmMain.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSize>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr int TitleLimit = 30;
// A new template prints at the default zoom, its positions seen from a screen of
// 96 pixels per inch.
constexpr int NewTemplateZoom = 6;
constexpr double NewTemplateScreenDpi = 96.0;

// The card size typed as "240×170", "240x170", "240*170" or "240 170": whole
// millimetres, each within the limits. nullopt for anything else.
std::optional<QSize> parseCardSize(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([0-9]{1,4})\\s*(?:[×xX*]|\\s)\\s*([0-9]{1,4})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    for (const int mm : {size.width(), size.height()})
        if (mm < MinCardSideMm || mm > MaxCardSideMm)
            return std::nullopt;
    return size;
}

// Whether a template of that title exists already, hidden ones included; letter
// case and surrounding blanks ignored. Throws DatabaseError.
bool titleTaken(const QString& title) {
    for (const QString& taken : TemplateTables().readTitles())
        if (taken.trimmed().compare(title, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Where a new template's item starts on its picture: the middle, a library group's
// width to the right per group. The designer moves an item at its own scale, x1/x2
// and y1/y2, so the start is far from the picture's corner, where the rounding of
// the print position would make that scale a percent or more off.
QPoint startPicturePosition(const TItem& item, QSize pictureSize) {
    return {pictureSize.width() / 2 + item.iType * 20, pictureSize.height() / 2};
}

// The items of the designer's library tree that a card takes, each code once. Throws DatabaseError.
std::vector<TItem> libraryItems() {
    std::vector<TItem> items;
    QStringList codes;
    for (const ItemLibraryRow& row : TemplateTables().readLibrary(0)) {
        // The receiver's and sender's markers belong to another kind of form; they stay in the library.
        if (codes.contains(row.Note, Qt::CaseInsensitive) || isMarkerCode(row.Note, Qt::CaseInsensitive))
            continue;
        codes << row.Note;
        items.push_back({row.Note, row.Text, row.Hint, row.iType, row.iContrlType});
    }
    return items;
}

// The new template's row and its items, in the caller's transaction. Returns its TabID.
// Throws DatabaseError.
int insertTemplate(const QString& title, QSize cardMm, const QString& picName, QSize pictureSize,
                   const Transaction& transaction) {
    TemplateRow row;
    row.Title = title;
    row.Width = cardMm.width();
    row.Height = cardMm.height();
    row.Zoom = NewTemplateZoom;
    row.PicName = picName;
    row.HV = cardMm.width() > cardMm.height();
    const int TabID = TemplateTables().appendTemplate(row, transaction);

    for (const TItem& item : libraryItems()) {
        const QPoint picture = startPicturePosition(item, pictureSize);
        appendNewItemRow(
            TabID, item, picture,
            cardPrintPosition(picture, pictureSize, QSizeF(cardMm), NewTemplateZoom, NewTemplateScreenDpi));
    }
    return TabID;
}

} // namespace

std::optional<int> TemplateCreation::run() {
    const std::optional<QString> title = askTitle();
    if (!title)
        return std::nullopt;
    QString chosen;
    std::optional<TemplatePicture> picture = askPicture(chosen);
    if (!picture)
        return std::nullopt;
    const std::optional<QSize> cardMm = askCardSize(picture->size);
    if (!cardMm)
        return std::nullopt;
    // A scan finer than the screen is stored at the card's screen size, so that it shows whole;
    // the file chosen stays as it is.
    try {
        picture = pictureForCard(*picture, QSizeF(*cardMm));
    } catch (const std::exception& error) {
        qWarning("new template picture cannot be made smaller: %s", error.what());
        DM->ShowMessageBox(PictureRefusedText + chosen + u'\r' + pictureRefusalReason(error), 0);
        return std::nullopt;
    }
    return store(*title, chosen, *picture, *cardMm);
}

std::optional<QString> TemplateCreation::askTitle() {
    const std::optional<QString> typed = Dialogs::inputText(Title, NamePrompt, QString());
    if (!typed)
        return std::nullopt;
    const QString title = typed->trimmed();
    if (title.isEmpty()) {
        DM->ShowMessageBox(NameEmptyText, 0);
        return std::nullopt;
    }
    if (title.size() > TitleLimit) {
        DM->ShowMessageBox(NameTooLongText, 0);
        return std::nullopt;
    }
    try {
        if (titleTaken(title)) {
            DM->ShowMessageBox(NameTakenText.arg(title), 0);
            return std::nullopt;
        }
    } catch (const DatabaseError& error) {
        qWarning("new template not made, the titles cannot be read: %s", error.what());
        DM->ShowMessageBox(NotSavedText + databaseProblem(error), 0);
        return std::nullopt;
    }
    return title;
}

std::optional<TemplatePicture> TemplateCreation::askPicture(QString& chosen) {
    chosen = Dialogs::openFileName(Title, pictureDialogFilter());
    if (chosen.isEmpty())
        return std::nullopt;
    try {
        // Read whole to check it, kept small: a large scan is made smaller for the card anyway. A phone's
        // photo comes upright, so the card size is asked for the card as it shows.
        return readTemplatePicture(chosen, CheckedPictureBounds);
    } catch (const std::exception& error) {
        qWarning("new template picture refused: %s", error.what());
        DM->ShowMessageBox(PictureRefusedText + chosen + u'\r' + pictureRefusalReason(error), 0);
        return std::nullopt;
    }
}

std::optional<QSize> TemplateCreation::askCardSize(QSize picture) {
    const std::optional<QString> sizeText = Dialogs::inputText(Title, SizePrompt, SizeDefault);
    if (!sizeText)
        return std::nullopt;
    const std::optional<QSize> cardMm = parseCardSize(*sizeText);
    if (!cardMm) {
        DM->ShowMessageBox(SizeText, 0);
        return std::nullopt;
    }
    // A card whose proportions are not the picture's would print off its blanks.
    const QSize matching = cardSizeMatching(*cardMm, picture);
    if (matching == *cardMm)
        return cardMm;
    const QString question = ProportionQuestion.arg(picture.width())
                                 .arg(picture.height())
                                 .arg(cardMm->width())
                                 .arg(cardMm->height())
                                 .arg(matching.width())
                                 .arg(matching.height());
    return DM->ShowMessageBox(question, 3) ? matching : *cardMm;
}

std::optional<int> TemplateCreation::store(const QString& title, const QString& chosen,
                                           const TemplatePicture& picture, QSize cardMm) {
    // The picture first: the row that names it never exists without it.
    PicturePlace place;
    try {
        place = placeForPicture(chosen, picture.bytes);
        if (!place.alreadyThere)
            writeTemplatePicture(place.name, picture.bytes);
    } catch (const std::exception& error) {
        qWarning("new template not made, the picture is not stored: %s", error.what());
        DM->ShowMessageBox(PictureNotStoredText + QString::fromUtf8(error.what()), 0);
        return std::nullopt;
    }

    try {
        Transaction transaction;
        const int TabID = insertTemplate(title, cardMm, place.name, picture.size, transaction);
        // On the template server the picture goes into the database with the template.
        if (databaseKeepsPictures())
            savePictureToDatabase(place.name, picture.bytes);
        transaction.commit();
        return TabID;
    } catch (const DatabaseError& error) {
        qWarning("new template not made: %s", error.what());
        QString text = NotSavedText + databaseProblem(error);
        const QString copied = pictureFolder() + place.name;
        if (!place.alreadyThere && !QFile::remove(copied)) {
            qWarning("the copied picture %s cannot be removed", qPrintable(copied));
            text += PictureLeftText + copied;
        }
        DM->ShowMessageBox(text, 0);
        return std::nullopt;
    }
}
