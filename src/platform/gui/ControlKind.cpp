/*
 * Checks a stored control number's range before casting it, so Other never results.
 */
#include "ControlKind.h"

std::optional<ControlKind> itemControlKind(int iContrlType) {
    if (iContrlType < int(ControlKind::Edit) || iContrlType > int(ControlKind::Shape))
        return std::nullopt;
    return static_cast<ControlKind>(iContrlType);
}
