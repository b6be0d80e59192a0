// Paints the sample card pictures at build time: drawcards DB OUTDIR.
// Every template in DB gets a red-and-gold card picture of its size at 3.2 px/mm, saved as OUTDIR/PicName.
// The picture shows the words the pre-printed card carries and a marked blank where each visible item goes;
// the program lays its input controls over those blanks, so they come from the items' own rectangles.
//
// drawcards --feed OUTDIR paints the print wizard's feeding illustrations instead: a printer's paper slot
// with a red card going in sideways (landscape) or lengthwise (portrait), each small and large.
//
// drawcards --designer-default FILE paints the designer's built-in picture: a plain light card of 858 × 501
// pixels asking for a background picture, shown while a template's own picture cannot be loaded.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace {

constexpr double PixelsPerMm = 3.2;

const QColor CardRed(164, 22, 26);
const QColor PatternRed(146, 16, 22);
const QColor Gold(212, 167, 68);
const QColor PaperLight(253, 247, 231);
const QColor PaperDark(246, 232, 200);
const QColor InkRed(150, 24, 24);
const QColor BlankFill(255, 254, 250);
const QColor BlankEdge(212, 167, 68, 120);

// A printed word: left edge and vertical centre, in pixels of the picture.
struct Word {
    int x;
    int cy;
    const char* text;
};

const Word LandscapeWords[] = {
    {212, 128, "台启"},     {106, 176, "谨定于"},  {172, 176, "公历"},     {306, 176, "年"},
    {390, 176, "月"},       {474, 176, "日"},      {504, 176, "星期"},     {70, 218, "（农历"},
    {253, 218, "）"},       {400, 218, "时"},      {484, 218, "分"},       {70, 260, "为"},
    {423, 260, "结婚典礼"}, {70, 302, "敬备喜宴"}, {154, 302, "恭候光临"}, {70, 344, "席设："},
    {662, 402, "敬邀"},     {552, 444, "年"},      {616, 444, "月"},       {680, 444, "日"},
};

const Word PortraitWords[] = {
    {204, 214, "台启"},  {98, 264, "谨定于"},    {164, 264, "公历"},     {298, 264, "年"},
    {382, 264, "月"},    {466, 264, "日"},       {62, 306, "（农历"},    {245, 306, "）星期"},
    {330, 348, "为"},    {125, 432, "结婚典礼"}, {209, 432, "敬备喜宴"}, {62, 474, "恭候光临"},
    {62, 530, "席设："}, {446, 640, "敬邀"},     {336, 682, "年"},       {400, 682, "月"},
    {464, 682, "日"},
};

const Word PlainWords[] = {
    {212, 150, "台启"},
    {70, 260, "席设："},
    {662, 380, "敬邀"},
};

struct CardWords {
    const char* picName;
    int pixelSize;
    std::span<const Word> words;
    const char* heading = nullptr; // centred across the card, large
    int headingCy = 0;
};

const CardWords PrintedWords[] = {
    {"card_landscape.jpg", 18, LandscapeWords},
    {"card_portrait.jpg", 18, PortraitWords, "请柬", 146},
    {"card_plain.jpg", 18, PlainWords},
};

struct Blank {
    QString code;
    QRect rect;
};

struct Card {
    int tabId = 0;
    QString title;
    QString picName;
    int widthMm = 0;
    int heightMm = 0;
    std::vector<Blank> blanks;
};

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot read the templates: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    return Statement(stmt);
}

QString textColumn(sqlite3_stmt* stmt, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
}

