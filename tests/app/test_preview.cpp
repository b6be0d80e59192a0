// "打印预览" on the main window: the sample cards as they print, drawn by the
// renderer on a preview page, compared with the very card printed into a PDF.
#include "AppState.h"
#include "CardPicture.h"
#include "CardPreview.h"
#include "Controls.h"
#include "ExifJpeg.h"
#include "FontAliases.h"
#include "MainWindowFixture.h"
#include "PreviewPrinter.h"
#include "TfrmPreview.h"

#include <QApplication>
#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>

namespace {

const QString Landscape = QStringLiteral("横式请柬 240×170");
const QString Portrait = QStringLiteral("竖式请柬 170×240");

// The texts of the items that both sample cards have, as a user types them.
const QList<QPair<QString, QString>> Wording = {
    {"YQR", "张三先生"}, {"XL", "王小明"}, {"xn", "李小红"}, {"ADDR1", "金茂大厦"}};

} // namespace

class TestPreview : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void previewIsThePrintedCard_data();
    void previewIsThePrintedCard();
    void marginsMoveTheOriginNotTheCard();
    void previewWithoutThePicture_data();
    void previewWithoutThePicture();
    void zoom();
    void aFineScanIsReadNoLargerThanNeeded_data();
    void aFineScanIsReadNoLargerThanNeeded();

private:
    // Opens a sample template on the window by its title.
    void openTemplate(const QString& title) {
        auto* list = part<QComboBox>(*window, "edtModList");
        list->setCurrentIndex(list->findText(title));
        QCOMPARE(list->currentText(), title);
    }
    // Clicks "打印预览" and returns the window it opened.
    TfrmPreview* clickPreview() {
        QTest::mouseClick(part<QPushButton>(*window, "btnPreview"), Qt::LeftButton);
        auto* preview = window->findChild<TfrmPreview*>(QStringLiteral("frmPreview"));
        QTEST_ASSERT(preview && preview->isVisible());
        return preview;
    }

    std::unique_ptr<MainWindowFixture> fixture;
    std::unique_ptr<TfrmMain> window;
};

void TestPreview::init() {
    fixture = std::make_unique<MainWindowFixture>();
    window = std::make_unique<TfrmMain>();
    MainWindowFixture::start(*window);
    QVERIFY(window->mainSurface());
}

void TestPreview::cleanup() {
    window.reset();
    fixture.reset();
}

void TestPreview::previewIsThePrintedCard_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<double>("zoom");
    QTest::newRow("landscape card") << Landscape << 0 << 0 << 6.0;
    QTest::newRow("portrait card") << Portrait << 0 << 0 << 6.0;
    QTest::newRow("landscape card, offsets and a zoom") << Landscape << 37 << -12 << 3.7;
}

// Every text of the preview stands where the printed PDF has it, in the ink colour,
// over the card picture at the card's size; the preview itself prints nothing.
void TestPreview::previewIsThePrintedCard() {
    QFETCH(QString, title);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(double, zoom);
    openTemplate(title);
    for (const auto& [code, text] : Wording)
        setControlText(window->item(code), text);
    ActiveTemplate.Left = left;
    ActiveTemplate.Top = top;
    ActiveTemplate.Zoom = zoom;
    part<QCheckBox>(*window, "chkShowDYFrm")->setChecked(false);
    const QString pdf = fixture->folder.file("card.pdf");
    auto owned = std::make_unique<PdfFilePrinter>(pdf, ActiveTemplate.CardSizeMm);
    PdfFilePrinter* printer = owned.get();
    ScopedPrinter installed(std::move(owned));

    TfrmPreview* preview = clickPreview();
    QCOMPARE(preview->windowTitle(), QString("打印预览"));
    QVERIFY(preview->isModal() || preview->windowModality() != Qt::NonModal);
    window->bsSkinButton3Click();
    printer->Finish();

    QProcess info;
    info.start("pdfinfo", {pdf});
    info.waitForFinished();
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+1\\n")));

    const PreviewPage& page = preview->preview()->page();
    QVERIFY(preview->preview()->notice().isEmpty());
    QCOMPARE(page.cardMm, ActiveTemplate.CardSizeMm);
    QCOMPARE(page.pictures.size(), 1);
    QCOMPARE(page.pointsFromCorner(page.pictures[0].rect.topLeft()), QPointF(0, 0));
    QCOMPARE(page.pictures[0].rect.size(), page.sizeDots());

    QList<PdfWord> words = pdfWords(pdf);
    QStringList compared;
    for (const PreviewPage::Text& text : page.texts) {
        QCOMPARE(text.color, CardPreview::Ink);
        if (text.text.contains(QRegularExpression("\\s")))
            continue; // pdftotext splits it into words
        const QPointF at = page.pointsFromCorner(text.topLeft);
        const auto found = std::find_if(words.begin(), words.end(), [&](const PdfWord& word) {
            return word.text == text.text && std::abs(word.position.x() - at.x()) < 0.3 &&
                   std::abs(word.position.y() - at.y()) < 0.3;
        });
        QVERIFY2(found != words.end(), qPrintable(QStringLiteral("%1 at %2,%3 pt is not in the PDF there")
                                                      .arg(text.text)
                                                      .arg(at.x())
                                                      .arg(at.y())));
        words.erase(found);
        compared << text.text;
    }
    for (const auto& [code, text] : Wording)
        QVERIFY2(compared.contains(text), qPrintable(text));
    // Nothing printed that the preview lacks.
    QVERIFY2(words.isEmpty(), qPrintable(words.isEmpty() ? QString() : words.first().text));
}

