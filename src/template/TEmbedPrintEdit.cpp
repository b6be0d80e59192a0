/*
 * Ties the controls of a scroll box to a template's item records, on screen and on the card.
 * Construction loads or takes the records, and LayOut pairs them with controls by trimmed name and
 * tags each control it places. A PrintPlan later walks the same controls, keeps the tagged ones
 * that are not hidden, and turns them into steps whose texts are read from the controls for each
 * print. SavingTemplate cuts across both: it decides where labels go and leaves a plan built
 * meanwhile without steps.
 */
#include "TEmbedPrintEdit.h"

#include "AppState.h"
#include "Controls.h"
#include "ItemCodes.h"
#include "ItemScrollBox.h"
#include "PrintPlanStep.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The label goes to the hint while a window opens a template, and into the
// control's text while the designer saves.
void applyLabel(QWidget* control, const TSaveMemo& record) {
    if (SavingTemplate)
        setControlText(control, record.Text);
    else
        setControlHint(control, record.Text);
}

// The text a control prints.
QString textOf(const QWidget* control, ControlKind kind) {
    // The casts are unchecked, so kind must be what controlKind gave for this same control; a
    // plan's step stores the two together.
    switch (kind) {
    case ControlKind::Edit:
        return static_cast<const QLineEdit*>(control)->text();
    // The empty text of an unchecked box makes the drawing skip the item.
    case ControlKind::CheckBox:
        return static_cast<const QCheckBox*>(control)->isChecked() ? QStringLiteral("√") : QString();
    case ControlKind::Combo:
        return static_cast<const QComboBox*>(control)->currentText();
    case ControlKind::SpinEdit:
        return static_cast<const QAbstractSpinBox*>(control)->text();
    case ControlKind::Memo:
        return static_cast<const QPlainTextEdit*>(control)->toPlainText();
    case ControlKind::Shape:
    case ControlKind::Other:
        break;
    }
    return QString();
}

} // namespace

// ItemStore is declared before ItemRecords and so is initialized first; the load depends on that
// order.
TEmbedPrintEdit::TEmbedPrintEdit(ItemScrollBox* hostBox, int TabID)
    : TComponeMove(hostBox), ItemStore(std::make_unique<TComponesInfoFile>(TabID)),
      ItemRecords(ItemStore->LoadFromDatabase()) {
    LayOut();
}

// Nothing is read from the database here; TabID only decides which template a later SaveItems
// writes to.
TEmbedPrintEdit::TEmbedPrintEdit(ItemScrollBox* hostBox, int TabID, TSaveMemoList records)
    : TComponeMove(hostBox), ItemStore(std::make_unique<TComponesInfoFile>(TabID)),
      ItemRecords(std::move(records)) {
    LayOut();
}

// Scans and trims on each call. LayOut and Build look up many names, so they use RecordIndex,
// which gives the same first match.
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

QHash<QString, int> TEmbedPrintEdit::RecordIndex() const {
    QHash<QString, int> index;
    index.reserve(qsizetype(ItemRecords.size()));
    // From the last record to the first, so that the first of a Note stays.
    for (std::size_t i = ItemRecords.size(); i-- > 0;)
        index.insert(trimBlanks(ItemRecords[i]->Note), int(i));
    return index;
}

void TEmbedPrintEdit::LayOut() {
    const QColor background = colorFromWindows(ItemBackColor);
    const QHash<QString, int> index = RecordIndex();
    // The list is taken once: laying out creates and removes no controls.
    const QList<QWidget*> components = HostBox->components();
    for (QWidget* control : components) {
        // A control tagged by an earlier layout may have no record now. It keeps its tag but stays
        // hidden, and Build passes over hidden controls.
        if (controlTag(control) == LaidOutTag)
            control->hide();

        const auto found = index.constFind(trimBlanks(control->objectName()));
        if (found == index.cend())
            continue;
        const TSaveMemo* record = ItemRecords[std::size_t(*found)].get();

        // x2 and y2 are the place on screen; the print position is x1 and y1, which Build reads.
        control->setGeometry(record->x2, record->y2, record->Width, record->Height);
        setControlTag(control, LaidOutTag);
        control->show();
        if (record->Hidden)
            control->hide();

        switch (controlKind(control)) {
        case ControlKind::Edit:
            if (control->objectName() == CopyRightCode)
                control->hide();
            [[fallthrough]];
        case ControlKind::Memo:
        case ControlKind::SpinEdit:
            applyItemFont(control, *record);
            setControlBackground(control, background);
            applyLabel(control, *record);
            setControlFlat(control, true);
            break;
        case ControlKind::Combo:
            applyLabel(control, *record);
            setControlSoftBevel(control);
            applyItemFont(control, *record);
            setControlBackground(control, background);
            break;
        case ControlKind::Shape:
            // This comes after the Hidden check, so a marker shape is shown even when its record
            // is hidden.
            if (isMarkerCode(control->objectName()))
                control->show();
            break;
        // A check box keeps its own font on screen, yet its mark prints in the record's font,
        // which Build takes from the record.
        case ControlKind::CheckBox:
        case ControlKind::Other:
            break;
        }
    }
}

