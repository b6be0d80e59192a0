// The card renderer: what a card prints, from a template's rows or a surface's
// controls, and the drawing of its texts and of the calibration sheet. It needs Qt Gui
// only, so that the print command runs without widgets.
#include "TEmbedPrintEdit.h"

#include "AppState.h"
#include "Clock.h"
#include "ItemCodes.h"
#include "PrintPlanStep.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QSet>
#include <cmath>
#include <deque>

namespace {

// The renderer's fixed numbers.
// Print units to dots: units × (printer dpi / screen dpi) × PositionScale / (MmPerInch + zoom),
// rounded, then divided by PositionDivisor and rounded again.
constexpr long double MmPerInch = 25.4L;
constexpr long double PositionScale = 10000.0L;
constexpr long double PositionDivisor = 1000.0L;
// The font every card starts with, and whose average character width W it measures.
const QString PrinterFontFace = QStringLiteral("宋体");
constexpr int PrinterFontPoints = 14;
// Every text starts 2 × W to the right of its item's print position.
constexpr int TextIndentWidths = 2;
// A multi-line item's lines are 2 × W + S − 9 dots apart, S its own font size in points.
constexpr int LineAdvanceWidths = 2;
constexpr int LineAdvanceLess = 9;

QStringView trimmedView(QStringView name) {
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && name.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && name.at(end - 1).unicode() <= 32)
        --end;
    return name.sliced(begin, end - begin);
}

} // namespace

QString trimBlanks(const QString& name) {
    const QStringView trimmed = trimmedView(name);
    return trimmed.size() == name.size() ? name : trimmed.toString();
}

namespace {

// How an item code folds. Codes are ASCII as a rule: folding them is lowering A to Z.
enum class CodeFold { AsItIs, AsciiCapitals, BeyondAscii };

CodeFold codeFold(QStringView code) {
    bool capitals = false;
    for (const QChar c : code) {
        if (c.unicode() >= 0x80)
            return CodeFold::BeyondAscii;
        capitals = capitals || (c >= u'A' && c <= u'Z');
    }
    return capitals ? CodeFold::AsciiCapitals : CodeFold::AsItIs;
}

// Writes an ASCII code with A to Z lowered to out, code.size() characters.
void lowerAscii(QStringView code, QChar* out) {
    for (const QChar c : code)
        *out++ = c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
}

} // namespace

QString foldedCode(const QString& code) {
    // A code without capitals is shared as it is.
    switch (codeFold(code)) {
    case CodeFold::AsItIs:
        return code;
    case CodeFold::BeyondAscii:
        return code.toCaseFolded();
    case CodeFold::AsciiCapitals:
        break;
    }
    QString folded(code.size(), Qt::Uninitialized);
    lowerAscii(code, folded.data());
    return folded;
}

namespace {

// Print units to dots: round half to even twice, the inner result a 64-bit
// number, the outer one a 32-bit one, as the card positions were measured.
int toDots(long double units, long double ratio, long double zoom) {
    const long double inner = std::nearbyint(units * ratio * PositionScale / (MmPerInch + zoom));
    return int(std::nearbyint(static_cast<long double>(static_cast<qint64>(inner)) / PositionDivisor));
}

// Printer dots per screen pixel, across and down: what print units are scaled by.
struct DotRatio {
    long double x;
    long double y;
};

DotRatio dotRatio(const PrintDevice& printer) {
    const int screenDpi = ScreenLogicalDpi();
    return {static_cast<long double>(printer.ResolutionX()) / screenDpi,
            static_cast<long double>(printer.ResolutionY()) / screenDpi};
}

// The top-left corner of a text's cell, in dots from the printable area's corner, for
// an item whose print position is (x, y) dots: 2 × W to the right, the unprintable
// top margin OY above.
QPoint textCorner(int x, int y, int W, int OY) {
    return {x + TextIndentWidths * W, y - OY};
}

// Starts the job of one card: turned, on its paper, titled with the time and label.
void beginCardJob(PrintDevice& printer, QPageLayout::Orientation orientation, const CardPlacement& placement,
                  const QString& label) {
    setCardPaper(printer, orientation, placement);
    printer.SetTitle(TEmbedPrintEdit::JobTitlePrefix + Clock::nowText(QStringLiteral("yyyyMMddHHmmss")) +
                     (label.isEmpty() ? QString() : QLatin1Char(' ') + label));
    printer.BeginDoc();
}

// Sets the font every card starts with and answers its average width W.
int cardFontWidth(PrintDevice& printer) {
    printer.SetFont(PrintFont{PrinterFontFace, PrinterFontPoints});
    return printer.AverageCharWidth();
}

} // namespace

