// "新建样式": a new template from a scanned card, through the main window's button,
// with the three questions answered in advance and the designer it opens closed.
#include "AppState.h"
#include "ExifJpeg.h"
#include "FontAliases.h"
#include "MainWindowFixture.h"
#include "PrintGhosts.h"
#include "Printer.h"
#include "Query.h"
#include "TemplateCreation.h"
#include "TfrmModDesign.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <optional>

namespace {

constexpr double MmPerPoint = 25.4 / 72.0;

QVariant value(const QString& sql) {
    Query query;
    query.Open(sql);
    return query.Eof() ? QVariant() : query.Field(0);
}

int count(const QString& sql) {
    return value(sql).toInt();
}

// A scanned card: a JPEG of the given pixel size.
QByteArray scan(QSize pixels, QColor colour = QColor(0xF0, 0xD8, 0xC0)) {
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG"))
        qFatal("cannot make a JPEG");
    return bytes;
}

// A phone's photo: stored as `pixels`, with an Exif orientation that turns it upright.
QByteArray photo(QSize pixels, int orientation) {
    return withApp1(scan(pixels), exifPayload(orientation, orientation % 2 == 0));
}

QStringList pictures(const TempProgramFolder& folder) {
    return QDir(folder.file("Img")).entryList(QDir::Files, QDir::Name);
}

// What a refused or cancelled attempt must leave as it was.
struct Snapshot {
    int templates = 0;
    int items = 0;
    QStringList pictureFiles;
    QStringList list;
    int active = -1;

    static Snapshot take(const TempProgramFolder& folder, const TfrmMain& main) {
        Snapshot snapshot;
        snapshot.templates = count("select count(*) from ModList");
        snapshot.items = count("select count(*) from ModItems");
        snapshot.pictureFiles = pictures(folder);
        const auto* box = part<QComboBox>(main, "edtModList");
        for (int i = 0; i < box->count(); ++i)
            snapshot.list << box->itemText(i);
        snapshot.active = ActiveTemplate.TabID;
        return snapshot;
    }
    bool operator==(const Snapshot&) const = default;
};

// Presses "新建样式". The designer it opens is closed once it has loaded (or
// after a few seconds whatever it did); returns the TabID the designer was
// given, -1 when none opened.
int pressNewTemplate(TfrmMain& main) {
    int designed = -1;
    int ticks = 0;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, &main, [&] {
        auto* designer = qobject_cast<TfrmModDesign*>(QApplication::activeModalWidget());
        if (!designer || (!designer->designSurface() && ++ticks < 250))
            return;
        driver.stop();
        designed = designer->TemplateID;
        designer->reject();
    });
    driver.start();
    part<QPushButton>(main, "btnNewTemplate")->click();
    return designed;
}

} // namespace

class TestNewTemplate : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void makesTheTemplateAndOpensIt();
    void cardSizes_data();
    void cardSizes();
    void refusedOrCancelled_data();
    void refusedOrCancelled();
    void pictureNames_data();
    void pictureNames();
    void failedSaveTakesThePictureBack_data();
    void failedSaveTakesThePictureBack();
    void printsWhereTheCardShowsIt_data();
    void printsWhereTheCardShowsIt();
    void largeScansAreStoredSmaller_data();
    void largeScansAreStoredSmaller();
    void photosAndPngScansAreStoredAsJpeg_data();
    void photosAndPngScansAreStoredAsJpeg();
    void proportionsUnlikeTheCardsAreAsked_data();
    void proportionsUnlikeTheCardsAreAsked();

private:
    // A scan saved outside the program folder; returns its path.
    QString saveScan(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(folder->file("scans"));
        folder->writeFile("scans/" + name, bytes);
        return folder->file("scans/" + name);
    }
    // The messages shown, without the questions' prompts.
    QStringList messages() const {
        QStringList shown;
        for (const ScriptedDialogs::Shown& item : std::as_const(dialogs->shown))
            if (!item.text.isEmpty() && item.text != TemplateCreation::NamePrompt &&
                item.text != TemplateCreation::SizePrompt)
                shown << item.text;
        return shown;
    }

    std::unique_ptr<MainWindowFixture> fixture;
    TempProgramFolder* folder = nullptr;
    ScriptedDialogs* dialogs = nullptr;
};

