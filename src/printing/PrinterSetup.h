#pragma once

#include "Spooler.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

// Preparing the printer before a card is printed: choosing it by name, and giving
// it a paper form of the card's size, named after the template. The forms list and
// the printers' default settings are kept by the print spooler layer (Spooler.h) in
// the program folder; the form a printer is given becomes its queue's default paper.
// The feed trays' forms are kept in the registry layer (TExRegistry.h).

// A set-up step failed; what() is the message.
class PrinterSetupError : public std::runtime_error {
public:
    explicit PrinterSetupError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The message shown when the default printer's settings cannot be read. The cause follows after a
// carriage return, then PaperNotSetText.
inline const QString GetPrinterFailedText = QStringLiteral("GetPrinter失败！");
inline const QString PaperNotSetText = QStringLiteral("\r纸张格式没有设置，打印机的设置保持原样。");
// The message shown when the store of the feed trays' forms cannot be read; the cause follows.
inline const QString TrayTableUnreadableText =
    QStringLiteral("对不起，打印机进纸器的设置无法读取，进纸器的纸张格式没有设置!\r");
// The start of the error when the current printer cannot be opened; the system's error code follows.
inline const QString PrinterOpenFailedText = QStringLiteral("打印机打开失败, 错误代码 : ");

// The registry key of a printer's tray table: this + the printer's name + TrayTableKeyEnd.
inline const QString TrayTableKeyStart =
    QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\");
inline const QString TrayTableKeyEnd = QStringLiteral("\\PrinterDriverData");
inline const QString TrayTableValue = QStringLiteral("TrayFormTable");
// The trays whose form the set-up assigns.
inline const QStringList FeedTrays = {QStringLiteral("滚动进纸器"), QStringLiteral("滚动进纸"),
                                      QStringLiteral("手动进纸")};

// Makes the printer of exactly that name (letter case counts) the current one.
// False for an empty or blank name, or a name no installed printer has; the
// current printer is then unchanged. Never throws.
bool SelectPrinterByName(const QString& Name);

// Creates or updates the form FormName with Width × Length (tenths of a
// millimetre), makes it the default paper of the default and the current printer,
// and assigns it to the feed trays. Drops every error (logged); always true.
bool ApplyTemplatePaper(qint32 Width, qint32 Length, const QString& FormName);

// The system's default printer (this user's default CUPS queue); empty when there is none.
QString DefaultPrinterName();

// Opens the default printer into printer, left open for the caller; adds the form
// FormName when the forms list lacks it, and makes the form's number (its place in the
// list, from 1; the last form of that name counts) the paper of the printer's default
// settings. Shows "GetPrinter失败！" when those settings cannot be read (no default
// printer, for one) and then changes no settings. Failures it passes over are logged.
// Always true.
bool EnsurePaperForm(const QString& FormName, PrinterHandle& printer);
// Adds a form FormName of 100 × 100 mm through printer. A failure is logged only.
// Always true.
bool AddPaperForm(const QString& FormName, const PrinterHandle& printer);
// Gives the current printer's default settings the form FormName (its first 31
// characters) and nothing else. Throws PrinterSetupError "打印机打开失败, 错误代码 : "
// + the code when the printer cannot be opened, and when its settings cannot be read.
void SetPrinterFormName(const QString& FormName);
// Puts FormName after each feed tray name in the current printer's tray table and
// writes the table back; no pairs are added for trays the table lacks. False when the
// table's key cannot be opened. Throws ERegistryException when the table cannot be
// read (none, or not a string list) or written.
bool AssignFormToTrays(const QString& FormName);

// A form of the forms list, its size and imageable area in thousandths of a millimetre.
using PaperFormInfo = FormInfo1;

// The forms list, in its order. Throws PrinterSetupError when it cannot be read.
QList<PaperFormInfo> PaperForms();
// The form name in the default settings of a printer; empty when none was set.
// Throws PrinterSetupError when the printer cannot be opened or its settings read.
QString PrinterDefaultFormName(const QString& printer);
