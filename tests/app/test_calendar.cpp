// The calendar window "万年历": the texts of its days, its navigation within 1901..2050, and "用作婚期",
// which writes the chosen day into the card's date items.
#include "CalendarGrid.h"
#include "Clock.h"
#include "MainWindowFixture.h"
#include "TfrmCalendar.h"
#include "lunar.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

const CalendarDay* shownDay(const TfrmCalendar& calendar, const QDate& date) {
    for (const CalendarDay& day : part<CalendarGrid>(calendar, "grdDays")->days()) {
        if (day.date == date)
            return &day;
    }
    return nullptr;
}

void clickDay(const TfrmCalendar& calendar, const QDate& date) {
    auto* grid = part<CalendarGrid>(calendar, "grdDays");
    const QRect cell = grid->dayRect(date);
    QVERIFY2(!cell.isEmpty(), qPrintable(date.toString(Qt::ISODate)));
    QTest::mouseClick(grid, Qt::LeftButton, {}, cell.center());
}

QString text(const TfrmMain& window, const QString& code) {
    QWidget* control = window.item(code);
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    return control ? QStringLiteral("<not a combo box>") : QStringLiteral("<no item>");
}

const QStringList DateCodes{"YEAR", "YEAR1", "GMOON", "GDAY", "NMOON", "NDAY", "XQ"};

} // namespace

class TestCalendar : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void dayTexts_data();
    void dayTexts();
    void pageOfAMonth();
    void screenReaderReadsEachDay_data();
    void screenReaderReadsEachDay();
    void daysOutsideTheTableAreRefused_data();
    void daysOutsideTheTableAreRefused();
    void navigationStopsAtTheEnds_data();
    void navigationStopsAtTheEnds();
    void navigationAndToday();
    void todayOutsideTheTable();
    void heading_data();
    void heading();

    void useAsWeddingDate_data();
    void useAsWeddingDate();
    void useAsWeddingDateSkipsMissingItems();
};

void TestCalendar::cleanup() {
    Clock::setFixed(std::nullopt);
}

void TestCalendar::dayTexts_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("lunar");
    QTest::addColumn<bool>("monthStarts");

    QTest::newRow("leap month starts") << QDate(2023, 3, 22) << "22"
                                       << "闰二" << true;
    QTest::newRow("inside the leap month") << QDate(2023, 4, 5) << "5"
                                           << "十五" << false;
    QTest::newRow("ordinary month starts") << QDate(2023, 4, 20) << "20"
                                           << "三月" << true;
    QTest::newRow("lunar new year") << QDate(2023, 1, 22) << "22"
                                    << "一月" << true;
    QTest::newRow("leap month across new year") << QDate(2034, 1, 1) << "1"
                                                << "十一" << false;
    QTest::newRow("first day") << QDate(1901, 1, 1) << "1"
                               << "十一" << false;
    QTest::newRow("last day") << QDate(2050, 12, 31) << "31"
                              << "十八" << false;
}

// What the page shows for a day, once it is selected, as a user would go there.
void TestCalendar::dayTexts() {
    QFETCH(QDate, date);
    QFETCH(QString, number);
    QFETCH(QString, lunar);
    QFETCH(bool, monthStarts);
    TfrmCalendar calendar;
    QVERIFY(calendar.setSelectedDate(date));
    const CalendarDay* day = shownDay(calendar, date);
    QVERIFY(day);
    QCOMPARE(day->number, number);
    QCOMPARE(day->lunar, lunar);
    QCOMPARE(day->lunarMonthStarts, monthStarts);
    QVERIFY(day->inShownMonth);
}

// A page is six whole weeks from a Sunday; the neighbours' days are shown, marked as not of the month.
void TestCalendar::pageOfAMonth() {
    const CalendarGrid::Page page = CalendarGrid::monthPage(2023, 3);
    QCOMPARE(page.front().date, QDate(2023, 2, 26));
    QCOMPARE(page.back().date, QDate(2023, 4, 8));
    QCOMPARE(page.front().date.dayOfWeek(), 7);
    QVERIFY(!page.front().inShownMonth);
    QCOMPARE(std::count_if(page.begin(), page.end(), [](const CalendarDay& day) { return day.inShownMonth; }),
             31);
    // A month whose first day is a Sunday starts on the first place.
    QCOMPARE(CalendarGrid::monthPage(2023, 1).front().date, QDate(2023, 1, 1));
    // Every day of the page agrees with the card's lunar calendar.
    for (const CalendarDay& day : page) {
        const QString expected =
            LunarDayText(day.date) == "初一" ? LunarMonthText(day.date) : LunarDayText(day.date);
        QCOMPARE(day.lunar, expected);
    }
}