double printUnitMm(double zoom, double screenDpi) {
    // One unit is PositionScale / PositionDivisor / (MmPerInch + zoom) inches on a printer
    // as fine as the screen.
    constexpr double inchesScaled = double(MmPerInch * PositionScale / PositionDivisor);
    return inchesScaled / (screenDpi * (double(MmPerInch) + zoom));
}

void setCardPaper(PrintDevice& printer, QPageLayout::Orientation orientation,
                  const CardPlacement& placement) {
    printer.SetOrientation(orientation);
    printer.SetPaperSize(placement.CardSizeMm);
    printer.SetSheet(placement.Sheet);
}

CardPlacement CardPlacement::Active() {
    return {ActiveTemplate.Left, ActiveTemplate.Top, ActiveTemplate.Zoom, ActiveTemplate.CardSizeMm,
            ActiveTemplate.Sheet};
}

PrintPlan::PrintPlan(const std::vector<TemplateItemRow>& rows) {
    // The window makes one control per shown row, the first of a code in any letter
    // case, of the kinds that show a text, and lays it out from the first record of
    // its trimmed code: a hidden record, or the copyright edit, leaves it hidden.
    QHash<QStringView, const TemplateItemRow*> records;
    records.reserve(qsizetype(rows.size()));
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        records.insert(trimmedView(row->Note), &*row);
    const std::vector<const TemplateItemRow*> made = rowsWithControls(rows);
    steps.reserve(made.size());
    for (const TemplateItemRow* row : made) {
        const ControlKind kind = *itemControlKind(row->iContrlType);
        const TemplateItemRow& R = *records.value(trimmedView(row->Note));
        if (R.Hidden || (kind == ControlKind::Edit && row->Note == CopyRightCode))
            continue;
        const QString code = trimBlanks(row->Note);
        steps.push_back({nullptr, code, kind, printsText(kind, code), R.x1, R.y1, printFont(R),
                         R.FontSize > 0 ? R.FontSize : QGuiApplication::font().pointSize()});
    }
}

namespace {

// A set of item codes in folded letter case (as foldedCode folds them) that keeps
// no string of its own for a code already folded, and one buffer for the folded
// copies of the ASCII codes: a template may hold a great many items.
class FoldedCodeSet {
public:
    explicit FoldedCodeSet(const std::vector<TemplateItemRow>& rows) {
        qsizetype letters = 0;
        for (const TemplateItemRow& row : rows)
            letters += row.Note.size();
        folded.reserve(letters);
        codes.reserve(qsizetype(rows.size()));
    }

    // Adds the code (which must outlive the set) in folded case; false when it was in already.
    bool insert(const QString& code) {
        const qsizetype known = codes.size();
        codes.insert(foldedView(code));
        return codes.size() > known;
    }

private:
    QStringView foldedView(const QString& code) {
        const CodeFold fold = codeFold(code);
        if (fold == CodeFold::AsItIs)
            return code;
        // The buffer is never grown past the room made for it: its views stay valid.
        if (fold == CodeFold::BeyondAscii || folded.size() + code.size() > folded.capacity())
            return others.emplace_back(foldedCode(code));
        const qsizetype start = folded.size();
        folded.resize(start + code.size());
        lowerAscii(code, folded.data() + start);
        return QStringView(folded).sliced(start, code.size());
    }

    QString folded;
    std::deque<QString> others;
    QSet<QStringView> codes;
};

} // namespace

std::vector<const TemplateItemRow*> rowsWithControls(const std::vector<TemplateItemRow>& rows) {
    std::vector<const TemplateItemRow*> made;
    FoldedCodeSet codes(rows);
    for (const TemplateItemRow& row : rows) {
        if (row.Hidden)
            continue;
        const std::optional<ControlKind> kind = itemControlKind(row.iContrlType);
        if (!kind || *kind == ControlKind::Shape)
            continue;
        if (codes.insert(row.Note))
            made.push_back(&row);
    }
    return made;
}

PrintPlan::~PrintPlan() = default;

void PrintPlan::Refresh() {
    if (refreshFromSurface)
        refreshFromSurface(*this);
}

