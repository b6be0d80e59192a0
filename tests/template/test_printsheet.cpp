// Printing a card: positions in printer dots, the texts each control kind gives,
// and the print job around them, on a recording printer.
#include "AppState.h"
#include "Clock.h"
#include "Controls.h"
#include "ItemScrollBox.h"
#include "TEmbedPrintEdit.h"
#include "TemplateTables.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <algorithm>

namespace {
constexpr int Tab = 60;

// One item row of the test template.
void addRow(const QString& note, int x1, int y1, int fontSize = 12, bool bold = false) {
    execSql(QStringLiteral("insert into ModItems (TabID, Note, Text, x1, y1, x2, y2, Width, Height, hidden, "
                           "FontName, FontSize, FontBold) values (%1, '%2', '标签', %3, %4, 0, 0, 80, 20, 0, "
                           "'黑体', %5, %6)")
                .arg(Tab)
                .arg(note)
                .arg(x1)
                .arg(y1)
                .arg(fontSize)
                .arg(bold ? 1 : 0));
}
} // namespace

class TestPrintSheet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void initTestCase_data();
    void init();
    void cleanup();

    void positions_data();
    void positions();
    void textsByKind();
    void whatIsNotPrinted();
    void controlWithoutRecordEndsTheCard();
    void jobTitleAndOrientation();
    void jobTitleTakesTheLocalTime();
    void offsetIsMeasuredBeforeTurning();
    void errorAbortsTheJob();
    void planPrintsWhatPrintSheetPrints();
    void eachTextInItsFont_data();
    void eachTextInItsFont();
    void planOfRowsPrintsWhatTheWindowPrints_data();
    void planOfRowsPrintsWhatTheWindowPrints();
    void planFollowsChangedControls_data();
    void planFollowsChangedControls();
    void pictureUnderTheTexts_data();
    void pictureUnderTheTexts();
    void pictureNeedsACardSize();
    void calibrationSheet();

private:
    template <typename T> T* addControl(const QString& name) {
        auto* control = new T;
        control->setObjectName(name);
        box->adopt(control);
        return control;
    }
    RecordingPrinter& printer() { return *recorder; }

    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<TestDataModule> module;
    std::unique_ptr<ItemScrollBox> box;
    RecordingPrinter* recorder = nullptr;
    std::unique_ptr<ScopedPrinter> scoped;
};

void TestPrintSheet::initTestCase() {
    // Local time away from UTC, so that a title in UTC shows. Set before any card
    // is printed: the clock's text is made once per second.
    qputenv("TZ", "Asia/Shanghai");
}

// Every card is printed from the database file and from the template server.
void TestPrintSheet::initTestCase_data() {
    addEngineRows();
}

void TestPrintSheet::init() {
    // A test skipped in init() left its module and folder: they go first.
    module.reset();
    folder.reset();
    folder = std::make_unique<TempProgramFolder>();
    module = std::make_unique<TestDataModule>();
    QJ_CONNECT(*module, *folder);
    box = std::make_unique<ItemScrollBox>();
    auto owned = std::make_unique<RecordingPrinter>();
    recorder = owned.get();
    scoped = std::make_unique<ScopedPrinter>(std::move(owned));
    ActiveTemplate = {Tab, 0, 0, 6.0, QString(), false, QSizeF()};
}

void TestPrintSheet::cleanup() {
    scoped.reset();
    box.reset();
    module.reset();
    folder.reset();
    Clock::setFixed(std::nullopt);
}

