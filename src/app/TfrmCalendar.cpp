/*
 * Shows a month calendar with the lunar date beside the solar one and hands the day the user picks
 * to whoever listens for weddingDateChosen. One date, selected, drives the display: buttons, year
 * and month boxes and day grid all end in setSelectedDate, which checks the range, stores the date
 * and has showSelection redraw the widgets from it. Widgets never update each other directly. The
 * constructor builds the widgets first, then sets today and selected, then shows them.
 */
#include "TfrmCalendar.h"

#include "CalendarGrid.h"
#include "Clock.h"
#include "lunar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both ends are inclusive. selected must stay between them, since showSelection turns its year
// into a box index by subtracting LunarFirstYear.
const QDate kFirstDay(LunarFirstYear, 1, 1);
const QDate kLastDay(LunarLastYear, 12, 31);
constexpr int kMonthsPerYear = 12;

QDate clampedToTable(const QDate& date) {
    return std::clamp(date, kFirstDay, kLastDay);
}

QString weekdayName(const QDate& date) {
    // Qt counts Monday as 1 to Sunday as 7; the remainder by 7 turns Sunday into 0, the place of
    // 日, and leaves Wednesday at 3, the place of 三.
    static const QString names = QStringLiteral("日一二三四五六");
    return QStringLiteral("星期") + names.at(date.dayOfWeek() % 7);
}

// 农历闰二月初一: the card writes a leap month without 月 (闰二); a sentence wants it.
QString lunarDateText(const QDate& date) {
    QString month = LunarMonthText(date);
    if (!month.endsWith(u'月'))
        month += u'月';
    return QStringLiteral("农历") + month + LunarDayText(date);
}

QPushButton* button(const QString& name, const QString& caption, const QString& hint, QWidget* parent) {
    auto* made = new QPushButton(caption, parent);
    made->setObjectName(name);
    made->setToolTip(hint);
    // In a dialog push buttons are auto-default, so Enter pressed elsewhere could set one off,
    // such as a jump to another year.
    made->setAutoDefault(false);
    return made;
}

} // namespace

TfrmCalendar::TfrmCalendar(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCalendar"));
    setWindowTitle(Title);
    buildLayout();
    today = Clock::now().date();
    // today itself stays unclamped, so that showSelection can tell when it lies outside the table.
    selected = clampedToTable(today);
    showSelection();
    grdDays->setFocus();
}

