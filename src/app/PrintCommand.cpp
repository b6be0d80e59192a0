#include "PrintCommand.h"

#include "AppState.h"
#include "CardPicture.h"
#include "Controls.h"
#include "CupsPrinter.h"
#include "Dialogs.h"
#include "GuestListFile.h"
#include "ItemScrollBox.h"
#include "PrintBatch.h"
#include "PrintValues.h"
#include "Printer.h"
#include "ProductConfig.h"
#include "Settings.h"
#include "Spooler.h"
#include "TDM.h"
#include "TRegistry.h"
#include "TfrmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSpinBox>
#include <cstdio>
#include <functional>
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

// The words a check item takes on the command line.
std::optional<bool> checkWord(const QString& text) {
    static const QStringList yes{QStringLiteral("√"),   QStringLiteral("1"),  QStringLiteral("true"),
                                 QStringLiteral("yes"), QStringLiteral("on"), QStringLiteral("是")};
    static const QStringList no{QString(),
                                QStringLiteral("0"),
                                QStringLiteral("false"),
                                QStringLiteral("no"),
                                QStringLiteral("off"),
                                QStringLiteral("否")};
    const QString word = text.trimmed();
    if (yes.contains(word, Qt::CaseInsensitive))
        return true;
    if (no.contains(word, Qt::CaseInsensitive))
        return false;
    return std::nullopt;
}

// What a --set value does to its item, checked before anything is printed.
std::function<void()> itemSetter(QWidget* control, const QString& code, const QString& text) {
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        const std::optional<bool> checked = checkWord(text);
        if (!checked)
            throw UsageError{
                QStringLiteral("--set %1=%2: the item is a check box; give 1 or 0 (yes/no, true/false)")
                    .arg(code, text)};
        return [check, on = *checked] { check->setChecked(on); };
    }
    if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        if (!ok || value < spin->minimum() || value > spin->maximum())
            throw UsageError{
                QStringLiteral("--set %1=%2: the item is a number; give a whole number from %3 to %4")
                    .arg(code, text)
                    .arg(spin->minimum())
                    .arg(spin->maximum())};
        return [spin, value] { spin->setValue(value); };
    }
    return [control, text] { setControlText(control, text); };
}

// The files of the program folder that an output must never replace, and the
// guests file being read.
void checkOutputPath(const QString& output, const QString& guestsFile) {
    const QFileInfo target(output);
    if (target.exists() && !target.isFile())
        throw UsageError{
            QStringLiteral("--pdf %1: not a regular file; give a new or a PDF file").arg(output)};
    const QString path = target.exists() ? target.canonicalFilePath() : target.absoluteFilePath();
    QStringList own;
    for (const QString& name : {TDM::DatabaseFileName, SettingFileName, ProductConfigFileName,
                                GuestListFileName, SpoolerFileName, RegistryFileName})
        own << SystemInfomation.AppPath + name;
    if (!guestsFile.isEmpty())
        own << guestsFile;
    for (const QString& file : std::as_const(own)) {
        const QFileInfo info(file);
        const QString ownPath = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
        if (path == ownPath)
            throw UsageError{
                QStringLiteral("--pdf %1: that is %2, which the PDF would replace").arg(output, file)};
    }
    const QString pictures = QDir(SystemInfomation.AppPath + QStringLiteral("Img")).canonicalPath();
    if (!pictures.isEmpty() && path.startsWith(pictures + QLatin1Char('/')))
        throw UsageError{QStringLiteral("--pdf %1: that is in the card pictures' folder").arg(output)};
}

// One card with its picture under the texts, as a job of its own: never a batch.
int printProof(const TEmbedPrintEdit& surface, QComboBox* guestItem, const QString& name,
               QPageLayout::Orientation orientation, PdfFilePrinter* pdf) {
    const CardPicture picture = loadCardPicture(templatePicName(ActiveTemplate.TabID));
    const QString problem = cardPictureProblem(picture, QStringLiteral("the card picture does not exist: "),
                                               QStringLiteral("the card picture is not a readable JPEG: "));
    if (!problem.isEmpty()) {
        say(stderr, QStringLiteral("no proof printed: ") + problem);
        return 1;
    }
    if (guestItem)
        guestItem->setEditText(name);
    try {
        PrintDevice& printer = Printer();
        printer.CheckReady();
        PrintPlan(surface).PrintSheet(printer, orientation, CardPlacement::Active(), picture.image);
        if (pdf)
            pdf->Finish();
    } catch (const std::exception& error) {
        say(stderr, QStringLiteral("no proof printed: ") + QString::fromUtf8(error.what()));
        return 1;
    }
    say(stdout, QStringLiteral("printed a proof"));
    return 0;
}

