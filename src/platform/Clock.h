#pragma once

#include <QDateTime>
#include <optional>

// The one source of "now" for the whole program. Tests fix it so that the date
// defaults and the print job titles do not depend on when they run.
namespace Clock {
QDateTime now();
void setFixed(std::optional<QDateTime> fixed);
} // namespace Clock
