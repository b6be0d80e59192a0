#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

// Preparing the printer before a card is printed: choosing it by name, and giving
// it a paper form of the card's size, named after the template. The forms list and
// the printers' default settings are kept by the print spooler layer; the form a
// printer is given becomes its queue's default paper.

// Makes the printer of exactly that name (letter case counts) the current one.
// False for an empty or blank name, or a name no installed printer has; the
// current printer is then unchanged. Never throws.
bool SelectPrinterByName(const QString& Name);

// Creates or updates the form FormName with Width × Length (tenths of a
// millimetre), makes it the default paper of the default and the current printer,
// and assigns it to the feed trays. Drops every error (logged); always true.
bool ApplyTemplatePaper(qint32 Width, qint32 Length, const QString& FormName);

// The system's default printer; empty when there is none.
QString DefaultPrinterName();

// A form of the forms list, its size and imageable area in thousandths of a millimetre.
struct PaperFormInfo {
    quint32 Flags = 0;
    QString Name;
    QSize Size;
    QRect ImageableArea; // left, top, right, bottom
};

// The forms list, in its order.
QList<PaperFormInfo> PaperForms();
// The form name in the default settings of a printer; empty when none was set.
QString PrinterDefaultFormName(const QString& printer);
