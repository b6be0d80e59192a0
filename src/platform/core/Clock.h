#pragma once

#include <QDateTime>
#include <optional>

// The one source of "now" for the whole program. Tests fix it so that the date
// defaults and the print job titles do not depend on when they run.
namespace Clock {
QDateTime now();
// Now in local time as format gives it; the format must show nothing finer than
// seconds. Cheap when called often: the text is made once per second of the UTC
// clock, so a batch of cards does not look up the time zone for every card.
QString nowText(const QString& format);
void setFixed(std::optional<QDateTime> fixed);
} // namespace Clock