void TestNewTemplate::init() {
    fixture = std::make_unique<MainWindowFixture>();
    folder = &fixture->folder;
    dialogs = &fixture->dialogs;
}

void TestNewTemplate::cleanup() {
    fixture.reset();
}

// The whole road: the picture is copied byte for byte, the row and one row per
// library item go in, the list shows the template selected and open, and the
// designer opens on it.
void TestNewTemplate::makesTheTemplateAndOpensIt() {
    TfrmMain main;
    MainWindowFixture::start(main);
    const QByteArray bytes = scan({900, 600});
    const QString chosen = saveScan("card.jpg", bytes);
    // Thirty characters, with blanks around them.
    const QString title = QStringLiteral("我的请柬样式").repeated(5);
    dialogs->inputs = {"  " + title + " ", QStringLiteral("300x200")};
    dialogs->files = {chosen};

    const int designed = pressNewTemplate(main);

    QCOMPARE(messages(), QStringList());
    QCOMPARE(folder->readFile("Img/card.jpg"), bytes);
    const int TabID = count("select TabID from ModList where Title='" + title + "'");
    QCOMPARE(TabID, 4); // above the three sample templates
    Query row;
    row.Open(QStringLiteral("select * from ModList where TabID=%1").arg(TabID));
    const QVariantList stored{
        row.FieldByName("Width"),   row.FieldByName("Height"), row.FieldByName("Left"),
        row.FieldByName("Top"),     row.FieldByName("Zoom"),   row.FieldByName("sDefPrinter"),
        row.FieldByName("PicName"), row.FieldByName("HV"),     row.FieldByName("Hide")};
    QCOMPARE(stored, (QVariantList{300, 200, 0, 0, 6, "", "card.jpg", 1, 0}));

    // One row per library item but the two markers, each as the designer adds one, its print position
    // at the card's scale.
    const QString libraryCards =
        QStringLiteral("select count(*) from ModItemLib where Note not in ('QTXZSJR', 'QTXZFJR')");
    QCOMPARE(count("select count(*) from ModItemLib where Note in ('QTXZSJR', 'QTXZFJR')"), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from ModItems where TabID=%1").arg(TabID)),
             count(libraryCards));
    Query items;
    items.Open(QStringLiteral("select i.*, l.iContrlType as LibKind, l.Text as LibText from ModItems i "
                              "join ModItemLib l on l.Note=i.Note where i.TabID=%1")
                   .arg(TabID));
    QCOMPARE(items.RecordCount(), count(libraryCards));
    for (items.First(); !items.Eof(); items.Next()) {
        const QString note = items.FieldByName("Note").toString();
        const bool shape = items.FieldByName("LibKind").toInt() == 5;
        // Every library item is of group 0: each starts in the middle of the 900 × 600
        // picture, (450, 300), which is (150 mm, 100 mm) on the 300 × 200 mm card. One
        // print unit is 0.0842622 mm at zoom 6: 150 mm is 1780.16 units, 100 mm 1186.77.
        const int x2 = 450;
        const int x1 = 1780;
        const int y1 = 1187;
        const QVariantList got{items.FieldByName("iContrlType"), items.FieldByName("Text"),
                               items.FieldByName("x2"),          items.FieldByName("y2"),
                               items.FieldByName("x1"),          items.FieldByName("y1"),
                               items.FieldByName("hidden"),      items.FieldByName("Width"),
                               items.FieldByName("Height"),      items.FieldByName("FontName"),
                               items.FieldByName("FontSize"),    items.FieldByName("FontBold"),
                               items.FieldByName("FontItalic"),  items.FieldByName("FontUnderLine")};
        const QVariantList expected{items.FieldByName("LibKind"),
                                    items.FieldByName("LibText"),
                                    x2,
                                    300,
                                    x1,
                                    y1,
                                    shape ? 0 : 1,
                                    shape ? 96 : 100,
                                    shape ? 40 : 20,
                                    "宋体",
                                    12,
                                    0,
                                    0,
                                    0};
        QVERIFY2(got == expected, qPrintable(note));
    }

    const auto* list = part<QComboBox>(main, "edtModList");
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->currentText(), title);
    QCOMPARE(main.templateIds().at(list->currentIndex()), TabID);
    QCOMPARE(ActiveTemplate.TabID, TabID);
    QCOMPARE(part<QLabel>(main, "imgMod")->pixmap().size(), QSize(900, 600));
    QCOMPARE(designed, TabID);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestNewTemplate::cardSizes_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QSize>("size");
    QTest::newRow("×") << "240×170" << QSize(240, 170);
    QTest::newRow("x, upright card") << "170x240" << QSize(170, 240);
    QTest::newRow("*") << "240*170" << QSize(240, 170);
    QTest::newRow("blank, square card") << "200 200" << QSize(200, 200);
    QTest::newRow("blanks around") << " 10 X 999 " << QSize(10, 999);
    QTest::newRow("the largest card, four digits") << "2000×10" << QSize(2000, 10);
}

