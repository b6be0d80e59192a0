/*
 * Answers with the pinned time while one is set, otherwise the system's.
 */
#include "Clock.h"

namespace {
std::optional<QDateTime> fixedNow;
}

QDateTime Clock::now() {
    return fixedNow ? *fixedNow : QDateTime::currentDateTime();
}

void Clock::setFixed(std::optional<QDateTime> fixed) {
    fixedNow = std::move(fixed);
}
