// The window's side of undo and redo, and of placing library items on the picture.
#include "TfrmModDesign.h"

#include "Controls.h"
#include "ItemCodes.h"
#include "ItemScrollBox.h"
#include "LimitedSpinBox.h"
#include "PrintGhosts.h"
#include "Printer.h"
#include "TDM.h"
#include "TemplateStore.h"
#include "TemplateTables.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

#include <optional>

namespace {

// The mark of a library entry whose item the card shows: a tick.
QIcon placedMark() {
    static const QIcon mark = [] {
        QPixmap tick(16, 16);
        tick.fill(Qt::transparent);
        QPainter painter(&tick);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 128, 0), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        return QIcon(tick);
    }();
    return mark;
}

QString codeKey(const QString& note) {
    return trimBlanks(note).toLower();
}

// The room around the text in a box sized to it, in pixels.
constexpr int TextBoxMargin = 4;

// The size of a box that shows an item's text whole, in the item's font, with a
// small margin, so that a placed item covers no more of the card than its text. A
// shape keeps its size.
std::optional<QSize> textBoxSize(QWidget* control, const TSaveMemo& record) {
    if (controlKind(control) == ControlKind::Shape)
        return std::nullopt;
    applyItemFont(control, record);
    // A check box measures its box and its caption itself.
    if (qobject_cast<QCheckBox*>(control))
        return control->sizeHint().grownBy(QMargins(TextBoxMargin, 0, TextBoxMargin, 0));
    const QFontMetrics metrics(control->font());
    return QSize(metrics.horizontalAdvance(record.Text) + 2 * TextBoxMargin,
                 metrics.height() + TextBoxMargin);
}

} // namespace

void TfrmModDesign::scheduleHistoryStep() {
    if (ApplyingHistory || !DesignSurface)
        return;
    HistoryTimer->start();
}

void TfrmModDesign::recordHistoryStep() {
    HistoryTimer->stop();
    if (!DesignSurface)
        return;
    // Keys typed in one box make one step; the item controls and the picture are no boxes.
    QWidget* focus = QApplication::focusWidget();
    const bool typing = focus && focus->window() == this && focus->parentWidget() != MScrollBox->canvas() &&
                        (qobject_cast<QAbstractSpinBox*>(focus) || qobject_cast<QLineEdit*>(focus) ||
                         qobject_cast<QComboBox*>(focus));
    if (History->record(currentProperties(), typing ? focus : nullptr))
        markPlacedItems();
}

TemplateProperties TfrmModDesign::currentProperties() const {
    TemplateProperties properties;
    properties.Title = edtModName->text();
    properties.Width = edtWidth->value();
    properties.Height = edtHeight->value();
    properties.Left = edtLeft->value();
    properties.Top = edtTop->value();
    properties.printerIndex = edtPrinter->currentIndex();
    properties.picturePath = edtPic->text();
    properties.pictureSerial = PictureSerial;
    properties.pictureBytes = ChosenPicture;
    properties.pictureShown = ShownPicture;
    return properties;
}

void TfrmModDesign::undoStep() {
    // A change still waiting to be recorded is the step undone.
    recordHistoryStep();
    History->stack().undo();
}

void TfrmModDesign::redoStep() {
    recordHistoryStep();
    History->stack().redo();
}

void TfrmModDesign::showHistoryStep(const std::vector<ItemState>& items,
                                    const TemplateProperties* properties) {
    const QScopedValueRollback applying(ApplyingHistory, true);
    for (const auto& entry : items) {
        if (QWidget* control = MScrollBox->findComponent(trimBlanks(entry.first->Note)))
            layOutItemControl(control, *entry.first);
    }
    if (properties)
        showProperties(*properties);
    Toolbar->refresh();
    printGhosts->update();
    markPlacedItems();
}

void TfrmModDesign::showProperties(const TemplateProperties& properties) {
    if (edtModName->text() != properties.Title)
        edtModName->setText(properties.Title);
    const std::pair<LimitedSpinBox*, int> boxes[] = {{edtWidth, properties.Width},
                                                     {edtHeight, properties.Height},
                                                     {edtLeft, properties.Left},
                                                     {edtTop, properties.Top}};
    for (const auto& [box, value] : boxes)
        if (box->value() != value)
            box->setValue(value);
    edtPrinter->setCurrentIndex(properties.printerIndex);
    if (properties.pictureSerial != PictureSerial) {
        PictureSerial = properties.pictureSerial;
        ChosenPicture = properties.pictureBytes;
        edtPic->setText(properties.picturePath);
        showPicture(properties.pictureShown);
        Toolbar->selection().setPicture(imgMod->size());
        MScrollBox->fitCanvas();
    }
}

