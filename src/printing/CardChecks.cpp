#include "CardChecks.h"

#include "Printer.h"
#include "TEmbedPrintEdit.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QHash>
#include <QPdfWriter>
#include <memory>
#include <vector>

namespace {

// A printer that measures as the real one does and prints nothing: its figures are
// the real printer's, its fonts are resolved on a PDF writer of the same resolution
// (every printer of the program draws through one), and each text is recorded with
// its item, its cell and the characters that no font has.
class CheckingPrinter final : public PainterPrintDevice {
public:
    struct Drawn {
        QString code;
        QString text;
        QRect cell;
        int pointSize;
        QString missing;
    };

    explicit CheckingPrinter(PrintDevice& printer)
        : real(printer), resolutionX(printer.ResolutionX()), resolutionY(printer.ResolutionY()) {
        buffer.open(QIODevice::WriteOnly);
        writer = std::make_unique<QPdfWriter>(&buffer);
        writer->setResolution(resolutionX);
    }
    ~CheckingPrinter() override {
        if (painter.isActive())
            painter.end(); // before the writer goes
    }

    QStringList Printers() const override { return real.Printers(); }
    int PrinterIndex() const override { return real.PrinterIndex(); }
    void SetPrinterIndex(int) override {
        throw PrintError("a printer that only measures cannot change printers");
    }
    int ResolutionX() const override { return resolutionX; }
    int ResolutionY() const override { return resolutionY; }
    int PhysicalOffsetY() const override { return real.PhysicalOffsetY(); }
    int PhysicalOffsetX() const override { return real.PhysicalOffsetX(); }
    // Orientation and paper are the real printer's: its margins follow them, and
    // every card sets them the same way before it is measured.
    QPageLayout::Orientation Orientation() const override { return real.Orientation(); }
    void SetOrientation(QPageLayout::Orientation newOrientation) override {
        real.SetOrientation(newOrientation);
    }
    void SetPaperSize(const QSizeF& cardMm) override { real.SetPaperSize(cardMm); }
    void SetSheet(const QString& media) override { real.SetSheet(media); }
    // One page serves every card: nothing is drawn on it.
    void BeginDoc() override {
        if (!painter.isActive() && !painter.begin(writer.get()))
            throw PrintError("cannot measure the card's fonts");
    }
    void EndDoc() override {}
    void Abort() override {}
    bool Printing() const override { return painter.isActive(); }

    void SetFont(const PrintFont& font) override {
        current = font;
        PainterPrintDevice::SetFont(font);
    }
    void TextOut(int x, int y, const QString& text) override {
        // A batch prints most texts on every card: each is measured once in its font. The
        // first texts are kept, so that a long batch of names does not grow the memory.
        const std::pair<PrintFont, QString> key{current, text};
        auto measured = measures.constFind(key);
        if (measured == measures.cend()) {
            const QFontMetrics metrics = painter.fontMetrics();
            const Measure measure{QSize(metrics.horizontalAdvance(text), metrics.height()),
                                  missingCharacters(metrics, text)};
            if (measures.size() >= KeptMeasures) {
                record(x, y, text, measure);
                return;
            }
            measured = measures.insert(key, measure);
        }
        record(x, y, text, *measured);
    }
    void DrawPicture(const QRect&, const QImage&) override {}

    QString code; // whose text comes next
    std::vector<Drawn> drawn;

private:
    struct Measure;
    void record(int x, int y, const QString& text, const Measure& measure) {
        drawn.push_back({code, text, QRect(QPoint(x, y), measure.size), current.pointSize, measure.missing});
    }

    // The characters of text that neither the font nor a fallback font has, each
    // once; blanks and control characters are never missed.
    QString missingCharacters(const QFontMetrics& metrics, const QString& text) {
        QString missing;
        QHash<char32_t, bool>& hasGlyph = fontGlyphs[current];
        for (const char32_t ucs4 : text.toUcs4()) {
            if (ucs4 <= 32 || QChar::isSpace(ucs4))
                continue;
            auto known = hasGlyph.constFind(ucs4);
            if (known == hasGlyph.cend())
                known = hasGlyph.insert(ucs4, metrics.inFontUcs4(ucs4));
            const QString character = QString::fromUcs4(&ucs4, 1);
            if (!*known && !missing.contains(character))
                missing += character;
        }
        return missing;
    }

