/*
 * Runs the calibrate command, which works in two separate runs: one prints a sheet with crosses,
 * the other takes where the crosses landed and stores corrected offsets and zoom. The runs meet
 * only in the template's sheet record, which the first writes just before printing and the second
 * reads, computes from and then marks as used. Options are checked before the program folder is
 * locked and the database opened, so a wrong command touches neither. Failures travel as
 * exceptions to the end of runCalibrateCommand, where their type decides the exit status.
 */
#include "CalibrateCommand.h"

#include "AppState.h"
#include "Calibration.h"
#include "CalibrationRecord.h"
#include "CupsPrinter.h"
#include "Dialogs.h"
#include "PaperCheck.h"
#include "PrintBatch.h"
#include "PrintCommand.h"
#include "Printer.h"
#include "ProductConfig.h"
#include "Program.h"
#include "ProgramFiles.h"
#include "Settings.h"
#include "TDM.h"
#include "TEmbedPrintEdit.h"
#include "TemplateTables.h"
#include "TemplateVersion.h"

#include <QCommandLineParser>
#include <QLockFile>
#include <cmath>
#include <cstdio>

namespace {

// A problem with what was asked: reported in one line, nothing printed or stored.
struct UsageError {
    // Shown after the command's name, so it carries no prefix of its own. The type does not derive
    // from std::exception and needs its own catch clause.
    QString message;
};

// The text is passed as an argument and not as the format, so a percent sign in a title or file
// name is printed as it is.
void say(FILE* stream, const QString& line) {
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
}

// XA,YA,XB,YB: four numbers of millimetres.
void readMeasurements(const QString& text, double (&measured)[4]) {
    // Fills the array as it goes, so after a throw it may be partly written; the caller gives up
    // then. An empty part, as in "1,,2,3", is kept by split and fails as a number.
    const QStringList parts = text.split(QLatin1Char(','));
    const UsageError wrong{
        QStringLiteral(
            "--measured %1: give four numbers of millimetres, XA,YA,XB,YB, such as 21.5,18,221.5,148")
            .arg(text)};
    if (parts.size() != 4)
        throw wrong;
    for (int i = 0; i < 4; ++i) {
        bool isNumber = false;
        measured[i] = parts.at(i).trimmed().toDouble(&isNumber);
        if (!isNumber || !std::isfinite(measured[i]) || measured[i] < 0)
            throw wrong;
    }
}

// The printer the sheet goes to: a PDF file or the named print queue, never another.
std::unique_ptr<PrintDevice> chosenPrinter(const std::optional<QString>& pdf, const QString& queue,
                                           const QSizeF& cardMm) {
    // The caller has made sure that exactly one of the file and the queue was given, so queue is
    // not looked at when there is a file.
    if (pdf) {
        if (const QString problem = pdfOutputProblem(*pdf); !problem.isEmpty())
            throw UsageError{problem};
        return std::make_unique<PdfFilePrinter>(*pdf, cardMm);
    }
    auto system = std::make_unique<CupsPrinter>();
    // The name has to match exactly, case included. A name not in the list gives -1 and is refused
    // rather than replaced by a default printer.
    const int position = int(system->Printers().indexOf(queue));
    if (position < 0)
        throw UsageError{QStringLiteral("unknown printer: ") + queue};
    system->SetPrinterIndex(position);
    return system;
}

// The sheet of the template that a measurement may be worked out from: the last one printed, not used
// yet, printed at the version the template is at now. Throws UsageError otherwise.
CalibrationSheetRecord measurableSheet(const TemplateRow& row) {
    // The record is found by the template's TabID, so renaming a template does not lose its sheet.
    const std::optional<CalibrationSheetRecord> sheet =
        readCalibrationSheet(SystemInfomation.AppPath, row.TabID);
    if (!sheet)
        throw UsageError{
            QStringLiteral("模板“%1”还没有打印过校准纸，请先用 --sheet 打印一张，再量出它上面的十字。")
                .arg(row.Title)};
    // Once its result is stored, a sheet no longer shows how the template prints now.
    if (sheet->Used)
        throw UsageError{QStringLiteral("模板“%1”最后一张校准纸的测量结果已经保存过了，不能再用一次；"
                                        "请用 --sheet 重新打印一张校准纸。")
                             .arg(row.Title)};
    // The crosses show the error of the values the sheet was printed with. If the template was
    // saved since, a result worked out from them would overwrite that change.
    if (sheet->Version != row.Version)
        throw UsageError{
            // The first arg call fills %1 and %2 in one pass, so a title that contains a percent
            // sign and a digit is not filled in again by that call. TemplateChanged is not thrown
            // here; it only supplies the text about who changed the template.
            QStringLiteral(
                "模板“%1”在打印校准纸之后被修改过%2，这张校准纸已不能用（纸上是版本 %3，模板现为版本 %4）；"
                "请用 --sheet 重新打印一张校准纸。")
                .arg(row.Title, TemplateChanged(readTemplateVersion(row.TabID)).writer())
                .arg(sheet->Version)
                .arg(row.Version)};
    return *sheet;
}

} // namespace

