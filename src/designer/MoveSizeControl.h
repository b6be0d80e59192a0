#pragma once

#include <Qt>

class QWidget;

// Moves or sizes an item control by mouse, for the designer's mouse-move handler
// of the item controls.
//
// Control:   the control under the mouse; its geometry is in its parent's coordinates.
// Buttons, Modifiers: the mouse buttons and keys held during the mouse movement.
// X, Y:      the mouse position relative to the control.
// Margin:    the width of the edge zones in pixels (the designer passes 5).
//
// The zone under the mouse decides, the first that holds (W, H: the control's size):
//   left edge          X <= Margin and Margin < Y < H - Margin          ↔
//   right edge         X >= W - Margin and Margin < Y < H - Margin      ↔
//   top edge           Margin < X < W - Margin and Y <= Margin          ↕
//   top-left corner    X <= Margin and Y <= Margin                      ⤡
//   top-right corner   X >= W - Margin and Y <= Margin                  ⤢
//   bottom edge        Margin < X < W - Margin and Y >= H - Margin      ↕
//   bottom-left        X <= Margin and Y >= H - Margin                  ⤢
//   bottom-right       X >= W - Margin and Y >= H - Margin              ⤡
//   inside (a move)    5 < X < W - 5 and 5 < Y < H - 5 (5 whatever the margin)   four-way arrow
// The control's cursor is set to the zone's cursor on every call; outside every
// zone (only possible with a margin below 5) it is left as it was.
//
// Only the left button alone, without Shift, Ctrl or Alt, starts a move or size.
// The call then returns only once the left button is released, with the control at
// its new place and size. Meanwhile the control follows the mouse: the edges of the
// zone move with it (all four for a move), a sized side never shrinks below 12
// pixels (or its size at the start, when that is smaller), and the mouse is held to
// the parent's area, as the pointer is clipped there during a system move. Other
// mouse and key input is swallowed while it runs. Esc puts the control back where
// it was and ends the loop; hiding or destroying the control ends it too, leaving it
// where it is. A marker shape (ShapeControl) only gets its cursor: it is never
// moved or sized this way.
void MoveSizeControl(QWidget* Control, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Modifiers, int X,
                     int Y, int Margin);
