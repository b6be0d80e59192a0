#pragma once

#include "TSaveMemo.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

class QWidget;

// The fields of an item record that one edit sets; the fields left empty stay as
// they are.
struct ItemFields {
    std::optional<int> x1 = {}; // print position, print units
    std::optional<int> y1 = {};
    std::optional<int> x2 = {}; // position on the picture, pixels
    std::optional<int> y2 = {};
    std::optional<int> Width = {};
    std::optional<int> Height = {};
    std::optional<QString> FontName = {};
    std::optional<int> FontSize = {};
    std::optional<bool> FontBold = {};
    std::optional<bool> FontItalic = {};
    std::optional<bool> FontUnderLine = {};
    std::optional<bool> Hidden = {};

    bool operator==(const ItemFields&) const = default;
};

// Sets the given fields of a record; returns what those fields held before.
ItemFields setItemFields(TSaveMemo& item, const ItemFields& change);
// Every field of a record that an edit can set.
ItemFields itemFieldsOf(const TSaveMemo& item);

// Whether a record carries a scale of its own, print units per picture pixel, that
// its picture positions can be turned into print positions with. A library item
// starts with its print position equal to its picture position (x1 = x2, y1 = y2:
// the scale 1, which no card has) until it is placed; a picture coordinate of 0
// gives no scale at all.
bool hasOwnScale(const TSaveMemo& item);

// The axis of a position on the picture: x2 and x1, or y2 and y1.
enum class ItemAxis { Horizontal, Vertical };

// The designer's selection, as a model: which item control is selected and the
// record it edits, whether the item toolbar is being filled from that record,
// whether the selection came by the control's focus (the toolbar's changes then
// wait to be applied), the picture's size the positions are bound by, and where a
// mouse drag on a control started. Every change of an item's record goes through
// setFields.
class ItemSelection {
public:
    QWidget* control() const { return selectedControl; }
    // The selected control's record; nullptr when it has none (or none is selected).
    TSaveMemo* item() const { return currentItem; }
    // Selects a control and the record it edits (nullptr: the edits store nothing).
    void select(QWidget* control, TSaveMemo* item);
    void clear() { select(nullptr, nullptr); }

    // The selection came by the focus of an item control, not by a box of the toolbar.
    bool entered() const { return itemEntered; }
    void setEntered(bool entered) { itemEntered = entered; }

    // The toolbar is showing the record: its boxes' changes are no edits.
    bool filling() const { return fillingToolbar; }
    class Filling {
    public:
        explicit Filling(ItemSelection& selection) : owner(selection) { owner.fillingToolbar = true; }
        ~Filling() { owner.fillingToolbar = false; }
        Filling(const Filling&) = delete;
        Filling& operator=(const Filling&) = delete;

    private:
        ItemSelection& owner;
    };

    // The size of the picture shown, in pixels.
    QSize picture() const { return pictureSize; }
    void setPicture(QSize size) { pictureSize = size; }

    // The left button went down on control at a point (control nullptr: released).
    void grip(QWidget* control, QPoint at);
    // Where a mouse movement over control counts from: where the button went down
    // when held since, else where the mouse is. The grip is used once.
    QPoint dragFrom(QWidget* control, bool held, QPoint at);

    // Sets the given fields of the current item's record. Returns what those fields
    // held before; nullopt, and nothing set, when there is no current item.
    std::optional<ItemFields> setFields(const ItemFields& change);
    // Sets the current item's picture position on one axis and, by the item's own
    // scale (print units per pixel, taken from the other axis), its print position.
    // A record with 0 on the other axis has no scale: its print position stays.
    std::optional<ItemFields> setPicturePosition(ItemAxis axis, int value);

private:
    QWidget* selectedControl = nullptr;
    TSaveMemo* currentItem = nullptr;
    bool fillingToolbar = false;
    bool itemEntered = false;
    QSize pictureSize;
    QWidget* gripControl = nullptr;
    QPoint gripPoint;
};
