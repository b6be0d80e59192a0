#pragma once

#include "TemplateLimits.h"
#include "TemplateStore.h"

#include <QSize>
#include <QString>
#include <optional>

// "新建样式", the making of a new template from a scanned card: the user names it,
// picks the picture and gives the card's size; the picture goes into the picture
// folder, and the template row and one row per library item go into the database
// together. Every refusal and failure is told to the user; nothing is left half made.
class TemplateCreation {
public:
    // Asks, checks and stores. The new template's TabID, or nullopt when the user
    // cancelled or nothing could be made (the user has been told why).
    std::optional<int> run();

    static inline const QString Title = QStringLiteral("新建请柬样式");
    static inline const QString NamePrompt = QStringLiteral("输入新样式的名称：");
    static inline const QString SizePrompt = QStringLiteral("请柬实际尺寸(单位:mm)，宽×高：");
    static inline const QString SizeDefault = QStringLiteral("240×170");
    static inline const QString NameEmptyText = QStringLiteral("对不起，样式名称不能为空！");
    static inline const QString NameTooLongText = QStringLiteral("对不起，样式名称不能超过30个字符！");
    // %1 the name asked for.
    static inline const QString NameTakenText =
        QStringLiteral("对不起，已经有名为“%1”的样式了，请换一个名称！");
    static inline const QString SizeText =
        QStringLiteral("对不起，请柬尺寸应为宽×高两个%1到%2之间的整数(单位:mm)，如“240×170”！")
            .arg(MinCardSideMm)
            .arg(MaxCardSideMm);
    // The chosen file's path follows, then the reason.
    static inline const QString& PictureRefusedText = ::PictureRefusedText;
    static inline const QString PictureNotStoredText =
        QStringLiteral("对不起，背景图片保存失败，新样式没有建立!\r");
    static inline const QString NotSavedText =
        QStringLiteral("对不起，新样式保存失败，没有任何改动被保存!\r");
    static inline const QString PictureLeftText = QStringLiteral("\r复制到图片文件夹的背景图片也未能删除：");

private:
    // The steps, each asking the user once; nullopt when cancelled or refused (and told).
    std::optional<QString> askTitle();
    std::optional<TemplatePicture> askPicture(QString& chosen);
    std::optional<QSize> askCardSize(QSize picture);
    // The picture into the picture folder, then the rows, in one transaction.
    std::optional<int> store(const QString& title, const QString& chosen, const TemplatePicture& picture,
                             QSize cardMm);
};