// The exit statuses in this text are the ones runCalibrateCommand returns, so the two have to
// change together.
QString calibrateCommandUsage() {
    return QStringLiteral(
        "qingjian calibrate [--home DIR] --template TITLE --sheet (--pdf FILE | --printer NAME [--paper "
        "NAME])\n"
        "qingjian calibrate [--home DIR] --template TITLE --measured XA,YA,XB,YB\n"
        "  Finds the template's print offsets and zoom on one sheet of plain paper of the card's size.\n"
        "  --sheet prints the sheet with the template's offsets and zoom: cross A belongs 20 mm right of\n"
        "  and below the paper's top-left corner, cross B 20 mm left of and above its bottom-right corner,\n"
        "  millimetre scales run along the top and left edges, and a line names the offsets, zoom and\n"
        "  template version it is printed with. The program folder's Calibration.json keeps them, for\n"
        "  the template's last sheet.\n"
        "  --measured takes where the centres of A and B landed, in millimetres from the paper's left and\n"
        "  top edges, works out from the sheet's values the offsets and the zoom (one decimal) that put\n"
        "  them where they belong, stores them in the template and prints the old and new values and the\n"
        "  error left. A sheet is measured once, and only while the template is as it was printed.\n"
        "  --paper NAME prints the sheet on the printer's standard sheet NAME, as qingjian print --paper\n"
        "  prints the cards (card: on the card's own size though the printer does not list it).\n"
        "  Exit status: 0 when done, 1 when printing or storing failed, 2 when the command was wrong\n"
        "  (a window holds the program folder, unknown template or printer, numbers that cannot be a\n"
        "  sheet's, no sheet printed for the template, its sheet already measured or the template\n"
        "  changed since it was printed): nothing is printed or stored then.");
}

