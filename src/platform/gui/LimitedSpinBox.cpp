/*
 * Keeps two ranges apart: the fixed limits, which rule typing and stepping, and the box's own Qt
 * range, which showStored widens to take in a stored value beyond them. Validation and stepping
 * therefore check the limits themselves, since QSpinBox knows only the wider range.
 */
#include "LimitedSpinBox.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <limits>

LimitedSpinBox::LimitedSpinBox(int lowest, int highest, QWidget* parent)
    : QSpinBox(parent), low(lowest), high(highest) {
    setShownRange(low, high);
}

void LimitedSpinBox::setShownRange(int minimum, int maximum) {
    // The text first, so that the value set next is never cut short.
    const qsizetype longest = std::max(textFromValue(minimum).size(), textFromValue(maximum).size());
    lineEdit()->setMaxLength(int(longest));
    setRange(minimum, maximum);
}

void LimitedSpinBox::showStored(const QVariant& stored) {
    bool isNumber = false;
    const double number = stored.toDouble(&isNumber);
    // Clamped while still a double, because converting one beyond int's range is undefined.
    constexpr double Lowest = std::numeric_limits<int>::min();
    constexpr double Highest = std::numeric_limits<int>::max();
    const int value =
        isNumber && std::isfinite(number) ? int(std::clamp(std::nearbyint(number), Lowest, Highest)) : 0;
    // Widened before setValue, which would otherwise clamp: with limits 1 to 100, a stored 250
    // makes the range 1 to 250.
    setShownRange(std::min(low, value), std::max(high, value));
    setValue(value);
    shownStored = value;
}

bool LimitedSpinBox::changedSinceStored() const {
    return !shownStored || value() != *shownStored;
}

QValidator::State LimitedSpinBox::validate(QString& text, int& position) const {
    const QValidator::State state = QSpinBox::validate(text, position);
    if (state != QValidator::Acceptable)
        return state;
    // Typed, only a value within the limits, or the one shown already.
    const int typed = valueFromText(text);
    // Intermediate, not Invalid, so that the user can go on editing the number.
    return withinLimits(typed) || typed == value() ? QValidator::Acceptable : QValidator::Intermediate;
}

void LimitedSpinBox::stepBy(int steps) {
    // In 64 bits, so that a large step cannot overflow.
    const qint64 next = qint64(value()) + qint64(steps) * singleStep();
    if (withinLimits(value()) && withinLimits(next)) {
        QSpinBox::stepBy(steps);
        return;
    }
    // From 250 with limits 1 to 100, a step either way gives 100; from 98, five up also stops at
    // 100.
    setValue(int(std::clamp<qint64>(withinLimits(value()) ? next : value(), low, high)));
    selectAll();
}

QAbstractSpinBox::StepEnabled LimitedSpinBox::stepEnabled() const {
    if (isReadOnly())
        return StepNone;
    const bool outside = !withinLimits(value());
    StepEnabled enabled = StepNone;
    if (outside || value() > low)
        enabled |= StepDownEnabled;
    if (outside || value() < high)
        enabled |= StepUpEnabled;
    return enabled;
}