void TestPrintSheet::positions_data() {
    QTest::addColumn<int>("x1");
    QTest::addColumn<int>("y1");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("offsetY");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    // W is 29, so 2 × W = 58 is added to every X.
    QTest::newRow("worked example") << 250 << 300 << 50 << 0 << 6.0 << 600 << 0 << 597 + 58 << 597;
    // 127 × 6.25 × 10000 / 25.4 = 312500: 312.5 goes to 312.
    QTest::newRow("zoom 0 divides by 25.4") << 254 << 127 << 0 << 0 << 0.0 << 600 << 0 << 625 + 58 << 312;
    QTest::newRow("origin prints at 2W and -OY") << 0 << 0 << 0 << 0 << 6.0 << 600 << 100 << 58 << -100;
    QTest::newRow("offsets add, OY subtracts")
        << 100 << 100 << 200 << 200 << 6.0 << 600 << 100 << 597 + 58 << 597 - 100;
    // With RX = 1 and 25.4 + Zoom = 40, x1 = 10 gives 2.5 and 14 gives 3.5: ties go to the even number.
    QTest::newRow("tie to even, down") << 10 << 14 << 0 << 0 << 14.6 << 96 << 0 << 2 + 58 << 4;
    QTest::newRow("tie to even, up") << 6 << 2 << 0 << 0 << 14.6 << 96 << 0 << 2 + 58 << 0;
    QTest::newRow("negative offset") << 0 << 0 << -10 << -6 << 14.6 << 96 << 0 << -2 + 58 << -2;
    QTest::newRow("higher zoom moves towards the corner")
        << 300 << 300 << 0 << 0 << 26.6 << 600 << 0 << 361 + 58 << 361;
}

void TestPrintSheet::positions() {
    QFETCH(int, x1);
    QFETCH(int, y1);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(double, zoom);
    QFETCH(int, dpi);
    QFETCH(int, offsetY);
    QFETCH(int, x);
    QFETCH(int, y);
    addRow("YQR", x1, y1, 16, true);
    addControl<QLineEdit>("YQR")->setText("张三");
    TEmbedPrintEdit surface(box.get(), Tab);
    ActiveTemplate.Left = left;
    ActiveTemplate.Top = top;
    ActiveTemplate.Zoom = zoom;
    printer().dpiX = printer().dpiY = dpi;
    printer().offsetY = offsetY;

    surface.PrintSheet(QPageLayout::Portrait);

    QCOMPARE(printer().jobs.size(), 1);
    const RecordingPrinter::Job& job = printer().jobs.first();
    QVERIFY(job.ended && !job.aborted);
    QCOMPARE(job.texts.size(), 1);
    QCOMPARE(job.texts[0].x, x);
    QCOMPARE(job.texts[0].y, y);
    QCOMPARE(job.texts[0].font.family, QString("黑体"));
    QCOMPARE(job.texts[0].font.pointSize, 16);
    QVERIFY(job.texts[0].font.bold);
    QCOMPARE(job.texts[0].font.color, QColor(Qt::black));
}

void TestPrintSheet::textsByKind() {
    for (const char* note : {"EDIT", "CHECKED", "UNCHECKED", "zdPJBH", "COMBO", "SPIN", "MEMO"})
        addRow(note, 0, 0);
    execSql("update ModItems set y1 = 100 where Note = 'MEMO'");
    addControl<QLineEdit>("EDIT")->setText("  前有空格");
    addControl<QCheckBox>("CHECKED")->setChecked(true);
    addControl<QCheckBox>("UNCHECKED")->setChecked(false);
    addControl<QLineEdit>(" zdPJBH ")->setText("票据编号");
    auto* combo = addControl<QComboBox>("COMBO");
    combo->setEditable(true);
    combo->setEditText("贰零壹壹");
    auto* spin = addControl<QSpinBox>("SPIN");
    spin->setValue(42);
    addControl<QPlainTextEdit>("MEMO")->setPlainText("  第一行 \n\n\t第三行");
    TEmbedPrintEdit surface(box.get(), Tab);
    // The memo's own font size counts for its line spacing: 2 × 29 + 12 − 9 = 61.
    QCOMPARE(box->findComponent("MEMO")->font().pointSize(), 12);

    surface.PrintSheet(QPageLayout::Portrait);

    QStringList texts;
    QList<int> memoLines;
    for (const RecordingPrinter::Text& text : printer().jobs.first().texts) {
        texts << text.text;
        if (text.text.startsWith("第"))
            memoLines << text.y;
    }
    QCOMPARE(texts, QStringList({"  前有空格", "√", "贰零壹壹", "42", "第一行", "第三行"}));
    QCOMPARE(memoLines, QList<int>({199, 199 + 122})); // 100 × 6.25 × 10000 / 31.4 → 199
}

