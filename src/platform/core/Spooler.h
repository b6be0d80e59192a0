#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

// The print spooler of this program, in place of the Windows one: the forms list, shared by all
// printers, and each printer's default settings, kept in "Spooler.json" in the program folder. The
// printers are the CUPS queues. When a printer's default settings are given a form, the queue's default
// paper for this user becomes that form's size (`lpoptions -p QUEUE` shows "media=Custom.240x170mm").
//
// The file is one JSON object:
//   {"forms": [{"flags": 0, "name": "…", "width": 240000, "length": 170000,
//               "left": 0, "top": 0, "right": 240000, "bottom": 170000}, …],
//    "printers": {"cardq": {"paperSize": 1, "formName": "…", "fields": 65536}, …}}
// Sizes are in thousandths of a millimetre, names are text. Every change replaces the file atomically; a
// file that cannot be read or is damaged is reported and never replaced.
//
// The calls work as the system's do: they answer false on failure and leave the code and its reason in
// the thread's last error (SystemErrors.h).

inline const QString SpoolerFileName = QStringLiteral("Spooler.json");

// Device-mode field flags.
inline constexpr quint32 DM_PAPERSIZE = 0x00000002;
inline constexpr quint32 DM_FORMNAME = 0x00010000;
// Characters of a device mode's form name, its terminating zero included.
inline constexpr int CCHFORMNAME = 32;

// A form of the forms list (level 1): size and imageable area in thousandths of a millimetre.
struct FormInfo1 {
    quint32 Flags = 0; // 0: a user form
    QString Name;
    QSize Size;
    QRect ImageableArea; // left(), top(), right(), bottom() are the area's edges

    bool operator==(const FormInfo1&) const = default;
};

// The default settings of a printer, the fields that the set-up uses.
struct DeviceMode {
    qint16 dmPaperSize = 0; // a paper number: the form's place in the forms list, from 1
    QString dmFormName;     // at most CCHFORMNAME - 1 characters
    quint32 dmFields = 0;   // which fields are valid
};

// A printer's information (level 2), the part that the set-up uses.
struct PrinterInfo2 {
    QString PrinterName;
    DeviceMode DevMode;
};

// An open printer, or the print server itself (opened with an empty name), in the store of one folder.
class PrinterHandle {
public:
    bool IsOpen() const { return open; }
    // The printer's name as CUPS spells it; empty for the print server.
    QString PrinterName() const { return printer; }
    // The folder whose spooler file holds the forms and settings.
    QString StoreFolder() const { return storeFolder; }

private:
    friend bool OpenPrinter(const QString& folder, const QString& name, PrinterHandle& handle);
    friend bool ClosePrinter(PrinterHandle& handle);

    bool open = false;
    QString storeFolder;
    QString printer;
};

// Opens the printer of that name (a CUPS queue) with the spooler kept in folder; an empty name opens the
// print server, which has the forms but no printer settings. Error 1801 for a name that is no queue.
bool OpenPrinter(const QString& folder, const QString& name, PrinterHandle& handle);
bool ClosePrinter(PrinterHandle& handle);

// The forms list, in its order.
bool EnumForms(const PrinterHandle& handle, QList<FormInfo1>& forms);
// Adds a form; error 80 when a form of that name (with letter case) is there, 1902 for an empty name,
// 1903 for a size that is not positive.
bool AddForm(const PrinterHandle& handle, const FormInfo1& form);
// Replaces the form named formName by form; error 1902 when there is no such form, 1903 as AddForm.
bool SetForm(const PrinterHandle& handle, const QString& formName, const FormInfo1& form);

// The printer's information with its default settings (none set: all zero and empty). Error 6 on the
// print server.
bool GetPrinter(const PrinterHandle& handle, PrinterInfo2& info);
// Stores the printer's default settings. When they name a form (DM_FORMNAME), that form (the one of
// exactly that name, else the first whose name starts with it, as a cut-off name does) must be in the
// list (error 1902) and becomes the queue's default paper for this user; when CUPS refuses that, the
// settings stay as they were (error 29).
bool SetPrinter(const PrinterHandle& handle, const PrinterInfo2& info);

// A form name as a device mode holds it: its first CCHFORMNAME - 1 characters (one less where the last
// would be the first half of a surrogate pair).
QString deviceModeFormName(const QString& formName);

// The CUPS paper of a form: "Custom.WxLmm", width and length in millimetres, decimals only where needed.
QString cupsMediaOfForm(const FormInfo1& form);