// Every way of typing the size gives the same row; the card lies across when it is wider than high.
void TestNewTemplate::cardSizes() {
    QFETCH(QString, typed);
    QFETCH(QSize, size);
    TfrmMain main;
    MainWindowFixture::start(main);
    dialogs->inputs = {QStringLiteral("新样式"), typed};
    // A scan of the card's proportions, half a pixel a millimetre.
    dialogs->files = {saveScan("card.jpg", scan(size / 2))};
    QCOMPARE(pressNewTemplate(main), 4);
    QCOMPARE(messages(), QStringList());
    Query row;
    row.Open("select Width, Height, HV from ModList where TabID=4");
    QCOMPARE(QSize(row.Field(0).toInt(), row.Field(1).toInt()), size);
    QCOMPARE(row.Field(2).toBool(), size.width() > size.height());
}

void TestNewTemplate::refusedOrCancelled_data() {
    QTest::addColumn<QString>("setupSql");
    QTest::addColumn<QList<std::optional<QString>>>("inputs");
    // "jpeg", "png", "truncated", "gif", "jpeg named png" or "" (cancelled)
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("message");   // %1: the chosen file's path
    QTest::addColumn<QString>("reasonHas"); // a refused picture's reason, after the message and a line break
    using Inputs = QList<std::optional<QString>>;
    const std::optional<QString> cancel;
    const QString name = QStringLiteral("新样式");
    const QString size = QStringLiteral("240×170");
    QTest::newRow("cancel the name") << "" << Inputs{cancel} << "jpeg"
                                     << ""
                                     << "";
    QTest::newRow("blank name") << "" << Inputs{"   "} << "jpeg" << TemplateCreation::NameEmptyText << "";
    QTest::newRow("31 characters") << "" << Inputs{QString(31, u'喜')} << "jpeg"
                                   << TemplateCreation::NameTooLongText << "";
    QTest::newRow("name taken") << "" << Inputs{" 竖式请柬 170×240 "} << "jpeg"
                                << TemplateCreation::NameTakenText.arg("竖式请柬 170×240") << "";
    QTest::newRow("name of a retired template")
        << "" << Inputs{"旧式请柬（停用）"} << "jpeg"
        << TemplateCreation::NameTakenText.arg("旧式请柬（停用）") << "";
    QTest::newRow("name taken in other letter case")
        << "update ModList set Title='Red Card' where TabID=2" << Inputs{"red CARD"} << "jpeg"
        << TemplateCreation::NameTakenText.arg("red CARD") << "";
    QTest::newRow("cancel the picture") << "" << Inputs{name, size} << ""
                                        << ""
                                        << "";
    QTest::newRow("PNG named .jpg") << "" << Inputs{name, size} << "png"
                                    << TemplateCreation::PictureRefusedText + "%1"
                                    << "文件名是 JPEG 图片的，内容却是 PNG 图片";
    QTest::newRow("JPEG named .png") << "" << Inputs{name, size} << "jpeg named png"
                                     << TemplateCreation::PictureRefusedText + "%1"
                                     << "文件名是 PNG 图片的，内容却是 JPEG 图片";
    QTest::newRow("truncated JPEG") << "" << Inputs{name, size} << "truncated"
                                    << TemplateCreation::PictureRefusedText + "%1"
                                    << "图片数据";
    QTest::newRow("GIF") << "" << Inputs{name, size} << "gif" << TemplateCreation::PictureRefusedText + "%1"
                         << "不是 JPEG 或 PNG 图片";
    QTest::newRow("cancel the size") << "" << Inputs{name, cancel} << "jpeg"
                                     << ""
                                     << "";
    for (const char* typed : {"240", "240×", "9×170", "240×2001", "10000×170", "240.5×170", "240×170×3",
                              "-240x170", "宽240高170"})
        QTest::newRow(typed) << "" << Inputs{name, QString::fromUtf8(typed)} << "jpeg"
                             << TemplateCreation::SizeText << "";
}