QList<PrintPlan::Item> PrintPlan::items() const {
    QList<Item> printed;
    for (const Step& step : steps) {
        if (step.printsText)
            printed.append({step.code, int(step.kind)});
    }
    return printed;
}

void PrintPlan::Place(long double RX, long double RY, const CardPlacement& placement) {
    // Each step is placed when it first prints a text: a card of a great many items prints
    // few of them.
    ++placing;
    placed = true;
    placedRX = RX;
    placedRY = RY;
    placedLeft = placement.Left;
    placedTop = placement.Top;
    placedZoom = placement.Zoom;
}

void PrintPlan::PrintSheet(PrintDevice& printer, QPageLayout::Orientation Orientation,
                           const CardPlacement& placement, const CardTexts& texts, const QImage& picture) {
    if (!picture.isNull() && placement.CardSizeMm.isEmpty())
        throw PrintError("the card has no size, so its picture cannot be drawn");
    Refresh();

    const DotRatio ratio = dotRatio(printer);
    const long double RX = ratio.x;
    const long double RY = ratio.y;
    const int OY = printer.PhysicalOffsetY();
    if (!placed || RX != placedRX || RY != placedRY || placement.Left != placedLeft ||
        placement.Top != placedTop || placement.Zoom != placedZoom)
        Place(RX, RY, placement);

    try {
        beginCardJob(printer, Orientation, placement, jobLabel);
        if (!picture.isNull()) {
            // The whole card, from the paper's corner: the job's own margins, now
            // that its orientation and paper are set.
            const QSizeF& card = placement.CardSizeMm;
            printer.DrawPicture(QRect(-printer.PhysicalOffsetX(), -printer.PhysicalOffsetY(),
                                      qRound(card.width() * printer.ResolutionX() / double(MmPerInch)),
                                      qRound(card.height() * printer.ResolutionY() / double(MmPerInch))),
                                picture);
        }
        const int W = cardFontWidth(printer);
        // The font the page has: each is set only when it changes. A job is a page of its
        // own, and the painter's font is the page's.
        const PrintFont cardFont{PrinterFontFace, PrinterFontPoints};
        const PrintFont* fontSet = &cardFont;
        const auto setFont = [&](const PrintFont& font) {
            if (!(*fontSet == font))
                printer.SetFont(font);
            fontSet = &font;
        };

        for (Step& step : steps) {
            if (!step.printsText)
                continue;
            if (itemObserver)
                itemObserver(step.code);
            const QString T = texts.value(step.code);
            if (T.isEmpty())
                continue;
            if (step.placedAt != placing) {
                step.x = toDots(step.x1 + placement.Left, RX, placement.Zoom);
                step.y = toDots(step.y1 + placement.Top, RY, placement.Zoom);
                step.placedAt = placing;
            }
            const QPoint corner = textCorner(step.x, step.y, W, OY);
            const int X = corner.x();
            const int Y = corner.y();
            if (step.kind == ControlKind::Memo) {
                const int S = step.lineSize;
                int L = Y;
                setFont(step.font);
                const QStringList lines = T.split(QLatin1Char('\n'));
                for (const QString& line : lines) {
                    const QStringView trimmed = trimmedView(line);
                    if (!trimmed.isEmpty())
                        printer.TextOut(X, L, trimmed.toString());
                    L += LineAdvanceWidths * W + S - LineAdvanceLess;
                }
            } else {
                setFont(step.font);
                printer.TextOut(X, Y, T);
            }
        }
        printer.EndDoc();
    } catch (...) {
        printer.Abort();
        throw;
    }
}

namespace {

// The calibration sheet's drawing, in millimetres and points.
constexpr double SheetLineMm = 0.1;
constexpr double CrossArmMm = 6.0;
constexpr int CrossNamePoints = 7;
constexpr int CaptionPoints = 9;
constexpr int ScalePoints = 6;
// Scale ticks: every millimetre, longer every five and ten, numbered every ten.
constexpr double TickMm = 2.0;
constexpr double FiveTickMm = 3.5;
constexpr double TenTickMm = 5.5;
// A caption's cell corner from its cross's centre: below and to the right, or above
// and to the left, clear of the arms.
const QPointF CaptionBelowMm(2.0, CrossArmMm + 1.0);
const QPointF CaptionAboveMm(-CrossArmMm - 58.0, -CrossArmMm - 4.0);
// From one line of the note to the next.
constexpr double NoteLineMm = 5.0;

} // namespace

