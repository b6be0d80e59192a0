#pragma once

#include <QSpinBox>
#include <QVariant>

#include <optional>

// A whole-number box for a value kept in a template. What the user types or
// steps to stays within the limits; a stored value outside them is still shown
// as it is, never clamped, so that the user sees it and a save that did not
// touch the box can keep it. Its text is as long as the longest number it may
// show.
class LimitedSpinBox : public QSpinBox {
    Q_OBJECT
public:
    LimitedSpinBox(int low, int high, QWidget* parent = nullptr);

    int lowLimit() const { return low; }
    int highLimit() const { return high; }
    // Shows a stored value rounded half to even, also one outside the limits; a
    // null or a text that is no number shows as 0.
    void showStored(const QVariant& stored);
    // The box shows another value than showStored put there, or showStored never ran.
    bool changedSinceStored() const;

protected:
    QValidator::State validate(QString& text, int& position) const override;
    // A step from a value outside the limits goes to the nearest limit.
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;

private:
    bool withinLimits(qint64 value) const { return value >= low && value <= high; }
    void setShownRange(int minimum, int maximum);

    const int low;
    const int high;
    std::optional<int> shownStored;
};