// A refused answer tells why; a refused or cancelled step changes nothing at all.
void TestNewTemplate::refusedOrCancelled() {
    QFETCH(QString, setupSql);
    QFETCH(QList<std::optional<QString>>, inputs);
    QFETCH(QString, picture);
    QFETCH(QString, message);
    QFETCH(QString, reasonHas);
    TfrmMain main;
    MainWindowFixture::start(main);
    if (!setupSql.isEmpty())
        execSql(setupSql);
    const QByteArray jpeg = scan({120, 80});
    QString chosen;
    if (picture == "jpeg")
        chosen = saveScan("card.jpg", jpeg);
    else if (picture == "jpeg named png")
        chosen = saveScan("card.png", jpeg);
    else if (picture == "gif")
        chosen = saveScan("card.gif", QByteArray("GIF89a\x78\x00\x50\x00", 10));
    else if (picture == "truncated")
        chosen = saveScan("card.jpg", jpeg.left(jpeg.size() / 2));
    else if (picture == "png") {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        chosen = saveScan("card.jpg", QByteArray());
        QVERIFY(image.save(chosen, "PNG"));
    }
    dialogs->inputs = inputs;
    dialogs->files = {picture.isEmpty() ? QString() : chosen};
    const Snapshot before = Snapshot::take(*folder, main);

    QCOMPARE(pressNewTemplate(main), -1);

    if (reasonHas.isEmpty()) {
        QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList{message.arg(chosen)});
    } else {
        QCOMPARE(messages().size(), 1);
        const QString shown = messages().first();
        const QString opening = message.arg(chosen) + u'\r';
        QVERIFY2(shown.startsWith(opening) && shown.mid(opening.size()).contains(reasonHas),
                 qPrintable(shown));
    }
    for (const ScriptedDialogs::Shown& shown : std::as_const(dialogs->shown))
        QCOMPARE(shown.kind, MessageKind::Information);
    QVERIFY(Snapshot::take(*folder, main) == before);
}

void TestNewTemplate::pictureNames_data() {
    QTest::addColumn<QString>("occupant"); // what Img/card.jpg holds before: "other", "same", "" (nothing)
    QTest::addColumn<bool>("secondTaken"); // Img/card-2.jpg holds another picture too
    QTest::addColumn<bool>("fromFolder");  // the scan is picked inside the picture folder
    QTest::addColumn<QString>("stored");
    QTest::newRow("name free") << "" << false << false << "card.jpg";
    QTest::newRow("another picture has the name") << "other" << false << false << "card-2.jpg";
    QTest::newRow("and the next name too") << "other" << true << false << "card-3.jpg";
    QTest::newRow("the same picture is there") << "same" << false << false << "card.jpg";
    QTest::newRow("picked in the picture folder") << "same" << false << true << "card.jpg";
}

// The stored name always names the file that holds the scan; no other picture is replaced.
void TestNewTemplate::pictureNames() {
    QFETCH(QString, occupant);
    QFETCH(bool, secondTaken);
    QFETCH(bool, fromFolder);
    QFETCH(QString, stored);
    const QByteArray bytes = scan({120, 85});
    const QByteArray other = scan({120, 85}, Qt::darkRed);
    if (!occupant.isEmpty())
        folder->writeFile("Img/card.jpg", occupant == "same" ? bytes : other);
    if (secondTaken)
        folder->writeFile("Img/card-2.jpg", other);
    const QString chosen = fromFolder ? folder->file("Img/card.jpg") : saveScan("card.jpg", bytes);
    TfrmMain main;
    MainWindowFixture::start(main);
    dialogs->inputs = {QStringLiteral("新样式"), QStringLiteral("240×170")};
    dialogs->files = {chosen};

    QCOMPARE(pressNewTemplate(main), 4);

    QCOMPARE(messages(), QStringList());
    QCOMPARE(value("select PicName from ModList where TabID=4").toString(), stored);
    QCOMPARE(folder->readFile("Img/" + stored), bytes);
    if (occupant == "other")
        QCOMPARE(folder->readFile("Img/card.jpg"), other);
    if (secondTaken)
        QCOMPARE(folder->readFile("Img/card-2.jpg"), other);
}

