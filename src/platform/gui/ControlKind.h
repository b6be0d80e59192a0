#pragma once

#include <optional>

// The control kinds an item can have. The numbers are the ones stored for an item
// (its iContrlType). Kept apart from the controls themselves, so that what prints
// from a template's rows needs no widgets.
enum class ControlKind { Edit = 0, Memo = 1, Combo = 2, CheckBox = 3, SpinEdit = 4, Shape = 5, Other };

// The kind a stored control type asks for; nullopt for a number outside 0 to 5.
std::optional<ControlKind> itemControlKind(int iContrlType);
