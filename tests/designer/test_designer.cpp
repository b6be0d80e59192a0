// The template designer: loading a template with its library, adding library
// items, saving, the close question, and the main window's design button; each
// on a temporary program folder with the sample templates.
#include "AppState.h"
#include "Controls.h"
#include "ExifJpeg.h"
#include "FakeCupsQueues.h"
#include "ItemScrollBox.h"
#include "Ruler.h"
#include "TemplateStore.h"
#include "TestSupport.h"
#include "TfrmMain.h"
#include "TfrmModDesign.h"
#include "TypedLimits.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>
#include <sys/stat.h>

namespace {

template <typename T> T* part(const QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("the window has no %s", name);
    return found;
}

QByteArray pictureBytes(const char* format, QColor colour = Qt::darkRed) {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QVariant value(const QString& sql) {
    Query query;
    query.Open(sql);
    return query.Eof() ? QVariant() : query.Field(0);
}

QStringList column(const QString& sql) {
    Query query;
    query.Open(sql);
    QStringList values;
    for (; !query.Eof(); query.Next())
        values << query.Field(0).toString();
    return values;
}

QStringList componentNames(const TfrmModDesign& window) {
    QStringList names;
    for (QWidget* control : part<ItemScrollBox>(window, "MScrollBox")->components())
        names << control->objectName();
    names.sort();
    return names;
}

QTreeWidgetItem* node(const TfrmModDesign& window, const QString& text) {
    QTreeWidgetItem* found = window.FindTreeNode(text);
    if (!found)
        qFatal("the tree has no node %s", qPrintable(text));
    return found;
}

// Clicks a node of the library tree as the user does: it becomes the selected node.
void clickNode(TfrmModDesign& window, const QString& text) {
    part<QTreeWidget>(window, "itemList")->setCurrentItem(node(window, text));
    window.itemListClick();
}

// The window is usable: nothing disabled, no overlay, no hourglass, no save under way.
void verifyUsable(const TfrmModDesign& window) {
    QVERIFY(part<QWidget>(window, "pMain")->isEnabled());
    QVERIFY(part<QGroupBox>(window, "pHint")->isHidden());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!SavingTemplate);
}

} // namespace

class TestDesigner : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loading_data();
    void loading();
    void libraryClickAddsMissingItems_data();
    void libraryClickAddsMissingItems();
    void sameLibraryTextResolvesToTheFirstEntry();
    void itemPanelRollsUp();
    void rulersMeasureTheCard();
    void save_data();
    void save();
    void untouchedSaveKeepsStoredValues_data();
    void untouchedSaveKeepsStoredValues();
    void printerOfAnotherComputerIsKept();
    void boxLimits_data();
    void boxLimits();
    void pictureFailuresLeaveTheWindowUsable_data();
    void pictureFailuresLeaveTheWindowUsable();
    void aPictureIsStoredAsChosen_data();
    void aPictureIsStoredAsChosen();
    void rowFailures_data();
    void rowFailures();
    void databaseFailuresAreTold_data();
    void databaseFailuresAreTold();
    void closeQuestion_data();
    void closeQuestion();
    void designButton_data();
    void designButton();
    void pictureDialogListsCardScans();
    void choosingAPicture_data();
    void choosingAPicture();
    void choosingAPictureRefused_data();
    void choosingAPictureRefused();

private:
    // A designer on a template, shown and past its start-up step.
    std::unique_ptr<TfrmModDesign> open(int tabId);

    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TestDataModule> module;
    std::unique_ptr<ScopedPrinter> printer;
    std::unique_ptr<QTemporaryDir> elsewhere;
};

void TestDesigner::init() {
    folder = std::make_unique<TempProgramFolder>();
    dialogs = std::make_unique<ScriptedDialogs>();
    module = std::make_unique<TestDataModule>();
    QVERIFY(module->connect(*folder));
    printer = std::make_unique<ScopedPrinter>(std::make_unique<RecordingPrinter>());
    elsewhere = std::make_unique<QTemporaryDir>();
}

void TestDesigner::cleanup() {
    elsewhere.reset();
    printer.reset();
    module.reset();
    dialogs.reset();
    folder.reset();
}

std::unique_ptr<TfrmModDesign> TestDesigner::open(int tabId) {
    auto window = std::make_unique<TfrmModDesign>();
    window->TemplateID = tabId;
    window->show();
    QTimer* timer = part<QTimer>(*window, "TimInit");
    if (!QTest::qWaitFor([timer] { return !timer->isActive(); }, 5000))
        qFatal("the designer did not start");
    return window;
}

void TestDesigner::loading_data() {
    QTest::addColumn<int>("tabId");
    QTest::addColumn<QString>("change"); // SQL run before the window opens
    QTest::addColumn<QString>(
        "pictureFile"); // bytes put in Img/card_landscape.jpg: "" as it is, else a format
    QTest::addColumn<QStringList>("messages"); // %1 the picture's path
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("loaded");

    const QSize card(768, 544);
    const QSize builtIn(858, 501);
    QTest::newRow("a template") << 1 << ""
                                << "" << QStringList() << card << true;
    QTest::newRow("no template chosen") << -1 << ""
                                        << "" << QStringList() << builtIn << false;
    QTest::newRow("template row missing")
        << 99 << ""
        << "" << QStringList{TfrmModDesign::TemplateMissingText} << builtIn << false;
    QTest::newRow("picture missing") << 1 << "update ModList set PicName='gone.jpg' where TabID=1"
                                     << "" << QStringList{TfrmModDesign::PictureMissingText + "%1"} << builtIn
                                     << true;
    QTest::newRow("picture not a JPEG")
        << 1 << ""
        << "PNG" << QStringList{TfrmModDesign::PictureUnsupportedText + "%1"} << builtIn << true;
    QTest::newRow("every item hidden") << 1 << "update ModItems set hidden=1 where TabID=1"
                                       << "" << QStringList() << card << true;
}

