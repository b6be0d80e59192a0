/*
 * Draws a month page of six weeks and turns clicks and arrow keys into requests for another day.
 * showDays is the one place that changes the page, the selected day and today; a click or key only
 * emits dayRequested, so nothing moves until the receiver calls showDays again. Painting, hit
 * testing and the screen reader cells all take their geometry from placeRect and their days from
 * the same page, so they agree on what lies where. A place with an invalid date is blank: it is
 * painted grey, cannot be clicked and is reported as disabled.
 */
#include "CalendarGrid.h"

#include "lunar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cstdlib>

namespace {

// The look of the page, in one place.
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kHeadingBand(0xFB, 0xEB, 0xE9);
const QColor kRule(0xE6, 0xE0, 0xDE);
const QColor kText(0x21, 0x21, 0x21);
const QColor kWeekend(0xC6, 0x28, 0x28);
const QColor kLunar(0x6D, 0x6D, 0x6D);
const QColor kLunarMonth(0xB2, 0x4A, 0x00);
const QColor kOtherMonth(0xBD, 0xBD, 0xBD);
const QColor kOutside(0xF3, 0xF3, 0xF3);
const QColor kSelected(0xC6, 0x28, 0x28);
const QColor kOnSelected(0xFF, 0xFF, 0xFF);
const QColor kToday(0xEF, 0x6C, 0x00);
const QColor kTodayFill(0xFF, 0xF3, 0xE0);
constexpr int kCellWidth = 72;
constexpr int kCellHeight = 56;
constexpr int kMinCellWidth = 48;
constexpr int kMinCellHeight = 40;
constexpr int kCellGap = 3;

const std::array<QString, CalendarGrid::DaysPerWeek> kWeekdayHeadings = {
    QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
    QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
};

bool isWeekendColumn(int column) {
    return column == 0 || column == CalendarGrid::DaysPerWeek - 1;
}

// The size is in pixels because the boxes the text goes into are worked out in pixels too. It must
// be above zero; the callers keep it at 10 or more.
QFont scaledFont(const QFont& base, int pixelSize, bool bold) {
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

constexpr int kPlaces = CalendarGrid::Weeks * CalendarGrid::DaysPerWeek;

// One day of the page as a screen reader sees it: a cell named with its date and lunar date.
class DayCellAccessible final : public QAccessibleInterface {
public:
    // The index must lie in 0 to 41: it is used unchecked on the page array, and
    // CalendarGridAccessible::child refuses other values before it creates a cell.
    DayCellAccessible(CalendarGrid* owner, int index) : grid(owner), place(index) {}

    // The cell is registered with QAccessible and may still be asked after the widget is gone; the
    // QPointer is null then, which is why the other methods test it too.
    bool isValid() const override { return !grid.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid ? grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(grid); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        if (!grid || kind != QAccessible::Name)
            return {};
        return CalendarGrid::spokenDay(grid->days()[static_cast<std::size_t>(place)]);
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Screen readers work in screen coordinates, while placeRect answers in those of the widget.
    QRect rect() const override {
        if (!grid)
            return {};
        const QRect cell = grid->placeRect(place);
        return {grid->mapToGlobal(cell.topLeft()), cell.size()};
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!grid)
            return state;
        const CalendarDay& day = grid->days()[static_cast<std::size_t>(place)];
        state.invisible = !grid->isVisible();
        state.selectable = day.date.isValid();
        state.focusable = day.date.isValid();
        // Validity is tested as well as equality, because two null dates compare equal: with no
        // day selected, the blank places would otherwise count as selected.
        state.selected = day.date.isValid() && day.date == grid->selectedDate();
        state.focused = state.selected && grid->hasFocus();
        state.disabled = !day.date.isValid();
        return state;
    }

private:
    QPointer<CalendarGrid> grid;
    int place;
};

// The page as a table of its 42 days, so that a screen reader reads each day with its lunar day.
class CalendarGridAccessible final : public QAccessibleWidget {
public:
    explicit CalendarGridAccessible(CalendarGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    // The cells are registered with QAccessible, which keeps them until they are deleted by their
    // id. An id of 0 marks a cell that was never asked for.
    ~CalendarGridAccessible() override {
        for (const QAccessible::Id id : cellIds) {
            if (id != 0)
                QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return kPlaces; }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= kPlaces)
            return nullptr;
        // A cell is created the first time it is asked for and its id kept, so later calls return
        // the same object. The reference writes the new id back into the array, which is mutable
        // because this method is const.
        QAccessible::Id& id = cellIds[static_cast<std::size_t>(index)];
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(new DayCellAccessible(grid(), index));
        return QAccessible::accessibleInterface(id);
    }
    // Compares only with cells that already exist; a pointer handed out by child() is one of them,
    // so there is no need to create the others.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < kPlaces; ++i) {
            const QAccessible::Id id = cellIds[static_cast<std::size_t>(i)];
            if (id != 0 && QAccessible::accessibleInterface(id) == child)
                return i;
        }
        return -1;
    }
    // A point in the heading row lies in no place and gives null.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint point = grid()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < kPlaces; ++i) {
            if (grid()->placeRect(i).contains(point))
                return child(i);
        }
        return nullptr;
    }
    // Finds the cell by position: the centre of the selected day's rectangle goes through childAt.
    // The rectangle is empty when the page does not show the selected day, and then no cell has
    // the focus.
    QAccessibleInterface* focusChild() const override {
        const QRect cell = grid()->dayRect(grid()->selectedDate());
        if (!grid()->hasFocus() || cell.isEmpty())
            return nullptr;
        const QPoint centre = grid()->mapToGlobal(cell.center());
        return childAt(centre.x(), centre.y());
    }

