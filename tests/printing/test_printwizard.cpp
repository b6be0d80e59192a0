// The single-print wizard: what it shows, stores, sets up and prints, on a
// recording printer, with the wizard shown but never run as a modal loop.
#include "AppState.h"
#include "CalibrationRecord.h"
#include "CardPicture.h"
#include "CardPreview.h"
#include "Controls.h"
#include "FakeCupsQueues.h"
#include "ItemScrollBox.h"
#include "PrinterSetup.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "TEmbedPrintEdit.h"
#include "TestSupport.h"
#include "TfrmDZPrint.h"
#include "TypedLimits.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {
// Most tests open the wizard on this template, which init() inserts with known values. Tests that
// need an ID without a row use 999 instead.
constexpr int Tab = 60;
const QString Title = QStringLiteral("测试请柬");

// A template row as the wizard stores it: the columns it writes.
struct StoredRow {
    // The members stand in the order in which storedRow() lists its values, because the struct is
    // filled by position. Adding or moving a member here means changing that list too. Four
    // neighbouring ints would swap without any compiler error.
    int width, height, left, top;
    // Kept as a QVariant so that a test can read the column as a whole number or as a double. A
    // zoom worked out by calibration, such as 6.3, would lose its decimal in an int.
    QVariant zoom;
    QString printer;
    int hv;
};

// Reads the row from the database anew on every call, so a test sees what the wizard really wrote
// and not what its controls or ActiveTemplate hold.
StoredRow storedRow(int tabId = Tab) {
    Query row;
    row.Open(QStringLiteral("select * from ModList where TabID=%1").arg(tabId));
    return {row.FieldByName("Width").toInt(), row.FieldByName("Height").toInt(),
            row.FieldByName("Left").toInt(),  row.FieldByName("Top").toInt(),
            row.FieldByName("Zoom"),          row.FieldByName("sDefPrinter").toString(),
            row.FieldByName("HV").toInt()};
}

// Every template row as text, to see that nothing was written.
QStringList allRows() {
    // The columns are named in a fixed order and the rows sorted by TabID, so two calls give equal
    // lists as long as none of these nine columns changed. PicName, Version and Sheet are not
    // selected, so a change to one of them alone does not show up in a comparison.
    Query rows;
    rows.Open(
        "select TabID, Title, Width, Height, Left, Top, Zoom, sDefPrinter, HV from ModList order by TabID");
    QStringList texts;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QStringList cells;
        // The bound must equal the number of columns in the select above. The cells are fetched by
        // position, so a column added there is compared only when this count grows with it.
        for (int i = 0; i < 9; ++i)
            cells << rows.Field(i).toString();
        texts << cells.join('|');
    }
    return texts;
}

// Renders each paper form as its name and size, so that comparing a list from before a print with
// one from after shows a form added, removed, renamed or resized. A changed imageable area alone
// is not seen, which is why paperSetup() checks that separately.
QStringList formsList() {
    QStringList texts;
    for (const PaperFormInfo& form : PaperForms())
        texts << QStringLiteral("%1 %2x%3").arg(form.Name).arg(form.Size.width()).arg(form.Size.height());
    return texts;
}

// Flattens the global ActiveTemplate into one string, so a test can take it before an action and
// compare it afterwards. The copy is needed because ActiveTemplate is changed in place by a print.
// Its Sheet member is not part of the text; standardSheet() checks that one directly.
QString activeTemplateText() {
    const TActiveTemplate& t = ActiveTemplate;
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7x%8")
        .arg(t.TabID)
        .arg(t.Left)
        .arg(t.Top)
        .arg(t.Zoom)
        .arg(t.sDefPrinter)
        .arg(t.HV)
        .arg(t.CardSizeMm.width())
        .arg(t.CardSizeMm.height());
}
} // namespace

// Every test follows the same path: init() builds a database, a fake print queue and a recording
// printer, openWizard() shows the wizard on them, and the test works its controls by name. The
// outcome is then read in four places: the jobs of the recorder, the messages kept by the scripted
// dialogs, the ModList row, and the global ActiveTemplate.
class TestPrintWizard : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before and cleanup() after every single data row, not just once per test
    // function. Each row therefore starts with a new database, printer and dialog script, and may
    // change them freely.
    void init();
    void cleanup();

    // Qt Test pairs slots by name: the one ending in _data fills a table, and the slot without
    // that ending runs once per row and reads it with QFETCH. The column names and types in both
    // must match, and renaming one slot without the other breaks the pair.
    void zoomPrintsAsTypedAndStoresRounded_data();
    void zoomPrintsAsTypedAndStoresRounded();
    void zoomFieldTakesThreeCharacters_data();
    void zoomFieldTakesThreeCharacters();
    void paperSetup_data();
    void paperSetup();
    void nudges_data();
    void nudges();
    void keys_data();
    void keys();
    void orientationRoundTrip_data();
    void orientationRoundTrip();
    void untouchedValuesStayStored_data();
    void untouchedValuesStayStored();
    void boxLimits_data();
    void boxLimits();
    void templatePrinter_data();
    void templatePrinter();
    void missingTemplateRow();
    void saveFailureStillPrints();
    void printerErrorLeavesWizardOpen();
    void refusedValues_data();
    void refusedValues();
    void illustrations_data();
    void illustrations();
    void previewFollowsTheValuesOnScreen_data();
    void previewFollowsTheValuesOnScreen();
    void proofPrintsTheCardOverItsPicture();
    void proofWithoutItsPicture_data();
    void proofWithoutItsPicture();
    void calibration_data();
    void calibration();
    void calibrationOnlyOnTheChosenPrinter();
    void noPrinterChosen_data();
    void noPrinterChosen();
    void offsetStep_data();
    void offsetStep();
    void paperThePrinterDoesNotList_data();
    void paperThePrinterDoesNotList();
    void standardSheet();

private:
    // A wizard for template tabId, shown as the main window shows it.
    TfrmDZPrint& openWizard(int tabId = Tab) {
        // The new wizard is constructed before the assignment destroys the one before it, so for a
        // moment both exist on the same surface. Calling this again is how tests check what a
        // later wizard reads back. A reference or control pointer taken from the earlier wizard
        // must not be used after that.
        wizard = std::make_unique<TfrmDZPrint>(surface.get());
        // The ID is set after construction and before show(), so the wizard can look up its row
        // only from here on. For an ID without a row, its message has already been given by the
        // time this function returns.
        wizard->TemplateID = tabId;
        wizard->show();
        return *wizard;
    }
    template <typename T> T* control(const QString& name) {
        T* found = wizard->findChild<T*>(name);
        // QTEST_ASSERT ends the program when no child has this name and type. QVERIFY cannot be
        // used here, because it returns without a value and this function must return a pointer.
        // Callers can therefore use the result without a check.
        QTEST_ASSERT(found);
        return found;
    }
    void typeZoom(const QString& text) {
        auto* zoom = control<QLineEdit>("edtZoom");
        // Clearing first makes the keys replace the old value instead of adding to it. The text
        // then arrives key by key, so the field's own limits on typing apply, which setText()
        // might pass over. An empty text sends no keys and leaves the field empty, as the "zoom
        // empty" row needs.
        zoom->clear();
        QTest::keyClicks(zoom, text);
    }
    void clickPrint() { QTest::mouseClick(control<QPushButton>("btnPrint"), Qt::LeftButton); }
    // The card in the wizard's preview.
    const PreviewPage& previewPage() { return control<CardPreview>("pPreview")->page(); }

    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<TestDataModule> module;
    std::unique_ptr<ScriptedDialogs> dialogs;
    // CUPS is a fake: the recorder is the default queue, and no real queue changes.
    std::unique_ptr<FakeCupsQueues> cups;
    std::unique_ptr<ItemScrollBox> box;
    std::unique_ptr<TEmbedPrintEdit> surface;
    // Borrowed from scoped, which takes over the printer in init(). The pointer is good only until
    // cleanup() resets scoped, and init() sets it anew for the next row.
    RecordingPrinter* recorder = nullptr;
    std::unique_ptr<ScopedPrinter> scoped;
    // Declared last, because it is built on surface, which in turn is built on box. Members are
    // destroyed in reverse order, so even without cleanup() the wizard would go before the things
    // it uses.
    std::unique_ptr<TfrmDZPrint> wizard;
};

