#include "TEmbedPrintEdit.h"

#include "AppState.h"
#include "Controls.h"
#include "ItemScrollBox.h"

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

QString trimmedName(const QString& name) {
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

int TEmbedPrintEdit::IndexOfItem(const QString& Name) const {
    if (SavingTemplate)
        return -1;
    const QString wanted = trimmedName(Name);
    for (std::size_t i = 0; i < ItemRecords.size(); ++i) {
        if (trimmedName(ItemRecords[i]->Note) == wanted)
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

        const QString name = trimmedName(control->objectName());
        const TSaveMemo* record = nullptr;
        for (const std::unique_ptr<TSaveMemo>& candidate : ItemRecords) {
            if (trimmedName(candidate->Note) == name) {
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
