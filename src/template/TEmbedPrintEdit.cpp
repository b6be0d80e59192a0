#include "TEmbedPrintEdit.h"

#include "AppState.h"
#include "Clock.h"
#include "Controls.h"
#include "ItemScrollBox.h"
#include "Printer.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cmath>

namespace {

void applyFont(QWidget* control, const TSaveMemo& record) {
    QFont font = control->font();
    if (record.FontSize > 0)
        font.setPointSize(record.FontSize);
    font.setFamily(record.FontName);
    font.setBold(record.FontBold);
    font.setUnderline(record.FontUnderLine);
    font.setItalic(record.FontItalic);
    control->setFont(font);
}

// The label goes to the hint while a window opens a template, and into the
// control's text while the designer saves.
void applyLabel(QWidget* control, const TSaveMemo& record) {
    if (SavingTemplate)
        setControlText(control, record.Text);
    else
        setControlHint(control, record.Text);
}

bool isMarkerShape(const QString& name) {
    return name == QLatin1String("QTXZFJR") || name == QLatin1String("QTXZSJR");
}

} // namespace

QString trimBlanks(const QString& name) {
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && name.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && name.at(end - 1).unicode() <= 32)
        --end;
    return name.mid(begin, end - begin);
}

TEmbedPrintEdit::TEmbedPrintEdit(ItemScrollBox* hostBox, int TabID)
    : TComponeMove(hostBox), ItemStore(std::make_unique<TComponesInfoFile>(TabID)),
      ItemRecords(ItemStore->LoadFromDatabase()) {
    LayOut();
}

TEmbedPrintEdit::TEmbedPrintEdit(ItemScrollBox* hostBox, int TabID, TSaveMemoList records)
    : TComponeMove(hostBox), ItemStore(std::make_unique<TComponesInfoFile>(TabID)),
      ItemRecords(std::move(records)) {
    LayOut();
}

int TEmbedPrintEdit::IndexOfItem(const QString& Name) const {
    if (SavingTemplate)
        return -1;
    const QString wanted = trimBlanks(Name);
    for (std::size_t i = 0; i < ItemRecords.size(); ++i) {
        if (trimBlanks(ItemRecords[i]->Note) == wanted)
            return int(i);
    }
    return -1;
}

void TEmbedPrintEdit::LayOut() {
    const QColor background = colorFromWindows(ItemBackColor);
    // The list is taken once: laying out creates and removes no controls.
    const QList<QWidget*> components = HostBox->components();
    for (QWidget* control : components) {
        if (controlTag(control) == LaidOutTag)
            control->hide();

        const QString name = trimBlanks(control->objectName());
        const TSaveMemo* record = nullptr;
        for (const std::unique_ptr<TSaveMemo>& candidate : ItemRecords) {
            if (trimBlanks(candidate->Note) == name) {
                record = candidate.get();
                break;
            }
        }
        if (!record)
            continue;

        control->setGeometry(record->x2, record->y2, record->Width, record->Height);
        setControlTag(control, LaidOutTag);
        control->show();
        if (record->Hidden)
            control->hide();

        switch (controlKind(control)) {
        case ControlKind::Edit:
            if (control->objectName() == QLatin1String("QTCopyRight"))
                control->hide();
            [[fallthrough]];
        case ControlKind::Memo:
        case ControlKind::SpinEdit:
            applyFont(control, *record);
            setControlBackground(control, background);
            applyLabel(control, *record);
            setControlFlat(control, true);
            break;
        case ControlKind::Combo:
            applyLabel(control, *record);
            setControlSoftBevel(control);
            applyFont(control, *record);
            setControlBackground(control, background);
            break;
        case ControlKind::Shape:
            if (isMarkerShape(control->objectName()))
                control->show();
            break;
        case ControlKind::CheckBox:
        case ControlKind::Other:
            break;
        }
    }
}

namespace {

// Print units to dots: round half to even twice, the inner result a 64-bit
// number, the outer one a 32-bit one, as the card positions were measured.
int toDots(long double units, long double ratio, long double zoom) {
    const long double inner = std::nearbyint(units * ratio * 10000.0L / (25.4L + zoom));
    return int(std::nearbyint(static_cast<long double>(static_cast<qint64>(inner)) / 1000.0L));
}

} // namespace

void TEmbedPrintEdit::PrintSheet(QPageLayout::Orientation Orientation) {
    PrintDevice& printer = Printer();
    const int screenDpi = ScreenLogicalDpi();
    const long double RX = static_cast<long double>(printer.ResolutionX()) / screenDpi;
    const long double RY = static_cast<long double>(printer.ResolutionY()) / screenDpi;
    const int OY = printer.PhysicalOffsetY();

    try {
        printer.SetOrientation(Orientation);
        printer.SetTitle(JobTitlePrefix + Clock::now().toString(QStringLiteral("yyyyMMddHHmmss")));
        printer.BeginDoc();
        printer.SetFont({QStringLiteral("宋体"), 14});
        const int W = printer.AverageCharWidth();

        const QList<QWidget*> components = HostBox->components();
        for (QWidget* control : components) {
            if (controlTag(control) != LaidOutTag || control->isHidden())
                continue;
            const int i = IndexOfItem(control->objectName());
            if (i < 0 || i >= int(ItemRecords.size()))
                break; // the rest of the card is left unprinted
            const TSaveMemo& R = *ItemRecords[std::size_t(i)];
            const int X = toDots(R.x1 + ActiveTemplate.Left, RX, ActiveTemplate.Zoom) + 2 * W;
            const int Y = toDots(R.y1 + ActiveTemplate.Top, RY, ActiveTemplate.Zoom) - OY;
            printer.SetFont({R.FontName, R.FontSize, R.FontBold, R.FontItalic, R.FontUnderLine, Qt::black});

            QString T;
            switch (controlKind(control)) {
            case ControlKind::Edit:
                if (trimBlanks(control->objectName()) != QLatin1String("zdPJBH"))
                    T = static_cast<QLineEdit*>(control)->text();
                break;
            case ControlKind::CheckBox:
                if (static_cast<QCheckBox*>(control)->isChecked())
                    T = QStringLiteral("√");
                break;
            case ControlKind::Combo:
                T = static_cast<QComboBox*>(control)->currentText();
                break;
            case ControlKind::SpinEdit:
                T = static_cast<QAbstractSpinBox*>(control)->text();
                break;
            case ControlKind::Memo: {
                const int S = control->font().pointSize();
                int L = Y;
                const QStringList lines =
                    static_cast<QPlainTextEdit*>(control)->toPlainText().split(QLatin1Char('\n'));
                for (const QString& line : lines) {
                    const QString trimmed = trimBlanks(line);
                    if (!trimmed.isEmpty())
                        printer.TextOut(X, L, trimmed);
                    L += 2 * W + S - 9;
                }
                break;
            }
            case ControlKind::Shape:
            case ControlKind::Other:
                break;
            }
            if (!T.isEmpty())
                printer.TextOut(X, Y, T);
        }
        printer.EndDoc();
    } catch (...) {
        printer.Abort();
        throw;
    }
}

void TEmbedPrintEdit::SaveItems() {
    ItemStore->SaveToDatabase(ItemRecords);
}