void TestPrintWizard::init() {
    // The steps depend on each other. The database is created in this folder, the rows need the
    // connection, and surface needs box. The printer must be in place before a test opens a
    // wizard.
    folder = std::make_unique<TempProgramFolder>();
    module = std::make_unique<TestDataModule>();
    QVERIFY(module->connect(*folder));
    dialogs = std::make_unique<ScriptedDialogs>();
    cups = std::make_unique<FakeCupsQueues>();
    // This row is the baseline the expected values rest on: a card of 240 × 170 mm, no offsets,
    // zoom 6, landscape (HV 1), and the recorder as its printer. Changing a value here shifts
    // expected positions and paper sizes in most tests below.
    execSql(QStringLiteral("insert into ModList (TabID, Title, Width, Height, Left, Top, Zoom, sDefPrinter, "
                           "PicName, HV) values (%1, '%2', 240, 170, 0, 0, 6, 'recorder', '', 1)")
                .arg(Tab)
                .arg(Title));
    // One item at print position (300, 300): at 600 dpi and zoom 6 it prints at
    // X = 597 + 2 × 29.
    execSql(QStringLiteral(
                "insert into ModItems (TabID, Note, Text, x1, y1, x2, y2, Width, Height, hidden, "
                "FontName, FontSize) values (%1, 'YQR', '受邀人', 300, 300, 0, 0, 80, 20, 0, '宋体', 14)")
                .arg(Tab));
    box = std::make_unique<ItemScrollBox>();
    auto* guest = new QLineEdit;
    // The object name equals the Note of the item inserted above, which ties this field to that
    // item. The item's own Text differs on purpose from what is typed here, and
    // previewFollowsTheValuesOnScreen() expects the typed name on the card.
    guest->setObjectName("YQR");
    guest->setText("张三");
    box->adopt(guest);
    surface = std::make_unique<TEmbedPrintEdit>(box.get(), Tab);
    auto owned = std::make_unique<RecordingPrinter>();
    // The plain pointer has to be taken before the move on the next line, after which owned is
    // empty.
    recorder = owned.get();
    scoped = std::make_unique<ScopedPrinter>(std::move(owned));
    // ActiveTemplate is global and outlives a test, so it is put back to the values of the
    // inserted row. Without this, offsets or a zoom from an earlier print would remain. Members
    // not listed, Sheet among them, go back to their defaults.
    ActiveTemplate = {Tab, 0, 0, 6.0, QStringLiteral("recorder"), true, QSizeF(240, 170)};
}

void TestPrintWizard::cleanup() {
    // Torn down in the reverse order of init(): the wizard before the surface it was given, the
    // surface before its box, the module with the database before the folder that holds it.
    // Resetting an empty pointer does nothing, so an init() that stopped early at its QVERIFY is
    // no problem here.
    wizard.reset();
    scoped.reset();
    surface.reset();
    box.reset();
    cups.reset();
    dialogs.reset();
    module.reset();
    folder.reset();
}

void TestPrintWizard::zoomPrintsAsTypedAndStoresRounded_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("x");
    // Worked for zoom 5.6: 300 × 62500 / 31.0 = 604838.7, rounded to 604839, divided by 1000 and
    // rounded to 605. The factor 6.25 is 600 dpi over 96. A larger zoom gives a larger divisor and
    // so a position further to the left.
    QTest::addColumn<int>("stored");
    // 300 × 6.25 × 10000 / (25.4 + zoom), rounded, / 1000, rounded, + 58.
    QTest::newRow("5.6 prints finer than 6, stored as 6") << "5.6" << 605 + 58 << 6;
    QTest::newRow("6") << "6" << 597 + 58 << 6;
    // A tie goes to the even neighbour: 6.5 becomes 6 and 7.5 becomes 8. Rounding halves up would
    // give 7 for this row, so the two ties together tell the two ways apart.
    QTest::newRow("6.5 is stored as 6, the even one") << "6.5" << 588 + 58 << 6;
    QTest::newRow("7.5 is stored as 8, the even one") << "7.5" << 570 + 58 << 8;
}

void TestPrintWizard::zoomPrintsAsTypedAndStoresRounded() {
    QFETCH(QString, typed);
    QFETCH(int, x);
    QFETCH(int, stored);
    openWizard();
    QCOMPARE(control<QLineEdit>("edtZoom")->text(), QString("6"));
    typeZoom(typed);

    clickPrint();

    // The wizard was shown with show() and not exec(), so the result code and the visibility are
    // the only signs that it closed as accepted.
    QCOMPARE(wizard->result(), int(QDialog::Accepted));
    QVERIFY(!wizard->isVisible());
    QCOMPARE(recorder->jobs.size(), 1);
    QCOMPARE(recorder->jobs[0].texts.size(), 1);
    QCOMPARE(recorder->jobs[0].texts[0].x, x);
    // The typed zoom and the stored one part here. The running program goes on with the exact
    // number, 5.6 for instance, while the row keeps the rounded 6.
    QCOMPARE(ActiveTemplate.Zoom, typed.toDouble());
    QCOMPARE(storedRow().zoom.toDouble(), double(stored));
    QVERIFY(dialogs->shown.isEmpty());

    // A second wizard reads the row again, so it shows the rounded zoom and not the typed one that
    // ActiveTemplate still holds.
    openWizard();
    QCOMPARE(control<QLineEdit>("edtZoom")->text(), QString::number(stored));
}

void TestPrintWizard::zoomFieldTakesThreeCharacters_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("decimals") << "5.6"
                              << "5.6";
    // The keys are taken one at a time, so the field keeps "12." and drops the 5 that would be the
    // fourth character. The sign and the point count towards the three, as the next row shows with
    // "-2.".
    QTest::newRow("a fourth character is refused") << "12.5"
                                                   << "12.";
    QTest::newRow("negative") << "-2.5"
                              << "-2.";
    QTest::newRow("letters are refused") << "a1b"
                                         << "1";
}

void TestPrintWizard::zoomFieldTakesThreeCharacters() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    openWizard(999); // the design values stay
    // The design value has four characters, and a stored 1000 is also shown whole in
    // untouchedValuesStayStored(). The limit of three thus holds for typing and not for values the
    // program puts in the field.
    QCOMPARE(control<QLineEdit>("edtZoom")->text(), QString("5.60"));
    typeZoom(typed);
    QCOMPARE(control<QLineEdit>("edtZoom")->text(), shown);
}

