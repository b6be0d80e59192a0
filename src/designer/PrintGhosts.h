#pragma once

#include <QFont>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

// Where a card's texts print, shown over the designer's picture: a faint copy of
// each shown item's label at its print position, in its font and size. A box lined
// up with a blank on the scan thus shows where its text will land on the card,
// which is not the box's own corner: texts start two average widths to the right,
// and the print position has a scale of its own.

// What turns print positions into pixels of the picture.
struct GhostScale {
    QSizeF cardMm;       // the card, as the picture shows it
    QSize picturePixels; // the picture's size
    int Left = 0;        // the template's whole-print offsets, print units
    int Top = 0;
    double Zoom = 0;
    double screenDpi = 96;   // as the renderer converts print units
    double textIndentMm = 0; // how far right of its print position a text starts

    // A card and a picture to measure with.
    bool valid() const { return !cardMm.isEmpty() && !picturePixels.isEmpty(); }
};

// The top-left corner of the text of an item at print position (x1, y1), in pixels
// of the picture (the paper's corner is the picture's).
QPointF ghostTopLeft(int x1, int y1, const GhostScale& scale);
// The pixel size on the picture of a font of that many points.
double ghostPixelSize(double points, const GhostScale& scale);

// One text to show.
struct Ghost {
    int x1 = 0;
    int y1 = 0;
    QString text;
    QFont font; // family and style; its point size is the item's
};

// The layer over the picture that draws the ghosts. It takes no mouse or key input;
// everything falls through to the picture and the item boxes under it.
class PrintGhosts final : public QWidget {
    Q_OBJECT
public:
    explicit PrintGhosts(QWidget* parent = nullptr);

    void setScale(const GhostScale& scale);
    const GhostScale& scale() const { return ghostScale; }
    // Where the ghosts come from, asked at each painting.
    void setSource(std::function<std::vector<Ghost>()> source);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GhostScale ghostScale;
    std::function<std::vector<Ghost>()> ghosts;
};