// The template's properties, picture, item controls and the library tree.
void TestDesigner::loading() {
    QFETCH(int, tabId);
    QFETCH(QString, change);
    QFETCH(QString, pictureFile);
    QFETCH(QStringList, messages);
    QFETCH(QSize, picture);
    QFETCH(bool, loaded);
    if (!change.isEmpty())
        execSql(change);
    if (!pictureFile.isEmpty())
        folder->writeFile("Img/card_landscape.jpg", pictureBytes(qPrintable(pictureFile)));
    const QString path =
        folder->file("Img/") +
        value(QStringLiteral("select PicName from ModList where TabID=%1").arg(tabId)).toString();

    auto window = open(tabId);
    for (QString& message : messages) {
        if (message.contains("%1"))
            message = message.arg(path);
    }
    QCOMPARE(dialogs->texts(), messages);
    QCOMPARE(part<QLabel>(*window, "imgMod")->size(), picture);
    QCOMPARE(window->designSurface() != nullptr, loaded);

    // The library: every row of iType 0 under the root, in its order.
    auto* tree = part<QTreeWidget>(*window, "itemList");
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QCOMPARE(root->text(0), TfrmModDesign::RootNodeText);
    QVERIFY(root->isExpanded());
    QStringList texts;
    for (int i = 0; i < root->childCount(); ++i)
        texts << root->child(i)->text(0);
    QCOMPARE(texts, column("select Text from ModItemLib where iType=0 order by sort,id"));

    if (!loaded) {
        QVERIFY(componentNames(*window).isEmpty());
        return;
    }
    QCOMPARE(window->pictureWidth(), picture.width());
    QCOMPARE(window->pictureHeight(), picture.height());
    QCOMPARE(part<QLineEdit>(*window, "edtModName")->text(), QString("横式请柬 240×170"));
    QCOMPARE(part<QSpinBox>(*window, "edtWidth")->value(), 240);
    QCOMPARE(part<QSpinBox>(*window, "edtHeight")->value(), 170);
    QCOMPARE(part<QLineEdit>(*window, "edtPic")->text(), path);
    QCOMPARE(part<QLabel>(*window, "psHint")->text(), TfrmModDesign::LoadedText);

    // One control per item that is not hidden, laid out at its record's place.
    QStringList shown = column("select Note from ModItems where TabID=1 and ifnull(hidden,0)=0");
    shown.sort();
    QCOMPARE(componentNames(*window), shown);
    QCOMPARE(window->designSurface()->ItemRecords.size(),
             std::size_t(value("select count(*) from ModItems where TabID=1").toInt()));
    for (QWidget* control : part<ItemScrollBox>(*window, "MScrollBox")->components()) {
        const int i = window->designSurface()->IndexOfItem(control->objectName());
        const TSaveMemo& record = *window->designSurface()->ItemRecords[std::size_t(i)];
        QCOMPARE(control->geometry(), QRect(record.x2, record.y2, record.Width, record.Height));
        QVERIFY(control->isVisible());
        auto* edit = qobject_cast<QLineEdit*>(control);
        QVERIFY2(edit && edit->isReadOnly(), qPrintable(control->objectName()));
        QCOMPARE(edit->text(), record.Text);
    }
}

void TestDesigner::libraryClickAddsMissingItems_data() {
    QTest::addColumn<QStringList>("missing"); // library items the template lacks
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QStringList>("added");

    const QStringList three{"QT2", "YUE", "QTXZSJR"};
    QTest::newRow("three missing, a present item clicked") << three << "酒店名称" << three;
    QTest::newRow("three missing, a missing item clicked") << three << "月字" << three;
    QTest::newRow("nothing missing") << QStringList() << "酒店名称" << QStringList();
    QTest::newRow("the root clicked") << three << TfrmModDesign::RootNodeText << QStringList();
}

// A click on a library node adds every library item the template lacks, each with its record.
void TestDesigner::libraryClickAddsMissingItems() {
    QFETCH(QStringList, missing);
    QFETCH(QString, clicked);
    QFETCH(QStringList, added);
    QStringList quoted;
    for (const QString& note : missing)
        quoted << "'" + note + "'";
    execSql(
        "insert into ModItems (TabID, Note, Text, iContrlType, hidden) select 1, Note, Text, iContrlType, 1 "
        "from ModItemLib where Note not in (select Note from ModItems where TabID=1)" +
        (quoted.isEmpty() ? QString() : " and Note not in (" + quoted.join(',') + ")"));
    const int before = value("select count(*) from ModItems where TabID=1").toInt();

    auto window = open(1);
    const QString status = part<QLabel>(*window, "psHint")->text();
    clickNode(*window, clicked);

    QVERIFY(dialogs->texts().isEmpty());
    QCOMPARE(value("select count(*) from ModItems where TabID=1").toInt(), before + added.size());
    verifyUsable(*window);
    QVERIFY(part<QProgressBar>(*window, "bsSkinGauge1")->isHidden());
    if (clicked == TfrmModDesign::RootNodeText) {
        QCOMPARE(part<QLabel>(*window, "psHint")->text(), status);
        return;
    }
    // The status bar tells how to place the item chosen.
    QCOMPARE(part<QLabel>(*window, "psHint")->text(), TfrmModDesign::PlaceHintText.arg(clicked));
    QCOMPARE(part<QProgressBar>(*window, "bsSkinGauge1")->value(), added.size());
    for (const QString& note : added) {
        Query row;
        row.Open("select * from ModItems where TabID=1 and Note=?", {note});
        QCOMPARE(row.RecordCount(), 1);
        const bool shape = note == QLatin1String("QTXZSJR");
        const QList<QVariant> got{row.FieldByName("x1"),       row.FieldByName("y1"),
                                  row.FieldByName("x2"),       row.FieldByName("y2"),
                                  row.FieldByName("Width"),    row.FieldByName("Height"),
                                  row.FieldByName("hidden"),   row.FieldByName("FontName"),
                                  row.FieldByName("FontSize"), row.FieldByName("FontBold")};
        const QList<QVariant> expected{3,      3,  3, 3, shape ? 96 : 100, shape ? 40 : 20, shape ? 0 : 1,
                                       "宋体", 12, 0};
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(got[i].toString(), expected[i].toString());
        QWidget* control = part<ItemScrollBox>(*window, "MScrollBox")->findComponent(note);
        QVERIFY2(control, qPrintable(note));
        // Each added item has its record at once, and its control shows as the record says.
        QVERIFY2(window->designSurface()->IndexOfItem(note) >= 0, qPrintable(note));
        QCOMPARE(control->isVisibleTo(control->parentWidget()), shape);
        QCOMPARE(controlKind(control), shape ? ControlKind::Shape : ControlKind::Edit);
    }
}