void TestPrintWizard::paperSetup_data() {
    QTest::addColumn<QString>("setting"); // empty: not in Setting.ini
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Form sizes are in thousandths of a millimetre: a card of 240 × 170 mm gives 240000 by 170000
    // in portrait, and the two swapped in landscape. A default QSize is invalid, which the test
    // takes to mean that no form may change.
    QTest::addColumn<QSize>("form"); // invalid: the forms are left alone
    QTest::newRow("no setting, landscape: the card's height is the paper's width")
        << "" << true << 240 << 170 << QSize(170000, 240000);
    QTest::newRow("no setting, portrait") << "" << false << 240 << 170 << QSize(240000, 170000);
    QTest::newRow("True, portrait, card size changed in the wizard")
        << "True" << false << 200 << 150 << QSize(200000, 150000);
    QTest::newRow("False: no form is touched") << "False" << true << 240 << 170 << QSize();
}

void TestPrintWizard::paperSetup() {
    QFETCH(QString, setting);
    QFETCH(bool, landscape);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, form);
    if (!setting.isEmpty())
        QVERIFY(WriteSetting(QString(), SettingKeys::MainSection, SettingKeys::AutoPaper, setting));
    // Taken before the wizard opens, so that a form touched while it opens or while the values are
    // set would show up as well as one touched by the print.
    const QStringList formsBefore = formsList();
    openWizard();
    // The orientation is chosen on screen in every row, so the expected form depends on the button
    // clicked here and not on the HV 1 that init() stored.
    control<QRadioButton>(landscape ? "chkHPrint" : "chkVPrint")->click();
    control<QSpinBox>("edtWidth")->setValue(width);
    control<QSpinBox>("edtHeight")->setValue(height);

    clickPrint();

    if (form.isValid()) {
        const QList<PaperFormInfo> forms = PaperForms();
        const auto named = std::find_if(forms.begin(), forms.end(),
                                        [](const PaperFormInfo& info) { return info.Name == Title; });
        // The form is found by the template's title. The check must come before the next line,
        // which reads through the iterator and would be undefined if no form had that name.
        QVERIFY(named != forms.end());
        QCOMPARE(named->Size, form);
        // This QRect is built from two corners, so its right and bottom equal the form's width and
        // height exactly. Building it from a point and a size would put them one lower, and the
        // comparison would fail.
        QCOMPARE(named->ImageableArea, QRect(QPoint(0, 0), QPoint(form.width(), form.height())));
    } else {
        QCOMPARE(formsList(), formsBefore);
    }
    QCOMPARE(recorder->jobs.size(), 1);
    QCOMPARE(recorder->jobs[0].orientation, landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The job's paper size is the card's width by height in both orientations. Only the form has
    // its sides swapped for landscape, so the two must not be compared with each other.
    QCOMPARE(recorder->jobs[0].paperMm, QSizeF(width, height));
    QCOMPARE(ActiveTemplate.HV, landscape);
    const StoredRow row = storedRow();
    QCOMPARE(row.hv, landscape ? 1 : 0);
    QCOMPARE(QSize(row.width, row.height), QSize(width, height));
}

// The labels step only inside 0 to 100000: left and up stop at 0, right and down at 100000. The
// box itself may hold a negative offset, and a click to the left leaves -5 as it is instead of
// lifting it to 0.
void TestPrintWizard::nudges_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("left at 1") << "bsSkinStdLabel6"
                               << "←左："
                               << "edtLeft" << 1 << 0;
    QTest::newRow("left at 0 stays") << "bsSkinStdLabel6"
                                     << "←左："
                                     << "edtLeft" << 0 << 0;
    QTest::newRow("left below 0 stays") << "bsSkinStdLabel6"
                                        << "←左："
                                        << "edtLeft" << -5 << -5;
    QTest::newRow("right at 99999") << "bsSkinStdLabel8"
                                    << ":右→"
                                    << "edtLeft" << 99999 << 100000;
    QTest::newRow("right at 100000 stays") << "bsSkinStdLabel8"
                                           << ":右→"
                                           << "edtLeft" << 100000 << 100000;
    QTest::newRow("up at 0 stays") << "bsSkinStdLabel7"
                                   << "↑上："
                                   << "edtTop" << 0 << 0;
    QTest::newRow("up at 7") << "bsSkinStdLabel7"
                             << "↑上："
                             << "edtTop" << 7 << 6;
    QTest::newRow("down at 99999") << "bsSkinStdLabel9"
                                   << ":下↓"
                                   << "edtTop" << 99999 << 100000;
    QTest::newRow("down at 100000 stays") << "bsSkinStdLabel9"
                                          << ":下↓"
                                          << "edtTop" << 100000 << 100000;
}

void TestPrintWizard::nudges() {
    QFETCH(QString, label);
    QFETCH(QString, caption);
    QFETCH(QString, edit);
    QFETCH(int, before);
    QFETCH(int, after);
    openWizard();
    auto* clickable = control<ClickableLabel>(label);
    QCOMPARE(clickable->text(), caption);
    control<QSpinBox>(edit)->setValue(before);
    // A spin box clamps what it is given to its range. This confirms that the starting value was
    // really taken, since a clamped one could make the check after the click pass or fail for the
    // wrong reason.
    QCOMPARE(control<QSpinBox>(edit)->value(), before);
    QTest::mouseClick(clickable, Qt::LeftButton);
    QCOMPARE(control<QSpinBox>(edit)->value(), after);
}

void TestPrintWizard::keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("prints");
    QTest::newRow("F5 prints, stores and closes") << int(Qt::Key_F5) << true;
    QTest::newRow("Esc closes and leaves everything") << int(Qt::Key_Escape) << false;
}

void TestPrintWizard::keys() {
    QFETCH(int, key);
    QFETCH(bool, prints);
    // Both copies are taken before the wizard opens, so the Esc row proves that neither opening
    // the wizard, nor editing its values, nor closing it changes the row or ActiveTemplate.
    const QString activeBefore = activeTemplateText();
    const QStringList rowsBefore = allRows();
    openWizard();
    // Every value is changed away from what is stored: both offsets, the zoom and the orientation.
    // A value that Esc wrongly stored, or that F5 forgot, therefore shows up.
    control<QSpinBox>("edtLeft")->setValue(12);
    control<QSpinBox>("edtTop")->setValue(7);
    typeZoom("5.6");
    control<QRadioButton>("chkVPrint")->click();

    // The key goes to the field being typed in; the wizard sees it first.
    QTest::keyClick(control<QSpinBox>("edtLeft")->findChild<QLineEdit*>(), Qt::Key(key));

    QVERIFY(!wizard->isVisible());
    // QDialog::Accepted is 1 and Rejected is 0, the same as for a dialog run with exec(). The code
    // says which way the wizard closed, while being hidden only says that it did.
    QCOMPARE(wizard->result(), int(prints ? QDialog::Accepted : QDialog::Rejected));
    if (prints) {
        QCOMPARE(recorder->jobs.size(), 1);
        QCOMPARE(recorder->jobs[0].orientation, QPageLayout::Portrait);
        const StoredRow row = storedRow();
        QCOMPARE(row.left, 12);
        QCOMPARE(row.top, 7);
        QCOMPARE(row.zoom.toInt(), 6);
        QCOMPARE(row.hv, 0);
        QCOMPARE(ActiveTemplate.Left, 12);
        QCOMPARE(ActiveTemplate.Top, 7);
        QCOMPARE(ActiveTemplate.Zoom, 5.6);
        QVERIFY(!ActiveTemplate.HV);
    } else {
        QVERIFY(recorder->jobs.isEmpty());
        QCOMPARE(allRows(), rowsBefore);
        QCOMPARE(activeTemplateText(), activeBefore);
    }
}

