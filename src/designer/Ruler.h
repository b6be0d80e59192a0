#pragma once

#include <QWidget>

// A centimetre ruler along one edge of a scrolling picture: a tick every
// millimetre, a longer one every half centimetre, a number every centimetre.
// It measures the card the picture shows once it is told the card's scale, the
// screen until then.
// Its zero lies Start pixels from its own first pixel (a negative Start puts the
// zero further in), and it slides with the picture's scroll position.
class Ruler final : public QWidget {
    Q_OBJECT
public:
    Ruler(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The ruler value, in pixels, at the ruler's first pixel before scrolling.
    void setStart(int pixels);
    int start() const { return startPixels; }
    // The picture's scroll position, in pixels.
    void setScrollOffset(int pixels);
    int scrollOffset() const { return offset; }
    // Picture pixels per centimetre of the card along the ruler: the picture's side in
    // pixels over the card's in centimetres. 0 (or less) measures the screen instead.
    void setCardScale(double pixelsPerCentimetre);
    // The pixels of one centimetre as the ruler draws them: the card's, else the screen's
    // from its logical resolution.
    double pixelsPerCentimetre() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Qt::Orientation orientation;
    int startPixels = 0;
    int offset = 0;
    double cardPixelsPerCentimetre = 0;
};
