#include "PrintCommand.h"

#include "AppState.h"
#include "CardChecks.h"
#include "CardPicture.h"
#include "Clock.h"
#include "ControlKind.h"
#include "CupsPrinter.h"
#include "Dialogs.h"
#include "GuestTableFile.h"
#include "MainWindowTexts.h"
#include "PaperCheck.h"
#include "PrintBatch.h"
#include "PrintValues.h"
#include "Printer.h"
#include "ProductConfig.h"
#include "ProgramFiles.h"
#include "Schema.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "TDM.h"
#include "TemplateTables.h"
#include "dateitems.h"
#include "lunar.h"
#include "wordingfill.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>

namespace {

// A problem with what was asked: reported in one line, nothing printed.
struct UsageError {
    QString message;
};

void say(FILE* stream, const QString& line) {
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
}

// The names of a guests file: a text file's lines, or a column of a CSV or XLSX table (its first sheet):
// the column --guest-column names (a number from 1, or the text of its header), else the one under a
// name header, else the first. A header row is not a guest; neither are empty cells and blank lines.
// The names in a column of a guests table (the first sheet of an XLSX file): the column --guest-column
// names (a number from 1, or the text of its header), else the one under a name header, else the first.
// The header row and empty cells are no guests.
QStringList readGuestColumn(const QString& path, const std::optional<QString>& columnOption) {
    try {
        SkippedCells skipped;
        const GuestRows rows = GuestTableFile(path).rows(0, &skipped);
        const std::optional<NameHeader> header = findNameHeader(rows);
        int column = header ? header->column : 0;
        int headerRow = header ? header->row : -1;
        if (columnOption) {
            bool isNumber = false;
            const int number = columnOption->toInt(&isNumber);
            const int columns = columnCount(rows);
            if (isNumber && (number < 1 || number > columns))
                throw UsageError{QStringLiteral("--guest-column %1: the guests file %2 has %3 column(s)")
                                     .arg(*columnOption, path)
                                     .arg(columns)};
            if (isNumber) {
                column = number - 1;
            } else {
                headerRow = firstRowWithText(rows);
                QStringList headers = rows.value(headerRow);
                for (QString& cell : headers)
                    cell = cell.trimmed();
                column = int(headers.indexOf(columnOption->trimmed()));
                if (column < 0)
                    throw UsageError{QStringLiteral("--guest-column %1: no column of the guests file %2 has "
                                                    "that header (its first row: %3)")
                                         .arg(quotedValue(*columnOption), path,
                                              quotedValue(rows.value(headerRow).join(QLatin1Char(','))))};
            }
        }
        const QStringList names = namesInColumn(rows, column, headerRow);
        // A guest whose cell holds an error or an uncomputed formula gets no card: said, not hidden.
        const int errors = skipped.errors.value(column);
        const int formulas = skipped.formulasWithoutValue.value(column);
        if (errors > 0 || formulas > 0)
            say(stderr, QStringLiteral("left out of column %1 of the guests file: %2 error value(s) (#N/A, "
                                       "#REF!, ...) and %3 formula(s) saved without their result")
                            .arg(column + 1)
                            .arg(errors)
                            .arg(formulas));
        return names;
    } catch (const GuestTableError& error) {
        throw UsageError{QStringLiteral("cannot read the guests file %1: %2").arg(path, error.message())};
    }
}

QStringList readGuests(const QString& path, const std::optional<QString>& columnOption) {
    QStringList lines;
    if (GuestTableFile::kindOf(path) == GuestTableFile::Kind::Text && !columnOption) {
        // Read as the window's import reads it: one encoding for the whole file.
        try {
            for (const QStringList& row : GuestTableFile(path).rows())
                lines << row.value(0);
        } catch (const GuestTableError& error) {
            throw UsageError{QStringLiteral("cannot read the guests file %1: %2").arg(path, error.message())};
        }
        lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
    } else {
        lines = readGuestColumn(path, columnOption);
    }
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

// The card of the template being printed: its items and their texts, as the
// window would hold them, with no window.
struct Card {
    // The items that the window makes a control for, by code in folded letter case.
    QHash<QString, const TemplateItemRow*> items;
    // The items that print a text, by code in folded letter case.
    QHash<QString, PrintPlan::Item> printed;
    CardTexts texts;
    bool bigDate = false;

    // The item of a code, letter case ignored; nullptr when the card has none.
    const TemplateItemRow* item(const QString& code) const { return items.value(foldedCode(code)); }
    static ControlKind kindOf(const TemplateItemRow& row) { return *itemControlKind(row.iContrlType); }
    // The key of an item's text.
    static QString codeOf(const TemplateItemRow& row) { return trimBlanks(row.Note); }
    // A printed item's text; nullopt when the item is not printed.
    std::optional<QString> printedText(const QString& code) const {
        const auto found = printed.constFind(foldedCode(code));
        if (found == printed.cend())
            return std::nullopt;
        return texts.value(found->code);
    }
    // Writes text into an item that holds wording (a single-line edit or a drop-down box).
    void setWording(const QString& code, const QString& text) {
        const TemplateItemRow* row = item(code);
        if (row && (kindOf(*row) == ControlKind::Edit || kindOf(*row) == ControlKind::Combo))
            texts.insert(codeOf(*row), text);
    }
};

// What an item shows before anything is written into it.
QString initialText(ControlKind kind) {
    switch (kind) {
    case ControlKind::CheckBox:
        return QStringLiteral("√"); // a new check item is checked
    case ControlKind::SpinEdit:
        return QStringLiteral("0");
    default:
        return QString();
    }
}

// The card's items with the texts a window shows after opening the template: the
// date and time items' defaults and the remembered wording.
Card openCard(const std::vector<TemplateItemRow>& rows, const PrintPlan& plan) {
    Card card;
    const std::vector<const TemplateItemRow*> made = rowsWithControls(rows);
    card.items.reserve(qsizetype(made.size()));
    for (const TemplateItemRow* row : made) {
        card.items.insert(foldedCode(row->Note), row);
        // An item without a text prints nothing, as an empty one does.
        if (const QString text = initialText(Card::kindOf(*row)); !text.isEmpty())
            card.texts.insert(Card::codeOf(*row), text);
    }
    const QList<PrintPlan::Item> printed = plan.items();
    card.printed.reserve(printed.size());
    for (const PrintPlan::Item& item : printed)
        card.printed.insert(foldedCode(item.code), item);
    const QDate today = DM->CurrentDateTime(QStringLiteral("hh:mm:ss")).date();
    for (const WordingFill& fill : wordingFills(today, rememberedWording)) {
        const TemplateItemRow* row = card.item(fill.code);
        if (!row)
            continue;
        const ControlKind kind = Card::kindOf(*row);
        const bool ofItsKind = fill.target == FillTarget::Edit    ? kind == ControlKind::Edit
                               : fill.target == FillTarget::Combo ? kind == ControlKind::Combo
                                                                  : true;
        if (ofItsKind && !(fill.keepsShown && !card.texts.value(Card::codeOf(*row)).isEmpty()))
            card.setWording(fill.code, fill.text);
    }
    card.bigDate =
        settingToBool(ReadSetting(QString(), SettingKeys::MainSection, SettingKeys::BigDate, true), true);
    return card;
}

// A date item takes what its list offers, in either spelling of the numbers; the
// lunar items also their names, as the fill writes them.
void checkDateItemValue(const QStringList& list, const QString& code, const QString& text) {
    const std::optional<int> number = dateItemNumber(code, text);
    bool listed = false;
    for (int i = 0; number && !listed && i < list.size(); ++i)
        listed = dateItemNumber(code, list.at(i)) == std::abs(*number);
    if (!listed)
        throw UsageError{QStringLiteral("--set %1=%2: the item takes one of its list's entries, %3 to %4")
                             .arg(code, text, list.value(0), list.value(list.size() - 1))};
}

// The list a date item offers, as the window fills it.
QStringList dateItemList(const QString& code, bool bigDate) {
    if (code == QLatin1String("XQ"))
        return weekdayList();
    return numberListOf(code, Clock::now().date().year(), bigDate);
}

// What a --set value does to its item's text, checked before anything is printed.
std::function<void()> itemSetter(Card& card, const TemplateItemRow& row, const QString& code,
                                 const QString& text) {
    const QString key = Card::codeOf(row);
    switch (Card::kindOf(row)) {
    case ControlKind::CheckBox: {
        const std::optional<bool> checked = checkWord(text);
        if (!checked)
            throw UsageError{
                QStringLiteral("--set %1=%2: the item is a check box; give 1 or 0 (yes/no, true/false)")
                    .arg(code, text)};
        return [&card, key, on = *checked] { card.texts.insert(key, on ? QStringLiteral("√") : QString()); };
    }
    case ControlKind::SpinEdit: {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        if (!ok)
            throw UsageError{
                QStringLiteral("--set %1=%2: the item is a number; give a whole number from %3 to %4")
                    .arg(code, text)
                    .arg(std::numeric_limits<int>::min())
                    .arg(std::numeric_limits<int>::max())};
        return [&card, key, value] { card.texts.insert(key, QString::number(value)); };
    }
    case ControlKind::Combo:
        if (DateItemCodes.contains(code))
            checkDateItemValue(dateItemList(code, card.bigDate), code, text);
        break;
    default:
        break;
    }
    return [&card, key, text] { card.texts.insert(key, text); };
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
int printProof(PrintPlan& plan, const CardTexts& texts, const QString& picName,
               QPageLayout::Orientation orientation, PdfFilePrinter* pdf) {
    const CardPicture picture = loadCardPicture(picName);
    const QString problem = cardPictureProblem(picture, QStringLiteral("the card picture does not exist: "),
                                               QStringLiteral("the card picture is not a readable JPEG: "));
    if (!problem.isEmpty()) {
        say(stderr, QStringLiteral("no proof printed: ") + problem);
        return 1;
    }
    try {
        PrintDevice& printer = Printer();
        printer.CheckReady();
        plan.PrintSheet(printer, orientation, CardPlacement::Active(), texts, picture.image);
        // Printed once the printer has finished it.
        waitForJobs(printer);
        if (pdf)
            pdf->Finish();
    } catch (const std::exception& error) {
        say(stderr, QStringLiteral("no proof printed: ") + QString::fromUtf8(error.what()));
        return 1;
    }
    say(stdout, QStringLiteral("printed a proof"));
    return 0;
}

// --date: every date item filled from one date, as the window's "用作婚期" does.
std::function<void()> weddingDateSetter(Card& card, const QString& text) {
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw UsageError{
            QStringLiteral("--date %1: give a date as YYYY-MM-DD, such as 2030-05-01").arg(text)};
    if (LunarDateCode(date) == 0)
        throw UsageError{QStringLiteral("--date %1: the lunar calendar covers the years %2 to %3 only")
                             .arg(text)
                             .arg(LunarFirstYear)
                             .arg(LunarLastYear)};
    return [&card, date] {
        for (const auto& [code, dateText] : weddingDateTexts(date, card.bigDate))
            card.setWording(code, dateText);
    };
}

// After a --set of a date item, the date items on the card must tell one real date:
// the Gregorian day exists, and the lunar month and day and the weekday are that
// day's. Otherwise a card would print a wedding on two different days.
void checkDateItems(const Card& card) {
    const auto number = [&card](const QString& code) -> std::optional<int> {
        const std::optional<QString> text = card.printedText(code);
        return text ? dateItemNumber(code, *text) : std::nullopt;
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
        const std::optional<QString> text = card.printedText(item.code);
        if (text && item.number && number(item.code) != item.number)
            throw UsageError{
                QStringLiteral("the date items disagree: the date is %1, so %2 would be \"%3\", not \"%4\"; "
                               "--date %1 fills every date item")
                    .arg(date.toString(Qt::ISODate), item.code, item.text, *text)};
    }
}

// The lunar items of today are blank when the clock lies outside the calendar's years.
void warnOfBlankLunarItems(const Card& card) {
    const QDate today = DM->CurrentDateTime(QString()).date();
    if (LunarDateCode(today) != 0)
        return;
    QStringList blank;
    for (const QString& code : {QStringLiteral("NMOON"), QStringLiteral("NDAY")}) {
        if (const std::optional<QString> text = card.printedText(code); text && text->isEmpty())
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
    const QString whose =
        problem.guest.isEmpty()
            ? QStringLiteral("item %1 (\"%2\")").arg(problem.item, quotedValue(problem.text))
            : QStringLiteral("item %1, guest \"%2\"").arg(problem.item, quotedValue(problem.guest));
    if (problem.kind == CardTextProblem::Kind::MissingCharacters)
        return QStringLiteral("%1: no installed font has the character(s) %2, which would print as boxes")
            .arg(whose, problem.detail);
    return whose + QStringLiteral(": ") + problem.detail;
}

// Prints the batch on the current printer, driven by the event loop until the printing system has
// settled every card (or, without `follow`, holds every card), telling on stderr how many the printer
// finished. The exit status: 0 when every card printed (or was taken), 1 when printing failed.
int printBatch(PrintPlan& plan, const CardTexts& texts, const QString& guestItem, const QStringList& names,
               QPageLayout::Orientation orientation, PdfFilePrinter* pdf, bool follow) {
    BatchRun::Options options;
    options.follow = follow;
    // Without a window to cancel it, a printer that finishes nothing for five minutes ends the batch.
    options.giveUpMs = 5 * 60 * 1000;
    BatchRun run(Printer(), plan, texts, guestItem, names, orientation, CardPlacement::Active(), options);
    QEventLoop loop;
    BatchResult result;
    int told = 0;
    QObject::connect(&run, &BatchRun::progress, &run, [&] {
        if (Printer().SentCount() >= 0 && follow && run.printedCount() != told) {
            told = run.printedCount();
            say(stderr, QStringLiteral("已完成 %1/%2").arg(told).arg(run.cardCount()));
        }
    });
    QObject::connect(&run, &BatchRun::finished, &loop, [&](const BatchResult& ended) {
        result = ended;
        loop.quit();
    });
    run.start();
    if (!run.isDone())
        loop.exec();

    const qsizetype printed = result.cardsThat(CardOutcome::Printed).size();
    const qsizetype held = result.cardsThat(CardOutcome::Sent).size();
    if (!result.stopped()) {
        try {
            if (pdf)
                pdf->Finish();
        } catch (const std::exception& error) {
            // A PDF file is written whole or not at all.
            say(stderr,
                QStringLiteral("printing failed after 0 card(s): %1").arg(QString::fromUtf8(error.what())));
            return 1;
        }
        if (held > 0)
            say(stdout, QStringLiteral("sent %1 card(s)").arg(held + printed));
        else
            say(stdout, QStringLiteral("printed %1 card(s)").arg(printed));
        return 0;
    }
    const QString name = names.value(result.card);
    say(stderr, QStringLiteral("printing failed%1 after %2 card(s): %3")
                    .arg(name.isEmpty() ? QString() : QStringLiteral(" at guest ") + quotedValue(name))
                    .arg(pdf ? 0 : printed + held)
                    .arg(result.reason));
    if (pdf)
        return 1;
    // A card the printer had started may be on paper: it is named, never sent again. A card still
    // held by the printing system will print.
    for (const int started : result.cardsThat(CardOutcome::MayHavePrinted))
        say(stderr, QStringLiteral("the card%1 may have printed; look at the printer")
                        .arg(names.at(started).isEmpty()
                                 ? QString()
                                 : QStringLiteral(" of guest ") + quotedValue(names.at(started))));
    if (held > 0)
        say(stderr,
            QStringLiteral("%1 card(s) before it are still waiting at the printer and will print").arg(held));
    return 1;
}

struct PrintJob {
    QStringList guests;
    QList<std::function<void()>> settings;
    std::unique_ptr<PrintDevice> printer;
    PdfFilePrinter* pdf = nullptr;
};

} // namespace

QString pdfOutputProblem(const QString& output) {
    try {
        checkOutputPath(output, QString());
    } catch (const UsageError& error) {
        return error.message;
    }
    return QString();
}

QString printCommandUsage() {
    return QStringLiteral(
        "qingjian print [--home DIR] [--template TITLE] [--guest NAME]... [--guests FILE [--guest-column "
        "N|NAME]]\n"
        "               [--date YYYY-MM-DD] [--set CODE=TEXT]... [--proof] (--pdf FILE | --printer NAME\n"
        "               [--paper card|SHEET] [--no-wait])\n"
        "  Prints cards without a window. The program starts as usual (settings, database, the remembered\n"
        "  template or TITLE, today's date and the remembered wording), then --date fills every date item\n"
        "  (year, month and day, the lunar month and day, the weekday) from one wedding date, as the\n"
        "  calendar's \"用作婚期\" does, each --set puts TEXT into the item CODE (a date item takes\n"
        "  an entry of its list, and the date items must then tell one real date), and one card is\n"
        "  printed per guest, the guest's name going into the item YQR.\n"
        "  Without a guest one card is printed. --guests reads one name per line (GBK or UTF-8; lines end\n"
        "  at CR LF, LF or CR; blank lines are skipped), or a .csv or .xlsx table (its first sheet): the\n"
        "  column --guest-column gives, by number from 1 or by its header, else the one headed 姓名, 名字,\n"
        "  受邀人, 宾客 or 亲友, else the first; the header row and empty cells are skipped. --guest names\n"
        "  come first. --pdf writes every card\n"
        "  as one page of FILE, at the template's card size; --printer prints each card as a job on that\n"
        "  print queue, and waits until CUPS has settled every job, telling \"已完成 N/M\" on stderr: it\n"
        "  says \"printed\" only when the printer has finished every card. --no-wait ends once CUPS holds\n"
        "  every card, and says \"sent\". A card the printer had started when printing failed may be on\n"
        "  paper: it is named, and never sent again.\n"
        "  --paper NAME (with --printer) feeds each card on a standard sheet of the printer, such as A4,\n"
        "  Letter or iso_a4_210x297mm, the card at its top-left corner, neither centred nor scaled;\n"
        "  without it the template's sheet, else the card's own size. A printer that does not list the\n"
        "  paper gets no card (exit status 2); --paper card sends the card's own size to it anyway.\n"
        "  --proof prints one card for plain paper instead: the card picture at the card's size with the\n"
        "  texts over it, for at most one guest; held over a real card, it shows where the texts land.\n"
        "  Every card is checked first: each text must lie on the card at a printable size, and every\n"
        "  character must be in an installed font.\n"
        "  Exit status: 0 when every card was printed (or sent, with --no-wait), 1 when printing failed\n"
        "  or a card was cancelled, aborted or lost at the printer, 2 when the command was\n"
        "  wrong (unknown template, printer or item code, unreadable or empty guests file, a text off the\n"
        "  card or with a character no font has, an output on the program's own files): nothing is\n"
        "  printed then.");
}

int runPrintCommand(const QStringList& arguments, const ArgumentBytes& bytes) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption home(QStringLiteral("home"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption templateOption(QStringLiteral("template"), QString(), QStringLiteral("TITLE"));
    const QCommandLineOption guest(QStringLiteral("guest"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption guests(QStringLiteral("guests"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption guestColumn(QStringLiteral("guest-column"), QString(), QStringLiteral("N|NAME"));
    const QCommandLineOption set(QStringLiteral("set"), QString(), QStringLiteral("CODE=TEXT"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption printerOption(QStringLiteral("printer"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption proof(QStringLiteral("proof"));
    const QCommandLineOption noWait(QStringLiteral("no-wait"));
    const QCommandLineOption dateOption(QStringLiteral("date"), QString(), QStringLiteral("YYYY-MM-DD"));
    parser.addOptions({home, templateOption, guest, guests, guestColumn, set, pdf, printerOption, proof,
                       noWait, dateOption});
    const QCommandLineOption paperOption(QStringLiteral("paper"), QString(), QStringLiteral("NAME"));
    parser.addOption(paperOption);

    StderrResponder responder;
    const ScopedResponder answering(&responder);

    try {
        if (!parser.parse(arguments))
            throw UsageError{parser.errorText()};
        if (!parser.positionalArguments().isEmpty())
            throw UsageError{QStringLiteral("unexpected argument: ") + parser.positionalArguments().first()};
        if (parser.isSet(pdf) == parser.isSet(printerOption))
            throw UsageError{QStringLiteral("give exactly one of --pdf FILE and --printer NAME")};
        // A file name that lost bytes in decoding would name another file.
        for (const QCommandLineOption* option : {&guests, &pdf}) {
            for (const QString& name : parser.values(*option)) {
                if (const QString problem = bytes.fileNameProblem(option->names().first(), name);
                    !problem.isEmpty())
                    throw UsageError{problem};
            }
        }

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

        // The window's start-up, without a window: the product configuration is read
        // before connecting, then the template list, the remembered template or TITLE.
        SystemInfomation.AppPath = programFolder();
        DM->ConnectConfigured(ProductConfig::load(SystemInfomation.AppPath + ProductConfigFileName));
        if (!DM->Connected())
            return 1; // the data module has said why

        const TemplateTables tables;
        QList<TemplateRow> list;
        try {
            list = tables.readTemplateList();
        } catch (const DatabaseError& error) {
            qWarning("the template list cannot be read: %s", error.what());
            DM->ShowMessageBox(TemplateListFailedText + databaseProblem(error), 0);
            return 1;
        }
        qsizetype listed = -1;
        if (parser.isSet(templateOption)) {
            const QString title = parser.value(templateOption);
            for (qsizetype i = 0; listed < 0 && i < list.size(); ++i)
                if (list.at(i).Title == title)
                    listed = i;
            if (listed < 0)
                throw UsageError{QStringLiteral("unknown template: ") + title};
        } else {
            // A word stored by hand where the position belongs opens the first template.
            const int n = settingToInt(
                ReadSetting(QString(), SettingKeys::MainSection, SettingKeys::DefaultTemplate, 0), 0);
            if (n >= 0 && n < list.size())
                listed = n;
        }
        if (listed < 0)
            throw UsageError{QStringLiteral("no template is open; name one with --template")};
        // Everything of the template is read once, here.
        TemplateRow templateRow;
        std::vector<TemplateItemRow> rows;
        try {
            const int TabID = list.at(listed).TabID;
            if (!tables.readTemplate(TabID, templateRow))
                throw DatabaseError(QStringLiteral("模板 %1 不存在").arg(TabID).toStdString());
            rows = tables.readPrintItems(TabID);
        } catch (const DatabaseError& error) {
            qWarning("cannot open template %d: %s", list.at(listed).TabID, error.what());
            DM->ShowMessageBox(TemplateOpenFailedText + databaseProblem(error), 0);
            if (!parser.isSet(templateOption))
                throw UsageError{QStringLiteral("no template is open; name one with --template")};
            throw std::runtime_error(
                ("the template cannot be opened: " + parser.value(templateOption)).toStdString());
        }
        ActiveTemplate = templateRow.opened();
        const TemplatePrintValues values = templateRow.printValues();
        PrintPlan plan(rows);
        Card card = openCard(rows, plan);

        PrintJob job;
        if (parser.isSet(dateOption))
            job.settings.append(weddingDateSetter(card, parser.value(dateOption)));
        QStringList dateItemsSet;
        for (const QString& assignment : parser.values(set)) {
            const qsizetype equals = assignment.indexOf(QLatin1Char('='));
            if (equals <= 0)
                throw UsageError{QStringLiteral("--set needs CODE=TEXT: ") + assignment};
            const QString code = assignment.left(equals);
            const TemplateItemRow* row = card.item(code);
            if (!row)
                throw UsageError{QStringLiteral("unknown item code: ") + code};
            job.settings.append(itemSetter(card, *row, code, assignment.mid(equals + 1)));
            if (DateItemCodes.contains(code))
                dateItemsSet << code;
        }
        job.guests = parser.values(guest);
        for (const QString& name : std::as_const(job.guests)) {
            if (trimBlanks(name).isEmpty())
                throw UsageError{
                    QStringLiteral("no guests: --guest \"%1\" gives no name").arg(quotedValue(name))};
        }
        if (parser.isSet(guestColumn) && !parser.isSet(guests))
            throw UsageError{QStringLiteral("--guest-column needs --guests FILE")};
        if (parser.isSet(guests))
            job.guests += readGuests(parser.value(guests), parser.isSet(guestColumn)
                                                               ? std::optional(parser.value(guestColumn))
                                                               : std::nullopt);
        if (parser.isSet(proof) && job.guests.size() > 1)
            throw UsageError{QStringLiteral("--proof prints one card; give at most one guest")};

        // A guest's name goes into the card's guest item; a card without it would
        // be printed for nobody.
        const TemplateItemRow* guestRow = card.item(QStringLiteral("YQR"));
        const bool guestItemPrints = guestRow && Card::kindOf(*guestRow) == ControlKind::Combo &&
                                     card.printedText(QStringLiteral("YQR"));
        if (!job.guests.isEmpty() && !guestItemPrints)
            throw UsageError{
                QStringLiteral("the template \"%1\" has no visible guest item YQR (a drop-down box), "
                               "so the guests' names would not be printed")
                    .arg(values.title)};
        const QString guestItem = job.guests.isEmpty() ? QString() : Card::codeOf(*guestRow);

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
        const bool sendCardAnyway = parser.value(paperOption).trimmed() == CardPaperWord;
        if (parser.isSet(paperOption)) {
            if (parser.isSet(pdf))
                throw UsageError{QStringLiteral("--paper chooses a printer's paper; a PDF page is the card")};
            ActiveTemplate.Sheet = sendCardAnyway ? QString() : parser.value(paperOption).trimmed();
        }

        for (const std::function<void()>& apply : std::as_const(job.settings))
            apply();
        if (!dateItemsSet.isEmpty())
            checkDateItems(card);
        if (!parser.isSet(dateOption))
            warnOfBlankLunarItems(card);
        struct RestorePrinter {
            std::unique_ptr<PrintDevice> previous;
            ~RestorePrinter() { SetPrinter(std::move(previous)); }
        } restorePrinter{SetPrinter(std::move(job.printer))};

        const QPageLayout::Orientation orientation =
            ActiveTemplate.HV ? QPageLayout::Landscape : QPageLayout::Portrait;
        // No card goes on paper the printer does not list, unless --paper card says to send it anyway.
        setCardPaper(Printer(), orientation, CardPlacement::Active());
        if (const QString problem = paperRefusal(Printer(), sendCardAnyway); !problem.isEmpty())
            throw UsageError{problem};
        // Every card is gone through before the first one is printed: a name off the
        // card or printed as boxes would be a card wasted, and a guest left out.
        {
            const QList<CardTextProblem> problems = checkCards(
                plan, Printer(), card.texts, guestItem, job.guests, orientation, CardPlacement::Active());
            if (!problems.isEmpty())
                throw UsageError{
                    describeProblem(problems.first()) +
                    (problems.size() > 1
                         ? QStringLiteral(" (and %1 more such problem(s))").arg(problems.size() - 1)
                         : QString())};
        }
        if (parser.isSet(proof)) {
            CardTexts texts = card.texts;
            if (!guestItem.isEmpty())
                texts.insert(guestItem, job.guests.first());
            return printProof(plan, texts, templateRow.PicName, orientation, job.pdf);
        }
        // Without guests, one card for nobody in particular.
        const QStringList names = job.guests.isEmpty() ? QStringList{QString()} : job.guests;
        return printBatch(plan, card.texts, guestItem, names, orientation, job.pdf, !parser.isSet(noWait));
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