void applyItemFont(QWidget* control, const TSaveMemo& record) {
    QFont font = control->font();
    // A size of 0 or less leaves the control's present size, as QFont accepts only point sizes
    // above 0.
    if (record.FontSize > 0)
        font.setPointSize(record.FontSize);
    font.setFamily(record.FontName);
    font.setBold(record.FontBold);
    font.setUnderline(record.FontUnderLine);
    font.setItalic(record.FontItalic);
    control->setFont(font);
}

void TEmbedPrintEdit::PrintSheet(QPageLayout::Orientation Orientation) {
    PrintPlan(*this).PrintSheet(Orientation);
}

PrintPlan::PrintPlan(const TEmbedPrintEdit& printedSurface)
    : surface(&printedSurface), refreshFromSurface(&PrintPlan::RefreshFromSurface) {
    Build();
}

void PrintPlan::Build() {
    steps.clear();
    // Makes the next PrintSheet call Place again; the new steps get their dots when they first
    // print a text.
    placed = false;
    generation = surface->HostBox->generation();
    saving = SavingTemplate;
    const QHash<QString, int> index = surface->RecordIndex();
    const QList<QWidget*> components = surface->HostBox->components();
    for (QWidget* control : components) {
        if (controlTag(control) != TEmbedPrintEdit::LaidOutTag || control->isHidden())
            continue;
        const QString name = trimBlanks(control->objectName());
        // What IndexOfItem answers: nothing while a template is saved.
        const auto found = saving ? index.cend() : index.constFind(name);
        // With tagged, visible controls A, B and C where only B has no record, the plan holds A
        // alone. While a template is saved, the first such control already ends the loop.
        if (found == index.cend())
            break; // the rest of the card is left unprinted
        const TSaveMemo& R = *surface->ItemRecords[std::size_t(*found)];
        const ControlKind kind = controlKind(control);
        // The line size comes from the control because the record's may be 0. It sets the distance
        // between a memo's lines: with W = 10 and size 12, 2 × 10 + 12 − 9 = 23 dots.
        steps.push_back({control, name, kind, printsText(kind, name), R.x1, R.y1, printFont(R),
                         control->font().pointSize()});
    }
}

// An edited text alone needs no rebuild, since steps hold the control and not its text.
void PrintPlan::RefreshFromSurface(PrintPlan& plan) {
    if (plan.surface->HostBox->generation() != plan.generation || SavingTemplate != plan.saving)
        plan.Build();
}

CardTexts PrintPlan::controlTexts() const {
    // Refreshing may rebuild the steps, hence the cast in a const method. It must come before the
    // loop, because a step's control may have been destroyed since the last build.
    const_cast<PrintPlan*>(this)->Refresh();
    CardTexts texts;
    for (const Step& step : steps) {
        if (step.printsText && step.control)
            texts.insert(step.code, textOf(step.control, step.kind));
    }
    return texts;
}

void PrintPlan::PrintSheet(QPageLayout::Orientation Orientation) {
    PrintSheet(Printer(), Orientation, CardPlacement::Active());
}

void PrintPlan::PrintSheet(PrintDevice& printer, QPageLayout::Orientation Orientation,
                           const CardPlacement& placement, const QImage& picture) {
    // Checked before the controls are read; the overload that takes the texts checks again for
    // callers that go to it directly.
    if (!picture.isNull() && placement.CardSizeMm.isEmpty())
        throw PrintError("the card has no size, so its picture cannot be drawn");
    PrintSheet(printer, Orientation, placement, controlTexts(), picture);
}

// The records go as they stand: a control moved or edited on screen is not read back here.
void TEmbedPrintEdit::SaveItems() {
    ItemStore->SaveToDatabase(ItemRecords);
}

void TEmbedPrintEdit::SaveItems(const Transaction& transaction) {
    ItemStore->WriteToDatabase(ItemRecords, transaction);
}
