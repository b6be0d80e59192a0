/*
 * Runs the card's PrintPlan against a PreviewPrinter, keeps the resulting page of pictures and
 * texts in printer dots, and paints it scaled to the screen. showCard replaces the page, then fit
 * or applyZoom sets the scale, and applyZoom has the page view resize and repaint. The view holds
 * no copy of its own but reads the page and zoom from its CardPreview. Zooming therefore repaints
 * the stored page without running the plan again.
 */
#include "CardPreview.h"

#include "CardPicture.h"
#include "TEmbedPrintEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

// The page itself, painted at the preview's zoom from what the renderer drew.
class PreviewPageView final : public QWidget {
public:
    explicit PreviewPageView(const CardPreview& owner) : preview(owner) {
        setObjectName(QStringLiteral("previewPage"));
    }

    // Screen pixels per printer dot, across and down.
    QPointF pixelsPerDot() const {
        // At zoom 1 on a 96 dpi screen, a 600 dpi page gives 96 / 600 = 0.16 pixels per dot, so
        // 2400 dots (four inches) take 384 pixels. A page without a resolution gives a null point,
        // which paintEvent answers with a blank white sheet.
        const PreviewPage& page = preview.page();
        if (page.resolutionX <= 0 || page.resolutionY <= 0)
            return {};
        return {preview.zoom() * logicalDpiX() / page.resolutionX,
                preview.zoom() * logicalDpiY() / page.resolutionY};
    }

    void updateSize() {
        const QPointF scale = pixelsPerDot();
        const QSize dots = preview.page().sizeDots();
        resize(qMax(1, qCeil(dots.width() * scale.x())), qMax(1, qCeil(dots.height() * scale.y())));
        // Asked for separately, because resize does not repaint when a new page happens to have
        // the old size.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const PreviewPage& page = preview.page();
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const QPointF scale = pixelsPerDot();
        if (scale.isNull())
            return;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(scale.x(), scale.y());
        // Nothing is printed beyond the card's edges.
        painter.setClipRect(QRect(QPoint(0, 0), page.sizeDots()));
        // The order matters: the clip was set before this shift and stays at the card's edges,
        // while the pictures and texts move by the origin.
        painter.translate(page.origin);
        for (const PreviewPage::Picture& picture : page.pictures)
            painter.drawImage(picture.rect, picture.image);
        for (const PreviewPage::Text& text : page.texts) {
            // The font's size in dots, as the printer resolved its points.
            QFont font = text.font;
            // 12 pt at 600 dpi becomes 100 dots, which the painter's scale then brings to the
            // zoom. The floor of 1 is needed because Qt refuses a pixel size of zero or less.
            font.setPixelSize(qMax(1, qRound(text.font.pointSizeF() * page.resolutionY / 72.0)));
            painter.setFont(font);
            painter.setPen(text.color);
            // drawText takes the baseline, so the ascent is added to the top edge that the page
            // records.
            painter.drawText(QPoint(text.topLeft.x(), text.topLeft.y() + text.ascent), text.text);
        }
    }

private:
    // Held by reference, so each paint sees the current page and zoom.
    const CardPreview& preview;
};

namespace {

QPushButton* toolButton(const QString& name, const QString& caption, const QString& tip) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    button->setToolTip(tip);
    // In a dialog, a push button may otherwise become the one that Enter presses.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

CardPreview::CardPreview(QWidget* parent) : QWidget(parent) {
    btnZoomIn = toolButton(QStringLiteral("btnZoomIn"), QStringLiteral("放大"), QStringLiteral("放大预览"));
    btnZoomOut = toolButton(QStringLiteral("btnZoomOut"), QStringLiteral("缩小"), QStringLiteral("缩小预览"));
    btnZoomFit = toolButton(QStringLiteral("btnZoomFit"), QStringLiteral("适合窗口"),
                            QStringLiteral("整张请柬放进窗口"));
    btnZoomActual = toolButton(QStringLiteral("btnZoomActual"), QStringLiteral("实际大小"),
                               QStringLiteral("按请柬的实际尺寸显示"));
    lblZoom = new QLabel;
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    // Room for four digits keeps the label from changing width as the percentage changes; MaxZoom
    // needs three (800%).
    lblZoom->setMinimumWidth(lblZoom->fontMetrics().horizontalAdvance(QStringLiteral("0000%")));
    lblNotice = new QLabel;
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setWordWrap(true);
    QPalette red = lblNotice->palette();
    red.setColor(QPalette::WindowText, QColor(190, 0, 0));
    lblNotice->setPalette(red);
    lblNotice->hide();

    view = new PreviewPageView(*this);
    scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("previewArea"));
    scroll->setBackgroundRole(QPalette::Dark);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setWidget(view);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button : {btnZoomIn, btnZoomOut, btnZoomFit, btnZoomActual})
        bar->addWidget(button);
    bar->addWidget(lblZoom);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(lblNotice);
    layout->addWidget(scroll, 1);

    connect(btnZoomIn, &QPushButton::clicked, this, &CardPreview::zoomIn);
    connect(btnZoomOut, &QPushButton::clicked, this, &CardPreview::zoomOut);
    connect(btnZoomFit, &QPushButton::clicked, this, &CardPreview::zoomToFit);
    connect(btnZoomActual, &QPushButton::clicked, this, [this] { setZoom(1.0); });
    // Must come last: applyZoom uses the label, the zoom buttons and the view, and the view reads
    // the scale back from this object.
    applyZoom(scale);
}