// Goes from the cheap checks to the lasting effects: options, settings, lock, database, template,
// and only then a sheet or a stored result. Status 2 means the command has to be changed, status 1
// that the work itself failed.
int runCalibrateCommand(const QStringList& arguments, const ArgumentBytes& bytes) {
    QCommandLineParser parser;
    // Without this, -sheet would be read as the short options s, h, e, e and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption home(QStringLiteral("home"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption templateOption(QStringLiteral("template"), QString(), QStringLiteral("TITLE"));
    const QCommandLineOption sheet(QStringLiteral("sheet"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption printerOption(QStringLiteral("printer"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption measuredOption(QStringLiteral("measured"), QString(),
                                            QStringLiteral("XA,YA,XB,YB"));
    parser.addOptions({home, templateOption, sheet, pdf, printerOption, measuredOption});
    const QCommandLineOption paperOption(QStringLiteral("paper"), QString(), QStringLiteral("NAME"));
    parser.addOption(paperOption);

    // Both stand outside the try block, so they are still in place while the data module is
    // destroyed and while the catch clauses run.
    StderrResponder responder;
    const ScopedResponder answering(&responder);

    try {
        // parse only reports a failure, where process would print its own message and end the
        // program, so the error keeps this command's form and status.
        if (!parser.parse(arguments))
            throw UsageError{parser.errorText()};
        if (!parser.positionalArguments().isEmpty())
            throw UsageError{QStringLiteral("unexpected argument: ") + parser.positionalArguments().first()};
        if (!parser.isSet(templateOption))
            throw UsageError{QStringLiteral("name the template with --template TITLE")};
        // The two are equal when both are given and also when neither is, so one comparison
        // refuses both cases. The next check does the same for --pdf and --printer.
        if (parser.isSet(sheet) == parser.isSet(measuredOption))
            throw UsageError{QStringLiteral("give exactly one of --sheet and --measured XA,YA,XB,YB")};
        if (parser.isSet(sheet) && parser.isSet(pdf) == parser.isSet(printerOption))
            throw UsageError{QStringLiteral("--sheet needs exactly one of --pdf FILE and --printer NAME")};
        // A file name that lost bytes in decoding would name another file.
        for (const QString& name : parser.values(pdf)) {
            // An option may be repeated and value() then takes the last one, but here each given
            // name is checked.
            if (const QString problem = bytes.fileNameProblem(QStringLiteral("pdf"), name);
                !problem.isEmpty())
                throw UsageError{problem};
        }
        if (parser.isSet(measuredOption) && (parser.isSet(pdf) || parser.isSet(printerOption)))
            throw UsageError{QStringLiteral("--measured prints nothing; leave out --pdf and --printer")};
        // --printer together with --measured has been refused above, so --paper gets past here
        // only with a sheet for a print queue.
        if (parser.isSet(paperOption) && !parser.isSet(printerOption))
            throw UsageError{QStringLiteral("--paper chooses the paper of --sheet --printer NAME")};
        const bool sendCardAnyway = parser.value(paperOption).trimmed() == CardPaperWord;
        double measured[4] = {};
        if (parser.isSet(measuredOption))
            readMeasurements(parser.value(measuredOption), measured);
        if (const QString problem = SettingsFileProblem(); !problem.isEmpty())
            throw UsageError{QStringLiteral("the settings cannot be read: ") + problem};

        const SettingsReadOnlyScope readOnlySettings;
        TDM dataModule;
        // Printing a sheet changes nothing in the database, so it is opened for reading only;
        // --measured has to store its result.
        dataModule.setOpenReadOnly(parser.isSet(sheet));
        DM = &dataModule;
        // Declared after dataModule and therefore destroyed before it, on a return as well as on a
        // throw: DM never points at a data module that is already gone.
        struct ClearDataModule {
            ~ClearDataModule() { DM = nullptr; }
        } clearDataModule;
        // A window would print and store with the values it read before.
        QLockFile lock(programFolder() + InstanceLockFileName);
        // The lock is held until the try block is left, so it covers the printing or storing as
        // well as the reading.
        if (!lockProgramFolder(lock))
            return 2;

        // Has to be set before the next line, which builds the configuration's path from it; the
        // sheet records are read and written under it too.
        SystemInfomation.AppPath = programFolder();
        DM->ConnectConfigured(ProductConfig::load(SystemInfomation.AppPath + ProductConfigFileName));
        if (!DM->Connected())
            return 1; // the data module has said why

        const TemplateTables tables;
        const QString title = parser.value(templateOption);
        // Once found is true the || skips the rest, so row keeps the first template with this
        // title that could be read, and a later one of the same title does not overwrite it.
        TemplateRow row;
        bool found = false;
        for (const TemplateRow& listed : tables.readTemplateList())
            found = found || (listed.Title == title && tables.readTemplate(listed.TabID, row));
        if (!found)
            throw UsageError{QStringLiteral("unknown template: ") + title};
        const TemplatePrintValues values = row.printValues();
        ActiveTemplate = row.opened();
        // The sheet goes on the paper the cards go on: a shift of the sheet's is a shift of theirs.
        if (parser.isSet(paperOption))
            ActiveTemplate.Sheet = sendCardAnyway ? QString() : parser.value(paperOption).trimmed();
        // Takes no arguments, so ActiveTemplate has to be filled and its Sheet replaced before
        // this call.
        const CardPlacement placement = CardPlacement::Active();

        if (parser.isSet(sheet)) {
            std::unique_ptr<PrintDevice> printer =
                chosenPrinter(parser.isSet(pdf) ? std::optional(parser.value(pdf)) : std::nullopt,
                              parser.value(printerOption), values.cardSizeMm);
            // The paper is set first because paperRefusal judges the printer as it is now set up.
            // A refusal comes before the record and the print, so it leaves both undone and the
            // status is 2.
            setCardPaper(*printer, row.HV ? QPageLayout::Landscape : QPageLayout::Portrait, placement);
            if (const QString problem = paperRefusal(*printer, sendCardAnyway); !problem.isEmpty())
                throw UsageError{problem};
            try {
                // Comes before the record: if it throws, the record of the previous sheet stays as
                // it was and that sheet can still be measured.
                printer->CheckReady();
                // Kept before it prints: a measurement of it is then worked out from its values.
                recordCalibrationSheet(SystemInfomation.AppPath, row.TabID,
                                       calibrationSheetRecord(placement, row.Version));
                printCalibrationSheet(*printer, row.HV ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      placement, row.Version);
                // Done once the printer has finished it: a sheet it refuses is said before anything
                // is measured on it.
                waitForJobs(*printer);
                // Only the PDF device has this step; for a print queue the cast gives null. It
                // stands inside the try block so that a failure is reported with status 1 and the
                // success line is not printed.
                if (auto* file = dynamic_cast<PdfFilePrinter*>(printer.get()))
                    file->Finish();
            } catch (const std::exception& error) {
                say(stderr,
                    QStringLiteral("no calibration sheet printed: ") + QString::fromUtf8(error.what()));
                return 1;
            }
            say(stdout, QStringLiteral("printed the calibration sheet of \"%1\"").arg(title));
            return 0;
        }

        // A copy that can be changed, because it is written back below with Used set.
        CalibrationSheetRecord sheetRecord = measurableSheet(row);
        // The starting values come from the record of the printed sheet, since those are what the
        // crosses on the paper were placed with.
        const CardPlacement printed = placementOf(sheetRecord);
        QString problem;
        // An empty result means that the numbers cannot come from such a sheet; problem then says
        // why, and nothing has been stored.
        const std::optional<Calibration> result = calibrateSheet(printed, measured, &problem);
        if (!result)
            throw UsageError{problem};
        try {
            // The version goes along because another program may save the template after
            // measurableSheet compared it. That case arrives as TemplateChanged, with status 1, as
            // the command itself was right.
            storeCalibration(row.TabID, sheetRecord.Version, result->settings);
        } catch (const TemplateChanged& changed) {
            say(stderr, QStringLiteral("qingjian calibrate: nothing stored: the template \"%1\" was changed "
                                       "meanwhile%2; print a new sheet")
                            .arg(title, changed.writer()));
            return 1;
        }
        // Reported before the sheet is marked, so the new values are shown even if the marking
        // then fails.
        say(stdout, calibrationReport(printSettingsOf(printed), *result));
        // After the values are stored: should this fail, the template's new version still refuses the
        // sheet a second time.
        sheetRecord.Used = true;
        // Has its own handler because the general one below would not tell that the new values are
        // already in the template.
        try {
            recordCalibrationSheet(SystemInfomation.AppPath, row.TabID, sheetRecord);
        } catch (const std::exception& error) {
            say(stderr,
                QStringLiteral("qingjian calibrate: the new values are stored, but the sheet could not be "
                               "marked as measured: ") +
                    QString::fromUtf8(error.what()));
            return 1;
        }
        return 0;
    } catch (const UsageError& error) {
        say(stderr, QStringLiteral("qingjian calibrate: ") + error.message);
        // Reached for wrong options, an unknown template or printer, a paper that is refused and a
        // sheet that cannot be measured.
        return 2;
    } catch (const PrintValueError& error) {
        // Stands before the general clause because the first clause that matches is taken, and
        // these errors are to end with status 2 and not 1.
        say(stderr, QStringLiteral("qingjian calibrate: ") + QString::fromUtf8(error.what()));
        return 2;
    } catch (const std::exception& error) {
        say(stderr, QStringLiteral("qingjian calibrate: ") + QString::fromUtf8(error.what()));
        return 1;
    }
}