// Two library rows with one text are two nodes that both stand for the first row.
void TestDesigner::sameLibraryTextResolvesToTheFirstEntry() {
    execSql(
        "insert into ModItemLib (sort, Note, Text, iType, iContrlType) values (99, 'QT1B', '其他1', 0, 0)");
    auto window = open(1);
    QTreeWidgetItem* root = part<QTreeWidget>(*window, "itemList")->topLevelItem(0);
    QList<QTreeWidgetItem*> same;
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->text(0) == QStringLiteral("其他1"))
            same << root->child(i);
    }
    QCOMPARE(same.size(), 2);
    const int first = window->IndexOfLibraryItem("其他1");
    QCOMPARE(same[0]->data(0, Qt::UserRole).toInt(), first);
    QVERIFY(same[1]->data(0, Qt::UserRole).toInt() != first);
    part<QTreeWidget>(*window, "itemList")->setCurrentItem(same[1]);
    window->itemListClick();
    QCOMPARE(same[1]->data(0, Qt::UserRole).toInt(), first);
    // The missing QT1B is found by its text, so the first row of that text is what gets added.
    QCOMPARE(value("select count(*) from ModItems where TabID=1 and Note='QT1B'").toInt(), 0);
    QCOMPARE(value("select count(*) from ModItems where TabID=1 and Note='QT1'").toInt(), 2);
}

// The item panel rolls up to its caption, giving its room to the picture, and
// unrolls with the library as it was.
void TestDesigner::itemPanelRollsUp() {
    auto window = open(1);
    auto* panel = part<QGroupBox>(*window, "pItems");
    auto* tree = part<QTreeWidget>(*window, "itemList");
    auto* scroll = part<QWidget>(*window, "MScrollBox");
    const int nodes = tree->topLevelItem(0)->childCount();
    const int pictureRoom = scroll->width();

    panel->setChecked(false);
    QApplication::processEvents();
    QVERIFY(tree->isHidden());
    QVERIFY(panel->width() < 190);
    QVERIFY(scroll->width() > pictureRoom);

    panel->setChecked(true);
    QApplication::processEvents();
    QVERIFY(tree->isVisible());
    QCOMPARE(panel->width(), 190);
    QCOMPARE(scroll->width(), pictureRoom);
    QCOMPARE(tree->topLevelItem(0)->childCount(), nodes);
}

// The rulers count the card's centimetres, not the screen's: the 768-pixel picture of a 240 mm card
// has 32 pixels to a centimetre, and the scale follows the size typed.
void TestDesigner::rulersMeasureTheCard() {
    auto window = open(1);
    auto* across = part<Ruler>(*window, "frxRuler2");
    auto* down = part<Ruler>(*window, "frxRuler1");
    QCOMPARE(across->pixelsPerCentimetre(), 32.0);
    QCOMPARE(down->pixelsPerCentimetre(), 32.0); // 544 pixels for 170 mm
    part<QSpinBox>(*window, "edtWidth")->setValue(480);
    QCOMPARE(across->pixelsPerCentimetre(), 16.0);
    QCOMPARE(down->pixelsPerCentimetre(), 32.0);
}

void TestDesigner::save_data() {
    QTest::addColumn<QString>("chosen"); // "" keeps the picture; else a file name; "Img/…" one in the folder
    QTest::addColumn<QString>(
        "content"); // a chosen file's bytes: "new", or "own" those of Img/card_landscape.jpg
    QTest::addColumn<QString>("picName");
    QTest::addColumn<bool>("written"); // the chosen bytes were copied into Img/picName

    QTest::newRow("picture kept") << ""
                                  << ""
                                  << "card_landscape.jpg" << false;
    QTest::newRow("a new picture") << "new.jpg"
                                   << "new"
                                   << "new.jpg" << true;
    QTest::newRow("a name differing only in letter case") << "CARD_LANDSCAPE.JPG"
                                                          << "new"
                                                          << "CARD_LANDSCAPE.JPG" << true;
    QTest::newRow("another picture of the folder") << "Img/card_portrait.jpg"
                                                   << ""
                                                   << "card_portrait.jpg" << false;
    // The folder's picture may be another template's too: it is never replaced.
    QTest::newRow("the template's picture name, another picture") << "card_landscape.jpg"
                                                                  << "new"
                                                                  << "card_landscape-2.jpg" << true;
    QTest::newRow("the template's picture name, the same picture") << "card_landscape.jpg"
                                                                   << "own"
                                                                   << "card_landscape.jpg" << false;
    QTest::newRow("the template's picture under another name") << "copy.jpg"
                                                               << "own"
                                                               << "card_landscape.jpg" << false;
    QTest::newRow("the name of another template's picture") << "card_portrait.jpg"
                                                            << "new"
                                                            << "card_portrait-2.jpg" << true;
}

