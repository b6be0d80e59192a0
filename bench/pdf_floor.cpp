// The floor for printing cards into a PDF: a program that draws given strings with
// QPdfWriter and does nothing else, one page per guest, its fonts prepared once.
// The card benchmark runs it beside the print command on the same strings.
//
// Usage: pdf_floor OUT.pdf CARD GUESTS
//   CARD: a first line "WIDTH HEIGHT" (the page in points), then one string a line,
//         "X<TAB>Y<TAB>SIZE<TAB>TEXT": top-left corner and font size in points; the
//         TEXT "{guest}" is replaced by each guest's name.
//   GUESTS: one name a line.
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>

namespace {

constexpr int Resolution = 1200;
const QString Family = QStringLiteral("AR PL UMing CN"); // what the cards' 宋体 resolves to

struct Line {
    QPoint at; // baseline start, in dots
    QFont font;
    QString text;
};

QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int dots(double points) {
    return qRound(points * Resolution / 72.0);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: pdf_floor OUT.pdf CARD GUESTS\n");
        return 2;
    }
    const QStringList card = readLines(QString::fromLocal8Bit(argv[2]));
    const QStringList guests = readLines(QString::fromLocal8Bit(argv[3]));
    const QStringList page = card.value(0).split(QLatin1Char(' '));
    if (page.size() != 2 || guests.isEmpty()) {
        std::fprintf(stderr, "pdf_floor: bad card or no guests\n");
        return 2;
    }

    QPdfWriter writer(QString::fromLocal8Bit(argv[1]));
    writer.setResolution(Resolution);
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(page[0].toDouble(), page[1].toDouble()),
                                               QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    QList<Line> lines;
    for (qsizetype i = 1; i < card.size(); ++i) {
        const QStringList fields = card[i].split(QLatin1Char('\t'));
        if (fields.size() != 4)
            continue;
        QFont font(Family);
        font.setPointSizeF(fields[2].toDouble());
        const int ascent = QFontMetrics(font, &writer).ascent();
        lines.append(
            {QPoint(dots(fields[0].toDouble()), dots(fields[1].toDouble()) + ascent), font, fields[3]});
    }
    for (qsizetype g = 0; g < guests.size(); ++g) {
        if (g > 0)
            writer.newPage();
        for (const Line& line : std::as_const(lines)) {
            painter.setFont(line.font);
            painter.drawText(line.at, line.text == QLatin1String("{guest}") ? guests[g] : line.text);
        }
    }
    return painter.end() ? 0 : 1;
}
