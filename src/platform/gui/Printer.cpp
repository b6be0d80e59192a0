/*
 * Holds the program's current printer and the drawing code shared by printers that paint through
 * Qt. Printer() makes the system's printer on first use, and SetPrinter swaps in another.
 * PainterPrintDevice measures each font once per device and keeps the glyphs of repeated texts;
 * SetFont has to come before the texts it applies to, in each job. PdfFilePrinter gathers its jobs
 * as pages of one PDF document, which reaches its file name when Finish() commits it.
 */
#include "Printer.h"

#include "FontAliases.h"
#include "RegularFile.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QPen>
#include <QScreen>
#include <QTextLayout>

namespace {

std::unique_ptr<PrintDevice>& currentPrinter() {
    static std::unique_ptr<PrintDevice> printer;
    return printer;
}

std::function<std::unique_ptr<PrintDevice>()>& systemPrinterMaker() {
    static std::function<std::unique_ptr<PrintDevice>()> maker;
    return maker;
}

} // namespace

PrintDevice& Printer() {
    std::unique_ptr<PrintDevice>& printer = currentPrinter();
    // The maker runs when there is no current printer, and its result is kept. If it throws, the
    // pointer stays empty and the next call tries again.
    if (!printer) {
        if (!systemPrinterMaker())
            throw PrintError("no system printer is installed");
        printer = systemPrinterMaker()();
    }
    return *printer;
}

void SetSystemPrinter(std::function<std::unique_ptr<PrintDevice>()> maker) {
    // A printer already made stays current; the new maker counts once Printer() finds none.
    systemPrinterMaker() = std::move(maker);
}

std::unique_ptr<PrintDevice> SetPrinter(std::unique_ptr<PrintDevice> printer) {
    // After the swap the parameter holds the former printer, or null when none had been made yet.
    std::swap(currentPrinter(), printer);
    return printer;
}

void PrintDevice::CancelBatch() {}

std::optional<QHash<int, JobStatus>> PrintDevice::LookUpJobs(const QString&, const QList<int>&) const {
    return std::nullopt;
}

QString NoPrinterChosenText(const PrintDevice& printer, const QString& choiceBox) {
    if (printer.PrinterIndex() >= 0)
        return {};
    // An empty text means a printer is chosen. Otherwise the text depends on whether any printer
    // is installed, and then on whether the caller named a choice box.
    const QStringList names = printer.Printers();
    if (names.isEmpty())
        return QStringLiteral("没有安装打印机");
    const QString choose = choiceBox.isEmpty() ? QStringLiteral("请先选择打印机。")
                                               : QStringLiteral("请先在“%1”中选择打印机。").arg(choiceBox);
    return choose + QStringLiteral("已安装的打印机：") + names.join(QStringLiteral("、"));
}

int ScreenLogicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchX()) : 96;
}

// ---------------------------------------------------------------------------

size_t qHash(const PrintFont& font, size_t seed) noexcept {
    return qHashMulti(seed, font.family, font.pointSize, font.bold, font.italic, font.underline,
                      font.color.rgba());
}

namespace {

QFont toQFont(const PrintFont& font) {
    QFont qfont(installedFamily(font.family));
    // A size of 0 leaves Qt's default size, since setPointSize() takes only positive values.
    if (font.pointSize > 0)
        qfont.setPointSize(font.pointSize);
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    qfont.setUnderline(font.underline);
    return qfont;
}

} // namespace

void PainterPrintDevice::SetFont(const PrintFont& font) {
    if (!painter.isActive()) {
        painter.setFont(toQFont(font)); // Qt warns: no job under way
        painter.setPen(font.color);
        return;
    }
    // Fonts are resolved and measured for one device; another device starts afresh.
    const QPaintDevice* device = painter.device();
    // A new writer may be allocated at the address of a freed one, so the resolution is compared
    // as well as the pointer.
    if (device != preparedFor || device->logicalDpiY() != preparedDpi) {
        preparedFonts.clear();
        shapedTexts.clear();
        seenOnce.clear();
        preparedFor = device;
        preparedDpi = device->logicalDpiY();
    }
    auto prepared = preparedFonts.constFind(font);
    if (prepared == preparedFonts.cend()) {
        const QFont qfont = toQFont(font);
        // The font has to be on the painter first: painter.font() and fontMetrics() then give it
        // as resolved for this device, at its resolution.
        painter.setFont(qfont);
        const QFontMetrics metrics = painter.fontMetrics();
        prepared = preparedFonts.insert(
            font, {font, qfont, painter.font(), metrics.ascent(), metrics.averageCharWidth()});
    } else if (!(painter.font() == prepared->resolved)) {
        // Skipped when the painter already holds the same resolved font, as when two PrintFonts
        // differ in colour alone.
        painter.setFont(prepared->font);
    }
    // A copy, because a later insertion into preparedFonts may move its entries.
    current = *prepared;
    // Set on every call: the colour belongs to the pen, not to the QFont, so it can change while
    // the font stays.
    painter.setPen(font.color);
}

