#pragma once

#include "PreviewPrinter.h"

#include <QPageLayout>
#include <QWidget>

struct CardPicture;
struct CardPlacement;
class QLabel;
class QPushButton;
class QScrollArea;
class TEmbedPrintEdit;

// The card as it will print, at true scale and zoomable: the card picture at the
// card's real size with the texts over it, drawn by the print renderer for a
// printer's measurements, the texts in a colour that shows against the card.
class CardPreview : public QWidget {
    Q_OBJECT
public:
    explicit CardPreview(QWidget* parent = nullptr);
    ~CardPreview() override;

    // The colour of the texts in the preview; the card prints them in black.
    static inline const QColor Ink = QColor(0, 60, 230);
    static constexpr double ZoomStep = 1.25;
    static constexpr double MinZoom = 0.05;
    static constexpr double MaxZoom = 8.0;
    static inline const QString NoTemplateText = QStringLiteral("没有打开的请柬模板，无法预览");
    static inline const QString CannotPreviewText = QStringLiteral("对不起，无法预览：");

    // Draws the card of surface (none: nothing to show) as it would print on
    // printer now, with the placement and the orientation, over the picture, and
    // shows it. The printer only lends its measurements: nothing is printed. What
    // cannot be shown (no picture, a printer that cannot be measured) is told in
    // the notice line.
    void showCard(const TEmbedPrintEdit* surface, const PrintDevice& printer,
                  QPageLayout::Orientation orientation, const CardPlacement& placement,
                  const CardPicture& picture);

    // The page shown.
    const PreviewPage& page() const { return shown; }
    QString notice() const;
    // Tells something in the notice line; the page stays.
    void setNotice(const QString& text);

    // 1.0 is true scale: a millimetre of the card is a millimetre on the screen.
    double zoom() const { return scale; }
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    // Fits the page into the view, and keeps it fitted while the view is resized,
    // until the zoom is set.
    void zoomToFit();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyZoom(double zoom);
    void fit();

    PreviewPage shown;
    double scale = 1.0;
    bool fitted = true;

    QPushButton* btnZoomIn;
    QPushButton* btnZoomOut;
    QPushButton* btnZoomFit;
    QPushButton* btnZoomActual;
    QLabel* lblZoom;
    QLabel* lblNotice;
    QScrollArea* scroll;
    class PreviewPageView* view;
};
