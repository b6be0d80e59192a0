#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <stdexcept>

class TItem;

// What a template keeps outside the designer's window, for the designer and for
// the making of a new template alike: its background picture in the picture
// folder, and the item rows a library item starts with.

// A chosen file is no complete JPEG or PNG picture. what() names the file and the reason; reason() is the
// reason alone, in the program's words.
class PictureError : public std::runtime_error {
public:
    PictureError(const QString& path, const QString& reason);
    explicit PictureError(const QString& reason);

    QString reason() const { return why; }

private:
    QString why;
};

// Why a chosen picture cannot be used, in the program's words, from what reading it threw.
QString pictureRefusalReason(const std::exception& error);

// A picture chosen for a card that cannot be used; the path and the reason follow.
inline const QString PictureRefusedText =
    QStringLiteral("对不起，这个背景图片无法使用，请选择完整的jpg或png格式图片!\r");

// A picture as the template keeps it: JPEG bytes, upright, and the picture they decode to.
struct TemplatePicture {
    QByteArray bytes; // the chosen file's own bytes when it is an upright JPEG, else its picture made one
    QImage image;     // the picture, or a smaller copy of it when it was read to fit a size
    QSize size;       // the picture's own size, upright, as the bytes hold it
};

// The background pictures the designer and the new template offer, in the
// "description|pattern|pattern" form: JPEG, as cameras save them, and PNG, as
// scanners and phones do. The file dialog matches the patterns without regard
// to case, so CARD.JPG and SCAN.PNG are offered as well.
inline const QString PictureFilter = QStringLiteral("请柬扫描图片|*.jpg|*.jpeg|*.png");
// The file dialog's filter for background pictures, from PictureFilter.
QString pictureDialogFilter();

// Whether two paths name one file: the same path, or the same file reached another way.
bool sameFile(const QString& a, const QString& b);

// Reads a chosen picture file, a JPEG or a PNG, and checks that it decodes whole. A JPEG's Exif
// orientation is applied; a PNG, or a JPEG that had to be turned, is made an upright JPEG (a PNG's
// transparent parts white); the chosen file stays as it is. A file whose name says one of the two
// formats and holds the other is refused. Throws FileReadError or PictureError.
// With bounds, the image is a copy fitted within them (the check reads the whole file
// all the same), so that a large scan is never held at full size.
TemplatePicture readTemplatePicture(const QString& path, QSize bounds = QSize());

// The pixels a card shows with on the screen: its millimetres at 96 pixels per inch.
QSize cardScreenPixels(QSizeF cardMm);
// A picture larger than cardScreenPixels(cardMm) scaled down to fit it, keeping its
// proportions, and encoded anew; one that fits is kept as it is, bytes and all.
// The card then shows whole in the designer and the main window. Throws PictureError.
TemplatePicture pictureForCard(const TemplatePicture& picture, QSizeF cardMm);

// A print position at the card's scale: a picture of pictureSize pixels shows a card
// of cardMm millimetres, printed at zoom as seen from a screen of screenDpi pixels per
// inch. Rounded half to even.
QPoint cardPrintPosition(QPoint picture, QSize pictureSize, QSizeF cardMm, double zoom, double screenDpi);

// A chosen picture is checked at no more than this size; only the card's copy is kept.
inline constexpr QSize CheckedPictureBounds(1024, 1024);

// The question when a picture's proportions are not the card's: the picture's pixels,
// the card's millimetres and the card size that matches.
inline const QString ProportionQuestion =
    QStringLiteral("图片（%1×%2像素）与所填的请柬尺寸 %3×%4 毫米的长宽比例不同，"
                   "打印位置会因此偏差。\r改用与图片比例相符的尺寸 %5×%6 毫米吗？");

// How far a picture's proportions may stray from the card's before the user is asked.
inline constexpr double ProportionTolerance = 0.02;
// The card size of the picture's proportions, keeping the card's width (or, when the
// height would leave the card limits, its height). The card itself when the
// proportions differ by ProportionTolerance or less, or when no such size is within
// the limits.
QSize cardSizeMatching(QSize cardMm, QSize picture);

// Puts a picture's bytes, as they are, into the picture folder under name, replacing
// the file there atomically. Throws FileWriteError.
void writeTemplatePicture(const QString& name, const QByteArray& bytes);

// Whether the file at path holds exactly these bytes; a file that cannot be read does not.
bool holdsBytes(const QString& path, const QByteArray& bytes);

// Where a chosen picture goes in the picture folder without replacing another:
// under the chosen file's name when no other picture has it, else under a free
// name such as "card-2.jpg". The name ends as a JPEG's does: "scan.png" is kept
// as "scan.jpg". A picture chosen in the picture folder under a JPEG's name
// stays as it is there; nothing the user chose is ever written over. A picture the templates use is never
// replaced, since two templates may share one. On the template server a name is free only when the database
// keeps no other picture under it either.
struct PicturePlace {
    QString name;
    bool alreadyThere = false; // the folder holds these very bytes under name
};
// Throws DatabaseError, or FileWriteError when no name is free.
PicturePlace placeForPicture(const QString& chosen, const QByteArray& bytes);

// Where a library item new to a template starts on the picture: its x2 and y2.
QPoint newItemPicturePosition(const TItem& item);

// Appends the ModItems row of a library item new to template TabID: at picture
// position picture (x2, y2), at print position print (x1, y1), with the new item's
// size, visibility and font. Throws DatabaseError.
void appendNewItemRow(int TabID, const TItem& item, QPoint picture, QPoint print);
