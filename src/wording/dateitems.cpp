/*
 * Turns the texts of date items back into numbers, and spells a weekday the way its item does.
 * dateItemNumber settles the weekday code first, turns away unlisted codes, then tries digits
 * before lunar names. Unreadable text gives nullopt, not 0, because 0 is a number that digits can
 * spell.
 */
#include "dateitems.h"

#include "lunar.h"
#include "numerals.h"

namespace {

// Strips 闰 or 月 and looks up the rest: 冬月 leaves 冬 at index 10, so 11; 闰四 leaves 四 at index 3, so
// -4.
std::optional<int> lunarMonthNumber(const QString& text) {
    const bool leap = text.startsWith(u'闰');
    QString name = leap ? text.mid(1) : text;
    // A leap month is written without 月, an ordinary one with it.
    if (!leap) {
        if (!name.endsWith(u'月'))
            return std::nullopt;
        name.chop(1);
    }
    for (std::size_t i = 0; i < LunarMonthNames.size(); ++i) {
        if (LunarMonthNames[i] == name)
            return leap ? -int(i + 1) : int(i + 1);
    }
    return std::nullopt;
}

std::optional<int> lunarDayNumber(const QString& text) {
    for (std::size_t i = 0; i < LunarDayNames.size(); ++i) {
        if (LunarDayNames[i] == text)
            return int(i + 1);
    }
    return std::nullopt;
}

} // namespace

QString WeekdayText(const QDate& date) {
    const int day = date.dayOfWeek(); // Monday 1 … Sunday 7
    return day == 7 ? QStringLiteral("日") : ToChineseUpperDigits(QString::number(day));
}

std::optional<int> numberFromDigits(const QString& text) {
    // Nine digits reach at most 999999999, which fits a 32-bit int; a tenth could overflow value.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    // Holds the ten numerals in order, so a character's index is its digit: 叁 sits at 3.
    const QString upper = ToChineseUpperDigits(QStringLiteral("0123456789"));
    bool ascii = false;
    bool chinese = false;
    int value = 0;
    for (const QChar ch : text) {
        int digit = -1;
        if (ch >= u'0' && ch <= u'9') {
            digit = ch.unicode() - u'0';
            ascii = true;
        } else if (const qsizetype at = upper.indexOf(ch); at >= 0) {
            digit = int(at);
            chinese = true;
        }
        if (digit < 0 || (ascii && chinese))
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<int> dateItemNumber(const QString& code, const QString& text) {
    if (code == u"XQ") {
        if (text == u"日")
            return 7;
        const std::optional<int> day = text.size() == 1 ? numberFromDigits(text) : std::nullopt;
        // Only the upper-case numeral passes: 叁 gives 3, but an ASCII 3 equals QString::number(3)
        // and is refused. 零 and 柒 fail the range.
        return day && *day >= 1 && *day <= 6 && text != QString::number(*day) ? day : std::nullopt;
    }
    if (!DateItemCodes.contains(code))
        return std::nullopt;
    if (const std::optional<int> number = numberFromDigits(text))
        return number;
    if (code == u"NMOON")
        return lunarMonthNumber(text);
    if (code == u"NDAY")
        return lunarDayNumber(text);
    return std::nullopt;
}
