/*
 * Checks the conversion of calendar dates to lunar codes, texts and years, plus plain day-of-year
 * counting. A lunar code is month × 100 + day, negative in a leap month and 0 outside 1901-01-01
 * to 2050-12-31. Tabled rows pin absolute answers for chosen dates, while two day-by-day walks
 * compare each date with the one before. The two kinds need each other: a walk would still pass if
 * every date were shifted by the same number of days, and only the rows catch that.
 */
#include "lunar.h"

#include <QTest>

#include <cstdlib>

class TestLunar : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs each slot with the one of the same name ending in _data and runs it once per
    // row, so the two names must change together.
    void dayNumberInYear_data();
    void dayNumberInYear();
    void knownDates_data();
    void knownDates();
    void everyDayFollowsThePreviousOne();
    void lunarYears_data();
    void lunarYears();
    void lunarYearTurnsAtEveryNewYear();
};

void TestLunar::dayNumberInYear_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("expected");

    QTest::newRow("1 Jan") << QDate(2023, 1, 1) << 1;
    QTest::newRow("31 Dec common") << QDate(2023, 12, 31) << 365;
    QTest::newRow("31 Dec leap") << QDate(2024, 12, 31) << 366;
    QTest::newRow("29 Feb") << QDate(2024, 2, 29) << 60;
    // Century years are leap only when divisible by 400.
    QTest::newRow("1 Mar 1900") << QDate(1900, 3, 1) << 60;
    // January 31 + February 29 + 1 = 61; the same day of 1900 gives 60.
    QTest::newRow("1 Mar 2000") << QDate(2000, 3, 1) << 61;
    QTest::newRow("1 Mar 2024") << QDate(2024, 3, 1) << 61;
    // This date is before the lunar table, where LunarDateCode gives 0, yet the day number must
    // still be right.
    QTest::newRow("31 Dec 1900") << QDate(1900, 12, 31) << 365;
}

void TestLunar::dayNumberInYear() {
    QFETCH(QDate, date);
    QFETCH(int, expected);
    QCOMPARE(DayNumberInYear(date), expected);
}

void TestLunar::knownDates_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("monthText");
    QTest::addColumn<QString>("dayText");

    // The table opens in the middle of a lunar month: 1111 is month 11, day 11.
    QTest::newRow("first day of the table")
        << QDate(1901, 1, 1) << 1111 << QStringLiteral("冬月") << QStringLiteral("十一");
    QTest::newRow("new year 1901") << QDate(1901, 2, 19) << 101 << QStringLiteral("一月")
                                   << QStringLiteral("初一");
    QTest::newRow("new year's eve 2011")
        << QDate(2011, 2, 2) << 1230 << QStringLiteral("腊月") << QStringLiteral("三十");
    QTest::newRow("new year 2011") << QDate(2011, 2, 3) << 101 << QStringLiteral("一月")
                                   << QStringLiteral("初一");
    QTest::newRow("autumn 2011") << QDate(2011, 10, 25) << 929 << QStringLiteral("九月")
                                 << QStringLiteral("廿九");
    // The minus sign alone tells leap month 4 (-401) from the ordinary month 4 (401); the text
    // shows it as the prefix 闰.
    QTest::newRow("leap month starts")
        << QDate(2020, 5, 23) << -401 << QStringLiteral("闰四") << QStringLiteral("初一");
    // 23 May to 20 June is 9 + 20 = 29 days, so this leap month is a short one.
    QTest::newRow("leap month ends") << QDate(2020, 6, 20) << -429 << QStringLiteral("闰四")
                                     << QStringLiteral("廿九");
    QTest::newRow("after a year with a leap month")
        << QDate(2023, 4, 20) << 301 << QStringLiteral("三月") << QStringLiteral("初一");
    QTest::newRow("before leap 11th month")
        << QDate(2033, 12, 21) << 1130 << QStringLiteral("冬月") << QStringLiteral("三十");
    // Day 1 on 22 December makes 31 December day 10, hence day 11 on 1 January in the next row.
    QTest::newRow("leap 11th month starts")
        << QDate(2033, 12, 22) << -1101 << QStringLiteral("闰冬") << QStringLiteral("初一");
    // The 2034 record cannot say that 1 January lies in a leap month; the end of 2033 does.
    QTest::newRow("leap month across new year")
        << QDate(2034, 1, 1) << -1111 << QStringLiteral("闰冬") << QStringLiteral("十一");
    QTest::newRow("last day of the table")
        << QDate(2050, 12, 31) << 1118 << QStringLiteral("冬月") << QStringLiteral("十八");
    // Outside the table the code is 0 and both texts are empty. QString's comparison treats null
    // and empty as equal, so either passes.
    QTest::newRow("before the table") << QDate(1900, 12, 31) << 0 << QString() << QString();
    QTest::newRow("after the table") << QDate(2051, 1, 1) << 0 << QString() << QString();
}

void TestLunar::knownDates() {
    QFETCH(QDate, date);
    QFETCH(int, code);
    QFETCH(QString, monthText);
    QFETCH(QString, dayText);
    QCOMPARE(LunarDateCode(date), code);
    QCOMPARE(LunarMonthText(date), monthText);
    QCOMPARE(LunarDayText(date), dayText);
}

