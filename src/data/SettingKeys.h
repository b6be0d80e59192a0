#pragma once

#include <QString>

// The sections and keys of "Setting.ini", in one place.
namespace SettingKeys {
inline const QString MainSection = QStringLiteral("Main");
// List position (from 0) of the template opened at start-up.
inline const QString DefaultTemplate = QStringLiteral("默认模板ID");
// Dates and times in upper-case numerals.
inline const QString BigDate = QStringLiteral("日期大写");
// The single print opens the print wizard first.
inline const QString ShowPrintWizard = QStringLiteral("启用打印时弹出打印选项框");
// The wizard sets the printer's paper from the template before printing.
inline const QString AutoPaper = QStringLiteral("打印前自动指定打印机格式");

// The printers the user sends a card's own size to though they do not list it: one key per printer
// and paper, "QUEUE/170×240 毫米", holding True.
inline const QString UnlistedPaperSection = QStringLiteral("UnlistedPaper");

// The wording last entered, one key per item (see RememberedItems).
inline const QString WordingSection = QStringLiteral("QJDATA");
} // namespace SettingKeys