const PainterPrintDevice::PreparedFont* PainterPrintDevice::currentFont() const {
    // painter.begin() puts the default font back, so at the start of a new document `current` may
    // not be what the painter holds until SetFont runs again.
    if (painter.device() != preparedFor || !(painter.font() == current.resolved))
        return nullptr;
    return &current;
}

int PainterPrintDevice::AverageCharWidth() {
    if (!painter.isActive())
        throw PrintError("no print job under way");
    const PreparedFont* font = currentFont();
    return font ? font->averageCharWidth : painter.fontMetrics().averageCharWidth();
}

void PainterPrintDevice::TextOut(int x, int y, const QString& text) {
    if (!painter.isActive())
        throw PrintError("no print job under way");
    const PreparedFont* font = currentFont();
    drawText(QPoint(x, y), font ? font->ascent : painter.fontMetrics().ascent(), text);
}

void PainterPrintDevice::drawText(const QPoint& topLeft, int ascent, const QString& text) {
    // The painter places text on its baseline; the cell's top is an ascent above.
    const QPoint baseline(topLeft.x(), topLeft.y() + ascent);
    if (const ShapedText* shaped = shapedText(text)) {
        // The same glyphs at the same places as drawText() gives them: the runs' baseline
        // lies the line's ascent below their origin.
        const QPointF origin(baseline.x(), baseline.y() - shaped->ascent);
        // For a cell top at 100 and a font ascent of 80 the baseline is 180. If the shaped line's
        // ascent is 79.5, the origin is at 100.5 and the glyphs still stand on 180.
        for (const QGlyphRun& run : shaped->runs)
            painter.drawGlyphRun(origin, run);
        return;
    }
    painter.drawText(baseline, text);
}

