#pragma once

#include <QDate>
#include <QDialog>

class CalendarGrid;
class QComboBox;
class QLabel;
class QPushButton;

// The program's own perpetual calendar "万年历", 1901 to 2050: a month page with the lunar days from the
// card's own lunar calendar, and "用作婚期", which hands the chosen day to the card's date items. The
// heading names the lunar year (干支 and animal) of the selected day, which starts at the lunar new year,
// so January of a year may still show the previous year's name.
class TfrmCalendar final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCalendar(QWidget* parent = nullptr);

    QDate selectedDate() const { return selected; }
    // Selects a day and shows its month. A day outside 1901..2050 is refused: false, nothing changes.
    bool setSelectedDate(const QDate& date);

    static inline const QString Title = QStringLiteral("万年历");

signals:
    // "用作婚期" was pressed on this day.
    void weddingDateChosen(const QDate& date);

private:
    void buildLayout();
    // Brings every part of the window in line with the selected day.
    void showSelection();
    // Moves the selection by months, keeping the day of the month where the month has it.
    void moveMonths(int months);
    void chooseFromBoxes();
    void btnTodayClick();
    void btnUseClick();

    CalendarGrid* grdDays;
    QComboBox* cmbYear;
    QComboBox* cmbMonth;
    QPushButton* btnPrevYear;
    QPushButton* btnPrevMonth;
    QPushButton* btnNextMonth;
    QPushButton* btnNextYear;
    QPushButton* btnToday;
    QLabel* lblLunarYear;
    QLabel* lblDay;
    QPushButton* btnUse;
    QPushButton* btnClose;

    QDate selected;
    QDate today;
};