void TestNewTemplate::failedSaveTakesThePictureBack_data() {
    QTest::addColumn<bool>("alreadyThere");
    QTest::newRow("copied") << false;
    QTest::newRow("already in the picture folder") << true;
}

// The items fail half-way: the template row goes too, and a picture copied for it
// is removed again; one that was there before stays.
void TestNewTemplate::failedSaveTakesThePictureBack() {
    QFETCH(bool, alreadyThere);
    TfrmMain main;
    MainWindowFixture::start(main);
    execSql("create trigger refuse before insert on ModItems when new.Note='XN' "
            "begin select raise(abort, 'no new items'); end");
    const QByteArray bytes = scan({120, 85});
    if (alreadyThere)
        folder->writeFile("Img/card.jpg", bytes);
    dialogs->inputs = {QStringLiteral("新样式"), QStringLiteral("240×170")};
    dialogs->files = {alreadyThere ? folder->file("Img/card.jpg") : saveScan("card.jpg", bytes)};
    const Snapshot before = Snapshot::take(*folder, main);

    QCOMPARE(pressNewTemplate(main), -1);

    QCOMPARE(messages().size(), 1);
    QVERIFY2(messages().first().startsWith(TemplateCreation::NotSavedText), qPrintable(messages().first()));
    QVERIFY(Snapshot::take(*folder, main) == before);
    QCOMPARE(QFile::exists(folder->file("Img/card.jpg")), alreadyThere);
}

void TestNewTemplate::printsWhereTheCardShowsIt_data() {
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QSize>("cardMm");
    QTest::addColumn<QPointF>("spotMm"); // where the guest item stands on the card
    // The guest item starts in the middle of the picture: the middle of the card.
    QTest::newRow("4 mm a pixel, across") << QSize(60, 40) << QSize(240, 160) << QPointF(120, 80);
    QTest::newRow("3 mm across, 3.54 mm down") << QSize(80, 48) << QSize(240, 170) << QPointF(120, 85);
    // Pixel 17 of 34 across, 30 of 60 down.
    QTest::newRow("upright card") << QSize(34, 60) << QSize(170, 240) << QPointF(85, 120);
    QTest::newRow("fine scan") << QSize(768, 544) << QSize(240, 170) << QPointF(120, 85);
    // Stored at 907×642 pixels: the card still prints where the scan showed it.
    QTest::newRow("300-dpi scan") << QSize(2835, 2008) << QSize(240, 170) << QPointF(120, 85);
}