void TestCalendar::screenReaderReadsEachDay_data() {
    QTest::addColumn<QDate>("selected");
    QTest::addColumn<int>("place"); // on the page, 0 being the top left
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<bool>("isSelected");

    QTest::newRow("leap month starts")
        << QDate(2023, 3, 22) << 24 << "2023年3月22日 星期三 农历闰二月初一" << true;
    QTest::newRow("inside the leap month")
        << QDate(2023, 4, 5) << 10 << "2023年4月5日 星期三 农历闰二月十五" << true;
    QTest::newRow("lunar new year") << QDate(2023, 1, 10) << 21 << "2023年1月22日 星期日 农历一月初一"
                                    << false;
    QTest::newRow("a day of the next month on the page")
        << QDate(2026, 9, 15) << 32 << "2026年10月1日 星期四 农历八月廿一" << false;
    QTest::newRow("before the first day") << QDate(1901, 1, 1) << 1 << "万年历范围以外" << false;
}

// A screen reader finds every day of the page as a cell of the grid, at the place the day is drawn, and
// hears its date, weekday and lunar date; the selected day is marked so.
void TestCalendar::screenReaderReadsEachDay() {
    QFETCH(QDate, selected);
    QFETCH(int, place);
    QFETCH(QString, spoken);
    QFETCH(bool, isSelected);
    TfrmCalendar calendar;
    calendar.show();
    QVERIFY(calendar.setSelectedDate(selected));
    auto* grid = part<CalendarGrid>(calendar, "grdDays");
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QCOMPARE(table->childCount(), 42);

    const QPoint centre = grid->mapToGlobal(grid->placeRect(place).center());
    QAccessibleInterface* cell = table->childAt(centre.x(), centre.y());
    QVERIFY(cell);
    QCOMPARE(cell->role(), QAccessible::Cell);
    QCOMPARE(cell->text(QAccessible::Name), spoken);
    QCOMPARE(table->indexOfChild(cell), place);
    QCOMPARE(cell->state().selected, isSelected);
    QCOMPARE(cell->parent(), table);
}

void TestCalendar::daysOutsideTheTableAreRefused_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("outside");
    QTest::addColumn<int>("key");

    QTest::newRow("before the first day") << QDate(1901, 1, 1) << QDate(1900, 12, 31) << int(Qt::Key_Left);
    QTest::newRow("week before the first day") << QDate(1901, 1, 6) << QDate(1900, 12, 30) << int(Qt::Key_Up);
    QTest::newRow("after the last day") << QDate(2050, 12, 31) << QDate(2051, 1, 1) << int(Qt::Key_Right);
    QTest::newRow("month after the last") << QDate(2050, 12, 5) << QDate(2051, 1, 5) << int(Qt::Key_PageDown);
}

// Neither a call, nor a key, nor a click on the blank places at the ends of the pages reaches a day the
// lunar table does not cover.
void TestCalendar::daysOutsideTheTableAreRefused() {
    QFETCH(QDate, start);
    QFETCH(QDate, outside);
    QFETCH(int, key);
    TfrmCalendar calendar;
    calendar.show();
    QVERIFY(calendar.setSelectedDate(start));
    QVERIFY(!calendar.setSelectedDate(outside));
    QVERIFY(!calendar.setSelectedDate(QDate()));
    QCOMPARE(calendar.selectedDate(), start);

    auto* grid = part<CalendarGrid>(calendar, "grdDays");
    QTest::keyClick(grid, Qt::Key(key));
    QCOMPARE(calendar.selectedDate(), start);

    // The page's place for that day is blank and does nothing when clicked.
    const QDate pageStart = CalendarGrid::monthPage(start.year(), start.month()).front().date;
    const int place = int(pageStart.daysTo(outside));
    QVERIFY(place >= 0 && place < CalendarGrid::Weeks * CalendarGrid::DaysPerWeek);
    const CalendarDay& blank = grid->days()[std::size_t(place)];
    QVERIFY(!blank.date.isValid());
    QVERIFY(blank.number.isEmpty() && blank.lunar.isEmpty());
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->placeRect(place).center());
    QCOMPARE(calendar.selectedDate(), start);
}

