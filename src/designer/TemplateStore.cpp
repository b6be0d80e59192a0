#include "TemplateStore.h"

#include "AppState.h"
#include "JpegImage.h"
#include "PictureStore.h"
#include "Query.h"
#include "RegularFile.h"
#include "TDM.h"
#include "TItem.h"
#include "TfrmModDesign.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString pictureFolder() {
    return SystemInfomation.AppPath + QStringLiteral("Img/");
}

QString pictureDialogFilter() {
    // "description|pattern|..." pairs, as one filter of every pattern.
    const QStringList parts = TfrmModDesign::PictureFilter.split(u'|');
    return QStringLiteral("%1 (%2)").arg(parts.first(), QStringList(parts.mid(1)).join(u' '));
}

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.absoluteFilePath() == second.absoluteFilePath())
        return true;
    return first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

TemplatePicture readTemplatePicture(const QString& path) {
    QByteArray bytes = readRegularFile(path, PictureFileLimit);
    JpegLoadResult picture = decodeJpeg(bytes);
    if (picture.status != JpegLoadStatus::Ok)
        throw PictureError(QStringLiteral("%1: %2").arg(path, picture.detail).toStdString());
    return {std::move(bytes), std::move(picture.image)};
}

void writeTemplatePicture(const QString& name, const QByteArray& bytes) {
    const QString folder = pictureFolder();
    if (!QDir().mkpath(folder))
        throw FileWriteError(QStringLiteral("%1: 无法创建文件夹").arg(folder).toStdString());
    writeFileAtomically(folder + name, bytes);
}

QPoint newItemPicturePosition(const TItem& item) {
    return {item.iType * 20 + 3, 3};
}

void appendNewItemRow(int TabID, const TItem& item, QPoint picture, QPoint print) {
    Query row;
    row.Open(QStringLiteral("select * from modItems where TabID=%1").arg(TabID));
    row.Append();
    row.SetField(QStringLiteral("iContrlType"), item.iContrlType);
    row.SetField(QStringLiteral("TabID"), TabID);
    row.SetField(QStringLiteral("note"), item.Note);
    row.SetField(QStringLiteral("Text"), item.Text);
    row.SetField(QStringLiteral("iType"), item.iType);
    row.SetField(QStringLiteral("x1"), print.x());
    row.SetField(QStringLiteral("y1"), print.y());
    row.SetField(QStringLiteral("x2"), picture.x());
    row.SetField(QStringLiteral("y2"), picture.y());
    const bool shape = item.iContrlType == 5;
    const bool marker = item.Note == QLatin1String("QTXZSJR") || item.Note == QLatin1String("QTXZFJR");
    row.SetField(QStringLiteral("hidden"), shape || marker ? 0 : 1);
    row.SetField(QStringLiteral("Width"), shape ? 96 : 100);
    row.SetField(QStringLiteral("Height"), shape ? 40 : 20);
    row.SetField(QStringLiteral("FontName"), QStringLiteral("宋体"));
    row.SetField(QStringLiteral("FontColor"), QString());
    row.SetField(QStringLiteral("FontSize"), 12);
    row.SetField(QStringLiteral("FontBold"), 0);
    row.SetField(QStringLiteral("FontItalic"), 0);
    row.SetField(QStringLiteral("FontUnderLine"), 0);
    row.Post();
}