void TestPrintWizard::orientationRoundTrip_data() {
    QTest::addColumn<int>("hv");
    QTest::addColumn<QPageLayout::Orientation>("orientation");
    QTest::newRow("portrait, HV 0") << 0 << QPageLayout::Portrait;
    QTest::newRow("landscape, HV 1") << 1 << QPageLayout::Landscape;
}

// The wizard shows the stored orientation, F5 prints with it and stores it as it was.
void TestPrintWizard::orientationRoundTrip() {
    QFETCH(int, hv);
    QFETCH(QPageLayout::Orientation, orientation);
    execSql(QStringLiteral("update ModList set HV=%1 where TabID=%2").arg(hv).arg(Tab));
    const QStringList rowsBefore = allRows();
    // The second round opens on the row that the first one stored. A print that flipped the
    // orientation while saving could pass one round by its job alone, but the next wizard would
    // then show the wrong button.
    for (int round = 1; round <= 2; ++round) {
        openWizard();
        QCOMPARE(control<QRadioButton>("chkHPrint")->isChecked(), hv == 1);
        QCOMPARE(control<QRadioButton>("chkVPrint")->isChecked(), hv == 0);

        // The key is sent to the wizard itself here, whereas keys() sends it to a field inside. F5
        // has to work with either.
        QTest::keyClick(wizard.get(), Qt::Key_F5);

        QCOMPARE(wizard->result(), int(QDialog::Accepted));
        // The recorder keeps its jobs across both wizards, so the count equals the round, and
        // last() is the job just printed.
        QCOMPARE(recorder->jobs.size(), round);
        QCOMPARE(recorder->jobs.last().orientation, orientation);
        QCOMPARE(ActiveTemplate.HV, hv == 1);
        QCOMPARE(storedRow().hv, hv);
        // The whole row must come back unchanged, not only HV. With zoom 6 and an installed
        // printer stored, saving has nothing to round or clear.
        QCOMPARE(allRows(), rowsBefore);
    }
}

void TestPrintWizard::untouchedValuesStayStored_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    // The rows with an empty text are inside the limits and print. The others must be refused with
    // the stored number named in the message. Widths and heights may run from 10 to 2000 and
    // offsets from -100000 to 100000, so 1200 passes and 5 does not.
    QTest::addColumn<QString>("refused"); // "" prints, else part of the message

    QTest::newRow("Width 1200") << "Width"
                                << "1200"
                                << "";
    QTest::newRow("Left -100000") << "Left"
                                  << "-100000"
                                  << "";
    // An untouched 5.6 stays 5.6 in the row, although the same number typed by the user is stored
    // as 6. Rounding belongs to typing, so merely printing must not alter a zoom with a decimal.
    QTest::newRow("Zoom 5.6 as stored") << "Zoom"
                                        << "5.6"
                                        << "";
    QTest::newRow("Width 5") << "Width"
                             << "5"
                             << "请柬宽度(Width，毫米)“5”无法打印：应在 10 到 2000 之间";
    QTest::newRow("Height 2500") << "Height"
                                 << "2500"
                                 << "请柬高度(Height，毫米)“2500”无法打印：应在 10 到 2000 之间";
    QTest::newRow("Top 100001") << "Top"
                                << "100001"
                                << "上下偏移(Top)“100001”无法打印：应在 -100000 到 100000 之间";
    QTest::newRow("Left -250000") << "Left"
                                  << "-250000"
                                  << "左右偏移(Left)“-250000”无法打印";
    QTest::newRow("Zoom 1000") << "Zoom"
                               << "1000"
                               << "缩放参数(Zoom)“1000”无法打印";
}

// A stored value the user does not touch is shown as it is and stays as it is
// stored: F5 prints with it, or, outside the limits of printing, names it and
// prints and stores nothing.
void TestPrintWizard::untouchedValuesStayStored() {
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QString, refused);
    // The column name goes straight into the statement, and below it also forms the control's
    // name: "Width" leads to edtWidth. A new row in the table therefore needs a column that has a
    // box of that name.
    execSql(QStringLiteral("update ModList set %1=%2 where TabID=%3").arg(column, stored).arg(Tab));
    const QStringList rowsBefore = allRows();
    openWizard();
    const QString shown =
        column == "Zoom" ? control<QLineEdit>("edtZoom")->text() : control<QSpinBox>("edt" + column)->text();
    // The box must show the stored number even when it lies outside the limits. A Width of 5
    // raised to 10 on screen would be printed and stored as 10 without the user having asked for
    // it.
    QCOMPARE(shown, stored);

    QTest::keyClick(wizard.get(), Qt::Key_F5);

    QCOMPARE(allRows(), rowsBefore);
    if (refused.isEmpty()) {
        QVERIFY(dialogs->shown.isEmpty());
        QCOMPARE(recorder->jobs.size(), 1);
        QVERIFY(!wizard->isVisible());
    } else {
        QCOMPARE(dialogs->shown.size(), 1);
        QVERIFY2(dialogs->shown[0].text.contains(refused), qPrintable(dialogs->shown[0].text));
        QVERIFY(recorder->jobs.isEmpty());
        QVERIFY(wizard->isVisible());
    }
}

void TestPrintWizard::boxLimits_data() {
    // The rows come from a shared header and must supply the columns field, typed and value that
    // boxLimits() fetches. A limit changed there changes what is expected here.
    addTypedLimitRows();
}

// What the user types stays within the limits that the designer and printing have.
void TestPrintWizard::boxLimits() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, value);
    openWizard();
    QCOMPARE(typedValue(control<QSpinBox>(field), typed), value);
}

void TestPrintWizard::templatePrinter_data() {
    QTest::addColumn<QString>("stored");
    // The index in the printer list, where the recorder is the only entry: 0 is the recorder and
    // -1 means nothing is selected. Names are matched exactly, so "Recorder" does not select
    // "recorder".
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("storedAfter");
    QTest::newRow("installed") << "recorder" << 0 << "recorder";
    QTest::newRow("not installed") << "办公室打印机" << -1 << "";
    QTest::newRow("letter case differs") << "Recorder" << -1 << "";
}

void TestPrintWizard::templatePrinter() {
    QFETCH(QString, stored);
    QFETCH(int, selected);
    QFETCH(QString, storedAfter);
    execSql(QStringLiteral("update ModList set sDefPrinter='%1' where TabID=%2").arg(stored).arg(Tab));
    openWizard();
    auto* printers = control<QComboBox>("edtPrinter");
    QCOMPARE(printers->count(), 1);
    QCOMPARE(printers->currentIndex(), selected);

    clickPrint();

    // Without a selection the card still goes to the current printer, and an empty name replaces
    // the stored one that was not found. noPrinterChosen() covers the other case, where there is
    // no current printer either and nothing is printed.
    QCOMPARE(recorder->jobs.size(), 1); // on the current printer
    QVERIFY(recorder->jobs[0].ended);
    QCOMPARE(storedRow().printer, storedAfter);
}

