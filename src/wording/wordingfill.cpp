/*
 * Works out the texts for the wording items without touching a control. wordingFills builds the
 * list for an opening template, asking the remembered callback for each item that can be
 * remembered and falling back to today or a fixed word for some of them. weddingDateTexts instead
 * derives the date items from a single day, so that they agree with each other. Number lists and
 * Gregorian wedding parts both go through datePartText, which gives them the same spelling.
 */
#include "wordingfill.h"

#include "dateitems.h"
#include "lunar.h"
#include "numerals.h"
#include "vocabulary.h"

QList<WordingFill> wordingFills(const QDate& today,
                                const std::function<QString(const QString& code)>& remembered) {
    const QString yyyy = today.toString(QStringLiteral("yyyy"));
    // MM and dd pad to two digits, so 5 March gives 03 and 05, whereas the number lists and
    // weddingDateTexts write 3 and 5.
    const QString mm = today.toString(QStringLiteral("MM"));
    const QString dd = today.toString(QStringLiteral("dd"));
    QList<WordingFill> fills;

    // The date items keep what they show (a date typed or chosen stays whole when another template
    // opens), else what was remembered, else today.
    for (const auto& [code, todays] :
         {std::pair{QStringLiteral("YEAR"), yyyy}, std::pair{QStringLiteral("YEAR1"), yyyy},
          std::pair{QStringLiteral("GMOON"), mm}, std::pair{QStringLiteral("GDAY"), dd},
          std::pair{QStringLiteral("NMOON"), LunarMonthText(today)},
          std::pair{QStringLiteral("NDAY"), LunarDayText(today)},
          std::pair{QStringLiteral("XQ"), WeekdayText(today)}}) {
        QString text = remembered(code);
        // Earlier runs spelt the twelfth lunar month wrongly.
        if (code == QLatin1String("NMOON"))
            text.replace(QStringLiteral("蜡"), QStringLiteral("腊"));
        // An empty remembered text counts as nothing remembered. The lunar texts of today are
        // themselves empty outside 1901..2050, so the fill can still be empty.
        fills.append({code, text.isEmpty() ? todays : text, FillTarget::Wording, true});
    }
    fills.append({QStringLiteral("YQR"), remembered(QStringLiteral("YQR")), FillTarget::Combo, true});
    for (const QString& code :
         {QStringLiteral("ADDR1"), QStringLiteral("ADDR1QY"), QStringLiteral("XL"), QStringLiteral("XN")})
        fills.append({code, remembered(code), FillTarget::Edit, true});
    // Unlike the fills above, these do not keep what the item shows. An entry is added even when
    // nothing is remembered, with whatever text the callback gave.
    for (const QString& code : {QStringLiteral("SD"), QStringLiteral("HOUR"), QStringLiteral("MINUTE")})
        fills.append({code, remembered(code), FillTarget::Combo, false});
    const QString verb = remembered(QStringLiteral("ZXYS"));
    fills.append(
        {QStringLiteral("ZXYS"), verb.isEmpty() ? QStringLiteral("举行") : verb, FillTarget::Combo, true});
    for (int i = 1; i <= 4; ++i) {
        const QString code = QStringLiteral("QT%1").arg(i);
        fills.append({code, remembered(code), FillTarget::Edit, true});
    }
    for (const auto& [code, word] : {std::pair{QStringLiteral("XIE"), QStringLiteral("携")},
                                     std::pair{QStringLiteral("YUE"), QStringLiteral("月")},
                                     std::pair{QStringLiteral("RI"), QStringLiteral("日")},
                                     std::pair{QStringLiteral("DIAN"), QStringLiteral("点")},
                                     std::pair{QStringLiteral("FEN"), QStringLiteral("分")}})
        fills.append({code, word, FillTarget::Edit, true});
    // Today's own date ignores the remembered wording and does not yield to a shown text, so a
    // date left from an earlier day is not kept.
    for (const auto& [code, text] :
         {std::pair{QStringLiteral("YEAR0"), yyyy}, std::pair{QStringLiteral("MOON0"), mm},
          std::pair{QStringLiteral("DAY0"), dd}})
        fills.append({code, text, FillTarget::Wording, false});
    return fills;
}

QString datePartText(const QString& number, bool upperCase) {
    return upperCase ? ToChineseUpperDigits(number) : number;
}

// The table's range decides the entries: YEAR holds 0 to 12 counted from this year, so 2026 gives
// 2026 to 2038. A code missing from the table, or one with an empty range such as XQ, gives an
// empty list.
QStringList numberListOf(const QString& code, int thisYear, bool upperCase) {
    const WordingItem* entry = wordingItem(code);
    if (!entry || entry->list.isEmpty())
        return {};
    return numberList(entry->list.first(thisYear), entry->list.last(thisYear),
                      [upperCase](const QString& n) { return datePartText(n, upperCase); });
}

QStringList weekdayList() {
    // Stops at 6 because Sunday is written 日, not 柒; the entries must match what WeekdayText
    // writes.
    QStringList days = numberList(1, 6, ToChineseUpperDigits);
    days << QStringLiteral("日");
    return days;
}

QList<std::pair<QString, QString>> weddingDateTexts(const QDate& date, bool upperCase) {
    // Checked before anything is built, so a caller gets all seven texts or none, never Gregorian
    // parts beside empty lunar ones.
    if (LunarDateCode(date) == 0)
        return {};
    // The Gregorian parts as their lists spell them, so they follow the date switch; the lunar parts by their
    // names, as the fill writes them, which keep a leap month; the weekday as always in upper case.
    const QString year = datePartText(QString::number(date.year()), upperCase);
    return {{QStringLiteral("YEAR"), year},
            {QStringLiteral("YEAR1"), year},
            {QStringLiteral("GMOON"), datePartText(QString::number(date.month()), upperCase)},
            {QStringLiteral("GDAY"), datePartText(QString::number(date.day()), upperCase)},
            {QStringLiteral("NMOON"), LunarMonthText(date)},
            {QStringLiteral("NDAY"), LunarDayText(date)},
            {QStringLiteral("XQ"), WeekdayText(date)}};
}
