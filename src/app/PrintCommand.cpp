#include "PrintCommand.h"

#include "AppState.h"
#include "Controls.h"
#include "Dialogs.h"
#include "GuestListFile.h"
#include "ItemScrollBox.h"
#include "Printer.h"
#include "TDM.h"
#include "TfrmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QFile>
#include <cstdio>
#include <optional>

namespace {

// A problem with what was asked: reported in one line, nothing printed.
struct UsageError {
    QString message;
};

void say(FILE* stream, const QString& line) {
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
}

QStringList readGuests(const QString& path) {
    QStringList lines;
    try {
        lines = readGuestListFile(path);
    } catch (const FileReadError& error) {
        throw UsageError{QStringLiteral("cannot read the guests file %1: %2").arg(path, error.reason())};
    }
    lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
    return lines;
}

// The card size of a template, in millimetres.
QSizeF cardSize(int tabId) {
    Query query;
    query.Open(QStringLiteral("select Width, Height from ModList where TabID=%1").arg(tabId));
    if (query.Eof())
        throw UsageError{QStringLiteral("the template has no row")};
    const QSizeF size(query.FieldByName(QStringLiteral("Width")).toDouble(),
                      query.FieldByName(QStringLiteral("Height")).toDouble());
    if (size.width() <= 0 || size.height() <= 0)
        throw UsageError{QStringLiteral("the template has no card size")};
    return size;
}

void setItemText(QWidget* control, const QString& text) {
    if (auto* check = qobject_cast<QCheckBox*>(control))
        check->setChecked(!text.isEmpty() && text != QLatin1String("0"));
    else
        setControlText(control, text);
}

struct PrintJob {
    QString templateTitle;
    QStringList guests;
    QList<std::pair<QWidget*, QString>> settings;
    std::unique_ptr<PrintDevice> printer;
    PdfFilePrinter* pdf = nullptr;
};

} // namespace

QString printCommandUsage() {
    return QStringLiteral(
        "qingjian print [--home DIR] [--template TITLE] [--guest NAME]... [--guests FILE]\n"
        "               [--set CODE=TEXT]... (--pdf FILE | --printer NAME)\n"
        "  Prints cards without a window. The program starts as usual (settings, database, the remembered\n"
        "  template or TITLE, today's date and the remembered wording), then each --set puts TEXT into the\n"
        "  item CODE, and one card is printed per guest, the guest's name going into the item YQR.\n"
        "  Without a guest one card is printed. --guests reads one name per line (GBK or UTF-8; blank\n"
        "  lines are skipped); --guest names come first. --pdf writes every card as one page of FILE, at\n"
        "  the template's card size; --printer prints each card as a job on that print queue.\n"
        "  Exit status: 0 when every card was printed, 1 when printing failed, 2 when the command was\n"
        "  wrong (unknown template, printer or item code, unreadable guests file): nothing is printed then.");
}

int runPrintCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption home(QStringLiteral("home"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption templateOption(QStringLiteral("template"), QString(), QStringLiteral("TITLE"));
    const QCommandLineOption guest(QStringLiteral("guest"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption guests(QStringLiteral("guests"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption set(QStringLiteral("set"), QString(), QStringLiteral("CODE=TEXT"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption printerOption(QStringLiteral("printer"), QString(), QStringLiteral("NAME"));
    parser.addOptions({home, templateOption, guest, guests, set, pdf, printerOption});

    StderrResponder responder;
    DialogResponder* previousResponder = Dialogs::responder();
    Dialogs::setResponder(&responder);
    struct RestoreResponder {
        DialogResponder* previous;
        ~RestoreResponder() { Dialogs::setResponder(previous); }
    } restore{previousResponder};

    try {
        if (!parser.parse(arguments))
            throw UsageError{parser.errorText()};
        if (!parser.positionalArguments().isEmpty())
            throw UsageError{QStringLiteral("unexpected argument: ") + parser.positionalArguments().first()};
        if (parser.isSet(pdf) == parser.isSet(printerOption))
            throw UsageError{QStringLiteral("give exactly one of --pdf FILE and --printer NAME")};

        TDM dataModule;
        DM = &dataModule;
        struct ClearDataModule {
            ~ClearDataModule() { DM = nullptr; }
        } clearDataModule;

        TfrmMain window;
        window.FormShow();
        if (!DM->Connected())
            return 1; // the data module has said why
        window.timDataInitTimer();

        if (parser.isSet(templateOption)) {
            const QString title = parser.value(templateOption);
            const int position =
                window.edtModList->findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (position < 0)
                throw UsageError{QStringLiteral("unknown template: ") + title};
            if (position != window.edtModList->currentIndex() || !window.MainSurface)
                window.edtModList->setCurrentIndex(position);
        }
        if (!window.MainSurface)
            throw UsageError{QStringLiteral("no template is open; name one with --template")};

        PrintJob job;
        for (const QString& assignment : parser.values(set)) {
            const qsizetype equals = assignment.indexOf(QLatin1Char('='));
            if (equals <= 0)
                throw UsageError{QStringLiteral("--set needs CODE=TEXT: ") + assignment};
            const QString code = assignment.left(equals);
            QWidget* control = window.ScrollBox->findComponent(code);
            if (!control || window.MainSurface->IndexOfItem(control->objectName()) < 0)
                throw UsageError{QStringLiteral("unknown item code: ") + code};
            job.settings.append({control, assignment.mid(equals + 1)});
        }
        job.guests = parser.values(guest);
        if (parser.isSet(guests))
            job.guests += readGuests(parser.value(guests));

        if (parser.isSet(pdf)) {
            auto writer = std::make_unique<PdfFilePrinter>(parser.value(pdf), cardSize(ActiveTemplate.TabID));
            job.pdf = writer.get();
            job.printer = std::move(writer);
        } else {
            auto system = std::make_unique<SystemPrinter>();
            const QString name = parser.value(printerOption);
            const int position = int(system->Printers().indexOf(name));
            if (position < 0)
                throw UsageError{QStringLiteral("unknown printer: ") + name};
            system->SetPrinterIndex(position);
            job.printer = std::move(system);
        }

        for (const auto& [control, text] : job.settings)
            setItemText(control, text);
        struct RestorePrinter {
            std::unique_ptr<PrintDevice> previous;
            ~RestorePrinter() { SetPrinter(std::move(previous)); }
        } restorePrinter{SetPrinter(std::move(job.printer))};

        const QPageLayout::Orientation orientation =
            ActiveTemplate.HV ? QPageLayout::Landscape : QPageLayout::Portrait;
        auto* guestItem = qobject_cast<QComboBox*>(window.ScrollBox->findComponent(QStringLiteral("YQR")));
        int cards = 0;
        try {
            if (job.guests.isEmpty()) {
                window.MainSurface->PrintSheet(orientation);
                ++cards;
            }
            for (const QString& name : std::as_const(job.guests)) {
                if (guestItem)
                    guestItem->setEditText(name);
                window.MainSurface->PrintSheet(orientation);
                ++cards;
            }
            if (job.pdf)
                job.pdf->Finish();
        } catch (const std::exception& error) {
            say(stderr, QStringLiteral("printing failed after %1 card(s): %2")
                            .arg(cards)
                            .arg(QString::fromUtf8(error.what())));
            return 1;
        }
        say(stdout, QStringLiteral("printed %1 card(s)").arg(cards));
        return 0;
    } catch (const UsageError& error) {
        say(stderr, QStringLiteral("qingjian print: ") + error.message);
        return 2;
    } catch (const std::exception& error) {
        say(stderr, QStringLiteral("qingjian print: ") + QString::fromUtf8(error.what()));
        return 1;
    }
}