// A printer's unprintable margins move the renderer's origin on the page; the
// card, its picture and (but for the top margin measured) its texts stay where
// they are on paper.
void TestPreview::marginsMoveTheOriginNotTheCard() {
    const CardPicture picture = loadCardPicture(templatePicName(ActiveTemplate.TabID));
    QCOMPARE(picture.status, JpegLoadStatus::Ok);
    QList<PreviewPage> pages;
    for (const QPoint& margins : {QPoint(0, 0), QPoint(30, 40)}) {
        PreviewPrinter preview({"测试", 600, 600, margins.x(), margins.y()}, Qt::blue);
        PrintPlan(*window->mainSurface())
            .PrintSheet(preview, QPageLayout::Landscape, CardPlacement::Active(), picture.image);
        pages << preview.Page();
    }
    QCOMPARE(pages[1].origin, QPoint(30, 40));
    QCOMPARE(pages[1].pictures[0].rect, pages[0].pictures[0].rect.translated(-30, -40));
    QCOMPARE(pages[1].pointsFromCorner(pages[1].pictures[0].rect.topLeft()), QPointF(0, 0));
    QCOMPARE(pages[0].texts.size(), pages[1].texts.size());
    QVERIFY(!pages[0].texts.isEmpty());
    for (qsizetype i = 0; i < pages[0].texts.size(); ++i) {
        // OY is subtracted from every Y; X keeps its printable-area place.
        QCOMPARE(pages[1].texts[i].topLeft, pages[0].texts[i].topLeft - QPoint(0, 40));
        QCOMPARE(pages[1].texts[i].ascent, pages[0].texts[i].ascent);
    }
}

void TestPreview::previewWithoutThePicture_data() {
    QTest::addColumn<QByteArray>("content"); // empty: the file is removed
    QTest::addColumn<QString>("notice");
    QTest::newRow("no picture file") << QByteArray() << PreviewPictureMissingText;
    QTest::newRow("not a JPEG") << QByteArray("\x89PNG\r\n\x1a\n not really")
                                << PreviewPictureUnsupportedText;
}

// Without its picture the card is shown with its texts alone, and the notice says why.
void TestPreview::previewWithoutThePicture() {
    QFETCH(QByteArray, content);
    QFETCH(QString, notice);
    const QString file = fixture->folder.file("Img/card_landscape.jpg");
    QVERIFY(QFile::remove(file));
    if (!content.isEmpty())
        fixture->folder.writeFile("Img/card_landscape.jpg", content);
    auto recording = std::make_unique<RecordingPrinter>();
    RecordingPrinter* printer = recording.get();
    ScopedPrinter installed(std::move(recording));

    TfrmPreview* preview = clickPreview();

    QCOMPARE(preview->preview()->notice(), notice + file);
    QVERIFY(preview->preview()->page().pictures.isEmpty());
    QVERIFY(!preview->preview()->page().texts.isEmpty());
    QVERIFY(printer->jobs.isEmpty());
    QVERIFY(fixture->dialogs.shown.isEmpty());
}