void TestCalendar::navigationStopsAtTheEnds_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QList<bool>>("enabled"); // previous year, previous month, next month, next year

    QTest::newRow("first month") << QDate(1901, 1, 15) << QList<bool>{false, false, true, true};
    QTest::newRow("second month") << QDate(1901, 2, 1) << QList<bool>{false, true, true, true};
    QTest::newRow("in between") << QDate(1975, 6, 30) << QList<bool>{true, true, true, true};
    QTest::newRow("last year") << QDate(2050, 11, 30) << QList<bool>{true, true, true, false};
    QTest::newRow("last month") << QDate(2050, 12, 1) << QList<bool>{true, true, false, false};
}

void TestCalendar::navigationStopsAtTheEnds() {
    QFETCH(QDate, date);
    QFETCH(QList<bool>, enabled);
    TfrmCalendar calendar;
    QVERIFY(calendar.setSelectedDate(date));
    QList<bool> shown;
    for (const char* name : {"btnPrevYear", "btnPrevMonth", "btnNextMonth", "btnNextYear"})
        shown << part<QPushButton>(calendar, name)->isEnabled();
    QCOMPARE(shown, enabled);
}

void TestCalendar::navigationAndToday() {
    Clock::setFixed(QDateTime(QDate(2024, 1, 31), QTime(23, 59)));
    TfrmCalendar calendar;
    calendar.show();
    QCOMPARE(calendar.windowTitle(), QString("万年历"));
    QCOMPARE(calendar.selectedDate(), QDate(2024, 1, 31)); // opens on today

    // Moving by months keeps the day where the month has it.
    part<QPushButton>(calendar, "btnNextMonth")->click();
    QCOMPARE(calendar.selectedDate(), QDate(2024, 2, 29));
    part<QPushButton>(calendar, "btnNextYear")->click();
    QCOMPARE(calendar.selectedDate(), QDate(2025, 2, 28));
    part<QPushButton>(calendar, "btnPrevMonth")->click();
    QCOMPARE(calendar.selectedDate(), QDate(2025, 1, 28));
    part<QPushButton>(calendar, "btnPrevYear")->click();
    QCOMPARE(calendar.selectedDate(), QDate(2024, 1, 28));

    // The year and month boxes follow, and choose.
    auto* year = part<QComboBox>(calendar, "cmbYear");
    auto* month = part<QComboBox>(calendar, "cmbMonth");
    QCOMPARE(year->currentText(), QString("2024年"));
    QCOMPARE(month->currentText(), QString("1月"));
    QCOMPARE(year->count(), 150);
    year->setCurrentIndex(year->findData(2027));
    month->setCurrentIndex(month->findData(10));
    QCOMPARE(calendar.selectedDate(), QDate(2027, 10, 28));

    // A click selects; a click on a neighbour's day turns the page.
    clickDay(calendar, QDate(2027, 10, 1));
    QCOMPARE(calendar.selectedDate(), QDate(2027, 10, 1));
    clickDay(calendar, QDate(2027, 9, 30));
    QCOMPARE(calendar.selectedDate(), QDate(2027, 9, 30));
    QCOMPARE(month->currentText(), QString("9月"));
    QVERIFY(shownDay(calendar, QDate(2027, 9, 1))->inShownMonth);
    auto* grid = part<CalendarGrid>(calendar, "grdDays");
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(calendar.selectedDate(), QDate(2027, 10, 7));

    part<QPushButton>(calendar, "btnToday")->click();
    QCOMPARE(calendar.selectedDate(), QDate(2024, 1, 31));
    QCOMPARE(year->currentText(), QString("2024年"));
}

void TestCalendar::todayOutsideTheTable() {
    Clock::setFixed(QDateTime(QDate(2051, 6, 1), QTime(9, 0)));
    TfrmCalendar calendar;
    QCOMPARE(calendar.selectedDate(), QDate(2050, 12, 31));
    QVERIFY(!part<QPushButton>(calendar, "btnToday")->isEnabled());
    QVERIFY(!shownDay(calendar, QDate(2051, 6, 1)));
}

void TestCalendar::heading_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("lunarYear");
    QTest::addColumn<QString>("day");

    QTest::newRow("national day 2027") << QDate(2027, 10, 1) << "丁未年【羊年】"
                                       << "2027年10月1日  星期五  农历九月初二";
    QTest::newRow("leap month") << QDate(2023, 3, 22) << "癸卯年【兔年】"
                                << "2023年3月22日  星期三  农历闰二月初一";
    // January before the lunar new year still belongs to the year before.
    QTest::newRow("eve of the new year") << QDate(2023, 1, 21) << "壬寅年【虎年】"
                                         << "2023年1月21日  星期六  农历腊月三十";
}

