/*
 * Prepares the spooler's stored settings for a card: it adds or resizes a named paper form, makes
 * it the default paper of the default and the current printer, and writes it into the feed trays'
 * table. ApplyTemplatePaper runs that whole sequence, and its steps can also be called alone.
 * Failed spooler calls are described by the thread's last error, so the log and message texts must
 * be built before another spooler call replaces it. Steps that can be passed over log their
 * failure and go on; the others throw.
 */
#include "PrinterSetup.h"

#include "AppState.h"
#include "CupsQueues.h"
#include "Dialogs.h"
#include "Printer.h"
#include "SystemErrors.h"
#include "TExRegistry.h"

#include <limits>

namespace {

// The size of the form that AddPaperForm adds, in thousandths of a millimetre.
constexpr int NewFormSide = 100000;

// The folder that keeps the spooler's and the registry's files.
QString setupFolder() {
    return SystemInfomation.AppPath.isEmpty() ? programFolder() : SystemInfomation.AppPath;
}

// The thread's last error for the log: "error 2 (The system cannot find the file specified.): reason".
QString lastErrorText() {
    const QString reason = LastErrorReason();
    return QStringLiteral("error %1 (%2)%3")
        .arg(GetLastError())
        .arg(SystemErrorText(GetLastError()), reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}

// The cause of the thread's last error for the user: the reason, which names the file, or the
// system's text.
QString causeText() {
    const QString reason = LastErrorReason();
    return reason.isEmpty() ? SystemErrorText(GetLastError()) : reason;
}

// True when the last error says that one of the program's store files cannot be read: the user must
// hear of it, since no later run can read it either.
bool storeFileUnreadable(quint32 code) {
    return code == ERROR_BADDB || code == ERROR_CANTREAD;
}

// For failures after which the set-up goes on. Call it straight after the failing call, since the
// text comes from the last error at that moment.
void warnPassedOver(const QString& what) {
    qWarning("%s: %s", qPrintable(what), qPrintable(lastErrorText()));
}

// The name of the program's current printer; empty when there is none.
QString currentPrinterName() {
    // value() gives an empty string for an index outside the list, so no separate test for a
    // missing printer is needed.
    const PrintDevice& printer = Printer();
    return printer.Printers().value(printer.PrinterIndex());
}

// Closes a printer handle when it goes out of scope.
class PrinterCloser {
public:
    explicit PrinterCloser(PrinterHandle& handle) : printer(handle) {}
    // IsOpen is asked when the scope ends, so the closer may be created before the printer is
    // opened, as ApplyTemplatePaper does.
    ~PrinterCloser() {
        if (printer.IsOpen())
            ClosePrinter(printer);
    }
    // A copy would close the same handle a second time.
    PrinterCloser(const PrinterCloser&) = delete;
    PrinterCloser& operator=(const PrinterCloser&) = delete;

private:
    // Held by reference: the handle must be declared before the closer, so that it still exists
    // when the closer runs.
    PrinterHandle& printer;
};

// Tenths of a millimetre as thousandths; throws when that is beyond a form's size.
int thousandths(qint32 tenths) {
    // Widened to 64 bits before multiplying, so that the check sees the true product: 2400 tenths
    // (240 mm) give 240000, while 30000000 tenths give 3000000000, above the int limit of
    // 2147483647, and throw.
    const qint64 value = qint64(tenths) * 100;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw PrinterSetupError(
            QStringLiteral("请柬尺寸 %1（十分之一毫米）超出了纸张尺寸的范围").arg(tenths));
    return int(value);
}

} // namespace

bool SelectPrinterByName(const QString& Name) {
    if (Name.trimmed().isEmpty())
        return false;
    // Errors of the printer layer become a log line and false, so callers can go on with whichever
    // printer is current.
    try {
        PrintDevice& printer = Printer();
        const QStringList names = printer.Printers();
        for (int i = 0; i < names.size(); ++i) {
            if (names.at(i) != Name)
                continue;
            if (printer.PrinterIndex() != i)
                printer.SetPrinterIndex(i);
            return true;
        }
    } catch (const std::exception& error) {
        qWarning("cannot make %s the current printer: %s", qPrintable(Name), error.what());
    }
    return false;
}

QString DefaultPrinterName() {
    return cupsQueueOptions().defaultQueue();
}

// Within ApplyTemplatePaper the square size is temporary: SetForm gives the form the card's size
// afterwards.
bool AddPaperForm(const QString& FormName, const PrinterHandle& printer) {
    const FormInfo1 form{0, FormName, QSize(NewFormSide, NewFormSide),
                         QRect(QPoint(1, 1), QPoint(NewFormSide, NewFormSide))};
    if (!AddForm(printer, form))
        warnPassedOver(QStringLiteral("cannot add the form \"%1\"").arg(FormName));
    return true;
}

bool EnsurePaperForm(const QString& FormName, PrinterHandle& printer) {
    const QString defaultPrinter = DefaultPrinterName();
    if (!OpenPrinter(setupFolder(), defaultPrinter, printer))
        warnPassedOver(QStringLiteral("cannot open the default printer \"%1\"").arg(defaultPrinter));
    QList<FormInfo1> forms;
    if (!EnumForms(printer, forms))
        warnPassedOver(QStringLiteral("cannot read the forms list"));
    // 0 means not found, as form numbers start at 1. The loop has no break, so the last form of a
    // repeated name wins: in the list A, B, A the form A gets number 3.
    qsizetype number = 0;
    for (qsizetype k = 0; k < forms.size(); ++k)
        if (forms.at(k).Name == FormName)
            number = k + 1;
    if (number == 0) {
        AddPaperForm(FormName, printer);
        // Relies on the new form being added at the end of the list, which is not read again:
        // after 5 known forms it is number 6.
        number = forms.size() + 1;
    }
    PrinterInfo2 info;
    if (!GetPrinter(printer, info)) {
        warnPassedOver(
            QStringLiteral("cannot read the settings of the default printer \"%1\"").arg(defaultPrinter));
        Dialogs::message(MessageKind::Information,
                         GetPrinterFailedText + QLatin1Char('\r') + causeText() + PaperNotSetText);
        return true;
    }
    info.DevMode.dmPaperSize = qint16(number);
    if (!SetPrinter(printer, info))
        warnPassedOver(
            QStringLiteral("cannot set the paper of the default printer \"%1\"").arg(defaultPrinter));
    return true;
}

void SetPrinterFormName(const QString& FormName) {
    const QString name = currentPrinterName();
    PrinterHandle printer;
    // Without a name no open is tried, so the error is set by hand. The log line and the exception
    // would otherwise report an earlier, unrelated failure.
    if (name.isEmpty())
        SetLastError(ERROR_INVALID_PRINTER_NAME, QStringLiteral("no printer is current"));
    if (name.isEmpty() || !OpenPrinter(setupFolder(), name, printer)) {
        warnPassedOver(QStringLiteral("cannot open the printer \"%1\"").arg(name));
        throw PrinterSetupError(PrinterOpenFailedText + QString::number(GetLastError()));
    }
    // From here the handle is closed on the throw below as well as on the normal return.
    const PrinterCloser closer(printer);
    PrinterInfo2 info;
    if (!GetPrinter(printer, info))
        throw PrinterSetupError(
            QStringLiteral("cannot read the settings of the printer \"%1\": %2").arg(name, lastErrorText()));
    info.DevMode.dmFormName = deviceModeFormName(FormName);
    // Assigned, not combined with |, so the form name is the single field marked as set.
    // PrinterDefaultFormName tests the same bit.
    info.DevMode.dmFields = DM_FORMNAME;
    if (!SetPrinter(printer, info))
        warnPassedOver(QStringLiteral("cannot give the printer \"%1\" the form \"%2\"").arg(name, FormName));
}

bool AssignFormToTrays(const QString& FormName) {
    const QString name = currentPrinterName();
    TExRegistry registry(setupFolder());
    registry.SetRootKey(HKEY::HKEY_LOCAL_MACHINE);
    if (name.isEmpty() || !registry.OpenKey(TrayTableKeyStart + name + TrayTableKeyEnd, true)) {
        warnPassedOver(QStringLiteral("cannot open the tray table of the printer \"%1\"").arg(name));
        return false;
    }
    // Entries are replaced in place, so the table keeps its length. A read that throws leaves the
    // stored table as it was, because writing comes last.
    QStringList table;
    registry.ReadMultiSz(TrayTableValue, table);
    // Each tray name is followed by its form; a tray name at the end has none.
    for (qsizetype i = 0; i + 1 < table.size(); ++i)
        if (FeedTrays.contains(table.at(i)))
            table[i + 1] = FormName;
    registry.WriteMultiSz(TrayTableValue, table);
    return true;
}

bool ApplyTemplatePaper(qint32 Width, qint32 Length, const QString& FormName) {
    try {
        PrinterHandle printer;
        // Closes the handle when a step throws between an open and the explicit ClosePrinter
        // calls.
        const PrinterCloser closer(printer);
        EnsurePaperForm(FormName, printer);
        ClosePrinter(printer);
        // A size out of range throws here and skips the resizing, the current printer and the
        // trays.
        const int width = thousandths(Width);
        const int length = thousandths(Length);
        const FormInfo1 form{0, FormName, QSize(width, length), QRect(QPoint(0, 0), QPoint(width, length))};
        // Opens the handle again for SetForm, which needs a form of that name to exist.
        EnsurePaperForm(FormName, printer);
        if (!SetForm(printer, FormName, form))
            warnPassedOver(QStringLiteral("cannot set the size of the form \"%1\"").arg(FormName));
        ClosePrinter(printer);
        SetPrinterFormName(FormName);
        // False alone is logged but not shown. The user hears of it when the error code says that
        // the store itself cannot be read.
        if (!AssignFormToTrays(FormName) && storeFileUnreadable(GetLastError()))
            Dialogs::message(MessageKind::Information, TrayTableUnreadableText + causeText());
    } catch (const EExRegistryException& error) {
        // This exception carries its own code and reason, so the thread's last error is not
        // consulted here.
        const QString reason =
            error.Reason().isEmpty() ? QString() : QStringLiteral(" (%1)").arg(error.Reason());
        qWarning("paper set-up of \"%s\": %s%s", qPrintable(FormName), error.what(), qPrintable(reason));
        if (storeFileUnreadable(error.ErrorCode()))
            Dialogs::message(MessageKind::Information,
                             TrayTableUnreadableText +
                                 (error.Reason().isEmpty() ? error.ErrorText() : error.Reason()));
    } catch (const std::exception& error) {
        qWarning("paper set-up of \"%s\": %s", qPrintable(FormName), error.what());
    }
    return true;
}

QList<PaperFormInfo> PaperForms() {
    PrinterHandle server;
    QList<FormInfo1> forms;
    // The || stops at the first call that fails, so the last error in the message belongs to that
    // call.
    if (!OpenPrinter(setupFolder(), QString(), server) || !EnumForms(server, forms))
        throw PrinterSetupError(QStringLiteral("cannot read the forms list: %1").arg(lastErrorText()));
    ClosePrinter(server);
    return forms;
}

QString PrinterDefaultFormName(const QString& printer) {
    PrinterHandle handle;
    PrinterInfo2 info;
    if (!OpenPrinter(setupFolder(), printer, handle) || !GetPrinter(handle, info))
        throw PrinterSetupError(QStringLiteral("cannot read the settings of the printer \"%1\": %2")
                                    .arg(printer, lastErrorText()));
    ClosePrinter(handle);
    // The name counts when its bit in dmFields is set; otherwise the answer is empty, whatever
    // dmFormName holds.
    return info.DevMode.dmFields & DM_FORMNAME ? info.DevMode.dmFormName : QString();
}