void TestPrintWizard::missingTemplateRow() {
    const QStringList rowsBefore = allRows();
    openWizard(999);
    QCOMPARE(wizard->windowTitle(), QString("单张打印向导"));
    QCOMPARE(dialogs->texts(), QStringList({"对不起，模版初始化失败!!模版ID：999"}));
    QCOMPARE(dialogs->shown[0].kind, MessageKind::Information);
    QVERIFY(wizard->isVisible());
    // The design values stay and are printed with.
    QCOMPARE(control<QLineEdit>("edtZoom")->text(), QString("5.60"));
    QCOMPARE(control<QSpinBox>("edtWidth")->value(), 240);
    QCOMPARE(control<QSpinBox>("edtHeight")->value(), 170);

    clickPrint();

    QCOMPARE(recorder->jobs.size(), 1);
    QCOMPARE(recorder->jobs[0].texts[0].x, 605 + 58); // zoom 5.6
    QCOMPARE(ActiveTemplate.Zoom, 5.6);
    QCOMPARE(allRows(), rowsBefore);
    // The only message is still the one from opening. Printing has no row to save to, but gives no
    // second message about it.
    QCOMPARE(dialogs->shown.size(), 1);
}

void TestPrintWizard::saveFailureStillPrints() {
    // The trigger makes every update of ModList fail with this text, while reading still works.
    // The wizard therefore opens normally and only the saving breaks. The text must turn up again
    // in the message shown to the user.
    execSql("create trigger refuse_print_values before update on ModList "
            "begin select raise(abort, '模板被锁定'); end");
    const QStringList rowsBefore = allRows();
    openWizard();
    control<QSpinBox>("edtLeft")->setValue(12);

    clickPrint();

    QCOMPARE(dialogs->shown.size(), 1);
    const QString text = dialogs->shown[0].text;
    QVERIFY2(text.startsWith("对不起，模版打印参数保存失败!!\r") && text.contains("模板被锁定"),
             qPrintable(text));
    // The job is printed all the same, with the offset on screen that could not be saved: 312 ×
    // 62500 / 31.4 gives 621, and 58 more make 679.
    QCOMPARE(recorder->jobs.size(), 1);
    QCOMPARE(recorder->jobs[0].texts[0].x, 679); // (300 + 12) at zoom 6
    QVERIFY(!wizard->isVisible());
    QCOMPARE(allRows(), rowsBefore);
}

void TestPrintWizard::printerErrorLeavesWizardOpen() {
    // Makes the recorder fail at the first text, so the error comes after the job has begun. That
    // is why one job is recorded below, marked as aborted.
    recorder->failAtText = 0;
    openWizard();
    control<QSpinBox>("edtLeft")->setValue(5);

    // The handler is called directly and not through a mouse click, because an exception must not
    // pass through Qt's event handling on its way to the test.
    QVERIFY_THROWS_EXCEPTION(PrintError, wizard->btnPrintClick());

    QVERIFY(wizard->isVisible());
    QCOMPARE(recorder->jobs.size(), 1);
    QVERIFY(recorder->jobs[0].aborted);
    QCOMPARE(storedRow().left, 5); // stored before printing
    QCOMPARE(ActiveTemplate.Left, 5);
}

void TestPrintWizard::refusedValues_data() {
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<QString>("says");
    // At zoom -30 the divisor 25.4 + zoom would be -4.6. The other two rows leave text in the
    // field that is no number at all, so they get a different message.
    QTest::newRow("zoom too small") << "-30"
                                    << "缩放参数(Zoom)“-30”无法打印";
    QTest::newRow("zoom no number") << "."
                                    << "不是数字";
    QTest::newRow("zoom empty") << ""
                                << "不是数字";
}

void TestPrintWizard::refusedValues() {
    QFETCH(QString, zoom);
    QFETCH(QString, says);
    const QString activeBefore = activeTemplateText();
    const QStringList rowsBefore = allRows();
    const QStringList formsBefore = formsList();
    openWizard();
    typeZoom(zoom);
    // Confirms that the field took the text. The refusal then has to come from the check made when
    // printing, not from the field turning the keys away.
    QCOMPARE(control<QLineEdit>("edtZoom")->text(), zoom);

    clickPrint();

    QCOMPARE(dialogs->shown.size(), 1);
    QVERIFY2(dialogs->shown[0].text.contains(says), qPrintable(dialogs->shown[0].text));
    QVERIFY(recorder->jobs.isEmpty());
    QVERIFY(wizard->isVisible());
    QCOMPARE(allRows(), rowsBefore);
    QCOMPARE(activeTemplateText(), activeBefore);
    // The forms are compared too, since setting up the paper is part of printing. A refused value
    // has to stop the print before a form is created or changed.
    QCOMPARE(formsList(), formsBefore);
}

void TestPrintWizard::illustrations_data() {
    QTest::addColumn<QString>("small");
    QTest::addColumn<QString>("large");
    QTest::addColumn<QString>("other");
    // Names what is clicked to close the panel: the large picture, the panel itself or its button.
    // The first two rows click the picture that is showing.
    QTest::addColumn<QString>("closer");
    QTest::newRow("landscape, closed by its picture") << "Image1"
                                                      << "imgHX"
                                                      << "imgZX"
                                                      << "imgHX";
    QTest::newRow("portrait, closed by its picture") << "Image2"
                                                     << "imgZX"
                                                     << "imgHX"
                                                     << "imgZX";
    QTest::newRow("closed by the panel") << "Image1"
                                         << "imgHX"
                                         << "imgZX"
                                         << "pImgHelp";
    QTest::newRow("closed by its button") << "Image2"
                                          << "imgZX"
                                          << "imgHX"
                                          << "btnHelpClose";
}

void TestPrintWizard::illustrations() {
    QFETCH(QString, small);
    QFETCH(QString, large);
    QFETCH(QString, other);
    QFETCH(QString, closer);
    openWizard();
    auto* panel = control<QFrame>("pImgHelp");
    QVERIFY(!panel->isVisible());
    // The panel is parked to the left of the wizard as well as being hidden. Opening it has to
    // move it as well as show it, hence the checks on its position and on lying wholly inside the
    // wizard.
    QVERIFY(panel->geometry().right() < 0); // out of sight
    QVERIFY(!control<ClickableLabel>(small)->pixmap().isNull());

    QTest::mouseClick(control<ClickableLabel>(small), Qt::LeftButton);

    QVERIFY(panel->isVisible());
    QCOMPARE(panel->x(), 8);
    QVERIFY(wizard->rect().contains(panel->geometry()));
    QVERIFY(control<ClickableLabel>(large)->isVisible());
    QVERIFY(!control<ClickableLabel>(other)->isVisible());
    QVERIFY(!control<ClickableLabel>(large)->pixmap().isNull());

    QWidget* closing = closer == "pImgHelp" ? panel : control<QWidget>(closer);
    // A null QPoint makes QTest click the middle of the widget. For the panel itself the click
    // goes near its corner instead, since a click in its middle could land on a picture on top of
    // it.
    QTest::mouseClick(closing, Qt::LeftButton, {}, closer == "pImgHelp" ? QPoint(3, 3) : QPoint());
    QVERIFY(!panel->isVisible());
}

