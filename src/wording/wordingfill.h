#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

// How the wording items are filled when a template opens, and by a wedding date:
// the rules alone, for the main window's controls and the print command's texts.

// Which items a fill writes into.
enum class FillTarget {
    Wording, // an item that holds wording: a single-line edit or a drop-down box
    Edit,    // a single-line edit only
    Combo,   // a drop-down box only
};

// One text an item takes when a template opens.
struct WordingFill {
    QString code;
    QString text;
    FillTarget target;
    bool keepsShown; // written only into an item that shows no text yet
};

// The texts the wording items take when a template opens, in the order they are
// written: the date parts (what was remembered, else today), the remembered
// wording, the fixed words and today's date. remembered(code) gives the wording
// remembered for an item code.
QList<WordingFill> wordingFills(const QDate& today,
                                const std::function<QString(const QString& code)>& remembered);

// A number text as the date switch wants it: as it is, or in upper-case numerals.
QString datePartText(const QString& number, bool upperCase);

// The number list of a date or time item, each entry as the date switch wants it;
// empty for an item without one.
QStringList numberListOf(const QString& code, int thisYear, bool upperCase);

// The list of the weekday item XQ: 壹 … 陆, 日.
QStringList weekdayList();

// The texts one wedding day writes into the date items: the year (YEAR, YEAR1), the
// Gregorian month and day as the date switch wants them, the lunar month and day
// by their names, and the weekday. Empty for a day outside the lunar calendar.
QList<std::pair<QString, QString>> weddingDateTexts(const QDate& date, bool upperCase);