// A save stores the records and the row in one go and, when another picture was
// chosen, copies it byte for byte under a name no other picture of the folder
// has; the stored name always names a file in Img/, and no picture file changes.
void TestDesigner::save() {
    QFETCH(QString, chosen);
    QFETCH(QString, content);
    QFETCH(QString, picName);
    QFETCH(bool, written);
    QByteArray bytes;
    if (chosen.startsWith("Img/")) {
        dialogs->files << folder->file(chosen);
    } else if (!chosen.isEmpty()) {
        // A JPEG with a comment: a decoded and encoded again copy would not be the same bytes.
        bytes = content == "own" ? folder->readFile("Img/card_landscape.jpg")
                                 : pictureBytes("JPG") + QByteArray("trailing bytes a decoder ignores");
        QFile file(elsewhere->filePath(chosen));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        dialogs->files << file.fileName();
    }
    const QStringList imgBefore = QDir(folder->file("Img")).entryList(QDir::Files);
    QList<QByteArray> picturesBefore;
    for (const QString& name : imgBefore)
        picturesBefore << folder->readFile("Img/" + name);

    auto window = open(1);
    if (!chosen.isEmpty())
        window->edtPicButtonClick();
    dialogs->shown.clear();
    part<QLineEdit>(*window, "edtModName")->setText("改过的名字");
    part<QSpinBox>(*window, "edtWidth")->setValue(250);
    part<QSpinBox>(*window, "edtTop")->setValue(-3);
    window->designSurface()->ItemRecords.front()->x2 = 321;
    const QString firstNote = window->designSurface()->ItemRecords.front()->Note;
    window->btnSaveClick();

    QCOMPARE(dialogs->texts(), QStringList{TfrmModDesign::SavedText});
    QCOMPARE(part<QLabel>(*window, "psHint")->text(), TfrmModDesign::SavedStatusText);
    verifyUsable(*window);
    QVERIFY(window->templateSaved());
    QVERIFY(window->saveUpToDate());
    Query row;
    row.Open("select * from ModList where TabID=1");
    QCOMPARE(row.FieldByName("Title").toString(), QString("改过的名字"));
    QCOMPARE(row.FieldByName("Width").toInt(), 250);
    QCOMPARE(row.FieldByName("Height").toInt(), 170);
    QCOMPARE(row.FieldByName("Top").toInt(), -3);
    QCOMPARE(row.FieldByName("sDefPrinter").toString(), QString()); // the template named no printer
    QCOMPARE(row.FieldByName("PicName").toString(), picName);
    QCOMPARE(value("select x2 from ModItems where TabID=1 and Note='" + firstNote + "'").toInt(), 321);

    QVERIFY(QFileInfo(folder->file("Img/" + picName)).isFile());
    for (int i = 0; i < imgBefore.size(); ++i)
        QVERIFY2(folder->readFile("Img/" + imgBefore[i]) == picturesBefore[i], qPrintable(imgBefore[i]));
    QStringList imgAfter = QDir(folder->file("Img")).entryList(QDir::Files);
    if (written) {
        QCOMPARE(folder->readFile("Img/" + picName), bytes);
        imgAfter.removeOne(picName);
    }
    QCOMPARE(imgAfter, imgBefore);
}

void TestDesigner::untouchedSaveKeepsStoredValues_data() {
    QTest::addColumn<QString>("column"); // of ModList, or of the guest item's row of ModItems
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("box"); // the box that shows it

    // Within the limits of printing, beyond the designer's old ones.
    QTest::newRow("Width 1200") << "Width" << 1200 << "edtWidth";
    QTest::newRow("Left -100000") << "Left" << -100000 << "edtLeft";
    // Outside the limits: kept and shown, for printing to name it.
    QTest::newRow("Width 5") << "Width" << 5 << "edtWidth";
    QTest::newRow("Height 3000") << "Height" << 3000 << "edtHeight";
    QTest::newRow("Top 250000") << "Top" << 250000 << "edtTop";
    QTest::newRow("Left -100001") << "Left" << -100001 << "edtLeft";
    // The item toolbar shows the selected item's numbers.
    QTest::newRow("item x1 100000") << "ModItems.x1" << 100000 << "edtPX";
    QTest::newRow("item y1 -20000") << "ModItems.y1" << -20000 << "edtPY";
    QTest::newRow("item x2 120000") << "ModItems.x2" << 120000 << "edtItemLeft";
    QTest::newRow("item Width 200000") << "ModItems.Width" << 200000 << "edtItemWidth";
    QTest::newRow("item Height -10000") << "ModItems.Height" << -10000 << "edtItemHeight";
    QTest::newRow("item font size 5000") << "ModItems.FontSize" << 5000 << "btnFontSize";
}