void PrintCalibrationSheet(PrintDevice& printer, QPageLayout::Orientation Orientation,
                           const CardPlacement& placement, const QList<SheetCross>& crosses,
                           const QString& note) {
    const DotRatio ratio = dotRatio(printer);
    const QSizeF& card = placement.CardSizeMm;
    try {
        beginCardJob(printer, Orientation, placement, QStringLiteral("校准"));
        const int W = cardFontWidth(printer);
        const int OX = printer.PhysicalOffsetX();
        const int OY = printer.PhysicalOffsetY();
        // Lengths in millimetres as dots, and places from the paper's corner as dots
        // from the printable area's.
        const auto acrossDots = [&](double mm) {
            return qRound(mm * printer.ResolutionX() / double(MmPerInch));
        };
        const auto downDots = [&](double mm) {
            return qRound(mm * printer.ResolutionY() / double(MmPerInch));
        };
        const auto onPaper = [&](double xMm, double yMm) {
            return QPoint(acrossDots(xMm) - OX, downDots(yMm) - OY);
        };
        const int line = std::max(1, acrossDots(SheetLineMm));

        printer.SetFont({PrinterFontFace, ScalePoints});
        const auto tickLength = [](int mm) {
            return mm % 10 == 0 ? TenTickMm : mm % 5 == 0 ? FiveTickMm : TickMm;
        };
        for (int mm = 0; mm <= int(card.width()); ++mm) {
            printer.DrawLine(onPaper(mm, 0), onPaper(mm, tickLength(mm)), line);
            if (mm % 10 == 0 && mm > 0)
                printer.TextOut(onPaper(mm + 0.5, TenTickMm - 2.5).x(), onPaper(0, TenTickMm - 2.5).y(),
                                QString::number(mm));
        }
        for (int mm = 0; mm <= int(card.height()); ++mm) {
            printer.DrawLine(onPaper(0, mm), onPaper(tickLength(mm), mm), line);
            if (mm % 10 == 0 && mm > 0)
                printer.TextOut(onPaper(TenTickMm + 0.5, 0).x(), onPaper(0, mm + 0.3).y(),
                                QString::number(mm));
        }

        for (const SheetCross& cross : crosses) {
            const QPoint centre =
                textCorner(toDots(cross.units.x() + placement.Left, ratio.x, placement.Zoom),
                           toDots(cross.units.y() + placement.Top, ratio.y, placement.Zoom), W, OY);
            const QPoint across(acrossDots(CrossArmMm), 0);
            const QPoint down(0, downDots(CrossArmMm));
            printer.DrawLine(centre - across, centre + across, line);
            printer.DrawLine(centre - down, centre + down, line);
            printer.SetFont({PrinterFontFace, CrossNamePoints});
            printer.TextOut(centre.x(), centre.y(), cross.name);
            const QPointF shift = cross.captionAboveLeft ? CaptionAboveMm : CaptionBelowMm;
            printer.SetFont({PrinterFontFace, CaptionPoints});
            printer.TextOut(std::max(centre.x() + acrossDots(shift.x()), onPaper(TenTickMm + 4, 0).x()),
                            centre.y() + downDots(shift.y()), cross.caption);
        }
        if (!note.isEmpty()) {
            printer.SetFont({PrinterFontFace, CaptionPoints});
            const QStringList lines = note.split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QPoint at = onPaper(card.width() / 4, card.height() / 2 + i * NoteLineMm);
                printer.TextOut(at.x(), at.y(), lines.at(i));
            }
        }
        printer.EndDoc();
    } catch (...) {
        printer.Abort();
        throw;
    }
}

double TextIndentMm() {
    constexpr int dpi = 1200;
    constexpr double inchesPerMetre = 1 / 0.0254;
    QImage probe(1, 1, QImage::Format_Mono);
    probe.setDotsPerMeterX(qRound(dpi * inchesPerMetre));
    probe.setDotsPerMeterY(qRound(dpi * inchesPerMetre));
    QFont font(PrinterFontFace);
    font.setPointSize(PrinterFontPoints);
    return TextIndentWidths * QFontMetrics(font, &probe).averageCharWidth() * double(MmPerInch) / dpi;
}

void PrintPlan::SetItemObserver(std::function<void(const QString&)> observer) {
    itemObserver = std::move(observer);
}