void TestPrintSheet::whatIsNotPrinted() {
    addRow("HIDDEN", 0, 0);
    addRow("EMPTY", 0, 0);
    addRow("SHOWN", 0, 0);
    addControl<QLineEdit>("HIDDEN")->setText("不印");
    addControl<QLineEdit>("EMPTY");
    addControl<QLineEdit>("SHOWN")->setText("印");
    TEmbedPrintEdit surface(box.get(), Tab);
    box->findComponent("HIDDEN")->hide();         // laid out (tag 99) but hidden
    auto* loose = addControl<QLineEdit>("LOOSE"); // visible, never laid out
    loose->setText("不印");

    surface.PrintSheet(QPageLayout::Portrait);
    QCOMPARE(printer().jobs.first().texts.size(), 1);
    QCOMPARE(printer().jobs.first().texts.first().text, QString("印"));
}

void TestPrintSheet::controlWithoutRecordEndsTheCard() {
    addRow("FIRST", 0, 0);
    addRow("LAST", 0, 0);
    addControl<QLineEdit>("FIRST")->setText("一");
    auto* orphan = addControl<QLineEdit>("ORPHAN");
    orphan->setText("孤");
    addControl<QLineEdit>("LAST")->setText("三");
    TEmbedPrintEdit surface(box.get(), Tab);
    setControlTag(orphan, TEmbedPrintEdit::LaidOutTag); // laid out by an earlier surface

    surface.PrintSheet(QPageLayout::Portrait);
    const RecordingPrinter::Job& job = printer().jobs.first();
    QVERIFY(job.ended && !job.aborted);
    QCOMPARE(job.texts.size(), 1);
    QCOMPARE(job.texts.first().text, QString("一"));
}

void TestPrintSheet::jobTitleAndOrientation() {
    addRow("A", 0, 0);
    addControl<QLineEdit>("A")->setText("甲");
    TEmbedPrintEdit surface(box.get(), Tab);
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)));
    surface.PrintSheet(QPageLayout::Landscape);
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(21, 7, 2)));
    surface.PrintSheet(QPageLayout::Portrait);
    QCOMPARE(printer().jobs.size(), 2);
    QCOMPARE(printer().jobs[0].title, QString("快递面单20240305090702"));
    QCOMPARE(printer().jobs[0].orientation, QPageLayout::Landscape);
    QCOMPARE(printer().jobs[1].title, QString("快递面单20240305210702"));
    QCOMPARE(printer().jobs[1].orientation, QPageLayout::Portrait);
}

// The title's time is made once per second; it is still the local time of the card.
void TestPrintSheet::jobTitleTakesTheLocalTime() {
    addRow("A", 0, 0);
    addControl<QLineEdit>("A")->setText("甲");
    TEmbedPrintEdit surface(box.get(), Tab);
    const QString format = QStringLiteral("yyyyMMddHHmmss");
    for (int card = 0; card < 3; ++card) {
        const QString before = QDateTime::currentDateTime().toString(format);
        surface.PrintSheet(QPageLayout::Portrait);
        const QString after = QDateTime::currentDateTime().toString(format);
        const QString title = printer().jobs.last().title;
        QVERIFY2(title == "快递面单" + before || title == "快递面单" + after, qPrintable(title));
    }
}

// The unprintable margin is the one of the orientation the printer had before the job.
void TestPrintSheet::offsetIsMeasuredBeforeTurning() {
    addRow("A", 0, 0);
    addControl<QLineEdit>("A")->setText("甲");
    TEmbedPrintEdit surface(box.get(), Tab);
    printer().offsetY = 100;
    printer().offsetYLandscape = 40;
    surface.PrintSheet(QPageLayout::Landscape);
    surface.PrintSheet(QPageLayout::Landscape);
    QCOMPARE(printer().jobs[0].texts.first().y, -100);
    QCOMPARE(printer().jobs[1].texts.first().y, -40);
}