// Opening the designer, showing an item and saving without a change stores every
// number as it was, also one outside the limits of the boxes; the boxes show it.
void TestDesigner::untouchedSaveKeepsStoredValues() {
    QFETCH(QString, column);
    QFETCH(int, stored);
    QFETCH(QString, box);
    const bool item = column.startsWith("ModItems.");
    const QString name = item ? column.mid(9) : column;
    const QString table = item ? "ModItems" : "ModList";
    const QString row = item ? "TabID=1 and Note='YQR'" : "TabID=1";
    execSql(QStringLiteral("update %1 set %2=%3 where %4").arg(table, name).arg(stored).arg(row));
    const QString read = QStringLiteral("select %1 from %2 where %3").arg(name, table, row);
    QCOMPARE(value(read).toInt(), stored);

    auto window = open(1);
    if (item)
        clickNode(*window, "受邀人");
    QString shown;
    if (auto* spin = window->findChild<QSpinBox*>(box))
        shown = spin->text();
    else
        shown = part<QComboBox>(*window, qPrintable(box))->currentText();
    QCOMPARE(shown, QString::number(stored));
    dialogs->shown.clear();
    window->btnSaveClick();

    QCOMPARE(dialogs->texts(), QStringList{TfrmModDesign::SavedText});
    QCOMPARE(value(read).toInt(), stored);
}

// A template whose printer is installed on another computer keeps it through a save here that did not
// choose another; choosing one here stores it.
void TestDesigner::printerOfAnotherComputerIsKept() {
    execSql("update ModList set sDefPrinter='Card_Printer' where TabID=1");
    auto window = open(1);
    auto* printers = part<QComboBox>(*window, "edtPrinter");
    QCOMPARE(printers->currentIndex(), -1);
    window->btnSaveClick();
    QCOMPARE(value("select sDefPrinter from ModList where TabID=1").toString(), QString("Card_Printer"));
    printers->setCurrentIndex(printers->findText("recorder"));
    window->btnSaveClick();
    QCOMPARE(value("select sDefPrinter from ModList where TabID=1").toString(), QString("recorder"));
}

void TestDesigner::boxLimits_data() {
    addTypedLimitRows();
}

// What the user types into the template's numbers stays within the limits that
// the print wizard and printing have.
void TestDesigner::boxLimits() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, value);
    auto window = open(1);
    QCOMPARE(typedValue(part<QSpinBox>(*window, qPrintable(field)), typed), value);
}

void TestDesigner::pictureFailuresLeaveTheWindowUsable_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("picture folder read-only") << "read-only";
}

// A picture that cannot be stored stops the save before the database: nothing
// is stored, the user is told, and the window works on; a later save succeeds.
void TestDesigner::pictureFailuresLeaveTheWindowUsable() {
    QFETCH(QString, failure);
    const QString chosen = elsewhere->filePath("new.jpg");
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pictureBytes("JPG"));
    file.close();
    dialogs->files << chosen;
    auto window = open(1);
    window->edtPicButtonClick();
    dialogs->shown.clear();
    part<QLineEdit>(*window, "edtModName")->setText("改过的名字");
    window->designSurface()->ItemRecords.front()->x2 = 321;
    const QString firstNote = window->designSurface()->ItemRecords.front()->Note;

    Q_UNUSED(failure);
    auto readOnly = std::make_unique<ReadOnlyPath>(folder->file("Img"));
    if (!readOnly->error().isEmpty())
        QSKIP(qPrintable("the picture folder cannot be made read-only: " + readOnly->error()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("template 1 not saved: "));
    window->btnSaveClick();

    QCOMPARE(dialogs->texts().size(), 1);
    QVERIFY2(dialogs->texts().front().startsWith(TfrmModDesign::PictureNotSavedText),
             qPrintable(dialogs->texts().front()));
    verifyUsable(*window);
    QVERIFY(part<QWidget>(*window, "btnSave")->isEnabled());
    QVERIFY(!window->templateSaved());
    QVERIFY(!window->saveUpToDate());
    QCOMPARE(value("select Title from ModList where TabID=1").toString(), QString("横式请柬 240×170"));
    QCOMPARE(value("select PicName from ModList where TabID=1").toString(), QString("card_landscape.jpg"));
    QVERIFY(value("select x2 from ModItems where TabID=1 and Note='" + firstNote + "'").toInt() != 321);
    QVERIFY(!QFile::exists(folder->file("Img/new.jpg")));

    // Put right, the same window saves.
    readOnly.reset();
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pictureBytes("JPG"));
    file.close();
    dialogs->shown.clear();
    window->btnSaveClick();
    QCOMPARE(dialogs->texts(), QStringList{TfrmModDesign::SavedText});
    QCOMPARE(value("select PicName from ModList where TabID=1").toString(), QString("new.jpg"));
    QVERIFY(QFile::exists(folder->file("Img/new.jpg")));
}

void TestDesigner::aPictureIsStoredAsChosen_data() {
    QTest::addColumn<bool>("gone"); // else overwritten with a picture of another kind
    QTest::newRow("chosen file no longer a JPEG") << false;
    QTest::newRow("chosen file gone") << true;
}

// The save stores the picture the window showed when it was chosen, whatever became
// of the file since.
void TestDesigner::aPictureIsStoredAsChosen() {
    QFETCH(bool, gone);
    const QString chosen = elsewhere->filePath("new.jpg");
    const QByteArray shown = pictureBytes("JPG");
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(shown);
    file.close();
    dialogs->files << chosen;
    dialogs->answers << false; // keeps the card size
    auto window = open(1);
    window->edtPicButtonClick();
    if (gone) {
        QVERIFY(QFile::remove(chosen));
    } else {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pictureBytes("PNG"));
        file.close();
    }
    dialogs->shown.clear();
    window->btnSaveClick();
    QCOMPARE(dialogs->texts(), QStringList{TfrmModDesign::SavedText});
    QCOMPARE(value("select PicName from ModList where TabID=1").toString(), QString("new.jpg"));
    QFile stored(folder->file("Img/new.jpg"));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), shown);
}