void TestPrintWizard::previewFollowsTheValuesOnScreen_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value"); // empty: the control is clicked
    // The difference from the text's place before the change, not a position on the page. Zoom 5.6
    // moves both axes by 605 - 597 = 8, because it scales the item's X and Y alike, while a new
    // card width moves nothing.
    QTest::addColumn<QPoint>("moved");  // dots on the preview page, at 600 dpi
    QTest::addColumn<QSizeF>("card");
    const QSizeF card(240, 170);
    // (300 + 1) × 6.25 × 10000 / 31.4 → 599, one dot past 597 and rounded up.
    QTest::newRow("nudged right") << "bsSkinStdLabel8" << QString() << QPoint(2, 0) << card;
    QTest::newRow("nudged down") << "bsSkinStdLabel9" << QString() << QPoint(0, 2) << card;
    QTest::newRow("left typed") << "edtLeft"
                                << "100" << QPoint(796 - 597, 0) << card;
    QTest::newRow("zoom 5.6, finer") << "edtZoom"
                                     << "5.6" << QPoint(8, 8) << card;
    QTest::newRow("card size") << "edtWidth"
                               << "200" << QPoint(0, 0) << QSizeF(200, 170);
}

// The preview draws the card with the values on screen as they change, before
// anything is stored or printed.
void TestPrintWizard::previewFollowsTheValuesOnScreen() {
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(QPoint, moved);
    QFETCH(QSizeF, card);
    const QStringList rows = allRows();
    const QString active = activeTemplateText();
    openWizard();
    QCOMPARE(previewPage().texts.size(), 1);
    // A copy of the point and not a reference, as the page it comes from is read again after the
    // change and may have been rebuilt by then.
    const QPoint before = previewPage().texts[0].topLeft;
    QCOMPARE(before.y(), 597);
    QCOMPARE(previewPage().texts[0].text, QString("张三"));

    if (value.isEmpty())
        QTest::mouseClick(this->control<ClickableLabel>(control), Qt::LeftButton);
    else if (control == "edtZoom")
        typeZoom(value);
    else
        this->control<QSpinBox>(control)->setValue(value.toInt());

    QCOMPARE(previewPage().texts.size(), 1);
    QCOMPARE(previewPage().texts[0].topLeft - before, moved);
    QCOMPARE(previewPage().cardMm, card);
    QCOMPARE(previewPage().texts[0].color, CardPreview::Ink);
    QVERIFY(recorder->jobs.isEmpty());
    QCOMPARE(allRows(), rows);
    QCOMPARE(activeTemplateText(), active);
}

// 试打 prints one card over its picture with the values on screen, stores nothing
// and leaves the wizard open for the next nudge.
void TestPrintWizard::proofPrintsTheCardOverItsPicture() {
    execSql(QStringLiteral("update ModList set PicName = 'card_landscape.jpg' where TabID = %1").arg(Tab));
    // Gives the printer an offset of 40 dots. The picture has to start at -40 to lie at the
    // paper's corner. Its size follows from the card: 240 / 25.4 × 600 = 5669.3 and 170 / 25.4 ×
    // 600 = 4015.7, so 5669 × 4016 dots.
    recorder->offsetX = 40;
    const QStringList rows = allRows();
    const QString active = activeTemplateText();
    openWizard();
    QVERIFY(control<CardPreview>("pPreview")->notice().isEmpty());
    QCOMPARE(previewPage().pictures.size(), 1);
    auto* proof = control<QPushButton>("btnProof");
    QCOMPARE(proof->text(), QString("试打（普通纸，含底图）"));
    // One step to the right, left unsaved, so the proof can only get it from the screen: the text
    // moves from 597 to 599 before the 58 are added.
    QTest::mouseClick(control<ClickableLabel>("bsSkinStdLabel8"), Qt::LeftButton);

    QTest::mouseClick(proof, Qt::LeftButton);

    QVERIFY(wizard->isVisible());
    QCOMPARE(recorder->jobs.size(), 1);
    const RecordingPrinter::Job& job = recorder->jobs[0];
    QVERIFY(job.ended);
    QCOMPARE(job.orientation, QPageLayout::Landscape);
    QCOMPARE(job.paperMm, QSizeF(240, 170));
    QCOMPARE(job.pictures.size(), 1);
    // 240 × 170 mm at 600 dpi, from the paper's corner; the picture is the card's.
    QCOMPARE(job.pictures[0].rect, QRect(-40, 0, 5669, 4016));
    QCOMPARE(job.pictures[0].size, QSize(768, 544));
    QCOMPARE(job.texts.size(), 1);
    QCOMPARE(job.texts[0].x, 599 + 58); // nudged, not stored
    QCOMPARE(job.texts[0].font.color, QColor(Qt::black));
    QCOMPARE(allRows(), rows);
    QCOMPARE(activeTemplateText(), active);
    QVERIFY(dialogs->shown.isEmpty());
}

void TestPrintWizard::proofWithoutItsPicture_data() {
    QTest::addColumn<QString>("picName");
    // Tells a missing file from an unreadable one. Nothing is written for "gone.jpg", while
    // "bad.jpg" exists with bytes that are no JPEG, and the two get different messages.
    QTest::addColumn<QByteArray>("content"); // written as the picture file when not empty
    QTest::addColumn<QString>("says");
    QTest::newRow("no picture named") << QString() << QByteArray() << ProofPictureMissingText;
    QTest::newRow("no picture file") << "gone.jpg" << QByteArray() << ProofPictureMissingText;
    QTest::newRow("not a JPEG") << "bad.jpg" << QByteArray("GIF89a, not a card")
                                << ProofPictureUnsupportedText;
}

// A proof without its picture would show nothing to hold over a card: the user is
// told and nothing is printed.
void TestPrintWizard::proofWithoutItsPicture() {
    QFETCH(QString, picName);
    QFETCH(QByteArray, content);
    QFETCH(QString, says);
    if (!content.isEmpty())
        folder->writeFile("Img/" + picName, content);
    execSql(QStringLiteral("update ModList set PicName = '%1' where TabID = %2").arg(picName).arg(Tab));
    openWizard();
    // The preview names the full path it looked for. With no picture named, that path is just the
    // Img folder with its closing slash, and the message after the click ends the same way.
    QVERIFY(control<CardPreview>("pPreview")->notice().endsWith(folder->file("Img/" + picName)));
    QCOMPARE(previewPage().texts.size(), 1); // the texts alone

    QTest::mouseClick(control<QPushButton>("btnProof"), Qt::LeftButton);

    QVERIFY(recorder->jobs.isEmpty());
    QCOMPARE(dialogs->texts(), QStringList{says + folder->file("Img/" + picName)});
    QVERIFY(wizard->isVisible());
}

