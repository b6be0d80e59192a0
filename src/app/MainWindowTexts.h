#pragma once

#include <QString>

// What the main window and the commands share, apart from the window itself, so
// that a command runs without widgets.

// The wording the main window remembers in the settings for an item code that has
// a wording key, as the window and the print command fill a card with it.
QString rememberedWording(const QString& code);

inline const QString TemplateOpenFailedText = QStringLiteral("对不起，请柬模板打开失败!\r");
inline const QString TemplateListFailedText = QStringLiteral("对不起，请柬模板列表读取失败!\r");