void TestDesigner::rowFailures_data() {
    QTest::addColumn<QString>("raise"); // what a trigger on the row's update does
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("itemsSaved");
    // The row carries the template's version, raised first: refused, it fails the save whole.
    QTest::newRow("row refused") << "abort" << TfrmModDesign::NothingSavedText << false;
    QTest::newRow("transaction lost") << "rollback" << TfrmModDesign::NothingSavedText << false;
}

// A row that cannot be written fails the save: nothing of it is stored, and it is
// not told as a success.
void TestDesigner::rowFailures() {
    QFETCH(QString, raise);
    QFETCH(QString, status);
    QFETCH(bool, itemsSaved);
    execSql(QStringLiteral("create trigger refuse before update on ModList begin "
                           "select raise(%1, 'refused'); end")
                .arg(raise));
    auto window = open(1);
    part<QLineEdit>(*window, "edtModName")->setText("改过的名字");
    window->designSurface()->ItemRecords.front()->x2 = 321;
    const QString firstNote = window->designSurface()->ItemRecords.front()->Note;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("template 1 (row )?not saved: .*refused"));
    window->btnSaveClick();

    QCOMPARE(dialogs->texts().size(), 1);
    QVERIFY2(dialogs->texts().front().startsWith(status), qPrintable(dialogs->texts().front()));
    QVERIFY(dialogs->texts().front().contains("refused"));
    QCOMPARE(part<QLabel>(*window, "psHint")->text(), dialogs->texts().front());
    verifyUsable(*window);
    QCOMPARE(value("select Title from ModList where TabID=1").toString(), QString("横式请柬 240×170"));
    QCOMPARE(value("select x2 from ModItems where TabID=1 and Note='" + firstNote + "'").toInt() == 321,
             itemsSaved);
    QCOMPARE(window->templateSaved(), itemsSaved);
    QVERIFY(!window->saveUpToDate());
}

void TestDesigner::databaseFailuresAreTold_data() {
    QTest::addColumn<QString>("before"); // SQL run before the window opens
    QTest::addColumn<QString>("after");  // SQL run once it is open, then a library node is clicked
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("named"); // the failing statement's message
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("library"); // the library's nodes are shown

    const QString gone = "alter table ModItemLib rename to ModItemLibGone";
    QTest::newRow("items unreadable")
        << "alter table ModItems rename column id to gone"
        << "" << TfrmModDesign::ItemsUnreadableText << "no such column: id" << false << true;
    QTest::newRow("a column the items lack")
        << "alter table ModItems rename column hidden to gone"
        << "" << TfrmModDesign::ItemsUnreadableText << "field not found: hidden" << false << true;
    QTest::newRow("library unreadable")
        << gone << "" << TfrmModDesign::LibraryUnreadableText << "no such table: ModItemLib" << true << false;
    QTest::newRow("library unreadable when a node is clicked")
        << "" << gone << TfrmModDesign::AddItemFailedText << "no such table: ModItemLib" << true << true;
}

// A statement that cannot run is told, never read as a template or library without rows.
void TestDesigner::databaseFailuresAreTold() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, message);
    QFETCH(QString, named);
    QFETCH(bool, loaded);
    QFETCH(bool, library);
    const int libraryNodes = value("select count(*) from ModItemLib where iType=0").toInt();
    const int items = value("select count(*) from ModItems where TabID=1").toInt();
    QVERIFY(libraryNodes > 0);
    if (!before.isEmpty())
        execSql(before);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(named));
    auto window = open(1);
    if (!after.isEmpty()) {
        QVERIFY(dialogs->texts().isEmpty());
        execSql(after);
        clickNode(*window, "酒店名称");
    }

    QCOMPARE(dialogs->texts().size(), 1);
    QVERIFY2(dialogs->texts().first().startsWith(message) && dialogs->texts().first().contains(named),
             qPrintable(dialogs->texts().first()));
    QCOMPARE(window->designSurface() != nullptr, loaded);
    QCOMPARE(part<QTreeWidget>(*window, "itemList")->topLevelItem(0)->childCount(),
             library ? libraryNodes : 0);
    verifyUsable(*window);
    QVERIFY(part<QProgressBar>(*window, "bsSkinGauge1")->isHidden());
    QCOMPARE(value("select count(*) from ModItems where TabID=1").toInt(), items);
}

enum class BeforeClose {
    Untouched,
    Nothing,
    Save,
    SaveThenSelect,
    SaveThenEditItem,
    SaveThenEditItemUndone,
    SaveThenEditTemplate
};

void TestDesigner::closeQuestion_data() {
    QTest::addColumn<int>("tabId");
    QTest::addColumn<BeforeClose>("before");
    QTest::addColumn<bool>("escape"); // closed with the Escape key, else the close button
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("saved"); // the name typed was stored

    QTest::newRow("untouched") << 1 << BeforeClose::Untouched << false << QList<bool>() << false << false;
    QTest::newRow("fresh, no") << 1 << BeforeClose::Nothing << false << QList<bool>{false} << true << false;
    QTest::newRow("fresh, yes") << 1 << BeforeClose::Nothing << false << QList<bool>{true} << true << true;
    QTest::newRow("fresh, Escape, yes")
        << 1 << BeforeClose::Nothing << true << QList<bool>{true} << true << true;
    QTest::newRow("saved") << 1 << BeforeClose::Save << false << QList<bool>() << false << true;
    // Selecting is no change.
    QTest::newRow("saved, then another item selected")
        << 1 << BeforeClose::SaveThenSelect << false << QList<bool>() << false << true;
    QTest::newRow("saved, then the item nudged")
        << 1 << BeforeClose::SaveThenEditItem << false << QList<bool>{false} << true << true;
    QTest::newRow("saved, then the item nudged and the nudge undone")
        << 1 << BeforeClose::SaveThenEditItemUndone << false << QList<bool>() << false << true;
    QTest::newRow("saved, then the card's width typed")
        << 1 << BeforeClose::SaveThenEditTemplate << false << QList<bool>{false} << true << true;
    QTest::newRow("no template") << -1 << BeforeClose::Nothing << false << QList<bool>() << false << false;
}