void TestPrintWizard::calibration_data() {
    QTest::addColumn<int>("typedLeft");          // in the box before the sheet is printed, not stored
    QTest::addColumn<bool>("changedMeanwhile");  // by another computer, after the wizard read the row
    // The four numbers are X and Y of cross A, then X and Y of cross B, in millimetres as measured
    // on the sheet. They are compared with the places 20, 20 and 220, 150. Equal errors at both
    // crosses call for an offset, and a changed distance between them calls for another zoom.
    QTest::addColumn<QList<double>>("measured"); // empty: the question is cancelled
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QPoint>("offsets"); // in the boxes afterwards
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("says"); // a part of the last message
    const QList<double> off{21.5, 18, 221.5, 148};
    // The printer puts everything 1.5 mm right of and 2.0 mm above where it belongs: 1.5 / 0.084262
    // = 17.8 units, 2.0 / 0.084262 = 23.7 units.
    QTest::newRow("confirmed") << 0 << false << off << true << QPoint(-18, 24) << "6" << true
                               << "校准后的打印参数：左右偏移 -18，上下偏移 24，缩放参数 6";
    // An exact printer, the sheet printed with the 40 typed (40 × 0.084262 = 3.371 mm): the
    // crosses land 3.371 mm right of their places, and no offset is needed.
    QTest::newRow("from the offsets on screen")
        << 40 << false << QList<double>{23.371, 20, 223.371, 150} << true << QPoint(0, 0) << "6" << true
        << "原来的打印参数：左右偏移 40，上下偏移 0，缩放参数 6";
    // A printer 1 % too large: 31.4 × 1.01 = 31.714, zoom 6.3. What the decimal and the whole offsets
    // leave is shared by the crosses: A lands (−0.03, 0.01) mm off, B (0.06, 0.06) mm.
    QTest::newRow("a zoom with a decimal")
        << 0 << false << QList<double>{20.2, 20.2, 222.2, 151.5} << true << QPoint(-1, 0) << "6.3" << true
        << "校准后的打印参数：左右偏移 -1，上下偏移 0，缩放参数 6.3";
    QTest::newRow("not confirmed") << 0 << false << off << false << QPoint(0, 0) << "6" << false
                                   << "校准后的打印参数";
    QTest::newRow("cancelled") << 0 << false << QList<double>{} << true << QPoint(0, 0) << "6" << false << "";
    QTest::newRow("B above and left of A") << 0 << false << QList<double>{221.5, 148, 21.5, 18} << true
                                           << QPoint(0, 0) << "6" << false << "十字B应在十字A的右下方";
    QTest::newRow("the template changed meanwhile")
        << 0 << true << off << true << QPoint(0, 0) << "6" << false << "模板已被其他电脑修改";
}

// "校准打印位置" prints the sheet on the wizard's printer with the values on screen, keeps them as
// the template's last sheet, asks for the four numbers, and takes over and stores the offsets and
// zoom worked out on confirmation, over the version the wizard read.
void TestPrintWizard::calibration() {
    QFETCH(int, typedLeft);
    QFETCH(bool, changedMeanwhile);
    QFETCH(QList<double>, measured);
    QFETCH(bool, confirmed);
    QFETCH(QPoint, offsets);
    QFETCH(QString, zoom);
    QFETCH(bool, stored);
    QFETCH(QString, says);
    openWizard();
    // The row's version is raised after the wizard has read it, as another computer saving the
    // template would do. The wizard still holds the older number, so its own save must be refused
    // and the boxes must keep their values.
    if (changedMeanwhile)
        execSql(QStringLiteral("update ModList set Version=Version+1 where TabID=%1").arg(Tab));
    const QStringList rows = allRows();
    control<QSpinBox>("edtLeft")->setValue(typedLeft);
    // The replies are laid in before the click, because the wizard asks its questions while the
    // click is being handled. An empty optional stands for cancelling the question about the
    // numbers. The list after it answers the confirmation.
    dialogs->numbers = {measured.isEmpty() ? std::nullopt : std::optional(measured)};
    dialogs->answers = {confirmed};
    auto* button = control<QPushButton>("btnCalibrate");
    QCOMPARE(button->text(), QString("校准打印位置"));

    QTest::mouseClick(button, Qt::LeftButton);

    QVERIFY(wizard->isVisible());
    QCOMPARE(recorder->jobs.size(), 1);
    const RecordingPrinter::Job& job = recorder->jobs[0];
    QVERIFY(job.ended && job.title.endsWith(" 校准"));
    QCOMPARE(job.orientation, QPageLayout::Landscape);
    QCOMPARE(job.paperMm, QSizeF(240, 170));
    // A scale with a tick for each millimetre from 0 to 240 has 241 ticks, the one from 0 to 170
    // has 171, and each cross takes two lines.
    QCOMPARE(job.lines.size(), 241 + 171 + 4); // the two scales' ticks, two crosses
    // Where the crosses belong, offered to start from.
    QCOMPARE(dialogs->numberFields.size(), 1);
    QList<double> offered;
    for (const NumberField& field : dialogs->numberFields[0])
        offered << field.value;
    // The crosses lie 20 mm in from the card's edges: A at (20, 20) and B at (240 - 20, 170 - 20).
    // A user who confirms these numbers unchanged says that the printer is exact.
    QCOMPARE(offered, (QList<double>{20, 20, 220, 150}));
    if (!says.isEmpty())
        QVERIFY2(dialogs->texts().last().contains(says), qPrintable(dialogs->texts().join("\n")));
    // If nothing was stored, the box keeps what the user had typed instead of going back to the
    // value in the row.
    QCOMPARE(control<QSpinBox>("edtLeft")->value(), stored ? offsets.x() : typedLeft);
    QCOMPARE(control<QSpinBox>("edtTop")->value(), offsets.y());
    QCOMPARE(control<QLineEdit>("edtZoom")->text(), zoom);
    // The sheet is kept with the values it was printed with, measured or not.
    const std::optional<CalibrationSheetRecord> sheet = readCalibrationSheet(folder->path(), Tab);
    QVERIFY(sheet);
    QCOMPARE(QPoint(sheet->Left, sheet->Top), QPoint(typedLeft, 0));
    // The record is written when the sheet is printed and marked as used only once its result has
    // been stored. Cancelled, refused and unconfirmed runs leave it unused.
    QCOMPARE(sheet->Used, stored);
    if (stored) {
        const StoredRow row = storedRow();
        QCOMPARE(QPoint(row.left, row.top), offsets);
        QCOMPARE(row.zoom.toDouble(), zoom.toDouble());
        QCOMPARE(QPoint(ActiveTemplate.Left, ActiveTemplate.Top), offsets);
        QCOMPARE(ActiveTemplate.Zoom, zoom.toDouble());
        // A print from the wizard afterwards keeps the zoom's decimal.
        clickPrint();
        // In the 6.3 row this shows that a zoom set by calibration counts as untouched. Had the
        // user typed 6.3, the print would have stored 6.
        QCOMPARE(storedRow().zoom.toDouble(), zoom.toDouble());
    } else {
        QCOMPARE(allRows(), rows);
        QCOMPARE(QPoint(ActiveTemplate.Left, ActiveTemplate.Top), QPoint(0, 0));
    }
}

// Without a printer chosen in the wizard no sheet is printed, not even on the current printer.
void TestPrintWizard::calibrationOnlyOnTheChosenPrinter() {
    openWizard();
    // Only the wizard's box is cleared, and the recorder remains the current printer. An ordinary
    // print would fall back on it, as templatePrinter() shows, but a sheet measures one particular
    // printer and must not go to another.
    control<QComboBox>("edtPrinter")->setCurrentIndex(-1);
    dialogs->numbers = {QList<double>{21.5, 18, 221.5, 148}};
    dialogs->answers = {true};

    QTest::mouseClick(control<QPushButton>("btnCalibrate"), Qt::LeftButton);

    QVERIFY(recorder->jobs.isEmpty());
    QCOMPARE(dialogs->texts(), QStringList{TfrmDZPrint::CalibrateNoPrinterText});
    // The scripted numbers are still waiting, so the wizard stopped before its question and not
    // merely before printing.
    QCOMPARE(dialogs->numbers.size(), 1); // never asked
}