void TestPrintSheet::errorAbortsTheJob() {
    addRow("A", 0, 0);
    addRow("B", 0, 0);
    addControl<QLineEdit>("A")->setText("甲");
    addControl<QLineEdit>("B")->setText("乙");
    TEmbedPrintEdit surface(box.get(), Tab);
    printer().failAtText = 1;
    QVERIFY_THROWS_EXCEPTION(PrintError, surface.PrintSheet(QPageLayout::Portrait));
    QVERIFY(printer().jobs.first().aborted);
    QVERIFY(!printer().jobs.first().ended);
    QVERIFY(!printer().Printing());
}

namespace {

// A card's jobs with everything a printer is told: title, orientation, texts,
// places and fonts.
QStringList describe(const QList<RecordingPrinter::Job>& jobs) {
    QStringList lines;
    for (const RecordingPrinter::Job& job : jobs) {
        lines << QStringLiteral("job %1 %2 ended %3 aborted %4")
                     .arg(job.title)
                     .arg(job.orientation)
                     .arg(job.ended)
                     .arg(job.aborted);
        for (const RecordingPrinter::Text& text : job.texts)
            lines << QStringLiteral("  %1,%2 %3 %4 %5%6%7 %8")
                         .arg(text.x)
                         .arg(text.y)
                         .arg(text.font.family)
                         .arg(text.font.pointSize)
                         .arg(text.font.bold)
                         .arg(text.font.italic)
                         .arg(text.font.underline)
                         .arg(text.text);
    }
    return lines;
}

} // namespace

// A batch through one plan prints, card by card, what PrintSheet prints for each
// guest: the same texts at the same places in the same fonts.
void TestPrintSheet::planPrintsWhatPrintSheetPrints() {
    addRow("YQR", 250, 300, 16, true);
    addRow("XL", 1000, 77, 12);
    addRow("MEMO", 33, 1500, 10);
    addRow("CHECK", 7, 7, 14);
    addRow("YQR", 5, 5, 20); // a second record of the guest's Note: the first one counts
    execSql("update ModItems set FontItalic = 1, FontUnderLine = 1 where Note = 'XL'");
    auto* guest = addControl<QComboBox>("YQR");
    guest->setEditable(true);
    addControl<QLineEdit>("XL")->setText("王小明");
    addControl<QPlainTextEdit>("MEMO")->setPlainText("一\n  二  ");
    addControl<QCheckBox>("CHECK")->setChecked(true);
    TEmbedPrintEdit surface(box.get(), Tab);
    ActiveTemplate.Left = 13;
    ActiveTemplate.Top = -7;
    ActiveTemplate.Zoom = 3.7;
    printer().dpiX = 1200;
    printer().dpiY = 600;
    printer().offsetY = 50;
    printer().offsetYLandscape = 20;
    const QStringList guests{"张三先生", "  李四 ", "", "王五"};
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)));

    for (const QString& name : guests) {
        guest->setEditText(name);
        surface.PrintSheet(QPageLayout::Landscape);
    }
    const QStringList separate = describe(printer().jobs);
    printer().jobs.clear();
    printer().SetOrientation(QPageLayout::Portrait); // the first card measures the portrait margin again

    PrintPlan plan(surface);
    for (const QString& name : guests) {
        guest->setEditText(name);
        plan.PrintSheet(QPageLayout::Landscape);
    }
    QCOMPARE(describe(printer().jobs), separate);
    QCOMPARE(printer().jobs.size(), guests.size());
    QCOMPARE(printer().jobs[1].texts.first().y - printer().jobs[0].texts.first().y, 30); // OY 50, then 20
}