// A wrong bit, byte order or leap rule in the table shows up as a day that does not follow from the one
// before.
void TestLunar::everyDayFollowsThePreviousOne() {
    const QDate last(2050, 12, 31);
    int previousCode = LunarDateCode(QDate(1901, 1, 1));
    for (QDate date(1901, 1, 2); date <= last; date = date.addDays(1)) {
        const int code = LunarDateCode(date);
        const int day = std::abs(code) % 100;
        // Integer division truncates toward zero, so the leap sign survives: -429 gives month -4,
        // and day 29 through the absolute value above.
        const int month = code / 100;
        const int previousDay = std::abs(previousCode) % 100;
        const int previousMonth = previousCode / 100;
        // Returns the bytes by value; the temporary lives until the end of the check that reads
        // its constData().
        const auto where = [&](const char* what) {
            return QStringLiteral("%1: %2 (code %3 after %4)")
                .arg(date.toString(Qt::ISODate), QLatin1String(what))
                .arg(code)
                .arg(previousCode)
                .toUtf8();
        };

        const bool nextDay = day == previousDay + 1;
        const bool newMonth = day == 1 && (previousDay == 29 || previousDay == 30);
        QVERIFY2(nextDay || newMonth, where("day does not follow the previous one").constData());
        // Months are compared with their sign, so going from 4 to -4 counts as a change and must
        // also fall on day 1.
        QVERIFY2((month != previousMonth) == (day == 1),
                 where("month changes other than on day 1").constData());
        QVERIFY2(std::abs(month) >= 1 && std::abs(month) <= 12, where("month out of range").constData());
        if (day == 1) {
            // A new month is either the next number or the leap month repeating the current one.
            const int following = std::abs(previousMonth) % 12 + 1;
            // The sign is dropped for the successor, so both 4 and -4 lead to 5, and 12 % 12 + 1
            // wraps to 1.
            const bool next = month == following;
            // Requiring a positive previous month stops -4 from being followed by 4 again.
            const bool leap = previousMonth > 0 && month == -previousMonth;
            QVERIFY2(next || leap, where("month does not follow the previous one").constData());
        }
        previousCode = code;
    }
}

void TestLunar::lunarYears_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("animal");

    // January 1901 still belongs to lunar year 1900, so a year below the table's first calendar
    // year is a valid answer.
    QTest::newRow("before the first new year") << QDate(1901, 1, 1) << 1900 << "庚子"
                                               << "鼠";
    QTest::newRow("eve of 1901") << QDate(1901, 2, 18) << 1900 << "庚子"
                                 << "鼠";
    QTest::newRow("new year 1901") << QDate(1901, 2, 19) << 1901 << "辛丑"
                                   << "牛";
    // Names repeat every 60 years and animals every 12; 1984 has the first name, 甲子.
    QTest::newRow("start of a cycle") << QDate(1984, 2, 2) << 1984 << "甲子"
                                      << "鼠";
    QTest::newRow("eve of 2023") << QDate(2023, 1, 21) << 2022 << "壬寅"
                                 << "虎";
    QTest::newRow("new year 2023") << QDate(2023, 1, 22) << 2023 << "癸卯"
                                   << "兔";
    QTest::newRow("national day 2027") << QDate(2027, 10, 1) << 2027 << "丁未"
                                       << "羊";
    QTest::newRow("leap month across new year") << QDate(2034, 1, 1) << 2033 << "癸丑"
                                                << "牛";
    // 66 years after 1984 is position 6 of the next cycle: 庚 and 午, the horse.
    QTest::newRow("last day of the table") << QDate(2050, 12, 31) << 2050 << "庚午"
                                           << "马";
}

void TestLunar::lunarYears() {
    QFETCH(QDate, date);
    QFETCH(int, year);
    QFETCH(QString, name);
    QFETCH(QString, animal);
    QCOMPARE(LunarYear(date), year);
    // The name and animal depend on the lunar year alone, so they take the expected year, already
    // matched against the date above.
    QCOMPARE(StemBranchName(year), name);
    QCOMPARE(ZodiacAnimal(year), animal);
}

// The lunar year moves on by one exactly on 一月初一, never on another day, and not at all outside the table.
void TestLunar::lunarYearTurnsAtEveryNewYear() {
    QCOMPARE(LunarYear(QDate(1900, 12, 31)), 0);
    QCOMPARE(LunarYear(QDate(2051, 1, 1)), 0);
    int previous = LunarYear(QDate(1901, 1, 1));
    for (QDate date(1901, 1, 2); date <= QDate(2050, 12, 31); date = date.addDays(1)) {
        const int year = LunarYear(date);
        // A leap first month would start with -101, which does not match, so it could not turn the
        // year a second time.
        const int expected = LunarDateCode(date) == 101 ? previous + 1 : previous;
        QVERIFY2(year == expected, qPrintable(date.toString(Qt::ISODate)));
        previous = year;
    }
}

// No window or font is used, so a QCoreApplication is enough. The moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLunar)
#include "test_lunar.moc"
