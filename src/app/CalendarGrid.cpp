#include "CalendarGrid.h"

#include "lunar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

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

QFont scaledFont(const QFont& base, int pixelSize, bool bold) {
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

CalendarGrid::CalendarGrid(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CalendarDay CalendarGrid::dayOf(const QDate& date) {
    CalendarDay day;
    const int code = LunarDateCode(date);
    if (code == 0)
        return day;
    day.date = date;
    day.number = QString::number(date.day());
    day.lunarMonthStarts = std::abs(code) % 100 == 1;
    day.lunar = day.lunarMonthStarts ? LunarMonthText(date) : LunarDayText(date);
    return day;
}

CalendarGrid::Page CalendarGrid::monthPage(int year, int month) {
    const QDate first(year, month, 1);
    const QDate start = first.addDays(-(first.dayOfWeek() % DaysPerWeek)); // Sunday is 7
    Page days;
    for (int i = 0; i < Weeks * DaysPerWeek; ++i) {
        const QDate date = start.addDays(i);
        CalendarDay& day = days[static_cast<std::size_t>(i)];
        day = dayOf(date);
        day.inShownMonth = date.month() == month;
    }
    return days;
}

void CalendarGrid::showDays(const QDate& selected, const QDate& today) {
    page = monthPage(selected.year(), selected.month());
    selectedDay = selected;
    todayDay = today;
    update();
}

QRect CalendarGrid::dayRect(const QDate& date) const {
    for (int i = 0; i < Weeks * DaysPerWeek; ++i) {
        if (page[static_cast<std::size_t>(i)].date == date && date.isValid())
            return placeRect(i);
    }
    return {};
}

QSize CalendarGrid::sizeHint() const {
    return {kCellWidth * DaysPerWeek, kCellHeight * Weeks + headingHeight()};
}

QSize CalendarGrid::minimumSizeHint() const {
    return {kMinCellWidth * DaysPerWeek, kMinCellHeight * Weeks + headingHeight()};
}

int CalendarGrid::headingHeight() const {
    return fontMetrics().height() + 12;
}

QRect CalendarGrid::placeRect(int place) const {
    const int top = headingHeight();
    const int column = place % DaysPerWeek;
    const int row = place / DaysPerWeek;
    // Spread the rounding over the columns and rows, so the page fills the widget exactly.
    const int left = width() * column / DaysPerWeek;
    const int right = width() * (column + 1) / DaysPerWeek;
    const int upper = top + (height() - top) * row / Weeks;
    const int lower = top + (height() - top) * (row + 1) / Weeks;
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
        const QRect cell(width() * column / DaysPerWeek, 0, width() / DaysPerWeek, band.height());
        painter.setPen(isWeekendColumn(column) ? kWeekend : kText);
        painter.drawText(cell, Qt::AlignCenter, kWeekdayHeadings[static_cast<std::size_t>(column)]);
    }

    for (int i = 0; i < Weeks * DaysPerWeek; ++i)
        paintDay(painter, i);

    painter.setPen(kRule);
    for (int row = 1; row < Weeks; ++row) {
        const int y = placeRect(row * DaysPerWeek).top();
        painter.drawLine(0, y, width(), y);
    }
}

void CalendarGrid::paintDay(QPainter& painter, int index) const {
    const CalendarDay& day = page[static_cast<std::size_t>(index)];
    const QRect cell = placeRect(index);
    const QRect inner = cell.adjusted(kCellGap, kCellGap, -kCellGap, -kCellGap);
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
        painter.drawRoundedRect(inner.adjusted(1, 1, -1, -1), 6, 6);
    }

    const bool weekend = isWeekendColumn(index % DaysPerWeek);
    QColor number = weekend ? kWeekend : kText;
    QColor lunar = day.lunarMonthStarts ? kLunarMonth : kLunar;
    if (selected) {
        number = kOnSelected;
        lunar = kOnSelected;
    } else if (!day.inShownMonth) {
        number = kOtherMonth;
        lunar = kOtherMonth;
    }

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
        return QWidget::keyPressEvent(event);
    }
    emit dayRequested(wanted);
}