void TestPrintSheet::eachTextInItsFont_data() {
    // The fonts of two items printed one after the other, as "family size bold italic underline".
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("the same font") << "黑体 12 0 0 0"
                                   << "黑体 12 0 0 0";
    QTest::newRow("another family") << "黑体 12 0 0 0"
                                    << "楷体 12 0 0 0";
    QTest::newRow("another size") << "黑体 12 0 0 0"
                                  << "黑体 13 0 0 0";
    QTest::newRow("bold") << "黑体 12 0 0 0"
                          << "黑体 12 1 0 0";
    QTest::newRow("italic") << "黑体 12 1 0 0"
                            << "黑体 12 1 1 0";
    QTest::newRow("underlined") << "黑体 12 0 1 0"
                                << "黑体 12 0 1 1";
    QTest::newRow("no longer bold") << "黑体 12 1 0 0"
                                    << "黑体 12 0 0 0";
    // The font every card starts with, which measures the card, first and then again.
    QTest::newRow("the card's own font") << "宋体 14 0 0 0"
                                         << "黑体 12 0 0 0";
    QTest::newRow("back to the card's font") << "黑体 12 0 0 0"
                                             << "宋体 14 0 0 0";
}

// Every text is drawn in its item's font on every card of a batch, also on a printer
// whose each job starts without a font.
void TestPrintSheet::eachTextInItsFont() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    int id = 200;
    for (const QString& font : {first, second}) {
        const QStringList f = font.split(' ');
        execSql(QStringLiteral("insert into ModItems (id, TabID, Note, x1, y1, hidden, FontName, FontSize, "
                               "FontBold, FontItalic, FontUnderLine) values (%1, %2, 'I%1', 0, 0, 0, '%3', "
                               "%4, %5, %6, %7)")
                    .arg(id++)
                    .arg(Tab)
                    .arg(f[0], f[1], f[2], f[3], f[4]));
    }
    printer().fontPerJob = true;
    PrintPlan plan(TemplateTables().readItems(Tab));
    const CardTexts texts{{"I200", "甲"}, {"I201", "乙"}};
    for (int card = 0; card < 2; ++card)
        plan.PrintSheet(printer(), QPageLayout::Portrait, {0, 0, 6.0, QSizeF(240, 170)}, texts);

    QCOMPARE(printer().jobs.size(), 2);
    for (const RecordingPrinter::Job& job : std::as_const(printer().jobs)) {
        QStringList drawn;
        for (const RecordingPrinter::Text& text : job.texts)
            drawn << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(text.font.family)
                         .arg(text.font.pointSize)
                         .arg(text.font.bold)
                         .arg(text.font.italic)
                         .arg(text.font.underline);
        QCOMPARE(drawn, QStringList({first, second}));
    }
}

void TestPrintSheet::planOfRowsPrintsWhatTheWindowPrints_data() {
    QTest::addColumn<QPageLayout::Orientation>("orientation");
    QTest::addColumn<int>("dpi");
    // The multi-line item M has its lines 2 × W + S − 9 dots apart, W 29 on the recording printer.
    QTest::addColumn<int>("fontSize");
    // Each text across from the first, and down: x1 100 at 600 dpi and zoom 6 is
    // 100 × 6.25 × 10000 / 31.4 = 199044.6, so 199045, then 199; OY is 60.
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("600 dpi") << QPageLayout::Portrait << 600 << 12
                             << QStringList{"0,-60 甲", "0,-60 一", "0,1 二", "199,-60 √", "299,-60 0"};
    QTest::newRow("1200 dpi, memo of 22 points")
        << QPageLayout::Portrait << 1200 << 22
        << QStringList{"0,-60 甲", "0,-60 一", "0,11 二", "398,-60 √", "597,-60 0"};
}

