#include "PrintCommand.h"

#include "AppState.h"
#include "CardChecks.h"
#include "CardPicture.h"
#include "Controls.h"
#include "CupsPrinter.h"
#include "Dialogs.h"
#include "GuestListFile.h"
#include "ItemScrollBox.h"
#include "PrintBatch.h"
#include "PrintValues.h"
#include "Printer.h"
#include "ProgramFiles.h"
#include "Settings.h"
#include "TDM.h"
#include "TfrmMain.h"
#include "dateitems.h"
#include "lunar.h"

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
    if (lines.isEmpty())
        throw UsageError{QStringLiteral("no guests: the guests file %1 holds no names").arg(path)};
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

// A date item takes what its list offers, in either spelling of the numbers; the
// lunar items also their names, as the fill writes them.
void checkDateItemValue(const QComboBox* combo, const QString& code, const QString& text) {
    const std::optional<int> number = dateItemNumber(code, text);
    bool listed = false;
    for (int i = 0; number && !listed && i < combo->count(); ++i)
        listed = dateItemNumber(code, combo->itemText(i)) == std::abs(*number);
    if (!listed)
        throw UsageError{QStringLiteral("--set %1=%2: the item takes one of its list's entries, %3 to %4")
                             .arg(code, text, combo->itemText(0), combo->itemText(combo->count() - 1))};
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
    if (DateItemCodes.contains(code)) {
        if (auto* combo = qobject_cast<QComboBox*>(control))
            checkDateItemValue(combo, code, text);
    }
    return [control, text] { setControlText(control, text); };
}

