#pragma once

#include "Printer.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSizeF>
#include <memory>

// One card as a preview shows it: what the renderer drew, in the dots of the printer
// it was drawn for, on a page of the card's size.
struct PreviewPage {
    struct Text {
        QPoint topLeft; // the text cell's top-left corner, as the renderer gave it
        int ascent = 0; // from the cell's top to the baseline
        QString text;
        QFont font; // as resolved on the printer
        QColor color;
    };
    struct Picture {
        QRect rect;
        QImage image;
    };

    QSizeF cardMm; // as the card is seen, width × height; empty when none was given
    int resolutionX = 0;
    int resolutionY = 0;
    // The printable area's top-left corner on the page, in dots: where the
    // renderer's origin lies.
    QPoint origin;
    QList<Picture> pictures; // in drawing order, under the texts
    QList<Text> texts;       // in drawing order

    // The page in dots.
    QSize sizeDots() const;
    // A point of the renderer's (dots from the printable area) in points from the
    // page's top-left corner, as a PDF of the page would place it.
    QPointF pointsFromCorner(const QPoint& dots) const;
};

// A printer that prints nothing: it takes the measurements of a real printer and
// keeps what is drawn on it as a PreviewPage, so the preview is drawn by the very
// code that prints. Fonts are resolved and measured on a PDF page at the printer's
// resolution, as the real printers draw theirs, so the texts' widths (and the
// positions that depend on them) are the printed ones. Texts are kept in the ink
// colour, whatever colour the renderer asks for.
class PreviewPrinter final : public PainterPrintDevice {
public:
    // What the renderer measures on a printer before a card.
    struct Metrics {
        QString name;
        int resolutionX = 600;
        int resolutionY = 600;
        int offsetX = 0;
        int offsetY = 0;
    };
    // A printer's measurements as they are now. Throws what the printer throws.
    static Metrics MetricsOf(const PrintDevice& printer);

    PreviewPrinter(const Metrics& metrics, const QColor& ink);
    ~PreviewPrinter() override;

    QStringList Printers() const override { return {metrics.name}; }
    int PrinterIndex() const override { return 0; }
    void SetPrinterIndex(int index) override;
    int ResolutionX() const override { return metrics.resolutionX; }
    int ResolutionY() const override { return metrics.resolutionY; }
    int PhysicalOffsetY() const override { return metrics.offsetY; }
    int PhysicalOffsetX() const override { return metrics.offsetX; }
    void SetPaperSize(const QSizeF& cardMm) override { cardSizeMm = cardMm; }
    void BeginDoc() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override { return painter.isActive(); }

    void SetFont(const PrintFont& font) override;
    void DrawPicture(const QRect& rect, const QImage& picture) override;

    // The page of the last job that ended; an empty page before.
    const PreviewPage& Page() const { return page; }

protected:
    void drawText(const QPoint& topLeft, int ascent, const QString& text) override;

private:
    Metrics metrics;
    QColor ink;
    QSizeF cardSizeMm;

    // The job under way: the page being drawn and the PDF page that measures fonts.
    PreviewPage drawing;
    QByteArray scratch;
    std::unique_ptr<QBuffer> buffer;

    PreviewPage page;
};
