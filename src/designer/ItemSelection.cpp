/*
 * Holds the selected control with its record and the point where a drag began, and writes field
 * changes into records. A change sets only the fields that have a value and hands back their old
 * values in the same form, so applying that result reverses it. A new picture position also moves
 * the print position on the same axis.
 */
#include "ItemSelection.h"

#include <cmath>

namespace {

// Rounds to the nearest integer, halves to the even neighbour (the default rounding mode).
long double roundEven(long double value) {
    return std::nearbyint(value);
}

// The print coordinate for a picture coordinate, with the scale of the other axis:
// R(R(otherPrint × value × 1000 ÷ otherPicture) ÷ 1000).
int scaledPrint(int otherPrint, int value, int otherPicture) {
    // For otherPrint 50, value 30 and otherPicture 40, inner is 37500, and 37.5 then rounds to 38.
    // Starting in long double keeps the product from overflowing int; otherPicture must not be
    // zero.
    const long double inner =
        roundEven(static_cast<long double>(otherPrint) * value * 1000.0L / otherPicture);
    return int(roundEven(inner / 1000.0L));
}

// Sets field to the change's value, if it has one, and keeps what it held in before.
template <typename T> void setField(T& field, const std::optional<T>& change, std::optional<T>& before) {
    // An unset change leaves before unset too, so undoing it touches no other field.
    if (!change)
        return;
    before = field;
    field = *change;
}

} // namespace

void ItemSelection::select(QWidget* control, TSaveMemo* item) {
    selectedControl = control;
    currentItem = item;
}

void ItemSelection::grip(QWidget* control, QPoint at) {
    gripControl = control;
    gripPoint = at;
}

QPoint ItemSelection::dragFrom(QWidget* control, bool held, QPoint at) {
    if (!held || control != gripControl)
        return at;
    // The grip serves one movement: pressed at 5 and first reported at 9, the drag starts from 5,
    // and later movements use their own position.
    gripControl = nullptr;
    return gripPoint;
}

ItemFields setItemFields(TSaveMemo& item, const ItemFields& change) {
    ItemFields before;
    setField(item.x1, change.x1, before.x1);
    setField(item.y1, change.y1, before.y1);
    setField(item.x2, change.x2, before.x2);
    setField(item.y2, change.y2, before.y2);
    setField(item.Width, change.Width, before.Width);
    setField(item.Height, change.Height, before.Height);
    setField(item.FontName, change.FontName, before.FontName);
    setField(item.FontSize, change.FontSize, before.FontSize);
    setField(item.FontBold, change.FontBold, before.FontBold);
    setField(item.FontItalic, change.FontItalic, before.FontItalic);
    setField(item.FontUnderLine, change.FontUnderLine, before.FontUnderLine);
    setField(item.Hidden, change.Hidden, before.Hidden);
    return before;
}

bool hasOwnScale(const TSaveMemo& item) {
    // Picture coordinates 10, 20 with print 10, 20 give false, with print 11, 20 true; a zero
    // picture coordinate on either axis gives false.
    return item.x2 != 0 && item.y2 != 0 && !(item.x1 == item.x2 && item.y1 == item.y2);
}

ItemFields itemFieldsOf(const TSaveMemo& item) {
    // The values are positional, so their order must match the fields of ItemFields. The history
    // compares these snapshots, so a field left out would go unrecorded.
    return {item.x1,       item.y1,       item.x2,       item.y2,         item.Width,         item.Height,
            item.FontName, item.FontSize, item.FontBold, item.FontItalic, item.FontUnderLine, item.Hidden};
}

std::optional<ItemFields> ItemSelection::setFields(const ItemFields& change) {
    if (!currentItem)
        return std::nullopt;
    return setItemFields(*currentItem, change);
}

std::optional<ItemFields> ItemSelection::setPicturePosition(ItemAxis axis, int value) {
    if (!currentItem)
        return std::nullopt;
    const TSaveMemo& item = *currentItem;
    const bool horizontal = axis == ItemAxis::Horizontal;
    const int otherPicture = horizontal ? item.y2 : item.x2;
    const int otherPrint = horizontal ? item.y1 : item.x1;
    ItemFields change;
    (horizontal ? change.x2 : change.y2) = value;
    // The scale comes from the other axis; when its picture coordinate is zero there is no ratio,
    // and the print coordinate stays as it was.
    if (otherPicture != 0)
        (horizontal ? change.x1 : change.y1) = scaledPrint(otherPrint, value, otherPicture);
    return setFields(change);
}