void TfrmModDesign::layOutItemControl(QWidget* control, const TSaveMemo& record) {
    control->setGeometry(
        QRect(imgMod->pos() + QPoint(record.x2, record.y2), QSize(record.Width, record.Height)));
    if (controlKind(control) != ControlKind::Shape)
        applyItemFont(control, record);
    const QString code = trimBlanks(record.Note);
    const bool shown = isMarkerCode(code, Qt::CaseInsensitive) || (!record.Hidden && code != CopyRightCode);
    control->setVisible(shown);
}

void TfrmModDesign::adoptNewItems() {
    std::vector<TemplateItemRow> rows;
    try {
        rows = TemplateTables().readItems(TemplateID);
    } catch (const DatabaseError& error) {
        qWarning("the items added to template %d cannot be read back: %s", TemplateID, error.what());
        return;
    }
    QSet<QString> known;
    for (const auto& record : DesignSurface->ItemRecords)
        known.insert(trimBlanks(record->Note));
    for (const TemplateItemRow& row : rows) {
        const QString code = trimBlanks(row.Note);
        if (known.contains(code))
            continue;
        known.insert(code);
        auto& record = DesignSurface->ItemRecords.emplace_back(std::make_unique<TSaveMemo>(row));
        History->track(record.get());
        if (QWidget* control = MScrollBox->findComponent(code))
            layOutItemControl(control, *record);
    }
}

void TfrmModDesign::markPlacedItems() {
    QSet<QString> shown;
    if (DesignSurface) {
        for (const auto& record : DesignSurface->ItemRecords)
            if (!record->Hidden)
                shown.insert(codeKey(record->Note));
    }
    QTreeWidgetItem* root = itemList->topLevelItem(0);
    if (!root)
        return;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* node = root->child(i);
        const int k = IndexOfLibraryItem(node->text(0));
        const bool placed = k >= 0 && shown.contains(codeKey(LibraryItems[std::size_t(k)]->Note));
        QFont font = node->font(0);
        font.setBold(placed);
        node->setFont(0, font);
        node->setIcon(0, placed ? placedMark() : QIcon());
        node->setToolTip(0, placed ? QStringLiteral("已放在请柬上")
                                   : QStringLiteral("单击后在图片上单击，放到该处"));
        node->setData(0, PlacedRole, placed);
    }
}

void TfrmModDesign::setPlacing(const QString& note) {
    PlacingNote = note;
    const bool waiting = !note.isEmpty();
    // While an item waits, the picture takes every click, also one on another item's
    // box: the item goes where the user clicked, and the box under it stays as it is.
    for (QWidget* control : MScrollBox->components())
        control->setAttribute(Qt::WA_TransparentForMouseEvents, waiting);
    if (waiting)
        imgMod->setCursor(Qt::CrossCursor);
    else
        imgMod->unsetCursor();
}

void TfrmModDesign::placeFromLibrary(int X, int Y) {
    const QString code = PlacingNote;
    setPlacing(QString());
    const int index = DesignSurface ? DesignSurface->IndexOfItem(code) : -1;
    if (index < 0) {
        Toolbar->pictureClicked(X, Y);
        return;
    }
    const TSaveMemo& record = *DesignSurface->ItemRecords[std::size_t(index)];
    QWidget* control = MScrollBox->findComponent(trimBlanks(code));
    if (!control) {
        TItem item;
        item.Note = record.Note;
        item.Text = record.Text;
        item.iContrlType = record.iContrlType;
        CreateItemControl(item, false);
        control = MScrollBox->findComponent(trimBlanks(code));
    }
    if (!control)
        return;
    recordHistoryStep();
    SelectItemControl(control, true);
    if (hasOwnScale(record)) {
        // An item the template has moves as a click on the picture moves it: its print
        // position by its own scale, its box as it is.
        Toolbar->place(X, Y, std::nullopt, std::nullopt);
    } else {
        // A new item prints where the picture shows it, at the card's scale, in a box
        // no larger than its text.
        const QPoint print =
            cardPrintPosition(QPoint(X, Y), imgMod->size(), QSizeF(edtWidth->value(), edtHeight->value()),
                              LoadedZoom, ScreenLogicalDpi());
        Toolbar->place(X, Y, print, textBoxSize(control, record));
    }
    recordHistoryStep();
    imgMod->setFocus();
    setStatusText(ReadyText);
}

void TfrmModDesign::offerMatchingCardSize(QSize picture) {
    const QSize card(edtWidth->value(), edtHeight->value());
    const QSize matching = cardSizeMatching(card, picture);
    if (matching == card)
        return;
    const QString question = ProportionQuestion.arg(picture.width())
                                 .arg(picture.height())
                                 .arg(card.width())
                                 .arg(card.height())
                                 .arg(matching.width())
                                 .arg(matching.height());
    if (!DM->ShowMessageBox(question, 3))
        return;
    edtWidth->setValue(matching.width());
    edtHeight->setValue(matching.height());
}
