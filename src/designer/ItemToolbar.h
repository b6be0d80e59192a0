#pragma once

#include "ItemSelection.h"

#include <QObject>
#include <QRect>

#include <optional>

class ClickableLabel;
class LimitedSpinBox;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QSpinBox;
class QToolButton;

// The designer's widgets the item toolbar works with; the window builds and owns them.
struct ItemToolbarWidgets {
    QLabel* imgMod; // the picture; the controls share its canvas
    QLabel* lblName;
    LimitedSpinBox* edtItemWidth;
    LimitedSpinBox* edtItemHeight;
    LimitedSpinBox* edtItemLeft;
    LimitedSpinBox* edtItemTop;
    LimitedSpinBox* edtPX;
    LimitedSpinBox* edtPY;
    QComboBox* edtFont;
    QComboBox* edtFontSize;
    QCheckBox* chkBold;
    QCheckBox* chkXie;
    QCheckBox* chkXHX;
    // The floating mini toolbar on the picture.
    QFrame* pMinTool;
    QCheckBox* chkVisible;
    QToolButton* btnBold;
    QToolButton* btnXie;
    QToolButton* btnXHX;
    QComboBox* btnFont;
    QComboBox* btnFontSize;
};

// The item toolbar and the mini toolbar over the selection: shows the selected
// item's record in both, writes the user's changes into the record (through the
// selection's setFields) and lays the selected control out from the toolbar.
// Emits edited() whenever an item's record or the selection changes.
class ItemToolbar : public QObject {
    Q_OBJECT
public:
    // The step of the nudge labels (and of Shift with an arrow key), in picture pixels.
    static constexpr int NudgeStep = 5;

    ItemToolbar(const ItemToolbarWidgets& widgets, QObject* parent);

    ItemSelection& selection() { return state; }
    const ItemSelection& selection() const { return state; }

    // Selects control with its record (nullptr: none), highlighted when entering,
    // and shows the record in the toolbars.
    void select(QWidget* control, TSaveMemo* record, bool entering);
    // Lays the selected control out as the toolbar says. Throws std::invalid_argument
    // when the font size is no number.
    void apply();
    // The selected control was moved or sized with the mouse (X, Y on the control).
    void controlMoved(QWidget* control, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int X,
                      int Y);
    // A click on the picture puts the selected item there.
    void pictureClicked(int X, int Y);
    // Puts the selected item with its corner at (X, Y) of the picture and shows it: an
    // item placed from the library. print: its print position (a new item's, at the
    // card's scale); without one the print position follows by the item's own scale,
    // as a click on the picture moves it. size: the box's new size, when it changes.
    void place(int X, int Y, std::optional<QPoint> print, std::optional<QSize> size);
    // Puts the mini toolbar beside its item again, in the part of the picture now in
    // view (the picture scrolled, or its view changed size).
    void keepMiniToolbarInView();
    // Shows the selected item's record again, after it was changed from outside the toolbars.
    void refresh();
    // A key on the picture: the arrows move the selected item (Shift: by a nudge
    // step), Delete hides it. True when the key was one of them.
    bool pictureKey(int key, bool shift);

    // The boxes and buttons of the toolbars.
    void widthChanged();
    void heightChanged();
    void leftChanged();
    void topChanged();
    void printXChanged();
    void printYChanged();
    // A geometry box took the focus: typed values move the control at once.
    void boxEntered() { state.setEntered(false); }
    void nudgeLeft();
    void nudgeRight();
    void nudgeUp();
    void nudgeDown();
    void fontChanged();
    void fontSizeChanged();
    void boldClicked();
    void italicClicked();
    void underlineClicked();
    void hiddenClicked();
    void miniBoldClicked();
    void miniItalicClicked();
    void miniUnderlineClicked();
    void miniFontChanged();
    void miniFontSizeChanged();
    // Shows the selected item again (F1).
    void showSelectedAgain();

signals:
    void edited();

private:
    // Shows a record in both toolbars, the selection filling meanwhile.
    void fill(const TSaveMemo& record);
    // Sets fields of the selected item: an edit.
    void edit(const ItemFields& change);
    // A point of the picture in the coordinates of the controls on it.
    QPoint pictureToCanvas(int x, int y) const;
    // The part of the picture in view, in the coordinates of the controls on it.
    QRect visiblePicture() const;
    // Puts the mini toolbar beside an item's box (picture pixels), in front, where it
    // hides neither the item nor the blank it sits on: above the item when there is
    // room in view, else below it, and within the picture in view.
    void placeMiniToolbar(QRect item);
    // One of the left or top boxes: picture coordinate, clamps and print position.
    void positionChange(QSpinBox* box, ItemAxis axis, QSpinBox* printBox);
    // The width or height box: the item's size.
    void sizeChanged(QSpinBox* box, std::optional<int> ItemFields::*field);
    // A print position box: the item's print position, an edit unless the toolbar is filling.
    void printChanged(QSpinBox* box, std::optional<int> ItemFields::*field);
    // A style check box: bold, italic or underlined.
    void styleClicked(QCheckBox* box, std::optional<bool> ItemFields::*field);
    // One of the nudge labels: moves the box by delta within its bounds.
    void nudge(QSpinBox* box, int delta);
    // One of the style buttons: toggles its hidden check box.
    void toggleStyle(QToolButton* button, QCheckBox* box);
    void paintHiddenBox();

    ItemSelection state;
    const ItemToolbarWidgets ui;
    QRect miniToolbarItem; // the item box the mini toolbar was put beside last, picture pixels
};