CardPreview::~CardPreview() = default;

void CardPreview::showCard(const TEmbedPrintEdit* surface, const PrintDevice& printer,
                           QPageLayout::Orientation orientation, const CardPlacement& placement,
                           const CardPicture& picture) {
    QStringList notices;
    PreviewPage page;
    if (!surface) {
        notices << NoTemplateText;
    } else {
        // page is filled only after the whole sheet was drawn. If anything throws, it stays empty,
        // so the former card does not remain on show under the new notice.
        try {
            PreviewPrinter preview(PreviewPrinter::MetricsOf(printer), Ink);
            PrintPlan(*surface).PrintSheet(preview, orientation, placement, picture.image);
            page = preview.Page();
        } catch (const std::exception& error) {
            notices << CannotPreviewText + QString::fromUtf8(error.what());
        }
        // Checked even after a failed drawing, so the notice can carry both problems, one to a
        // line.
        const QString problem =
            cardPictureProblem(picture, PreviewPictureMissingText, PreviewPictureUnsupportedText);
        if (!problem.isEmpty())
            notices << problem;
    }
    // Must precede the zoom calls below, which size the view from the page shown.
    shown = std::move(page);
    setNotice(notices.join(QLatin1Char('\n')));
    if (fitted)
        fit();
    else
        applyZoom(scale);
}

QString CardPreview::notice() const {
    return lblNotice->text();
}

void CardPreview::setNotice(const QString& text) {
    lblNotice->setText(text);
    lblNotice->setVisible(!text.isEmpty());
}

void CardPreview::setZoom(double zoom) {
    fitted = false;
    applyZoom(zoom);
}

void CardPreview::zoomIn() {
    setZoom(scale * ZoomStep);
}

void CardPreview::zoomOut() {
    setZoom(scale / ZoomStep);
}

void CardPreview::zoomToFit() {
    fitted = true;
    fit();
}

void CardPreview::fit() {
    const QSize dots = shown.sizeDots();
    // Without a page there is nothing to divide by; the current scale is applied again so that the
    // view still updates.
    if (dots.isEmpty() || shown.resolutionX <= 0 || shown.resolutionY <= 0) {
        applyZoom(scale);
        return;
    }
    // The page at true scale, in screen pixels, into the room the view has.
    const double width = dots.width() * double(view->logicalDpiX()) / shown.resolutionX;
    const double height = dots.height() * double(view->logicalDpiY()) / shown.resolutionY;
    // The viewport is measured as if no scroll bars were shown, so the result does not depend on
    // whether they are visible now. The four spare pixels absorb the rounding up in updateSize,
    // which could bring the bars back.
    const QSize room = scroll->maximumViewportSize() - QSize(4, 4);
    // The tighter direction decides: a page of 400 by 600 pixels in a room of 800 by 600 gets
    // min(2, 1) = 1. This calls applyZoom and not setZoom, which would end the fitting.
    applyZoom(std::min(room.width() / width, room.height() / height));
}

void CardPreview::applyZoom(double zoom) {
    // Every change of scale passes through here. A step from 7.0 would reach 8.75 and is held at
    // 8.0; clamp returns the limit itself, so the comparisons below disable the button exactly
    // there.
    scale = std::clamp(zoom, MinZoom, MaxZoom);
    lblZoom->setText(QStringLiteral("%1%").arg(qRound(scale * 100)));
    btnZoomIn->setEnabled(scale < MaxZoom);
    btnZoomOut->setEnabled(scale > MinZoom);
    view->updateSize();
}

void CardPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (fitted)
        fit();
}