// Fit, true scale and the zoom steps, within their bounds; the page is drawn at the
// card's real size on the screen at 100%.
void TestPreview::zoom() {
    TfrmPreview* preview = clickPreview();
    CardPreview* view = preview->preview();
    auto* page = view->findChild<QWidget*>("previewPage");
    QVERIFY(page);
    auto* area = view->findChild<QScrollArea*>("previewArea");
    // Opened to fit its window.
    QVERIFY(page->width() <= area->viewport()->width() && page->height() <= area->viewport()->height());
    QVERIFY(page->width() >= area->viewport()->width() - 8 ||
            page->height() >= area->viewport()->height() - 8);

    QTest::mouseClick(part<QPushButton>(*view, "btnZoomActual"), Qt::LeftButton);
    QCOMPARE(view->zoom(), 1.0);
    const double mm = 25.4 / page->logicalDpiX();
    QVERIFY(std::abs(page->width() * mm - 240) < 1 && std::abs(page->height() * mm - 170) < 1);
    QCOMPARE(part<QLabel>(*view, "lblZoom")->text(), QString("100%"));

    QTest::mouseClick(part<QPushButton>(*view, "btnZoomIn"), Qt::LeftButton);
    QCOMPARE(view->zoom(), CardPreview::ZoomStep);
    QTest::mouseClick(part<QPushButton>(*view, "btnZoomOut"), Qt::LeftButton);
    QCOMPARE(view->zoom(), 1.0);
    for (int i = 0; i < 40; ++i)
        view->zoomIn();
    QCOMPARE(view->zoom(), CardPreview::MaxZoom);
    QVERIFY(!part<QPushButton>(*view, "btnZoomIn")->isEnabled());
    for (int i = 0; i < 80; ++i)
        view->zoomOut();
    QCOMPARE(view->zoom(), CardPreview::MinZoom);
    QVERIFY(!part<QPushButton>(*view, "btnZoomOut")->isEnabled());

    // Once fitted, the page follows the window's size.
    QTest::mouseClick(part<QPushButton>(*view, "btnZoomFit"), Qt::LeftButton);
    const double fitted = view->zoom();
    preview->resize(preview->width() / 2, preview->height() / 2);
    QTRY_VERIFY(view->zoom() < fitted);
}

void TestPreview::aFineScanIsReadNoLargerThanNeeded_data() {
    QTest::addColumn<QSize>("scan");
    QTest::addColumn<QSize>("read");
    QTest::addColumn<int>("orientation"); // the picture's Exif orientation; 0: none
    // A 240 × 170 mm card at 300 dots per inch is 2835 × 2008 pixels.
    QTest::newRow("600-dpi scan") << QSize(5670, 4016) << QSize(2835, 2008) << 0;
    QTest::newRow("a little finer") << QSize(3000, 2125) << QSize(2834, 2008) << 0;
    QTest::newRow("coarser: as it is") << QSize(907, 643) << QSize(907, 643) << 0;
    // A phone's photo lying on its side comes upright, read to the card's size across.
    QTest::newRow("photo turned right, a little finer") << QSize(2125, 3000) << QSize(2834, 2008) << 6;
    QTest::newRow("photo turned left, coarser") << QSize(643, 907) << QSize(907, 643) << 8;
    QTest::newRow("photo upside down") << QSize(907, 643) << QSize(907, 643) << 3;
}

void TestPreview::aFineScanIsReadNoLargerThanNeeded() {
    QFETCH(QSize, scan);
    QFETCH(QSize, read);
    QFETCH(int, orientation);
    QImage image(scan, QImage::Format_RGB32);
    image.fill(QColor(0xF0, 0xD8, 0xC0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "JPG"));
    fixture->folder.writeFile("Img/fine.jpg",
                              orientation ? withApp1(bytes, exifPayload(orientation, true)) : bytes);
    const QSize bounds = cardPictureBounds(QSizeF(240, 170), 300);
    QCOMPARE(bounds, QSize(2835, 2008));
    const CardPicture picture = loadCardPicture("fine.jpg", bounds);
    QCOMPARE(picture.status, JpegLoadStatus::Ok);
    QCOMPARE(picture.image.size(), read);
    const bool onItsSide = orientation >= 5;
    QCOMPARE(loadCardPicture("fine.jpg").image.size(), onItsSide ? scan.transposed() : scan);
}

int main(int argc, char** argv) {
    installFontAliases(QStringLiteral(QJ_FONTS_DIR "/fonts.conf"));
    QApplication app(argc, argv);
    TestPreview test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_preview.moc"
