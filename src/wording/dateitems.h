#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The date items of a card read back as numbers, so that what they say can be
// checked: a real date, and the lunar date and weekday of that date.

// The items that together spell the wedding date.
inline const QStringList DateItemCodes{
    QStringLiteral("YEAR"),  QStringLiteral("YEAR1"), QStringLiteral("GMOON"), QStringLiteral("GDAY"),
    QStringLiteral("NMOON"), QStringLiteral("NDAY"),  QStringLiteral("XQ")};

// The number a date item's text spells, as its list and its fill write it:
// - YEAR, YEAR1, GMOON, GDAY: digits (leading zeros allowed) or upper-case numerals;
// - NMOON: as GMOON, or a lunar month name (九月, 冬月, 腊月), a leap month (闰四) as its negative;
// - NDAY: as GDAY, or a lunar day name (初一 … 三十);
// - XQ: 壹 … 陆 for Monday to Saturday, 日 for Sunday (7).
// nullopt for any other text or code.
std::optional<int> dateItemNumber(const QString& code, const QString& text);

// The weekday as the item XQ writes it, always in upper case: 壹 for Monday … 陆
// for Saturday, 日 for Sunday.
QString WeekdayText(const QDate& date);

// Parses the digits of text, ASCII or upper-case numerals, all of one kind; nullopt when it is anything else.
std::optional<int> numberFromDigits(const QString& text);