// A template's rows alone lay a card out as the main window lays out its controls:
// one control per shown row of a kind with a text, the first of a code in any letter
// case, hidden by a hidden first record of its code, the copyright edit hidden. So a
// plan of the rows prints, from the controls' texts, what the window's plan prints.
void TestPrintSheet::planOfRowsPrintsWhatTheWindowPrints() {
    QFETCH(QPageLayout::Orientation, orientation);
    QFETCH(int, dpi);
    QFETCH(int, fontSize);
    QFETCH(QStringList, printed);
    const struct {
        int id;
        QString note;
        int kind;
        int x1;
        int hidden;
    } rows[] = {
        {101, "D", 0, 500, 1},       {102, "A", 0, 0, 0},         {103, "M", 1, 0, 0},
        {104, "a", 0, 600, 0},       {105, "H", 0, 700, 1},       {106, "QTCopyRight", 0, 800, 0},
        {107, "QTXZSJR", 5, 900, 0}, {108, "C", 3, 100, 0},       {109, "X", 9, 1000, 0},
        {110, "S", 4, 150, 0},       {111, "zdPJBH", 0, 1100, 0}, {112, "D", 0, 1200, 0},
    };
    for (const auto& row : rows)
        execSql(
            QStringLiteral("insert into ModItems (id, TabID, Note, iContrlType, x1, y1, hidden, FontName, "
                           "FontSize) values (%1, %2, '%3', %4, %5, 0, %6, '黑体', %7)")
                .arg(row.id + 1000)
                .arg(Tab)
                .arg(row.note)
                .arg(row.kind)
                .arg(row.x1)
                .arg(row.hidden)
                .arg(row.note == "M" ? fontSize : 12));
    // The window's controls: made for the shown rows in id order, once per code.
    for (const auto& row : rows) {
        const std::optional<ControlKind> kind = itemControlKind(row.kind);
        if (row.hidden || !kind || *kind == ControlKind::Shape || box->findComponent(row.note))
            continue;
        QWidget* control = createItemControl(*kind);
        control->setObjectName(row.note);
        box->adopt(control);
    }
    static_cast<QLineEdit*>(box->findComponent("A"))->setText("甲");
    static_cast<QPlainTextEdit*>(box->findComponent("M"))->setPlainText("一\n二");
    static_cast<QLineEdit*>(box->findComponent("QTCopyRight"))->setText("版权");
    static_cast<QLineEdit*>(box->findComponent("zdPJBH"))->setText("编号");
    static_cast<QLineEdit*>(box->findComponent("D"))->setText("丁");
    TEmbedPrintEdit surface(box.get(), Tab);
    printer().dpiX = printer().dpiY = dpi;
    printer().offsetY = 60;
    const CardPlacement placement{0, 0, 6.0, QSizeF(240, 170)};

    PrintPlan windows(surface);
    windows.PrintSheet(printer(), orientation, placement);
    CardTexts texts = windows.controlTexts();
    QCOMPARE(texts.keys().size(), 4); // A, M, C, S
    // Texts for the items that print nothing are left out of the card.
    for (const QString code : {"a", "H", "QTCopyRight", "QTXZSJR", "X", "zdPJBH", "D"})
        texts.insert(code, "不印" + code);
    PrintPlan(TemplateTables().readItems(Tab)).PrintSheet(printer(), orientation, placement, texts);

    QCOMPARE(printer().jobs.size(), 2);
    QCOMPARE(describe({printer().jobs[1]}), describe({printer().jobs[0]}));
    QStringList drawn;
    for (const RecordingPrinter::Text& text : printer().jobs[1].texts)
        drawn << QStringLiteral("%1,%2 %3")
                     .arg(text.x - printer().jobs[1].texts[0].x)
                     .arg(text.y)
                     .arg(text.text);
    QCOMPARE(drawn, printed);
}

// A plan is made for a batch in which only the controls' texts change. When more
// changes between cards, the next card is planned afresh and prints what
// PrintSheet would print.
void TestPrintSheet::planFollowsChangedControls_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("nothing but a text") << "text" << QStringList{"甲", "乙改", "丙"};
    QTest::newRow("control hidden") << "hide" << QStringList{"甲", "丙"};
    QTest::newRow("hidden control shown") << "show" << QStringList{"甲", "乙", "丙", "丁"};
    QTest::newRow("control destroyed") << "destroy" << QStringList{"甲", "丙"};
    QTest::newRow("control renamed to a code without record") << "rename" << QStringList{"甲"};
    QTest::newRow("tag of a control cleared") << "untag" << QStringList{"甲", "丙"};
    QTest::newRow("template being saved") << "saving" << QStringList{};
    QTest::newRow("offsets moved") << "offsets" << QStringList{"甲", "乙", "丙"};
}