// A text put into the new template's guest item prints on the item's spot of the
// card: where it stands on the picture, each pixel W/PW mm across and H/PH mm down, the text starting
// two average character widths of 宋体 14 pt to the right, as on every template.
void TestNewTemplate::printsWhereTheCardShowsIt() {
    QFETCH(QSize, pixels);
    QFETCH(QSize, cardMm);
    QFETCH(QPointF, spotMm);
    TfrmMain main;
    MainWindowFixture::start(main);
    dialogs->inputs = {QStringLiteral("新样式"),
                       QStringLiteral("%1×%2").arg(cardMm.width()).arg(cardMm.height())};
    dialogs->files = {saveScan("card.jpg", scan(pixels))};
    QCOMPARE(pressNewTemplate(main), 4);

    // New items start hidden; the user shows the guest item in the designer.
    execSql("update ModItems set hidden=0 where TabID=4 and Note='YQR'");
    main.OpenTemplate(4);
    auto* guest = qobject_cast<QComboBox*>(main.item("YQR"));
    QVERIFY(guest && guest->isVisibleTo(&main));
    guest->setEditText(QStringLiteral("张三先生"));

    const QString pdf = folder->file("card.pdf");
    auto owned = std::make_unique<PdfFilePrinter>(pdf, QSizeF(cardMm));
    PdfFilePrinter* printer = owned.get();
    {
        ScopedPrinter installed(std::move(owned));
        main.mainSurface()->PrintSheet(ActiveTemplate.HV ? QPageLayout::Landscape : QPageLayout::Portrait);
        printer->Finish();
    }

    // 2W: the average width of 宋体 14 pt, measured on a PDF page as the printer does.
    QPdfWriter probe(folder->file("probe.pdf"));
    probe.setResolution(1200);
    QPainter painter(&probe);
    QFont song(QStringLiteral("宋体"));
    song.setPointSize(14);
    painter.setFont(song);
    const double twoW = 2 * painter.fontMetrics().averageCharWidth() * 25.4 / 1200;
    painter.end();

    const std::optional<QPointF> found = pdfWordPosition(pdf, QStringLiteral("张三先生"));
    QVERIFY(found);
    const double x = spotMm.x() + twoW;
    const double y = spotMm.y();
    QVERIFY2(std::abs(found->x() * MmPerPoint - x) < 0.3 && std::abs(found->y() * MmPerPoint - y) < 0.3,
             qPrintable(QStringLiteral("printed at %1,%2 mm, the card shows %3,%4 mm")
                            .arg(found->x() * MmPerPoint)
                            .arg(found->y() * MmPerPoint)
                            .arg(x)
                            .arg(y)));

    // The designer shows the guest item's text where it printed.
    const auto designer = openDesigner(4);
    const auto* ghosts = designer->findChild<PrintGhosts*>(QStringLiteral("printGhosts"));
    QVERIFY(ghosts);
    const int index = designer->designSurface()->IndexOfItem(QStringLiteral("YQR"));
    QVERIFY(index >= 0);
    const TSaveMemo& guestItem = *designer->designSurface()->ItemRecords[std::size_t(index)];
    const QPointF ghost = ghostTopLeft(guestItem.x1, guestItem.y1, ghosts->scale());
    const QSizeF stored = ghosts->scale().picturePixels;
    const QPointF ghostMm(ghost.x() * cardMm.width() / stored.width(),
                          ghost.y() * cardMm.height() / stored.height());
    QVERIFY2(std::abs(found->x() * MmPerPoint - ghostMm.x()) < 0.3 &&
                 std::abs(found->y() * MmPerPoint - ghostMm.y()) < 0.3,
             qPrintable(QStringLiteral("printed at %1,%2 mm, the designer shows it at %3,%4 mm")
                            .arg(found->x() * MmPerPoint)
                            .arg(found->y() * MmPerPoint)
                            .arg(ghostMm.x())
                            .arg(ghostMm.y())));
}

void TestNewTemplate::largeScansAreStoredSmaller_data() {
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QSize>("stored");
    // A 240×170 mm card shows at 907×643 screen pixels (96 per inch).
    QTest::newRow("300-dpi scan") << QSize(2835, 2008) << "240×170" << QSize(907, 643);
    QTest::newRow("upright") << QSize(2008, 2835) << "170×240" << QSize(642, 907);
    QTest::newRow("just the card's screen size") << QSize(907, 643) << "240×170" << QSize(907, 643);
    QTest::newRow("smaller than the screen size") << QSize(600, 425) << "240×170" << QSize(600, 425);
}

// A scan finer than the screen is kept at the card's screen size, so that the designer and the
// main window show the whole card; the file chosen is left as it was.
void TestNewTemplate::largeScansAreStoredSmaller() {
    QFETCH(QSize, pixels);
    QFETCH(QString, typed);
    QFETCH(QSize, stored);
    TfrmMain main;
    MainWindowFixture::start(main);
    const QByteArray bytes = scan(pixels);
    dialogs->inputs = {QStringLiteral("新样式"), typed};
    dialogs->files = {saveScan("scan300.jpg", bytes)};
    QCOMPARE(pressNewTemplate(main), 4);
    QCOMPARE(messages(), QStringList());

    QCOMPARE(folder->readFile("scans/scan300.jpg"), bytes);
    const QString name = value("select PicName from ModList where TabID=4").toString();
    QCOMPARE(name, QStringLiteral("scan300.jpg"));
    const QByteArray kept = folder->readFile("Img/" + name);
    QCOMPARE(QImage::fromData(kept).size(), stored);
    QCOMPARE(kept == bytes, stored == pixels);
    // The main window shows the stored picture.
    QCOMPARE(part<QLabel>(main, "imgMod")->pixmap().size(), stored);
}