private:
    CalendarGrid* grid() const { return static_cast<CalendarGrid*>(widget()); }

    mutable std::array<QAccessible::Id, kPlaces> cellIds{};
};

// Null for any other object lets Qt go on to its other factories.
QAccessibleInterface* calendarGridAccessible(const QString& /*className*/, QObject* object) {
    if (auto* grid = qobject_cast<CalendarGrid*>(object))
        return new CalendarGridAccessible(grid);
    return nullptr;
}

// Monday first, since QDate::dayOfWeek runs from 1 for Monday to 7 for Sunday; kWeekdayHeadings
// above starts with Sunday, so the two cannot share an index.
const std::array<QString, 7> kWeekdayNames = {
    QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"), QStringLiteral("星期四"),
    QStringLiteral("星期五"), QStringLiteral("星期六"), QStringLiteral("星期日"),
};

} // namespace

CalendarGrid::CalendarGrid(QWidget* parent) : QWidget(parent) {
    // The initializer of a static local runs once, so one factory is installed with the first grid
    // and serves the later ones.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(calendarGridAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QString CalendarGrid::spokenDay(const CalendarDay& day) {
    if (!day.date.isValid())
        return QStringLiteral("万年历范围以外");
    // The code is month * 100 + day, negative in a leap month: 闰二月初一 is -201, which gives month 2
    // and day 1, and so the indexes 1 and 0. A valid date must be one that dayOf accepted, because
    // a code of 0 would index before the start of both name tables.
    const int code = LunarDateCode(day.date);
    const int month = std::abs(code) / 100;
    const QString lunar = (code < 0 ? QStringLiteral("闰") : QString()) +
                          LunarMonthNames[static_cast<std::size_t>(month - 1)] + QStringLiteral("月") +
                          LunarDayNames[static_cast<std::size_t>(std::abs(code) % 100 - 1)];
    return QStringLiteral("%1年%2月%3日 %4 农历%5")
        .arg(day.date.year())
        .arg(day.date.month())
        .arg(day.date.day())
        .arg(kWeekdayNames[static_cast<std::size_t>(day.date.dayOfWeek() - 1)], lunar);
}

// A code of 0 means the lunar table has no such day. The default CalendarDay is returned then, and
// its invalid date is what the rest of the class tests for.
CalendarDay CalendarGrid::dayOf(const QDate& date) {
    CalendarDay day;
    const int code = LunarDateCode(date);
    if (code == 0)
        return day;
    day.date = date;
    day.number = QString::number(date.day());
    // The sign is dropped first, so the first day of a leap month, such as -201, counts as a start
    // as well.
    day.lunarMonthStarts = std::abs(code) % 100 == 1;
    day.lunar = day.lunarMonthStarts ? LunarMonthText(date) : LunarDayText(date);
    return day;
}

