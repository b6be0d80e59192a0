#include "PrinterSetup.h"

#include "Printer.h"

bool SelectPrinterByName(const QString& Name) {
    if (Name.trimmed().isEmpty())
        return false;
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

// Placeholders until the spooler layer is in: the forms are kept in memory.
namespace {
QList<PaperFormInfo>& forms() {
    static QList<PaperFormInfo> list;
    return list;
}
} // namespace

bool ApplyTemplatePaper(qint32 Width, qint32 Length, const QString& FormName) {
    PaperFormInfo form{0, FormName, QSize(Width * 100, Length * 100),
                       QRect(QPoint(0, 0), QPoint(Width * 100, Length * 100))};
    for (PaperFormInfo& known : forms())
        if (known.Name == FormName) {
            known = form;
            return true;
        }
    forms().append(form);
    return true;
}

QString DefaultPrinterName() {
    return QString();
}

QList<PaperFormInfo> PaperForms() {
    return forms();
}

QString PrinterDefaultFormName(const QString&) {
    return QString();
}