// The result points into shapedTexts, so it holds until that hash next changes; drawText uses it
// at once.
const PainterPrintDevice::ShapedText* PainterPrintDevice::shapedText(const QString& text) {
    const PreparedFont* font = currentFont();
    // An underline is drawn by the painter along the text as it shapes it.
    if (!font || font->given.underline)
        return nullptr;
    const std::pair<PrintFont, QString> key{font->given, text};
    auto shaped = shapedTexts.constFind(key);
    if (shaped != shapedTexts.cend())
        return &*shaped;
    // A text is kept from the second time it is drawn: a guest's name is drawn once, and
    // shaping it for keeping costs more than drawing it. Both stores are bounded.
    if (seenOnce.size() >= KeptTexts)
        seenOnce.clear();
    // On the first drawing remove() finds nothing, so the key is noted and the caller draws the
    // plain text. On the second it succeeds and the text is shaped below. Once 4096 texts are kept
    // no new one is added, but those already kept are still found above.
    if (shapedTexts.size() >= KeptTexts || !seenOnce.remove(key)) {
        if (shapedTexts.size() < KeptTexts)
            seenOnce.insert(key);
        return nullptr;
    }
    // Shaped with the resolved font for the painter's own device, so the glyph positions are in
    // its dots.
    QTextLayout layout(text, font->resolved, painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    // Must come before the glyph runs and the ascent are read, as it completes the layout of the
    // line.
    layout.endLayout();
    return &*shapedTexts.insert(key, {layout.glyphRuns(), line.ascent()});
}

QPageLayout PainterPrintDevice::pdfPageLayout(const QSizeF& pageMm,
                                              QPageLayout::Orientation pageOrientation) {
    // ExactMatch keeps the card's own measurements; Qt's default matching could replace them with
    // a standard size close by.
    return QPageLayout(QPageSize(pageMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       pageOrientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool PainterPrintDevice::beginPdf(QIODevice* output, int dpi, const QPageLayout& layout) {
    pdfWriter = std::make_unique<QPdfWriter>(output);
    pdfWriter->setResolution(dpi);
    pdfWriter->setCreator(QStringLiteral("Qingjian"));
    // Read once per document: in a PdfFilePrinter the title set before the first job names the
    // whole file.
    pdfWriter->setTitle(title);
    // The layout is set before the painter begins, so that it holds for the first page.
    pdfWriter->setPageLayout(layout);
    if (painter.begin(pdfWriter.get()))
        return true;
    pdfWriter.reset();
    return false;
}

bool PainterPrintDevice::endPdf() {
    // The painter must end while its writer still exists; that completes the PDF. The writer is
    // let go whether or not this succeeds.
    const bool ended = painter.isActive() && painter.end();
    pdfWriter.reset();
    return ended;
}

void PainterPrintDevice::DrawLine(const QPoint& from, const QPoint& to, int width) {
    if (!painter.isActive())
        throw PrintError("no print job under way");
    // Saving and restoring keeps the pen that SetFont chose for the texts that follow.
    painter.save();
    painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(from, to);
    painter.restore();
}

void PainterPrintDevice::DrawPicture(const QRect& rect, const QImage& picture) {
    if (!painter.isActive())
        throw PrintError("no print job under way");
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, picture);
    painter.restore();
}

// ---------------------------------------------------------------------------

PdfFilePrinter::PdfFilePrinter(const QString& name, const QSizeF& sizeMm, int dpi)
    : fileName(name), pageSizeMm(sizeMm), resolution(dpi) {
    try {
        // Checked before anything is drawn, and reported as PrintError so that callers have one
        // type to catch.
        checkWritableTarget(fileName);
    } catch (const FileWriteError& error) {
        throw PrintError(error.what());
    }
}

PdfFilePrinter::~PdfFilePrinter() {
    // The writer still writes to `file` while the document ends, so the file goes second.
    endPdf();
    file.reset(); // without a commit, the earlier file stays
}

void PdfFilePrinter::SetPrinterIndex(int index) {
    if (index != 0)
        throw PrintError("printer index out of range");
}

const QPageLayout& PdfFilePrinter::layoutFor(QPageLayout::Orientation pageOrientation) const {
    std::optional<QPageLayout>& layout = layouts[pageOrientation == QPageLayout::Landscape ? 1 : 0];
    if (!layout) {
        // The page size is kept with its short side first, so that the orientation
        // alone decides which side runs across.
        const QSizeF portrait(qMin(pageSizeMm.width(), pageSizeMm.height()),
                              qMax(pageSizeMm.width(), pageSizeMm.height()));
        // A size of 240 × 170 is kept as 170 × 240, just like 170 × 240 itself; landscape then
        // runs the 240 mm side across.
        layout = pdfPageLayout(portrait, pageOrientation);
    }
    return *layout;
}

void PdfFilePrinter::BeginDoc() {
    if (inJob)
        throw PrintError("a print job is already under way");
    // Without a writer this is the first job, which opens the file and starts the document; later
    // jobs add a page to it.
    if (!pdfWriter) {
        file = std::make_unique<AtomicFileWriter>(fileName);
        try {
            file->openFile();
        } catch (const FileWriteError& error) {
            file.reset();
            throw PrintError(error.what());
        }
        if (!beginPdf(file.get(), resolution, layoutFor(orientation))) {
            // beginPdf has already dropped its writer, so another BeginDoc starts from the
            // beginning.
            file.reset();
            throw PrintError("cannot start the PDF file " + fileName.toStdString());
        }
    } else {
        // Must precede newPage(), since the layout applies to the page begun next; pages of one
        // file may differ in orientation.
        pdfWriter->setPageLayout(layoutFor(orientation));
        if (!pdfWriter->newPage())
            throw PrintError("cannot add a page to the PDF file");
    }
    // Set last, so that a failure above leaves no job under way.
    inJob = true;
}

void PdfFilePrinter::EndDoc() {
    if (!inJob)
        return;
    // The painter stays active for the next page, which is why `inJob`, not the painter, tells
    // whether a job is under way.
    inJob = false;
}

void PdfFilePrinter::Abort() {
    if (inJob) {
        inJob = false;
        // What was drawn is already in the document and cannot be taken out, so the flag stays set
        // and Finish() refuses the whole file.
        aborted = true;
    }
}

void PdfFilePrinter::Finish() {
    if (inJob)
        throw PrintError("a print job is still under way");
    if (aborted)
        throw PrintError("a print job was aborted; the PDF file is not written");
    if (!pdfWriter)
        throw PrintError("nothing was printed");
    const bool ended = endPdf();
    // Taken out of the member so that the file is closed on every way out. When an exception
    // leaves before the commit, `done` is destroyed uncommitted and the earlier file stays.
    std::unique_ptr<AtomicFileWriter> done = std::move(file);
    if (!ended)
        throw PrintError("cannot complete the PDF file " + fileName.toStdString());
    try {
        done->commit();
    } catch (const FileWriteError& error) {
        throw PrintError(error.what());
    }
}