CalendarGrid::Page CalendarGrid::monthPage(int year, int month) {
    const QDate first(year, month, 1);
    // 1 March 2023 is a Wednesday, day 3, so its page starts three days earlier on Sunday 26
    // February and ends on 8 April. A month that begins on a Sunday gives 7 % 7 = 0 and starts its
    // own page. The longest case, 31 days from a Saturday, needs 6 + 31 = 37 of the 42 places.
    const QDate start = first.addDays(-(first.dayOfWeek() % DaysPerWeek)); // Sunday is 7
    Page days;
    for (int i = 0; i < Weeks * DaysPerWeek; ++i) {
        const QDate date = start.addDays(i);
        CalendarDay& day = days[static_cast<std::size_t>(i)];
        day = dayOf(date);
        // The month alone is enough, as 42 days cannot reach the same month of another year. It is
        // set after dayOf, which replaces the whole entry.
        day.inShownMonth = date.month() == month;
    }
    return days;
}

void CalendarGrid::showDays(const QDate& selected, const QDate& today) {
    page = monthPage(selected.year(), selected.month());
    selectedDay = selected;
    todayDay = today;
    update();
    // A screen reader follows the selected day.
    if (QAccessible::isActive() && hasFocus()) {
        // The child index sent with the event is the place on the page, the same number that
        // CalendarGridAccessible::child takes. The page has been replaced by now, so the cell
        // already reads the new day.
        for (int i = 0; i < kPlaces; ++i) {
            if (page[static_cast<std::size_t>(i)].date == selected && selected.isValid()) {
                QAccessibleEvent event(this, QAccessible::Focus);
                event.setChild(i);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
}

QRect CalendarGrid::dayRect(const QDate& date) const {
    for (int i = 0; i < Weeks * DaysPerWeek; ++i) {
        // Without the validity test a null date would match the first blank place.
        if (page[static_cast<std::size_t>(i)].date == date && date.isValid())
            return placeRect(i);
    }
    return {};
}

QSize CalendarGrid::sizeHint() const {
    return {kCellWidth * DaysPerWeek, kCellHeight * Weeks + headingHeight()};
}

// At this size a row is exactly 40 pixels high, the least at which paintDay's two text boxes still
// fit inside the cell.
QSize CalendarGrid::minimumSizeHint() const {
    return {kMinCellWidth * DaysPerWeek, kMinCellHeight * Weeks + headingHeight()};
}

// Follows the widget's own font, not the scaled heading font, with 12 pixels to spare. The size
// hints and placeRect both build on it.
int CalendarGrid::headingHeight() const {
    return fontMetrics().height() + 12;
}

QRect CalendarGrid::placeRect(int place) const {
    const int top = headingHeight();
    const int column = place % DaysPerWeek;
    const int row = place / DaysPerWeek;
    // Spread the rounding over the columns and rows, so the page fills the widget exactly.
    const int left = width() * column / DaysPerWeek;
    // The right edge is the next column's left edge by the same formula, so there are no gaps or
    // overlaps. At a width of 500, column 0 covers 0 to 70 and column 2 covers 142 to 213, 71 and
    // 72 pixels wide.
    const int right = width() * (column + 1) / DaysPerWeek;
    const int upper = top + (height() - top) * row / Weeks;
    const int lower = top + (height() - top) * (row + 1) / Weeks;
    // A QRect made from two points includes the second one, hence the minus one.
    return {QPoint(left, upper), QPoint(right - 1, lower - 1)};
}

void CalendarGrid::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), kPaper);

    const QRect band(0, 0, width(), headingHeight());
    painter.fillRect(band, kHeadingBand);
    painter.setFont(scaledFont(font(), std::max(12, fontMetrics().height() - 2), true));
    for (int column = 0; column < DaysPerWeek; ++column) {
        // The left edge is the one placeRect gives the column, so the headings stand over their
        // days. The width is rounded down and may be a pixel less than the column's, which centred
        // text hardly shows.
        const QRect cell(width() * column / DaysPerWeek, 0, width() / DaysPerWeek, band.height());
        painter.setPen(isWeekendColumn(column) ? kWeekend : kText);
        painter.drawText(cell, Qt::AlignCenter, kWeekdayHeadings[static_cast<std::size_t>(column)]);
    }

    for (int i = 0; i < Weeks * DaysPerWeek; ++i)
        paintDay(painter, i);

    painter.setPen(kRule);
    // Starts at 1 because the heading band already sets off the first week. Each line runs along
    // the top of a row, in the gap that paintDay leaves around its fills.
    for (int row = 1; row < Weeks; ++row) {
        const int y = placeRect(row * DaysPerWeek).top();
        painter.drawLine(0, y, width(), y);
    }
}

