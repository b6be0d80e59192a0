#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

#include <array>

// One day on a month page: its date, the Gregorian day number and the lunar text under it. A place of the
// page that lies outside the years of the lunar table holds an invalid date and no texts.
struct CalendarDay {
    QDate date;
    QString number;
    // The lunar day (初一 … 三十); on the first day of a lunar month the month instead (二月, 闰二).
    QString lunar;
    bool lunarMonthStarts = false;
    bool inShownMonth = false;
};

// The month page of the calendar window: a heading row 日 一 … 六 and six weeks, Sunday first, as Chinese
// wall calendars have them. A click or an arrow key asks for a day; the window decides what is shown.
class CalendarGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Weeks = 6;
    static constexpr int DaysPerWeek = 7;
    using Page = std::array<CalendarDay, Weeks * DaysPerWeek>;

    explicit CalendarGrid(QWidget* parent = nullptr);

    // The texts of one day; no texts for a day the lunar table does not cover.
    static CalendarDay dayOf(const QDate& date);
    // The six weeks around a month, from the Sunday on or before its first day.
    static Page monthPage(int year, int month);
    // What a screen reader says for a day of the page: the date, the weekday and the whole lunar date,
    // "2023年3月22日 星期三 农历闰二月初一".
    static QString spokenDay(const CalendarDay& day);

    // Shows the page of the selected day's month, with the selected day and today marked.
    void showDays(const QDate& selected, const QDate& today);
    const Page& days() const { return page; }
    const QDate& selectedDate() const { return selectedDay; }
    // Where a day of the page is drawn; empty when the page does not show it.
    QRect dayRect(const QDate& date) const;
    // Where the place-th day of the page is drawn, 0 being the top left.
    QRect placeRect(int place) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void dayRequested(const QDate& date);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int headingHeight() const;
    void paintDay(QPainter& painter, int index) const;

    Page page;
    QDate selectedDay;
    QDate todayDay;
};