    PrintDevice& real;
    const int resolutionX;
    const int resolutionY;
    static constexpr qsizetype KeptMeasures = 4096;
    // A text's cell and the characters of it that no font has, in a font.
    struct Measure {
        QSize size;
        QString missing;
    };

    PrintFont current; // the font set last
    QBuffer buffer;
    std::unique_ptr<QPdfWriter> writer;
    QHash<std::pair<PrintFont, QString>, Measure> measures;
    QHash<PrintFont, QHash<char32_t, bool>> fontGlyphs; // whether a font or a fallback has a character
};

QString millimetres(double dots, int resolution) {
    return QString::number(dots * 25.4 / resolution, 'f', 1);
}

} // namespace

QList<CardTextProblem> checkCards(PrintPlan& plan, PrintDevice& printer, const CardTexts& texts,
                                  const QString& guestItem, const QStringList& names,
                                  QPageLayout::Orientation orientation, const CardPlacement& placement) {
    CheckingPrinter stand(printer);
    plan.SetItemObserver([&stand](const QString& code) { stand.code = code; });
    struct StopObserving {
        PrintPlan& plan;
        ~StopObserving() { plan.SetItemObserver({}); }
    } stopObserving{plan};

    QList<CardTextProblem> problems;
    const auto add = [&problems](const CardTextProblem& problem) {
        if (!problems.contains(problem))
            problems.append(problem);
    };
    const QStringList cards = names.isEmpty() ? QStringList{QString()} : names;
    const bool named = !guestItem.isEmpty() && !names.isEmpty();
    CardTexts cardTexts = texts;
    for (const QString& name : cards) {
        if (named)
            cardTexts.insert(guestItem, name);
        stand.drawn.clear();
        plan.PrintSheet(stand, orientation, placement, cardTexts);
        // The card from the paper's corner, as the printer sees it once the card's orientation and paper are
        // set.
        const QSizeF& cardMm = placement.CardSizeMm;
        const QRect card(-stand.PhysicalOffsetX(), -stand.PhysicalOffsetY(),
                         qRound(cardMm.width() * stand.ResolutionX() / 25.4),
                         qRound(cardMm.height() * stand.ResolutionY() / 25.4));
        for (const CheckingPrinter::Drawn& drawn : stand.drawn) {
            const QString& code = drawn.code;
            const QString guest = named && code == guestItem ? name : QString();
            if (drawn.pointSize < MinPrintFontSize || drawn.pointSize > MaxPrintFontSize) {
                // The font is not drawn at that size at all: nothing more to tell.
                add({CardTextProblem::Kind::FontSize, code, guest, drawn.text,
                     QStringLiteral("its font size %1 is no size to print at (%2 to %3 points)")
                         .arg(drawn.pointSize)
                         .arg(MinPrintFontSize)
                         .arg(MaxPrintFontSize)});
                continue;
            }
            if (!cardMm.isEmpty() && !card.contains(drawn.cell)) {
                const QRect& cell = drawn.cell;
                const int x = cell.left() - card.left();
                const int y = cell.top() - card.top();
                add({CardTextProblem::Kind::OffCard, code, guest, drawn.text,
                     QStringLiteral("it does not lie on the card: it would stand from %1 to %2 mm across "
                                    "and from %3 to %4 mm down a card of %5 × %6 mm")
                         .arg(millimetres(x, stand.ResolutionX()),
                              millimetres(x + cell.width(), stand.ResolutionX()),
                              millimetres(y, stand.ResolutionY()),
                              millimetres(y + cell.height(), stand.ResolutionY()),
                              QString::number(cardMm.width()), QString::number(cardMm.height()))});
            }
            if (!drawn.missing.isEmpty())
                add({CardTextProblem::Kind::MissingCharacters, code, guest, drawn.text, drawn.missing});
        }
    }
    return problems;
}

QList<CardTextProblem> problemsOfKind(const QList<CardTextProblem>& problems, CardTextProblem::Kind kind) {
    QList<CardTextProblem> found;
    for (const CardTextProblem& problem : problems) {
        if (problem.kind == kind)
            found.append(problem);
    }
    return found;
}
