#pragma once

#include "JpegImage.h"

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

// A template's card picture, "Img/" + PicName in the program folder, for the preview
// and the proof: the scanned blank card that the texts are drawn over.
struct CardPicture {
    JpegLoadStatus status = JpegLoadStatus::Missing;
    QImage image; // null unless status is Ok
    QString path; // or PicName + ServerPictureSuffix when it came from the template server
};

inline const QString ServerPictureSuffix = QStringLiteral("（模板服务器上的图片）");

// Reads the picture of a template row's PicName. On the template server, a picture
// that "Img/" lacks is read from the database, and not written into "Img/". Never
// throws; an empty name is a missing picture. With bounds, a larger picture comes
// fitted within them (see loadJpegFile): what a card of that size needs at the
// resolution it is drawn at, without the rest of a fine scan in memory.
CardPicture loadCardPicture(const QString& picName, QSize bounds = QSize());

// The pixels of a card of cardMm millimetres at dpi dots per inch: the bounds a
// picture drawn over that card needs.
QSize cardPictureBounds(QSizeF cardMm, int dpi);

// The PicName of template TabID; empty when the template has no row. Throws
// DatabaseError when the row cannot be read.
QString templatePicName(int TabID);

// What is told when a card picture cannot be used, the picture's path following
// after a carriage return: for a proof, nothing is printed.
inline const QString ProofPictureMissingText = QStringLiteral("对不起，背景图片不存在，无法试打!\r");
inline const QString ProofPictureUnsupportedText =
    QStringLiteral("对不起，背景图片无法使用，无法试打，请在“设计该样式”中重新选择背景图片(jpg或png格式)!\r");
// The preview then shows the texts alone, with a notice.
inline const QString PreviewPictureMissingText = QStringLiteral("背景图片不存在，预览中只有文字：");
inline const QString PreviewPictureUnsupportedText =
    QStringLiteral("背景图片无法使用(请在“设计该样式”中重新选择背景图片)，预览中只有文字：");

// The message for a picture that cannot be used, or empty when it can; the texts
// are one of the pairs above.
QString cardPictureProblem(const CardPicture& picture, const QString& missingText,
                           const QString& unsupportedText);