void TestNewTemplate::photosAndPngScansAreStoredAsJpeg_data() {
    QTest::addColumn<QString>("kind"); // "png", "transparent png" or "exif N"
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("pixels"); // as the file holds them
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // the name kept in the picture folder
    QTest::addColumn<QSize>("shown");    // the picture kept, upright
    QTest::newRow("PNG scan") << "png"
                              << "scan.png" << QSize(600, 425) << "240×170"
                              << "scan.jpg" << QSize(600, 425);
    QTest::newRow("PNG scan, capital ending") << "png"
                                              << "SCAN.PNG" << QSize(600, 425) << "240×170"
                                              << "SCAN.jpg" << QSize(600, 425);
    QTest::newRow("300-dpi PNG scan") << "png"
                                      << "scan.png" << QSize(2835, 2008) << "240×170"
                                      << "scan.jpg" << QSize(907, 643);
    QTest::newRow("PNG with a transparent border") << "transparent png"
                                                   << "scan.png" << QSize(600, 425) << "240×170"
                                                   << "scan.jpg" << QSize(600, 425);
    QTest::newRow("photo turned right") << "exif 6"
                                        << "IMG_0001.JPG" << QSize(425, 600) << "240×170"
                                        << "IMG_0001.JPG" << QSize(600, 425);
    QTest::newRow("photo turned left, finer than the screen")
        << "exif 8"
        << "photo.jpeg" << QSize(2008, 2835) << "240×170"
        << "photo.jpeg" << QSize(907, 643);
    QTest::newRow("photo upside down") << "exif 3"
                                       << "photo.jpg" << QSize(600, 425) << "240×170"
                                       << "photo.jpg" << QSize(600, 425);
}

// What scanners and phones save is taken: the card keeps it as an upright JPEG under a JPEG's name, and
// the file chosen is left as it was.
void TestNewTemplate::photosAndPngScansAreStoredAsJpeg() {
    QFETCH(QString, kind);
    QFETCH(QString, file);
    QFETCH(QSize, pixels);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QSize, shown);
    TfrmMain main;
    MainWindowFixture::start(main);
    // The card's colour, with a white band across its top that a turned picture would show elsewhere.
    QImage picture(pixels, QImage::Format_ARGB32);
    picture.fill(QColor(0xF0, 0xD8, 0xC0));
    const bool turned = kind.startsWith("exif");
    const int band = (turned && kind != "exif 3" ? pixels.width() : pixels.height()) / 8;
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // A border of the card left transparent, as a scan cut out of its background.
    painter.fillRect(QRect(0, 0, pixels.width(), band),
                     kind == "transparent png" ? QColor(Qt::transparent) : QColor(Qt::white));
    painter.end();
    QByteArray bytes;
    if (turned) {
        // Stored as the phone lay: the band sits where the orientation turns it to the top.
        const int orientation = kind.mid(5).toInt();
        QImage lying = picture.convertToFormat(QImage::Format_RGB32);
        lying.fill(QColor(0xF0, 0xD8, 0xC0));
        QPainter inLying(&lying);
        const QRect bandAt = orientation == 6   ? QRect(0, 0, band, pixels.height())
                             : orientation == 8 ? QRect(pixels.width() - band, 0, band, pixels.height())
                                                : QRect(0, pixels.height() - band, pixels.width(), band);
        inLying.fillRect(bandAt, Qt::white);
        inLying.end();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(lying.save(&buffer, "JPG"));
        bytes = withApp1(bytes, exifPayload(orientation, orientation == 6));
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
    }
    const QString chosen = saveScan(file, bytes);
    dialogs->inputs = {QStringLiteral("新样式"), typed};
    dialogs->files = {chosen};

    QCOMPARE(pressNewTemplate(main), 4);

    // Not asked about the proportions: the picture is the card's way round.
    QCOMPARE(messages(), QStringList());
    QCOMPARE(folder->readFile("scans/" + file), bytes);
    const QString name = value("select PicName from ModList where TabID=4").toString();
    QCOMPARE(name, stored);
    QCOMPARE(QSize(count("select Width from ModList where TabID=4"),
                   count("select Height from ModList where TabID=4")),
             QSize(240, 170));
    const QByteArray kept = folder->readFile("Img/" + name);
    QVERIFY(kept.startsWith("\xFF\xD8\xFF"));
    QImageReader reader(folder->file("Img/" + name));
    reader.setAutoTransform(false); // kept upright itself, not by its Exif data
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage keptImage = reader.read();
    QCOMPARE(keptImage.size(), shown);
    // The band is at the top, white, as the card showed; transparent parts are white too.
    for (const QPoint at : {QPoint(shown.width() / 2, 1), QPoint(shown.width() / 2, shown.height() / 2)}) {
        const QColor expected = at.y() == 1 ? QColor(Qt::white) : QColor(0xF0, 0xD8, 0xC0);
        const QColor got = keptImage.pixelColor(at);
        QVERIFY2(qAbs(got.red() - expected.red()) < 12 && qAbs(got.green() - expected.green()) < 12 &&
                     qAbs(got.blue() - expected.blue()) < 12,
                 qPrintable(got.name()));
    }
    QCOMPARE(part<QLabel>(main, "imgMod")->pixmap().size(), shown);
}