struct PrintJob {
    QStringList guests;
    QList<std::function<void()>> settings;
    std::unique_ptr<PrintDevice> printer;
    PdfFilePrinter* pdf = nullptr;
};

} // namespace

QString printCommandUsage() {
    return QStringLiteral(
        "qingjian print [--home DIR] [--template TITLE] [--guest NAME]... [--guests FILE]\n"
        "               [--set CODE=TEXT]... [--proof] (--pdf FILE | --printer NAME)\n"
        "  Prints cards without a window. The program starts as usual (settings, database, the remembered\n"
        "  template or TITLE, today's date and the remembered wording), then each --set puts TEXT into the\n"
        "  item CODE, and one card is printed per guest, the guest's name going into the item YQR.\n"
        "  Without a guest one card is printed. --guests reads one name per line (GBK or UTF-8; blank\n"
        "  lines are skipped); --guest names come first. --pdf writes every card as one page of FILE, at\n"
        "  the template's card size; --printer prints each card as a job on that print queue.\n"
        "  --proof prints one card for plain paper instead: the card picture at the card's size with the\n"
        "  texts over it, for at most one guest; held over a real card, it shows where the texts land.\n"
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
    const QCommandLineOption proof(QStringLiteral("proof"));
    parser.addOptions({home, templateOption, guest, guests, set, pdf, printerOption, proof});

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

        // Cards printed without the remembered wording would be cards wasted.
        if (const QString problem = SettingsFileProblem(); !problem.isEmpty())
            throw UsageError{QStringLiteral("the settings cannot be read: ") + problem};

        // The window's start-up, reading the settings and the database and never
        // writing either.
        const SettingsReadOnlyScope readOnlySettings;
        TDM dataModule;
        dataModule.setOpenReadOnly(true);
        DM = &dataModule;
        struct ClearDataModule {
            ~ClearDataModule() { DM = nullptr; }
        } clearDataModule;

        TfrmMain window;
        // No event loop runs here, so the events posted to the item controls pile up;
        // they are dropped together before the window goes, not one control at a time.
        struct DropPostedEvents {
            ~DropPostedEvents() { QCoreApplication::removePostedEvents(nullptr); }
        } dropPostedEvents;
        window.setShowsCard(false);
        window.FormShow();
        if (!DM->Connected())
            return 1; // the data module has said why
        window.timDataInitTimer();

        if (parser.isSet(templateOption)) {
            const QString title = parser.value(templateOption);
            auto* list = window.findChild<QComboBox*>(QStringLiteral("edtModList"));
            const int position = list->findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (position < 0)
                throw UsageError{QStringLiteral("unknown template: ") + title};
            if (position != list->currentIndex() || !window.mainSurface())
                list->setCurrentIndex(position);
            if (ActiveTemplate.TabID != window.templateIds().at(position) || !window.mainSurface())
                throw std::runtime_error(("the template cannot be opened: " + title).toStdString());
        }
        TEmbedPrintEdit* surface = window.mainSurface();
        if (!surface)
            throw UsageError{QStringLiteral("no template is open; name one with --template")};
        const TemplatePrintValues values = readTemplatePrintValues(ActiveTemplate.TabID);

        PrintJob job;
        for (const QString& assignment : parser.values(set)) {
            const qsizetype equals = assignment.indexOf(QLatin1Char('='));
            if (equals <= 0)
                throw UsageError{QStringLiteral("--set needs CODE=TEXT: ") + assignment};
            const QString code = assignment.left(equals);
            QWidget* control = window.item(code);
            if (!control || surface->IndexOfItem(control->objectName()) < 0)
                throw UsageError{QStringLiteral("unknown item code: ") + code};
            job.settings.append(itemSetter(control, code, assignment.mid(equals + 1)));
        }
        job.guests = parser.values(guest);
        if (parser.isSet(guests))
            job.guests += readGuests(parser.value(guests));
        if (parser.isSet(proof) && job.guests.size() > 1)
            throw UsageError{QStringLiteral("--proof prints one card; give at most one guest")};

        // A guest's name goes into the card's guest item; a card without it would
        // be printed for nobody.
        auto* guestItem = qobject_cast<QComboBox*>(window.item(QStringLiteral("YQR")));
        if (!job.guests.isEmpty() &&
            (!guestItem || guestItem->isHidden() || controlTag(guestItem) != TEmbedPrintEdit::LaidOutTag ||
             surface->IndexOfItem(guestItem->objectName()) < 0))
            throw UsageError{
                QStringLiteral("the template \"%1\" has no visible guest item YQR (a drop-down box), "
                               "so the guests' names would not be printed")
                    .arg(values.title)};

        if (parser.isSet(pdf)) {
            checkOutputPath(parser.value(pdf), parser.isSet(guests) ? parser.value(guests) : QString());
            auto writer = std::make_unique<PdfFilePrinter>(parser.value(pdf), values.cardSizeMm);
            job.pdf = writer.get();
            job.printer = std::move(writer);
        } else {
            auto system = std::make_unique<CupsPrinter>();
            const QString name = parser.value(printerOption);
            const int position = int(system->Printers().indexOf(name));
            if (position < 0)
                throw UsageError{QStringLiteral("unknown printer: ") + name};
            system->SetPrinterIndex(position);
            job.printer = std::move(system);
        }

        for (const std::function<void()>& apply : std::as_const(job.settings))
            apply();
        struct RestorePrinter {
            std::unique_ptr<PrintDevice> previous;
            ~RestorePrinter() { SetPrinter(std::move(previous)); }
        } restorePrinter{SetPrinter(std::move(job.printer))};

        const QPageLayout::Orientation orientation =
            ActiveTemplate.HV ? QPageLayout::Landscape : QPageLayout::Portrait;
        if (parser.isSet(proof))
            return printProof(*surface, job.guests.isEmpty() ? nullptr : guestItem, job.guests.value(0),
                              orientation, job.pdf);
        // Without guests, one card for nobody in particular.
        const QStringList names = job.guests.isEmpty() ? QStringList{QString()} : job.guests;
        int cards = 0;
        try {
            // What does not change from card to card is worked out once.
            PrintPlan plan(*surface);
            BatchHooks hooks;
            hooks.afterCard = [&cards](int printed, const QString&) { cards = printed; };
            printCards(plan, job.guests.isEmpty() ? nullptr : guestItem, names, orientation, hooks);
            if (job.pdf)
                job.pdf->Finish();
        } catch (const BatchStopped& stopped) {
            // A PDF file is written whole or not at all.
            const QString name = names.at(stopped.card);
            const qsizetype sent = stopped.cardsThat(CardOutcome::Sent).size();
            say(stderr, QStringLiteral("printing failed%1 after %2 card(s): %3")
                            .arg(name.isEmpty() ? QString() : QStringLiteral(" at guest ") + name)
                            .arg(job.pdf ? 0 : sent)
                            .arg(QString::fromUtf8(stopped.what())));
            // A card the printer had started may be on paper: it is named, never sent again.
            if (!job.pdf)
                for (const int card : stopped.cardsThat(CardOutcome::MayHavePrinted))
                    say(stderr,
                        QStringLiteral("the card%1 may have printed; look at the printer")
                            .arg(names.at(card).isEmpty() ? QString()
                                                          : QStringLiteral(" of guest ") + names.at(card)));
            return 1;
        } catch (const std::exception& error) {
            say(stderr, QStringLiteral("printing failed after %1 card(s): %2")
                            .arg(job.pdf ? 0 : cards)
                            .arg(QString::fromUtf8(error.what())));
            return 1;
        }
        say(stdout, QStringLiteral("printed %1 card(s)").arg(cards));
        return 0;
    } catch (const UsageError& error) {
        say(stderr, QStringLiteral("qingjian print: ") + error.message);
        return 2;
    } catch (const PrintValueError& error) {
        say(stderr, QStringLiteral("qingjian print: ") + QString::fromUtf8(error.what()));
        return 2;
    } catch (const std::exception& error) {
        say(stderr, QStringLiteral("qingjian print: ") + QString::fromUtf8(error.what()));
        return 1;
    }
}
