/*
 * Records the calls that draw a card in a PreviewPage instead of sending them to a printer.
 * BeginDoc opens a PDF page in memory on which fonts are resolved and measured, the texts and
 * pictures drawn then gather in `drawing`, and EndDoc moves that to `page`. Abort drops `drawing`
 * and leaves the page of the last ended job in place.
 */
#include "PreviewPrinter.h"

#include <QPageLayout>
#include <QPageSize>

// There are 25.4 mm to the inch: 170 mm at 600 dpi is 4015.7 dots, rounded to 4016.
QSize PreviewPage::sizeDots() const {
    return QSize(qRound(cardMm.width() * resolutionX / 25.4), qRound(cardMm.height() * resolutionY / 25.4));
}

QPointF PreviewPage::pointsFromCorner(const QPoint& dots) const {
    return QPointF((dots.x() + origin.x()) * 72.0 / resolutionX,
                   (dots.y() + origin.y()) * 72.0 / resolutionY);
}

PreviewPrinter::Metrics PreviewPrinter::MetricsOf(const PrintDevice& printer) {
    return {printer.Printers().value(printer.PrinterIndex()), printer.ResolutionX(), printer.ResolutionY(),
            printer.PhysicalOffsetX(), printer.PhysicalOffsetY()};
}

PreviewPrinter::PreviewPrinter(const Metrics& measured, const QColor& inkColor)
    : metrics(measured), ink(inkColor) {
    if (metrics.resolutionX <= 0 || metrics.resolutionY <= 0)
        throw PrintError("the printer has no resolution");
}

PreviewPrinter::~PreviewPrinter() {
    // The buffer dies before the base class's painter and writer, so the PDF must be ended here.
    Abort();
}

void PreviewPrinter::SetPrinterIndex(int index) {
    if (index != 0)
        throw PrintError("printer index out of range");
}

void PreviewPrinter::BeginDoc() {
    if (painter.isActive())
        throw PrintError("a print job is already under way");
    scratch.clear();
    buffer = std::make_unique<QBuffer>(&scratch);
    buffer->open(QIODevice::WriteOnly);
    // One resolution for both directions, as the real printers draw their pages.
    const QSizeF pageMm = cardSizeMm.isEmpty() ? QSizeF(210, 297) : cardSizeMm;
    if (!beginPdf(buffer.get(), metrics.resolutionX, pdfPageLayout(pageMm, QPageLayout::Portrait))) {
        buffer.reset();
        throw PrintError("cannot start the preview page");
    }
    drawing = PreviewPage{};
    // Stays empty when no card size was given, though the PDF page then measures 210 × 297 mm.
    drawing.cardMm = cardSizeMm;
    drawing.resolutionX = metrics.resolutionX;
    drawing.resolutionY = metrics.resolutionY;
    drawing.origin = QPoint(metrics.offsetX, metrics.offsetY);
}

void PreviewPrinter::EndDoc() {
    if (!painter.isActive())
        return;
    // Ending the PDF still writes to the buffer, which in turn writes to scratch, hence this
    // order.
    endPdf();
    buffer.reset();
    scratch.clear();
    page = std::exchange(drawing, PreviewPage{});
}

void PreviewPrinter::Abort() {
    endPdf();
    buffer.reset();
    scratch.clear();
    drawing = PreviewPage{};
}

void PreviewPrinter::SetFont(const PrintFont& font) {
    PrintFont inked = font;
    inked.color = ink;
    PainterPrintDevice::SetFont(inked);
}

void PreviewPrinter::DrawPicture(const QRect& rect, const QImage& picture) {
    if (!painter.isActive())
        throw PrintError("no print job under way");
    drawing.pictures.append({rect, picture});
}

// Reached through TextOut, which has checked that a job is under way.
void PreviewPrinter::drawText(const QPoint& topLeft, int ascent, const QString& text) {
    drawing.texts.append({topLeft, ascent, text, painter.font(), painter.pen().color()});
}