// The order in which the widgets are made is also their default tab order.
void TfrmCalendar::buildLayout() {
    btnPrevYear =
        button(QStringLiteral("btnPrevYear"), QStringLiteral("« 上年"), QStringLiteral("上一年"), this);
    btnPrevMonth =
        button(QStringLiteral("btnPrevMonth"), QStringLiteral("‹ 上月"), QStringLiteral("上一月"), this);
    btnNextMonth =
        button(QStringLiteral("btnNextMonth"), QStringLiteral("下月 ›"), QStringLiteral("下一月"), this);
    btnNextYear =
        button(QStringLiteral("btnNextYear"), QStringLiteral("下年 »"), QStringLiteral("下一年"), this);
    btnToday = button(QStringLiteral("btnToday"), QStringLiteral("今天"), QStringLiteral("回到今天"), this);
    btnUse = button(QStringLiteral("btnUse"), QStringLiteral("用作婚期"),
                    QStringLiteral("把选中的日期填入请柬的年、月、日、农历和星期"), this);
    btnClose = button(QStringLiteral("btnClose"), QStringLiteral("关闭"), QStringLiteral("关闭万年历"), this);

    cmbYear = new QComboBox(this);
    cmbYear->setObjectName(QStringLiteral("cmbYear"));
    // One entry per year without gaps: showSelection finds a year by its index, chooseFromBoxes
    // reads it from the item's data.
    for (int year = LunarFirstYear; year <= LunarLastYear; ++year)
        cmbYear->addItem(QStringLiteral("%1年").arg(year), year);
    cmbYear->setMaxVisibleItems(15);
    cmbMonth = new QComboBox(this);
    cmbMonth->setObjectName(QStringLiteral("cmbMonth"));
    for (int month = 1; month <= kMonthsPerYear; ++month)
        cmbMonth->addItem(QStringLiteral("%1月").arg(month), month);
    cmbMonth->setMaxVisibleItems(kMonthsPerYear);
    cmbYear->setAccessibleName(QStringLiteral("年份"));
    cmbYear->setToolTip(QStringLiteral("选择年份，月、日不变"));
    cmbMonth->setAccessibleName(QStringLiteral("月份"));
    cmbMonth->setToolTip(QStringLiteral("选择月份，年、日不变"));

    QFont large = font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    large.setBold(true);
    cmbYear->setFont(large);
    cmbMonth->setFont(large);
    lblLunarYear = new QLabel(this);
    lblLunarYear->setObjectName(QStringLiteral("lblLunarYear"));
    lblLunarYear->setFont(large);
    lblLunarYear->setStyleSheet(QStringLiteral("color: #b71c1c;"));
    lblDay = new QLabel(this);
    lblDay->setObjectName(QStringLiteral("lblDay"));
    QFont medium = font();
    medium.setPointSizeF(medium.pointSizeF() * 1.15);
    lblDay->setFont(medium);

    grdDays = new CalendarGrid(this);
    grdDays->setObjectName(QStringLiteral("grdDays"));
    grdDays->setToolTip(QStringLiteral("单击选中一天；方向键换一天，PageUp、PageDown 换一月"));

    auto* navigation = new QHBoxLayout;
    navigation->addWidget(btnPrevYear);
    navigation->addWidget(btnPrevMonth);
    navigation->addStretch();
    navigation->addWidget(cmbYear);
    navigation->addWidget(cmbMonth);
    navigation->addStretch();
    navigation->addWidget(btnNextMonth);
    navigation->addWidget(btnNextYear);

    auto* heading = new QHBoxLayout;
    heading->addWidget(lblLunarYear);
    heading->addStretch();
    heading->addWidget(lblDay);

    auto* commands = new QHBoxLayout;
    commands->addWidget(btnToday);
    commands->addStretch();
    commands->addWidget(btnUse);
    commands->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(navigation);
    layout->addLayout(heading);
    layout->addWidget(grdDays, 1);
    layout->addLayout(commands);

    connect(btnPrevYear, &QPushButton::clicked, this, [this] { moveMonths(-kMonthsPerYear); });
    connect(btnPrevMonth, &QPushButton::clicked, this, [this] { moveMonths(-1); });
    connect(btnNextMonth, &QPushButton::clicked, this, [this] { moveMonths(1); });
    connect(btnNextYear, &QPushButton::clicked, this, [this] { moveMonths(kMonthsPerYear); });
    // Connected only once both boxes are filled: the first item added moves the index from -1 to
    // 0, which would call chooseFromBoxes before selected is set.
    connect(cmbYear, &QComboBox::currentIndexChanged, this, &TfrmCalendar::chooseFromBoxes);
    connect(cmbMonth, &QComboBox::currentIndexChanged, this, &TfrmCalendar::chooseFromBoxes);
    connect(btnToday, &QPushButton::clicked, this, &TfrmCalendar::btnTodayClick);
    connect(btnUse, &QPushButton::clicked, this, &TfrmCalendar::btnUseClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(grdDays, &CalendarGrid::dayRequested, this, &TfrmCalendar::setSelectedDate);
}

// A refused date leaves the selection and the display as they were.
bool TfrmCalendar::setSelectedDate(const QDate& date) {
    if (!date.isValid() || date < kFirstDay || date > kLastDay)
        return false;
    selected = date;
    showSelection();
    return true;
}

void TfrmCalendar::showSelection() {
    {
        // Without the blockers, going from 31 December 2024 to 1 January 2025 would fire
        // chooseFromBoxes after the year changed but with the month still 12, and select 1
        // December 2025.
        const QSignalBlocker yearBlocker(cmbYear);
        const QSignalBlocker monthBlocker(cmbMonth);
        cmbYear->setCurrentIndex(selected.year() - LunarFirstYear);
        cmbMonth->setCurrentIndex(selected.month() - 1);
    }
    const bool firstYear = selected.year() == LunarFirstYear;
    const bool lastYear = selected.year() == LunarLastYear;
    btnPrevYear->setEnabled(!firstYear);
    // A month step stops only at the table's very first and last month, a year step throughout the
    // first or last year.
    btnPrevMonth->setEnabled(!(firstYear && selected.month() == 1));
    btnNextMonth->setEnabled(!(lastYear && selected.month() == kMonthsPerYear));
    btnNextYear->setEnabled(!lastYear);
    btnToday->setEnabled(today >= kFirstDay && today <= kLastDay);

    // Taken from the whole date, because the lunar year starts in January or February: 1 January
    // still belongs to the lunar year before.
    const int lunarYear = LunarYear(selected);
    lblLunarYear->setText(
        QStringLiteral("%1年【%2年】").arg(StemBranchName(lunarYear), ZodiacAnimal(lunarYear)));
    lblDay->setText(QStringLiteral("%1年%2月%3日  %4  %5")
                        .arg(selected.year())
                        .arg(selected.month())
                        .arg(selected.day())
                        .arg(weekdayName(selected), lunarDateText(selected)));
    grdDays->setAccessibleName(lblDay->text());
    grdDays->showDays(selected, today);
}

// addMonths shortens the day where the month is too short, and the old day is not remembered: 31
// January goes to 28 or 29 February, and from there to the same day in March.
void TfrmCalendar::moveMonths(int months) {
    setSelectedDate(clampedToTable(selected.addMonths(months)));
}

void TfrmCalendar::chooseFromBoxes() {
    const int year = cmbYear->currentData().toInt();
    const int month = cmbMonth->currentData().toInt();
    const QDate first(year, month, 1);
    // The day is cut to the month's length, so 29 February 2024 becomes 28 February when 2023 is
    // chosen. Uncut, the date would be invalid and refused, leaving the boxes on a month that is
    // not selected.
    setSelectedDate(QDate(year, month, std::min(selected.day(), first.daysInMonth())));
}

void TfrmCalendar::btnTodayClick() {
    // Read again, as the dialog may have stayed open past midnight.
    today = Clock::now().date();
    if (!setSelectedDate(today))
        showSelection(); // today has left the calendar's years: the button turns off
}

void TfrmCalendar::btnUseClick() {
    // Emitted before the dialog closes, and only here: closing it by btnClose reports no date.
    emit weddingDateChosen(selected);
    accept();
}