void TestPrintSheet::planFollowsChangedControls() {
    QFETCH(QString, change);
    QFETCH(QStringList, texts);
    addRow("A", 0, 0);
    addRow("B", 100, 0);
    addRow("C", 200, 0);
    addRow("D", 300, 0);
    addControl<QLineEdit>("A")->setText("甲");
    auto* b = addControl<QLineEdit>("B");
    b->setText("乙");
    addControl<QLineEdit>("C")->setText("丙");
    auto* d = addControl<QLineEdit>("D");
    d->setText("丁");
    TEmbedPrintEdit surface(box.get(), Tab);
    d->hide();
    PrintPlan plan(surface);
    plan.PrintSheet(QPageLayout::Portrait);

    if (change == "text")
        b->setText("乙改");
    else if (change == "hide")
        b->hide();
    else if (change == "show")
        d->show();
    else if (change == "destroy")
        delete b;
    else if (change == "rename")
        b->setObjectName("NONE");
    else if (change == "untag")
        setControlTag(b, 0);
    else if (change == "saving")
        SavingTemplate = true;
    else if (change == "offsets")
        ActiveTemplate.Left = 50;
    plan.PrintSheet(QPageLayout::Portrait);
    surface.PrintSheet(QPageLayout::Portrait);
    SavingTemplate = false;

    QCOMPARE(printer().jobs.size(), 3);
    QCOMPARE(describe({printer().jobs[1]}), describe({printer().jobs[2]}));
    QStringList printed;
    for (const RecordingPrinter::Text& text : printer().jobs[1].texts)
        printed << text.text;
    QCOMPARE(printed, texts);
    QCOMPARE(printer().jobs[0].texts.size(), 3); // the first card, before the change
}

void TestPrintSheet::pictureUnderTheTexts_data() {
    QTest::addColumn<QPageLayout::Orientation>("orientation");
    QTest::addColumn<int>("dpiX");
    QTest::addColumn<int>("dpiY");
    QTest::addColumn<QSizeF>("card");
    QTest::addColumn<QRect>("rect");
    // The printer has 50 dots of left margin, 60 of top margin in portrait and 20 in
    // landscape, and is in portrait before the job. 170 mm at 600 dpi: 4015.7 dots.
    QTest::newRow("portrait") << QPageLayout::Portrait << 600 << 600 << QSizeF(170, 240)
                              << QRect(-50, -60, 4016, 5669);
    // The picture takes the job's own margin (20), the texts the one measured before (60).
    QTest::newRow("landscape, two resolutions")
        << QPageLayout::Landscape << 1200 << 600 << QSizeF(240, 170) << QRect(-50, -20, 11339, 4016);
    QTest::newRow("a screen's resolution")
        << QPageLayout::Portrait << 96 << 96 << QSizeF(240, 170) << QRect(-50, -60, 907, 643);
}

// The picture is drawn once, first, over the whole card from the paper's corner; the
// texts are those of the same card without it, at the caller's placement and on the
// caller's printer: the current one prints nothing.
void TestPrintSheet::pictureUnderTheTexts() {
    QFETCH(QPageLayout::Orientation, orientation);
    QFETCH(int, dpiX);
    QFETCH(int, dpiY);
    QFETCH(QSizeF, card);
    QFETCH(QRect, rect);
    addRow("YQR", 250, 300);
    addRow("MEMO", 40, 700);
    addControl<QLineEdit>("YQR")->setText("张三");
    addControl<QPlainTextEdit>("MEMO")->setPlainText("一\n二");
    TEmbedPrintEdit surface(box.get(), Tab);
    RecordingPrinter proofPrinter;
    for (RecordingPrinter* each : {&proofPrinter, recorder}) {
        each->dpiX = dpiX;
        each->dpiY = dpiY;
        each->offsetX = 50;
        each->offsetY = 60;
        each->offsetYLandscape = 20;
    }
    const CardPlacement placement{13, -7, 3.7, card};
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);

    PrintPlan(surface).PrintSheet(proofPrinter, orientation, placement, picture);

    QVERIFY(printer().jobs.isEmpty());
    QCOMPARE(proofPrinter.jobs.size(), 1);
    const RecordingPrinter::Job& proof = proofPrinter.jobs.first();
    QVERIFY(proof.ended && !proof.aborted);
    QCOMPARE(proof.paperMm, card);
    QCOMPARE(proof.pictures.size(), 1);
    QCOMPARE(proof.pictures[0].rect, rect);
    QCOMPARE(proof.pictures[0].size, picture.size());
    QCOMPARE(proof.pictures[0].textsBefore, 0);

    // The same card printed as usual, with the placement made the template's.
    ActiveTemplate.Left = placement.Left;
    ActiveTemplate.Top = placement.Top;
    ActiveTemplate.Zoom = placement.Zoom;
    ActiveTemplate.CardSizeMm = card;
    surface.PrintSheet(orientation);
    QCOMPARE(printer().jobs.size(), 1);
    QVERIFY(printer().jobs[0].pictures.isEmpty());
    QCOMPARE(describe({proof}).mid(1), describe(printer().jobs).mid(1)); // all but the titles
    QCOMPARE(proof.texts.size(), 3);
}