// An output must be a file that can be made in a folder that exists, and never
// one of the program's own files or folders, nor the guests file being read.
void checkOutputPath(const QString& output, const QString& guestsFile) {
    const QString target = resolvedPath(output);
    if (target.isEmpty())
        throw UsageError{QStringLiteral("--pdf %1: its folder does not exist").arg(output)};
    const QFileInfo info(target);
    if (info.exists() && !info.isFile())
        throw UsageError{
            QStringLiteral("--pdf %1: not a regular file; give a new or a PDF file").arg(output)};
    if (!QFileInfo(info.absolutePath()).isWritable())
        throw UsageError{QStringLiteral("--pdf %1: its folder cannot be written").arg(output)};
    if (const QString own = programOwnEntryAt(output, SystemInfomation.AppPath); !own.isEmpty())
        throw UsageError{(own.endsWith(u'/')
                              ? QStringLiteral("--pdf %1: that is in the program's folder %2")
                              : QStringLiteral("--pdf %1: that is the program's own %2, which the PDF "
                                               "would replace"))
                             .arg(output, QDir::toNativeSeparators(SystemInfomation.AppPath + own))};
    if (!guestsFile.isEmpty() && resolvedPath(guestsFile) == target)
        throw UsageError{QStringLiteral("--pdf %1: that is the guests file %2, which the PDF would replace")
                             .arg(output, guestsFile)};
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

// The items of the open template that print: on the template, laid out and shown.
struct PrintedItems {
    const TfrmMain& window;
    const TEmbedPrintEdit& surface;

    QWidget* operator()(const QString& code) const {
        QWidget* control = window.item(code);
        if (!control || control->isHidden() || controlTag(control) != TEmbedPrintEdit::LaidOutTag ||
            surface.IndexOfItem(control->objectName()) < 0)
            return nullptr;
        return control;
    }
};

// --date: every date item filled from one date, as the window's "用作婚期" does.
std::function<void()> weddingDateSetter(TfrmMain& window, const QString& text) {
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw UsageError{
            QStringLiteral("--date %1: give a date as YYYY-MM-DD, such as 2030-05-01").arg(text)};
    if (LunarDateCode(date) == 0)
        throw UsageError{QStringLiteral("--date %1: the lunar calendar covers the years %2 to %3 only")
                             .arg(text)
                             .arg(LunarFirstYear)
                             .arg(LunarLastYear)};
    return [&window, date] { window.SetWeddingDate(date); };
}

// After a --set of a date item, the date items on the card must tell one real date:
// the Gregorian day exists, and the lunar month and day and the weekday are that
// day's. Otherwise a card would print a wedding on two different days.
void checkDateItems(const PrintedItems& items) {
    const auto number = [&items](const QString& code) -> std::optional<int> {
        const QWidget* control = items(code);
        return control ? dateItemNumber(code, controlText(control)) : std::nullopt;
    };
    const std::optional<int> month = number(QStringLiteral("GMOON"));
    const std::optional<int> day = number(QStringLiteral("GDAY"));
    if (!month || !day)
        return; // no Gregorian day on the card to hold the others to
    std::optional<int> year = number(QStringLiteral("YEAR"));
    if (!year)
        year = number(QStringLiteral("YEAR1"));
    const int y = year ? *year : DM->CurrentDateTime(QString()).date().year();
    const QDate date(y, *month, *day);
    if (!date.isValid())
        throw UsageError{
            QStringLiteral("the date items make %1-%2-%3, which is no date").arg(y).arg(*month).arg(*day)};
    const int lunar = LunarDateCode(date);
    const struct {
        QString code;
        std::optional<int> number;
        QString text;
    } expected[] = {
        {QStringLiteral("NMOON"), lunar ? std::optional<int>(lunar / 100) : std::nullopt,
         LunarMonthText(date)},
        {QStringLiteral("NDAY"), lunar ? std::optional<int>(std::abs(lunar) % 100) : std::nullopt,
         LunarDayText(date)},
        {QStringLiteral("XQ"), date.dayOfWeek(), WeekdayText(date)},
    };
    for (const auto& item : expected) {
        const QWidget* control = items(item.code);
        if (control && item.number && number(item.code) != item.number)
            throw UsageError{
                QStringLiteral("the date items disagree: the date is %1, so %2 would be \"%3\", not \"%4\"; "
                               "--date %1 fills every date item")
                    .arg(date.toString(Qt::ISODate), item.code, item.text, controlText(control))};
    }
}

// The lunar items of today are blank when the clock lies outside the calendar's years.
void warnOfBlankLunarItems(const PrintedItems& items) {
    const QDate today = DM->CurrentDateTime(QString()).date();
    if (LunarDateCode(today) != 0)
        return;
    QStringList blank;
    for (const QString& code : {QStringLiteral("NMOON"), QStringLiteral("NDAY")}) {
        if (const QWidget* control = items(code); control && controlText(control).isEmpty())
            blank << code;
    }
    if (!blank.isEmpty())
        say(stderr,
            QStringLiteral("qingjian print: today, %1, lies outside the lunar calendar's years %2 to %3, "
                           "so %4 print(s) blank; --date YYYY-MM-DD fills them")
                .arg(today.toString(Qt::ISODate))
                .arg(LunarFirstYear)
                .arg(LunarLastYear)
                .arg(blank.join(QStringLiteral(" and "))));
}

// A problem of a card's text in one line: whose text, and what is wrong with it.
QString describeProblem(const CardTextProblem& problem) {
    const QString whose = problem.guest.isEmpty()
                              ? QStringLiteral("item %1 (\"%2\")").arg(problem.item, problem.text)
                              : QStringLiteral("item %1, guest \"%2\"").arg(problem.item, problem.guest);
    if (problem.kind == CardTextProblem::Kind::MissingCharacters)
        return QStringLiteral("%1: no installed font has the character(s) %2, which would print as boxes")
            .arg(whose, problem.detail);
    return whose + QStringLiteral(": ") + problem.detail;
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
        "               [--date YYYY-MM-DD] [--set CODE=TEXT]... [--proof] (--pdf FILE | --printer NAME)\n"
        "  Prints cards without a window. The program starts as usual (settings, database, the remembered\n"
        "  template or TITLE, today's date and the remembered wording), then --date fills every date item\n"
        "  (year, month and day, the lunar month and day, the weekday) from one wedding date, as the\n"
        "  calendar's \"用作婚期\" does, each --set puts TEXT into the item CODE (a date item takes\n"
        "  an entry of its list, and the date items must then tell one real date), and one card is\n"
        "  printed per guest, the guest's name going into the item YQR.\n"
        "  Without a guest one card is printed. --guests reads one name per line (GBK or UTF-8; lines end\n"
        "  at CR LF, LF or CR; blank lines are skipped); --guest names come first. --pdf writes every card\n"
        "  as one page of FILE, at the template's card size; --printer prints each card as a job on that\n"
        "  print queue.\n"
        "  --proof prints one card for plain paper instead: the card picture at the card's size with the\n"
        "  texts over it, for at most one guest; held over a real card, it shows where the texts land.\n"
        "  Every card is checked first: each text must lie on the card at a printable size, and every\n"
        "  character must be in an installed font.\n"
        "  Exit status: 0 when every card was printed, 1 when printing failed, 2 when the command was\n"
        "  wrong (unknown template, printer or item code, unreadable or empty guests file, a text off the\n"
        "  card or with a character no font has, an output on the program's own files): nothing is\n"
        "  printed then.");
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
    const QCommandLineOption dateOption(QStringLiteral("date"), QString(), QStringLiteral("YYYY-MM-DD"));
    parser.addOptions({home, templateOption, guest, guests, set, pdf, printerOption, proof, dateOption});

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
        if (parser.isSet(dateOption))
            job.settings.append(weddingDateSetter(window, parser.value(dateOption)));
        QStringList dateItemsSet;
        for (const QString& assignment : parser.values(set)) {
            const qsizetype equals = assignment.indexOf(QLatin1Char('='));
            if (equals <= 0)
                throw UsageError{QStringLiteral("--set needs CODE=TEXT: ") + assignment};
            const QString code = assignment.left(equals);
            QWidget* control = window.item(code);
            if (!control || surface->IndexOfItem(control->objectName()) < 0)
                throw UsageError{QStringLiteral("unknown item code: ") + code};
            job.settings.append(itemSetter(control, code, assignment.mid(equals + 1)));
            if (DateItemCodes.contains(code))
                dateItemsSet << code;
        }
        job.guests = parser.values(guest);
        for (const QString& name : std::as_const(job.guests)) {
            if (trimBlanks(name).isEmpty())
                throw UsageError{QStringLiteral("no guests: --guest \"%1\" gives no name").arg(name)};
        }
        if (parser.isSet(guests))
            job.guests += readGuests(parser.value(guests));
        if (parser.isSet(proof) && job.guests.size() > 1)
            throw UsageError{QStringLiteral("--proof prints one card; give at most one guest")};

        // A guest's name goes into the card's guest item; a card without it would
        // be printed for nobody.
        auto* guestItem = qobject_cast<QComboBox*>(window.item(QStringLiteral("YQR")));
        const PrintedItems printedItems{window, *surface};
        if (!job.guests.isEmpty() && (!guestItem || !printedItems(QStringLiteral("YQR"))))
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
        if (!dateItemsSet.isEmpty())
            checkDateItems(printedItems);
        if (!parser.isSet(dateOption))
            warnOfBlankLunarItems(printedItems);
        struct RestorePrinter {
            std::unique_ptr<PrintDevice> previous;
            ~RestorePrinter() { SetPrinter(std::move(previous)); }
        } restorePrinter{SetPrinter(std::move(job.printer))};

        const QPageLayout::Orientation orientation =
            ActiveTemplate.HV ? QPageLayout::Landscape : QPageLayout::Portrait;
        // Every card is gone through before the first one is printed: a name off the
        // card or printed as boxes would be a card wasted, and a guest left out.
        PrintPlan plan(*surface);
        {
            QComboBox* cardsGuestItem = job.guests.isEmpty() ? nullptr : guestItem;
            const QList<CardTextProblem> problems =
                checkCards(plan, Printer(), plan.controlTexts(),
                           cardsGuestItem ? trimBlanks(cardsGuestItem->objectName()) : QString(), job.guests,
                           orientation, CardPlacement::Active());
            if (!problems.isEmpty())
                throw UsageError{
                    describeProblem(problems.first()) +
                    (problems.size() > 1
                         ? QStringLiteral(" (and %1 more such problem(s))").arg(problems.size() - 1)
                         : QString())};
        }
        if (parser.isSet(proof))
            return printProof(*surface, job.guests.isEmpty() ? nullptr : guestItem, job.guests.value(0),
                              orientation, job.pdf);
        // Without guests, one card for nobody in particular.
        const QStringList names = job.guests.isEmpty() ? QStringList{QString()} : job.guests;
        int cards = 0;
        try {
            BatchHooks hooks;
            hooks.afterCard = [&cards](int printed, const QString&) { cards = printed; };
            printCards(plan, plan.controlTexts(),
                       job.guests.isEmpty() ? QString() : trimBlanks(guestItem->objectName()), names,
                       orientation, hooks);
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