std::vector<Card> readCards(const QString& path) {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    DbHandle db(raw);
    if (opened != SQLITE_OK)
        fail(QStringLiteral("cannot open %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(raw))));

    std::vector<Card> cards;
    Statement list =
        prepare(db.get(), "select TabID, Title, Width, Height, PicName from ModList order by TabID");
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(list.get())) == SQLITE_ROW) {
        Card card;
        card.tabId = sqlite3_column_int(list.get(), 0);
        card.title = textColumn(list.get(), 1);
        card.widthMm = sqlite3_column_int(list.get(), 2);
        card.heightMm = sqlite3_column_int(list.get(), 3);
        card.picName = textColumn(list.get(), 4);
        cards.push_back(card);
    }
    if (step != SQLITE_DONE)
        fail(QStringLiteral("cannot read ModList: %1").arg(QString::fromUtf8(sqlite3_errmsg(db.get()))));

    // Hidden items and marker shapes get no control in the main window, so they get no blank either.
    Statement items =
        prepare(db.get(), "select Note, x2, y2, Width, Height from ModItems where TabID = ?"
                          " and ifnull(hidden, 0) = 0 and ifnull(iContrlType, 0) <> 5 order by id");
    for (Card& card : cards) {
        sqlite3_reset(items.get());
        sqlite3_bind_int(items.get(), 1, card.tabId);
        while ((step = sqlite3_step(items.get())) == SQLITE_ROW) {
            const QRect rect(sqlite3_column_int(items.get(), 1), sqlite3_column_int(items.get(), 2),
                             sqlite3_column_int(items.get(), 3), sqlite3_column_int(items.get(), 4));
            card.blanks.push_back({textColumn(items.get(), 0), rect});
        }
        if (step != SQLITE_DONE)
            fail(QStringLiteral("cannot read ModItems: %1").arg(QString::fromUtf8(sqlite3_errmsg(db.get()))));
    }
    return cards;
}

QFont cardFont(int pixelSize, bool bold = false) {
    QFont font;
    // Qt falls back to any installed CJK face when neither family is there.
    font.setFamilies({QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Gold fret ornament in the top-left corner of a panel; the painter is mirrored for the other corners.
void paintCornerFret(QPainter& p) {
    p.setPen(QPen(Gold, 1.6));
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < 2; ++k) {
        const int off = 6 + 6 * k;
        const int len = 54 - 12 * k;
        p.drawPolyline(QPolygon({QPoint(off, off + len), QPoint(off, off), QPoint(off + len, off)}));
    }
    // A small square spiral, the "回" of the fret.
    p.drawPolyline(QPolygon({QPoint(18, 34), QPoint(18, 18), QPoint(34, 18), QPoint(34, 30), QPoint(22, 30),
                             QPoint(22, 22), QPoint(30, 22), QPoint(30, 26)}));
}

void paintMedallion(QPainter& p, QPointF centre, double radius) {
    // Gold rules run out from both sides and end in a small diamond.
    for (const int side : {-1, 1}) {
        const double inner = centre.x() + side * (radius + 6);
        const double outer = centre.x() + side * (radius + 120);
        p.setPen(QPen(Gold, 1.4));
        p.drawLine(QPointF(inner, centre.y() - 2), QPointF(outer, centre.y() - 2));
        p.setPen(QPen(Gold, 0.8));
        p.drawLine(QPointF(inner, centre.y() + 3), QPointF(outer - side * 24, centre.y() + 3));
        p.setPen(Qt::NoPen);
        p.setBrush(Gold);
        const QPointF tip(outer + side * 6, centre.y() - 2);
        p.drawPolygon(QPolygonF(
            {tip + QPointF(-6, 0), tip + QPointF(0, -4), tip + QPointF(6, 0), tip + QPointF(0, 4)}));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(CardRed);
    p.drawEllipse(centre, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Gold, 2.5));
    p.drawEllipse(centre, radius - 2, radius - 2);
    p.setPen(QPen(Gold, 1));
    p.drawEllipse(centre, radius - 7, radius - 7);
    p.setFont(cardFont(qRound(radius * 1.05), true));
    p.setPen(Gold);
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p.drawText(box, Qt::AlignCenter, QStringLiteral("囍"));
}

void paintCardFace(QPainter& p, const QRect& all) {
    p.fillRect(all, CardRed);
    // A quiet diamond pattern in the red border.
    p.setPen(Qt::NoPen);
    p.setBrush(PatternRed);
    for (int y = 0; y < all.height(); y += 12) {
        for (int x = (y / 12) % 2 * 6; x < all.width(); x += 12)
            p.drawPolygon(QPolygon({QPoint(x, y - 3), QPoint(x + 3, y), QPoint(x, y + 3), QPoint(x - 3, y)}));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Gold, 2));
    p.drawRect(QRectF(all).adjusted(8, 8, -8, -8));
    p.setPen(QPen(Gold, 1));
    p.drawRect(QRectF(all).adjusted(13.5, 13.5, -13.5, -13.5));

    const QRectF panel = QRectF(all).adjusted(22, 22, -22, -22);
    QLinearGradient paper(panel.topLeft(), panel.bottomRight());
    paper.setColorAt(0, PaperLight);
    paper.setColorAt(1, PaperDark);
    p.setPen(QPen(Gold, 2));
    p.setBrush(paper);
    p.drawRect(panel);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(CardRed, 0.8));
    p.drawRect(panel.adjusted(5, 5, -5, -5));

    // A faint 囍 behind the wording, as embossed cards have.
    p.setFont(cardFont(qRound(std::min(panel.width(), panel.height()) * 0.62), true));
    p.setPen(QColor(CardRed.red(), CardRed.green(), CardRed.blue(), 10));
    p.drawText(panel, Qt::AlignCenter, QStringLiteral("囍"));

    const double sx[] = {1, -1, 1, -1};
    const double sy[] = {1, 1, -1, -1};
    const QPointF corners[] = {panel.topLeft(), panel.topRight(), panel.bottomLeft(), panel.bottomRight()};
    for (int i = 0; i < 4; ++i) {
        p.save();
        p.translate(corners[i]);
        p.scale(sx[i], sy[i]);
        paintCornerFret(p);
        p.restore();
    }
    paintMedallion(p, QPointF(all.width() / 2.0, panel.top() + 30), 34);
}

