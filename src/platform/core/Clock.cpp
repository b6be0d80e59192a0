#include "Clock.h"

namespace {
std::optional<QDateTime> fixedNow;

// The last text made by nowText: the UTC second it belongs to and its format.
struct SecondText {
    qint64 second = -1;
    QString format;
    QString text;
};
SecondText lastText;
} // namespace

QDateTime Clock::now() {
    return fixedNow ? *fixedNow : QDateTime::currentDateTime();
}

QString Clock::nowText(const QString& format) {
    if (fixedNow)
        return fixedNow->toString(format);
    // The UTC clock costs no time zone look-up; the local time of one UTC second
    // is the same all through that second.
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
    if (second != lastText.second || format != lastText.format) {
        lastText.text = QDateTime::fromSecsSinceEpoch(second).toString(format);
        lastText.format = format;
        lastText.second = second;
    }
    return lastText.text;
}

void Clock::setFixed(std::optional<QDateTime> fixed) {
    fixedNow = std::move(fixed);
}
