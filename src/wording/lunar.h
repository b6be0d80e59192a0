#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>

// The Chinese lunar calendar for the Gregorian years 1901..2050, read from a table of one record per year.

// The Gregorian years the table covers.
inline constexpr int LunarFirstYear = 1901;
inline constexpr int LunarLastYear = 2050;

// Record of year Y at index Y - 1901; byte 0 is the most significant byte.
extern const std::array<std::uint32_t, 150> LunarYearTable;

// Month names 1..12: 一 .. 十, 冬, 腊.
extern const std::array<QString, 12> LunarMonthNames;
// Day names 1..30: 初一 .. 三十.
extern const std::array<QString, 30> LunarDayNames;

// Day of the Gregorian year, 1 for 1 January.
int DayNumberInYear(const QDate& date);

// month * 100 + day of the lunar date; negative (month * 100 - day, month negated) inside a leap month;
// 0 outside 1901..2050.
int LunarDateCode(const QDate& date);

// 九月, 冬月, 腊月; a leap month as 闰四; empty outside 1901..2050.
QString LunarMonthText(const QDate& date);

// 初一 .. 三十; empty outside 1901..2050.
QString LunarDayText(const QDate& date);

// The lunar year of a date, named by the Gregorian year in which its new year (一月初一) falls: 2022 for
// 2023-01-21, the eve of the new year of 2023; 0 outside 1901..2050.
int LunarYear(const QDate& date);

// The stem-branch (干支) name of a lunar year: 甲子 for 1984, 丁未 for 2027.
QString StemBranchName(int lunarYear);

// The zodiac animal of a lunar year: 鼠 for 1984, 羊 for 2027.
QString ZodiacAnimal(int lunarYear);