void paintBlank(QPainter& p, const QRect& rect) {
    p.setPen(Qt::NoPen);
    p.setBrush(BlankFill);
    p.drawRect(rect);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(BlankEdge, 1));
    p.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    // The underline sits just below the rectangle, so it still shows beside the program's input control.
    p.setPen(QPen(InkRed, 1.2));
    p.drawLine(QPointF(rect.left(), rect.bottom() + 1.6), QPointF(rect.right() + 1, rect.bottom() + 1.6));
}

const CardWords* printedWordsFor(const QString& picName) {
    for (const CardWords& entry : PrintedWords) {
        if (picName == QLatin1String(entry.picName))
            return &entry;
    }
    return nullptr;
}

// Draws text with its left edge at x and its middle at cy. No blank may lie under it: the word would be
// hidden by the input control on screen and overprinted on paper.
void paintWord(QPainter& p, const Card& card, const QString& text, int x, int cy) {
    const int size = p.font().pixelSize();
    const QRect box(x, cy - size / 2, QFontMetrics(p.font()).horizontalAdvance(text), size);
    for (const Blank& blank : card.blanks) {
        if (box.intersects(blank.rect))
            fail(QStringLiteral("%1: the word %2 overlaps the blank of %3")
                     .arg(card.picName, text, blank.code));
    }
    p.drawText(QRect(x, cy - size, box.width() + size, 2 * size), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void paintWords(QPainter& p, const Card& card, const CardWords& entry) {
    p.setPen(InkRed);
    if (entry.heading) {
        const int spacing = entry.pixelSize;
        QFont font = cardFont(2 * entry.pixelSize, true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        p.setFont(font);
        const QString heading = QString::fromUtf8(entry.heading);
        // The spacing also follows the last character; leave it out of the centring.
        const int width = QFontMetrics(font).horizontalAdvance(heading) - spacing;
        paintWord(p, card, heading, (p.device()->width() - width) / 2, entry.headingCy);
    }
    p.setFont(cardFont(entry.pixelSize));
    for (const Word& word : entry.words)
        paintWord(p, card, QString::fromUtf8(word.text), word.x, word.cy);
}

QImage paintCard(const Card& card) {
    if (card.widthMm <= 0 || card.heightMm <= 0)
        fail(QStringLiteral("template %1 (%2) has no card size").arg(card.tabId).arg(card.title));
    const QSize size(qRound(card.widthMm * PixelsPerMm), qRound(card.heightMm * PixelsPerMm));
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    paintCardFace(p, image.rect());
    for (const Blank& blank : card.blanks) {
        if (!image.rect().contains(blank.rect))
            fail(QStringLiteral("%1: the blank of %2 lies outside the card").arg(card.picName, blank.code));
        paintBlank(p, blank.rect);
    }
    if (const CardWords* entry = printedWordsFor(card.picName))
        paintWords(p, card, *entry);
    return image;
}

// The feeding illustrations, painted on a canvas of FeedCanvas units and scaled to each picture's size.
const QSizeF FeedCanvas(400, 300);
const QColor PrinterBody(224, 226, 230);
const QColor PrinterEdge(120, 124, 132);
const QColor SlotDark(52, 54, 60);
const QColor ArrowBlue(30, 110, 200);

struct FeedPicture {
    const char* fileName;
    bool sideways; // the card is turned on its side: its wording runs along the feed
    QSize size;
    const char* caption; // under the printer, large pictures only
};

const FeedPicture FeedPictures[] = {
    {"feed_landscape_small.png", true, QSize(80, 60), nullptr},
    {"feed_landscape_large.png", true, QSize(400, 300), "横向打印：请柬侧转，短边先进纸"},
    {"feed_portrait_small.png", false, QSize(80, 60), nullptr},
    {"feed_portrait_large.png", false, QSize(400, 300), "纵向打印：请柬正放，顶边先进纸"},
};

// A card of 170 × 240 mm standing in the slot whose middle is at slotCentre, its short edge first; its lower
// part is already inside. Turned on its side, its face reads across.
void paintFedCard(QPainter& p, const QPointF& slotCentre, bool sideways) {
    const QSizeF card(144.5, 204);
    const QRectF face(slotCentre.x() - card.width() / 2, slotCentre.y() - card.height() * 0.72, card.width(),
                      card.height() * 0.72);
    p.setPen(QPen(CardRed.darker(130), 2));
    p.setBrush(CardRed);
    p.drawRect(face);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Gold, 3));
    p.drawRect(face.adjusted(7, 7, -7, 7));
    p.save();
    const QPointF centre(face.center().x(), face.top() + 62);
    p.translate(centre);
    if (sideways)
        p.rotate(-90);
    p.setFont(cardFont(64, true));
    p.setPen(Gold);
    p.drawText(QRectF(-50, -50, 100, 100), Qt::AlignCenter, QStringLiteral("囍"));
    p.restore();
}

void paintArrowDown(QPainter& p, const QPointF& tip, double length) {
    p.setPen(QPen(ArrowBlue, 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(tip - QPointF(0, length), tip - QPointF(0, 22));
    p.setPen(Qt::NoPen);
    p.setBrush(ArrowBlue);
    p.drawPolygon(QPolygonF({tip, tip + QPointF(-18, -28), tip + QPointF(18, -28)}));
}

QImage paintFeed(const FeedPicture& picture) {
    QImage image(picture.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const double scale =
        std::min(picture.size.width() / FeedCanvas.width(), picture.size.height() / FeedCanvas.height());
    p.translate((picture.size.width() - FeedCanvas.width() * scale) / 2,
                (picture.size.height() - FeedCanvas.height() * scale) / 2);
    p.scale(scale, scale);

    const double slotY = 176;
    const double slotWidth = 172;
    const QPointF slotCentre(176, slotY);

    paintFedCard(p, slotCentre, picture.sideways);
    // The printer in front of the card: its body hides what is already fed in.
    const QRectF body(36, slotY, 300, 84);
    QPainterPath shape;
    shape.addRoundedRect(body, 12, 12);
    p.setPen(QPen(PrinterEdge, 3));
    p.setBrush(PrinterBody);
    p.drawPath(shape);
    p.setPen(Qt::NoPen);
    p.setBrush(SlotDark);
    p.drawRoundedRect(QRectF(slotCentre.x() - slotWidth / 2, slotY - 4, slotWidth, 10), 4, 4);
    p.setBrush(PrinterEdge);
    p.drawRoundedRect(QRectF(body.left() + 24, body.top() + 34, 110, 14), 4, 4);
    p.setBrush(QColor(90, 190, 90));
    p.drawEllipse(QPointF(body.right() - 36, body.top() + 40), 8, 8);

    paintArrowDown(p, QPointF(slotCentre.x() + slotWidth / 2 + 40, slotY - 10), 110);

    if (picture.caption) {
        p.setPen(SlotDark);
        p.setFont(cardFont(20, true));
        p.drawText(QRectF(0, body.bottom() + 4, FeedCanvas.width(), FeedCanvas.height() - body.bottom() - 4),
                   Qt::AlignCenter, QString::fromUtf8(picture.caption));
    }
    return image;
}

void paintFeedPictures(const QString& outDir) {
    if (!QDir().mkpath(outDir))
        fail(QStringLiteral("cannot create %1").arg(outDir));
    for (const FeedPicture& picture : FeedPictures) {
        const QString path = QDir(outDir).filePath(QString::fromLatin1(picture.fileName));
        if (!paintFeed(picture).save(path, "PNG"))
            fail(QStringLiteral("cannot write %1").arg(path));
    }
}

// The designer's stand-in picture: light paper, a thin gold frame, a faint grid to place items on,
// and the request for a picture in the middle.
void paintDesignerDefault(const QString& path) {
    QImage image(858, 501, QImage::Format_RGB32);
    image.fill(PaperLight);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.setPen(QPen(QColor(230, 218, 190), 1));
    for (int x = 38; x < image.width(); x += 38)
        p.drawLine(x, 0, x, image.height());
    for (int y = 38; y < image.height(); y += 38)
        p.drawLine(0, y, image.width(), y);
    p.setPen(QPen(Gold, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(image.rect()).adjusted(8, 8, -8, -8));
    p.setPen(QColor(150, 140, 120));
    p.setFont(cardFont(36, true));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("请选择背景图片"));
    p.end();
    if (!image.save(path, "JPG", 92))
        fail(QStringLiteral("cannot write %1").arg(path));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: drawcards DB OUTDIR\n       drawcards --feed OUTDIR\n"
                             "       drawcards --designer-default FILE\n");
        return 2;
    }
    // Fonts need the application object; the offscreen platform is enough.
    QGuiApplication app(argc, argv);
    try {
        if (std::strcmp(argv[1], "--feed") == 0) {
            paintFeedPictures(QString::fromLocal8Bit(argv[2]));
            return 0;
        }
        if (std::strcmp(argv[1], "--designer-default") == 0) {
            paintDesignerDefault(QString::fromLocal8Bit(argv[2]));
            return 0;
        }
        const QString outDir = QString::fromLocal8Bit(argv[2]);
        const std::vector<Card> cards = readCards(QString::fromLocal8Bit(argv[1]));
        if (cards.empty())
            fail(QStringLiteral("no templates in %1").arg(QString::fromLocal8Bit(argv[1])));
        if (!QDir().mkpath(outDir))
            fail(QStringLiteral("cannot create %1").arg(outDir));
        for (const Card& card : cards) {
            if (card.picName.isEmpty() || card.picName.contains(u'/') || card.picName.contains(u'\\'))
                fail(QStringLiteral("template %1 has no usable picture name: \"%2\"")
                         .arg(card.tabId)
                         .arg(card.picName));
            const QString path = QDir(outDir).filePath(card.picName);
            if (!paintCard(card).save(path, "JPG", 92))
                fail(QStringLiteral("cannot write %1").arg(path));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drawcards: %s\n", e.what());
        return 1;
    }
    return 0;
}