// Closing asks when something changed since the template was loaded or last
// saved, and was not undone; the window closes whatever the answer.
void TestDesigner::closeQuestion() {
    QFETCH(int, tabId);
    QFETCH(BeforeClose, before);
    QFETCH(bool, escape);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, asked);
    QFETCH(bool, saved);
    auto window = open(tabId);
    if (before != BeforeClose::Untouched)
        part<QLineEdit>(*window, "edtModName")->setText("改过的名字");
    const bool editItem =
        before == BeforeClose::SaveThenEditItem || before == BeforeClose::SaveThenEditItemUndone;
    if (editItem)
        clickNode(*window, "受邀人");
    if (before != BeforeClose::Nothing && before != BeforeClose::Untouched) {
        window->btnSaveClick();
        // What the main window would show is changed again; only a second save stores it.
        execSql("update ModList set Title='横式请柬 240×170' where TabID=1");
    }
    if (before == BeforeClose::SaveThenSelect)
        clickNode(*window, "酒店名称");
    if (editItem)
        QTest::mouseClick(part<QLabel>(*window, "lblItemRight"), Qt::LeftButton);
    if (before == BeforeClose::SaveThenEditItemUndone) {
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(window->saveUpToDate());
    }
    if (before == BeforeClose::SaveThenEditTemplate) {
        auto* width = part<QSpinBox>(*window, "edtWidth");
        width->selectAll();
        QTest::keyClicks(width, "250");
    }
    dialogs->shown.clear();
    dialogs->answers = answers;

    if (escape)
        QTest::keyClick(window.get(), Qt::Key_Escape);
    else
        part<QPushButton>(*window, "btnClose")->click();

    QVERIFY(window->isHidden());
    QCOMPARE(dialogs->texts().contains(TfrmModDesign::CloseQuestionText), asked);
    const bool yes = asked && answers.value(0);
    QCOMPARE(dialogs->texts().contains(TfrmModDesign::SavedText), yes);
    QCOMPARE(value("select Title from ModList where TabID=1").toString() == QStringLiteral("改过的名字"),
             saved && (yes || before == BeforeClose::Nothing));
    QCOMPARE(window->templateSaved(), saved);
}

void TestDesigner::designButton_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("saved") << true;
    QTest::newRow("closed without saving") << false;
}

// The design button edits the template in use; after a save the main window
// opens it again, so the change shows at once.
void TestDesigner::designButton() {
    QFETCH(bool, save);
    FakeCupsQueues cups;
    TfrmMain main;
    main.show();
    QTRY_VERIFY(!part<QTimer>(main, "timDataInit")->isActive());
    QCOMPARE(ActiveTemplate.TabID, 1);
    QVERIFY(main.mainSurface());
    dialogs->shown.clear();

    bool ran = false;
    auto* driver = new QTimer(&main);
    driver->setInterval(50);
    connect(driver, &QTimer::timeout, &main, [&] {
        auto* designer = qobject_cast<TfrmModDesign*>(QApplication::activeModalWidget());
        if (!designer || !designer->designSurface())
            return;
        driver->stop();
        ran = true;
        QCOMPARE(designer->TemplateID, 1);
        if (save) {
            designer->designSurface()->ItemRecords.front()->x2 = 33;
            designer->btnSaveClick();
        }
        designer->btnCloseClick();
    });
    driver->start();
    part<QPushButton>(main, "btnDesign")->click();

    QVERIFY(ran);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(main.findChildren<TfrmModDesign*>().isEmpty());
    const QString first = main.mainSurface()->ItemRecords.front()->Note;
    QCOMPARE(main.item(first)->x() == 33, save);
    main.close();
}