void TestCalendar::heading() {
    QFETCH(QDate, date);
    QFETCH(QString, lunarYear);
    QFETCH(QString, day);
    TfrmCalendar calendar;
    QVERIFY(calendar.setSelectedDate(date));
    QCOMPARE(part<QLabel>(calendar, "lblLunarYear")->text(), lunarYear);
    QCOMPARE(part<QLabel>(calendar, "lblDay")->text(), day);
}

void TestCalendar::useAsWeddingDate_data() {
    QTest::addColumn<bool>("bigDate");
    QTest::addColumn<QStringList>("expected"); // YEAR YEAR1 GMOON GDAY NMOON NDAY XQ

    QTest::newRow("digits") << false << QStringList{"2027", "2027", "10", "1", "九月", "初二", "伍"};
    QTest::newRow("upper case") << true
                                << QStringList{"贰零贰柒", "贰零贰柒", "壹零", "壹", "九月", "初二", "伍"};
}

// 2027-10-01, a Friday, chosen on the page and handed to the card: every date item at once, in the form of
// its own list, while the lunar items carry the card's lunar names.
void TestCalendar::useAsWeddingDate() {
    QFETCH(bool, bigDate);
    QFETCH(QStringList, expected);
    MainWindowFixture fixture;
    fixture.module.connect(fixture.folder);
    execSql("insert into ModItems (TabID, Note, Text, iContrlType, x2, y2, Width, Height) "
            "values (1, 'YEAR1', '年份2', 2, 5, 5, 92, 24)");
    Clock::setFixed(QDateTime(QDate(2025, 5, 20), QTime(10, 0)));
    WriteSetting(QString(), "Main", "日期大写", bigDate);
    TfrmMain window;
    MainWindowFixture::start(window);

    window.lblCalendarClick();
    auto* calendar = window.findChild<TfrmCalendar*>();
    QVERIFY(calendar);
    part<QComboBox>(*calendar, "cmbYear")->setCurrentIndex(2027 - 1901);
    part<QComboBox>(*calendar, "cmbMonth")->setCurrentIndex(9);
    clickDay(*calendar, QDate(2027, 10, 1));
    part<QPushButton>(*calendar, "btnUse")->click();
    QTRY_VERIFY(!window.findChild<TfrmCalendar*>());

    QStringList shown;
    for (const QString& code : DateCodes)
        shown << text(window, code);
    QCOMPARE(shown, expected);
    QCOMPARE(text(window, "NMOON"), LunarMonthText(QDate(2027, 10, 1)));
    QCOMPARE(text(window, "NDAY"), LunarDayText(QDate(2027, 10, 1)));
    // The Gregorian texts are entries of their lists, exactly.
    for (const char* code : {"YEAR", "GMOON", "GDAY"}) {
        auto* combo = qobject_cast<QComboBox*>(window.item(code));
        QVERIFY2(combo->findText(text(window, code)) >= 0, code);
    }
    QVERIFY(fixture.dialogs.shown.isEmpty());

    // Like typed texts, they stay whole when the template is opened again.
    window.OpenTemplate(1);
    // The calendar opens again on the day the card holds, not on today.
    window.lblCalendarClick();
    QTRY_VERIFY(window.findChild<TfrmCalendar*>());
    QCOMPARE(window.findChild<TfrmCalendar*>()->selectedDate(), QDate(2027, 10, 1));
    window.findChild<TfrmCalendar*>()->close();
    QTRY_VERIFY(!window.findChild<TfrmCalendar*>());
    shown.clear();
    for (const QString& code : DateCodes)
        shown << text(window, code);
    QCOMPARE(shown, expected);
}

// A template without some date items gets the others; nothing is made for the missing ones.
void TestCalendar::useAsWeddingDateSkipsMissingItems() {
    MainWindowFixture fixture;
    fixture.module.connect(fixture.folder);
    execSql("delete from ModItems where TabID = 1 and Note in ('NMOON', 'XQ')");
    Clock::setFixed(QDateTime(QDate(2025, 5, 20), QTime(10, 0)));
    WriteSetting(QString(), "Main", "日期大写", false);
    TfrmMain window;
    MainWindowFixture::start(window);

    window.lblCalendarClick();
    auto* calendar = window.findChild<TfrmCalendar*>();
    QVERIFY(calendar->setSelectedDate(QDate(2023, 3, 22)));
    part<QPushButton>(*calendar, "btnUse")->click();

    QStringList shown;
    for (const QString& code : DateCodes)
        shown << text(window, code);
    QCOMPARE(shown, QStringList({"2023", "<no item>", "3", "22", "<no item>", "初一", "<no item>"}));
}

QTEST_MAIN(TestCalendar)
#include "test_calendar.moc"