// Without a card size there is nothing to stretch the picture over: no job is begun.
void TestPrintSheet::pictureNeedsACardSize() {
    addRow("YQR", 250, 300);
    addControl<QLineEdit>("YQR")->setText("张三");
    TEmbedPrintEdit surface(box.get(), Tab);
    QImage picture(8, 8, QImage::Format_RGB32);
    QVERIFY_THROWS_EXCEPTION(PrintError,
                             PrintPlan(surface).PrintSheet(printer(), QPageLayout::Portrait,
                                                           CardPlacement{0, 0, 6, QSizeF()}, picture));
    QVERIFY(printer().jobs.isEmpty());
    QVERIFY(!printer().Printing());
}

QTEST_MAIN(TestPrintSheet)
#include "test_printsheet.moc"

void TestPrintSheet::calibrationSheet() {
    // 600 dpi, the printable area 30 dots right of and 50 below the paper's corner.
    printer().offsetX = 30;
    printer().offsetY = 50;
    const CardPlacement placement{50, 0, 6.0, QSizeF(100, 80)};

    PrintCalibrationSheet(printer(), QPageLayout::Portrait, placement,
                          {{QPoint(250, 300), "A", "A：距纸左边20毫米、上边20毫米", false}}, "量一量");

    QCOMPARE(printer().jobs.size(), 1);
    const RecordingPrinter::Job& job = printer().jobs.first();
    QVERIFY(job.ended && !job.aborted);
    QVERIFY2(job.title.startsWith(TEmbedPrintEdit::JobTitlePrefix) && job.title.endsWith(" 校准"),
             qPrintable(job.title));
    QCOMPARE(job.orientation, QPageLayout::Portrait);
    QCOMPARE(job.paperMm, QSizeF(100, 80));
    // The cross's centre is where a text of (250, 300) starts, as in "worked example": (597 + 58,
    // 597 − 50). Its arms reach 6 mm = 142 dots each way; its letter's cell starts at the centre.
    const QPoint centre(655, 547);
    QVERIFY(job.lines.contains(QLine(centre - QPoint(142, 0), centre + QPoint(142, 0))));
    QVERIFY(job.lines.contains(QLine(centre - QPoint(0, 142), centre + QPoint(0, 142))));
    QVERIFY(std::any_of(job.texts.cbegin(), job.texts.cend(), [&](const RecordingPrinter::Text& text) {
        return text.text == "A" && QPoint(text.x, text.y) == centre;
    }));
    // The scales count from the paper's corner (−30, −50): a tick every millimetre, 5.5 mm = 130
    // dots long every ten; 10 mm is 236 dots.
    QVERIFY(job.lines.contains(QLine(-30, -50, -30, 80)));
    QVERIFY(job.lines.contains(QLine(206, -50, 206, 80)));
    QVERIFY(job.lines.contains(QLine(-30, 186, 100, 186)));
    // 101 ticks along the top, 81 down the left, and the cross's two arms.
    QCOMPARE(job.lines.size(), 101 + 81 + 2);
}