// The file dialog for a card picture, with the picture filter, lists the JPEG and
// PNG files of a folder whatever the case of their ending, and nothing else.
void TestDesigner::pictureDialogListsCardScans() {
    QCOMPARE(pictureDialogFilter(), QStringLiteral("请柬扫描图片 (*.jpg *.jpeg *.png)"));
    QTemporaryDir dir;
    for (const char* name : {"card.jpg", "CARD2.JPG", "scan.jpeg", "Scan2.JPEG", "card.png", "PHOTO.PNG",
                             "card.jpg.txt", "jpg", "notes.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QFileDialog dialog(nullptr, QStringLiteral("请选择背景图片"), dir.path(), pictureDialogFilter());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model);
    const auto listed = [&] {
        QStringList names;
        const QModelIndex shown = model->index(dir.path());
        for (int row = 0; row < model->rowCount(shown); ++row)
            names << model->index(row, 0, shown).data().toString();
        names.sort();
        return names;
    };
    const QStringList expected{"CARD2.JPG", "PHOTO.PNG", "Scan2.JPEG", "card.jpg", "card.png", "scan.jpeg"};
    QTRY_COMPARE(listed(), expected);
}

void TestDesigner::choosingAPicture_data() {
    QTest::addColumn<QSize>("pixels"); // the chosen file's picture
    QTest::addColumn<QSize>("card");   // typed before choosing
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("asked"); // whether the card size is questioned
    QTest::addColumn<QSize>("cardAfter");
    QTest::addColumn<QSize>("shown");  // and stored
    QTest::addColumn<QString>("kind"); // "jpg", "png" (chosen as scan.png) or "photo" (on its side, Exif 6)
    QTest::newRow("300-dpi scan of the card") << QSize(2835, 2008) << QSize(240, 170) << QList<bool>()
                                              << false << QSize(240, 170) << QSize(907, 643) << "jpg";
    QTest::newRow("unlike the card, its size taken")
        << QSize(141, 100) << QSize(200, 150) << QList<bool>{true} << true << QSize(200, 142)
        << QSize(141, 100) << "jpg";
    QTest::newRow("unlike the card, the size kept")
        << QSize(141, 100) << QSize(200, 150) << QList<bool>{false} << true << QSize(200, 150)
        << QSize(141, 100) << "jpg";
    // What scanners and phones save: kept as an upright JPEG, under a JPEG's name.
    QTest::newRow("a PNG scan") << QSize(600, 425) << QSize(240, 170) << QList<bool>() << false
                                << QSize(240, 170) << QSize(600, 425) << "png";
    QTest::newRow("a photo on its side") << QSize(425, 600) << QSize(240, 170) << QList<bool>() << false
                                         << QSize(240, 170) << QSize(600, 425) << "photo";
}

// A picture chosen with "..." is handled as a new template's: a scan finer than the
// screen is kept at the card's size at 96 dpi, proportions kept, the file chosen
// untouched; proportions unlike the card's bring a question. Undo takes it back.
void TestDesigner::choosingAPicture() {
    QFETCH(QSize, pixels);
    QFETCH(QSize, card);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, asked);
    QFETCH(QSize, cardAfter);
    QFETCH(QSize, shown);
    QFETCH(QString, kind);
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString chosen = elsewhere->filePath(kind == "png" ? "scan.png" : "scan.jpg");
    if (kind == "photo") {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "JPG"));
        QFile photo(chosen);
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write(withApp1(bytes, exifPayload(6, true)));
    } else {
        QVERIFY(image.save(chosen, kind == "png" ? "PNG" : "JPG"));
    }
    QFile chosenFile(chosen);
    QVERIFY(chosenFile.open(QIODevice::ReadOnly));
    const QByteArray chosenBytes = chosenFile.readAll();
    chosenFile.close();

    auto window = open(1);
    auto* width = part<QSpinBox>(*window, "edtWidth");
    auto* height = part<QSpinBox>(*window, "edtHeight");
    width->setValue(card.width());
    height->setValue(card.height());
    dialogs->files << chosen;
    dialogs->answers = answers;
    dialogs->shown.clear();
    window->edtPicButtonClick();

    // The file chooser, then the question when there is one.
    const QString question = ProportionQuestion.arg(pixels.width())
                                 .arg(pixels.height())
                                 .arg(card.width())
                                 .arg(card.height())
                                 .arg(200)
                                 .arg(142);
    QCOMPARE(dialogs->texts().size(), asked ? 2 : 1);
    QCOMPARE(dialogs->texts().contains(question), asked);
    QCOMPARE(QSize(width->value(), height->value()), cardAfter);
    QCOMPARE(window->pictureWidth(), shown.width());
    QCOMPARE(window->pictureHeight(), shown.height());

    dialogs->shown.clear();
    window->btnSaveClick();
    QCOMPARE(dialogs->texts(), QStringList{TfrmModDesign::SavedText});
    QCOMPARE(QImage(folder->file("Img/scan.jpg")).size(), shown);
    QCOMPARE(QImageReader(folder->file("Img/scan.jpg")).format(), QByteArray("jpeg"));
    QCOMPARE(QImageReader(folder->file("Img/scan.jpg")).transformation(),
             QImageIOHandler::TransformationNone);
    QVERIFY(chosenFile.open(QIODevice::ReadOnly));
    QCOMPARE(chosenFile.readAll(), chosenBytes);

    // The choice is one step: undone, the template's own picture and card size are back.
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window->pictureWidth(), 768);
    QCOMPARE(part<QLineEdit>(*window, "edtPic")->text(), folder->file("Img/card_landscape.jpg"));
    QCOMPARE(QSize(width->value(), height->value()), card);
}

void TestDesigner::choosingAPictureRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a PNG named .jpg") << "png";
    QTest::newRow("an empty file") << "empty";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a folder") << "folder";
}

// A chosen file that is no whole JPEG is refused with its path; the template keeps
// its picture, and nothing counts as changed.
void TestDesigner::choosingAPictureRefused() {
    QFETCH(QString, kind);
    const QString chosen = elsewhere->filePath("scan.jpg");
    if (kind == "png" || kind == "empty") {
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == "png")
            file.write(pictureBytes("PNG"));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0600), 0);
    } else {
        QVERIFY(QDir().mkdir(chosen));
    }
    auto window = open(1);
    const QString before = part<QLineEdit>(*window, "edtPic")->text();
    dialogs->files << chosen;
    dialogs->shown.clear();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("picture .* refused: "));
    window->edtPicButtonClick();
    QCOMPARE(dialogs->texts().size(), 2);
    QVERIFY2(dialogs->texts().back().startsWith(PictureRefusedText + chosen + u'\r'),
             qPrintable(dialogs->texts().back()));
    QCOMPARE(part<QLineEdit>(*window, "edtPic")->text(), before);
    QCOMPARE(window->pictureWidth(), 768);
    QVERIFY(window->saveUpToDate());
}

QTEST_MAIN(TestDesigner)
#include "test_designer.moc"