void CalendarGrid::paintDay(QPainter& painter, int index) const {
    const CalendarDay& day = page[static_cast<std::size_t>(index)];
    const QRect cell = placeRect(index);
    const QRect inner = cell.adjusted(kCellGap, kCellGap, -kCellGap, -kCellGap);
    // Returning here also keeps blank places from matching a selectedDay or todayDay that is
    // unset.
    if (!day.date.isValid()) {
        painter.fillRect(inner, kOutside);
        return;
    }
    const bool selected = day.date == selectedDay;
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kSelected);
        painter.drawRoundedRect(inner, 6, 6);
    } else if (day.date == todayDay) {
        painter.setPen(QPen(kToday, 2));
        painter.setBrush(kTodayFill);
        // A pen 2 pixels wide is centred on the outline, so the shape is drawn one pixel further
        // in to stay within the cell.
        painter.drawRoundedRect(inner.adjusted(1, 1, -1, -1), 6, 6);
    }

    const bool weekend = isWeekendColumn(index % DaysPerWeek);
    QColor number = weekend ? kWeekend : kText;
    QColor lunar = day.lunarMonthStarts ? kLunarMonth : kLunar;
    // The selected colours win over the pale ones of another month, and those win over the weekend
    // and lunar month colours.
    if (selected) {
        number = kOnSelected;
        lunar = kOnSelected;
    } else if (!day.inShownMonth) {
        number = kOtherMonth;
        lunar = kOtherMonth;
    }

    // In a cell 56 high, inner is 50: the number gets 20 pixels and the lunar text 12, and their
    // boxes end 46 pixels down. At the minimum of 40, inner is 34, the sizes are 13 and 10, and
    // the lower box ends exactly at 34. Larger minimum sizes here need a larger kMinCellHeight.
    const int numberSize = std::clamp(inner.height() * 2 / 5, 13, 30);
    const int lunarSize = std::clamp(inner.height() / 4, 10, 16);
    const QRect numberBox(inner.left(), inner.top() + inner.height() / 10, inner.width(), numberSize + 4);
    const QRect lunarBox(inner.left(), numberBox.bottom() + inner.height() / 20, inner.width(),
                         lunarSize + 4);
    painter.setFont(scaledFont(font(), numberSize, true));
    painter.setPen(number);
    painter.drawText(numberBox, Qt::AlignCenter, day.number);
    painter.setFont(scaledFont(font(), lunarSize, day.lunarMonthStarts));
    painter.setPen(lunar);
    painter.drawText(lunarBox, Qt::AlignCenter, day.lunar);
}

void CalendarGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A click on the heading matches no place, and one on a blank place is dropped.
    for (int i = 0; i < Weeks * DaysPerWeek; ++i) {
        const CalendarDay& day = page[static_cast<std::size_t>(i)];
        if (placeRect(i).contains(event->position().toPoint())) {
            if (day.date.isValid())
                emit dayRequested(day.date);
            return;
        }
    }
}

void CalendarGrid::keyPressEvent(QKeyEvent* event) {
    if (!selectedDay.isValid())
        return QWidget::keyPressEvent(event);
    // The steps count from the selected day, not from the page, so they can leave the month.
    // addMonths keeps to the end of a shorter month: 31 March back one month is the last day of
    // February.
    QDate wanted;
    switch (event->key()) {
    case Qt::Key_Left:
        wanted = selectedDay.addDays(-1);
        break;
    case Qt::Key_Right:
        wanted = selectedDay.addDays(1);
        break;
    case Qt::Key_Up:
        wanted = selectedDay.addDays(-DaysPerWeek);
        break;
    case Qt::Key_Down:
        wanted = selectedDay.addDays(DaysPerWeek);
        break;
    case Qt::Key_PageUp:
        wanted = selectedDay.addMonths(-1);
        break;
    case Qt::Key_PageDown:
        wanted = selectedDay.addMonths(1);
        break;
    default:
        // Other keys go to the base class, which leaves them unaccepted so that the parent can
        // have them.
        return QWidget::keyPressEvent(event);
    }
    // The date is not compared with the lunar table here, so whoever receives the signal must be
    // ready for a day outside it.
    emit dayRequested(wanted);
}