void TestPrintWizard::noPrinterChosen_data() {
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("said");
    QTest::newRow("two installed, none chosen")
        << QStringList{"Office_A4", "Card_Printer"}
        << "对不起，没有选定打印机，请柬没有打印!\r请先在“选择打印机”中选择打印机。已安装的打印机：Office_"
           "A4、Card_Printer";
    QTest::newRow("none installed") << QStringList{}
                                    << "对不起，没有选定打印机，请柬没有打印!\r没有安装打印机";
}

// F5 with no printer chosen prints nothing and says so once, naming the box to choose one in as it is
// captioned, and the printers there are.
void TestPrintWizard::noPrinterChosen() {
    QFETCH(QStringList, installed);
    QFETCH(QString, said);
    recorder->printers = installed;
    // Leaves the program without a current printer. Clearing the wizard's box alone would not be
    // enough, because the card would then go to the current one.
    recorder->index = -1;
    openWizard();
    control<QComboBox>("edtPrinter")->setCurrentIndex(-1);

    clickPrint();

    QVERIFY(recorder->jobs.isEmpty());
    QCOMPARE(dialogs->texts(), QStringList{said});
    QVERIFY(wizard->isVisible());
    if (!installed.isEmpty()) {
        // The caption is read from the label itself, so the message and the label cannot drift
        // apart: renaming the box without changing the message makes this fail.
        const QString caption = control<QLabel>("lblPrinter")->text().chopped(1); // without its colon
        QVERIFY2(said.contains("“" + caption + "”"), qPrintable(caption));
    }
}

void TestPrintWizard::offsetStep_data() {
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<QString>("step");
    // 254 / (96 × (25.4 + zoom)) mm.
    QTest::newRow("6") << "6"
                       << "1 = 0.084 mm"; // 254 / 3014.4 = 0.08426
    QTest::newRow("20") << "20"
                        << "1 = 0.058 mm"; // 254 / 4358.4 = 0.05828
    QTest::newRow("-10") << "-10"
                         << "1 = 0.172 mm"; // 254 / 1478.4 = 0.17181
    // A lone minus sign is what the field holds for a moment while a negative zoom is being typed.
    // The label goes blank then instead of showing a step for a zoom that is not there.
    QTest::newRow("no number") << "-"
                               << "";
}

// Beside the offset boxes: what one step moves the print by at the zoom on screen.
void TestPrintWizard::offsetStep() {
    QFETCH(QString, zoom);
    QFETCH(QString, step);
    openWizard();
    auto* label = control<QLabel>("lblOffsetStep");
    // Checked before typing, so the label must be filled when the wizard opens. The step agrees
    // with the printed positions: one unit is 62.5 / 31.4 = 1.99 dots at 600 dpi, which is 0.084
    // mm.
    QCOMPARE(label->text(), QString("1 = 0.084 mm")); // the stored zoom 6

    typeZoom(zoom);

    QCOMPARE(label->text(), step);
}

void TestPrintWizard::paperThePrinterDoesNotList_data() {
    QTest::addColumn<bool>("send");
    QTest::newRow("stopped, as by default") << false;
    QTest::newRow("sent anyway") << true;
}

// Before the card, a printer that does not list its paper makes the wizard ask whether to send it
// anyway, with stopping as the default; a card is sent only on a yes, which is not asked again for that
// printer and paper. A stop is asked again.
void TestPrintWizard::paperThePrinterDoesNotList() {
    QFETCH(bool, send);
    // Filled by position: whether the paper fits, the problem in words, the sizes the printer
    // offers by name and by media name, and the card's own size as text. The two lists run in
    // parallel, so A4 and its media name share an index.
    recorder->paperFit = {
        false,
        QStringLiteral("打印机“recorder”不能使用 240×170 毫米的请柬纸（它只支持 A4、Letter）。"),
        {"A4", "Letter"},
        {"iso_a4_210x297mm", "na_letter_8.5x11in"},
        QStringLiteral("240×170 毫米")};
    dialogs->answers = {send};
    openWizard();
    clickPrint();
    QCOMPARE(dialogs->shown.size(), 1);
    // This kind of question has stopping as its default, so pressing Enter without reading does
    // not send the card.
    QCOMPARE(dialogs->shown[0].kind, MessageKind::CautiousConfirmation);
    QVERIFY2(dialogs->shown[0].text.startsWith(recorder->paperFit.problem),
             qPrintable(dialogs->shown[0].text));
    QCOMPARE(recorder->jobs.size(), send ? 1 : 0);
    QCOMPARE(wizard->isVisible(), !send);

    // A new wizard for the same printer and paper. After a yes there is no second question and a
    // second job is printed, so the consent outlives the wizard that asked. After a no the
    // question comes again and the count of jobs stays at 0.
    openWizard();
    clickPrint();
    QCOMPARE(dialogs->shown.size(), send ? 1 : 2);
    QCOMPARE(recorder->jobs.size(), send ? 2 : 0);
}

// The paper list offers the card's own size and the printer's sizes; a sheet chosen is stored with the
// template and printed on. A sheet stored for another printer stays listed.
void TestPrintWizard::standardSheet() {
    recorder->paperFit.offered = {"A4", "Letter"};
    recorder->paperFit.offeredMedia = {"iso_a4_210x297mm", "na_letter_8.5x11in"};
    openWizard();
    auto* paper = control<QComboBox>("edtPaper");
    // The card's own size comes first, followed by the two sizes offered by the printer. Index 1
    // is therefore A4.
    QCOMPARE(paper->count(), 3);
    QCOMPARE(paper->itemText(0), TfrmDZPrint::CardOwnPaperText);
    QCOMPARE(paper->currentIndex(), 0);
    paper->setCurrentIndex(1);
    clickPrint();
    QCOMPARE(recorder->jobs.size(), 1);
    // The media name is kept, not the "A4" shown in the list. The next wizard has to find the
    // entry again from that name and show it as A4.
    QCOMPARE(ActiveTemplate.Sheet, QStringLiteral("iso_a4_210x297mm"));
    Query row;
    row.Open(QStringLiteral("select Sheet from ModList where TabID=%1").arg(Tab));
    QCOMPARE(row.Field(0).toString(), QStringLiteral("iso_a4_210x297mm"));
    openWizard();
    QCOMPARE(control<QComboBox>("edtPaper")->currentText(), QStringLiteral("A4"));

    execSql(QStringLiteral("update ModList set Sheet='jis_b5_182x257mm' where TabID=%1").arg(Tab));
    openWizard();
    // The stored sheet is none of the printer's sizes, so it is added as a fourth entry. It
    // appears under its media name, since this printer supplies no other name for it. Dropping it
    // would silently change the template's paper at the next print.
    QCOMPARE(control<QComboBox>("edtPaper")->count(), 4);
    QCOMPARE(control<QComboBox>("edtPaper")->currentText(), QStringLiteral("jis_b5_182x257mm"));
}

// Supplies main() with the application object that widgets need before they can be created. The
// include after it brings in the generated code for the class above, which is needed because
// Q_OBJECT is used in a source file and not in a header.
QTEST_MAIN(TestPrintWizard)
#include "test_printwizard.moc"