void TestNewTemplate::proportionsUnlikeTheCardsAreAsked_data() {
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QString>("asked"); // the sizes the question names; empty: not asked
    QTest::addColumn<QSize>("cardMm");
    QTest::addColumn<int>("orientation"); // the picture's Exif orientation; 0: none
    // 1.41 : 1 against 1.33 : 1; 200 / 1.41 = 142.
    QTest::newRow("yes: the picture's size") << QSize(141, 100) << "200×150" << QList<bool>{true}
                                             << "200×150 毫米的长宽比例不同" << QSize(200, 142) << 0;
    QTest::newRow("no: the size typed") << QSize(141, 100) << "200×150" << QList<bool>{false}
                                        << "改用与图片比例相符的尺寸 200×142 毫米吗" << QSize(200, 150) << 0;
    // 100 × 40 would leave the card limits: the height is kept instead, 1000 / 40 = 25.
    QTest::newRow("keeps the height") << QSize(10, 400) << "100×1000" << QList<bool>{true}
                                      << "相符的尺寸 25×1000 毫米" << QSize(25, 1000) << 0;
    // Neither 20 × 300 nor 20 / 300 is a card side: nothing to offer.
    QTest::newRow("no card of its proportions")
        << QSize(1, 300) << "20×20" << QList<bool>{} << "" << QSize(20, 20) << 0;
    // 240 / 170 = 1.412, within 2 % of 1.41.
    QTest::newRow("within 2 %: not asked")
        << QSize(141, 100) << "240×170" << QList<bool>{} << "" << QSize(240, 170) << 0;
    // A phone's photo of the card, stored on its side: its proportions are those of the card as it shows.
    QTest::newRow("photo turned right, within 2 %: not asked")
        << QSize(100, 141) << "240×170" << QList<bool>{} << "" << QSize(240, 170) << 6;
    QTest::newRow("photo turned left, within 2 %: not asked")
        << QSize(100, 141) << "240×170" << QList<bool>{} << "" << QSize(240, 170) << 8;
    QTest::newRow("photo turned right: the turned size proposed")
        << QSize(100, 141) << "200×150" << QList<bool>{true} << "图片（141×100像素）与所填的请柬尺寸 200×150"
        << QSize(200, 142) << 6;
    QTest::newRow("photo mirrored, not turned")
        << QSize(141, 100) << "200×150" << QList<bool>{true} << "图片（141×100像素）" << QSize(200, 142) << 2;
}

void TestNewTemplate::proportionsUnlikeTheCardsAreAsked() {
    QFETCH(QSize, pixels);
    QFETCH(QString, typed);
    QFETCH(QList<bool>, answers);
    QFETCH(QString, asked);
    QFETCH(QSize, cardMm);
    QFETCH(int, orientation);
    TfrmMain main;
    MainWindowFixture::start(main);
    dialogs->inputs = {QStringLiteral("新样式"), typed};
    dialogs->files = {saveScan("card.jpg", orientation ? photo(pixels, orientation) : scan(pixels))};
    dialogs->answers = answers;
    QCOMPARE(pressNewTemplate(main), 4);
    if (asked.isEmpty()) {
        QCOMPARE(messages(), QStringList());
    } else {
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages().first().contains(asked), qPrintable(messages().first()));
    }
    QCOMPARE(QSize(count("select Width from ModList where TabID=4"),
                   count("select Height from ModList where TabID=4")),
             cardMm);
}

int main(int argc, char** argv) {
    // Measure fonts the way the program does: with its aliases for Windows names.
    installFontAliases(QStringLiteral(QJ_FONTS_DIR "/fonts.conf"));
    QApplication app(argc, argv);
    TestNewTemplate test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_newtemplate.moc"
