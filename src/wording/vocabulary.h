#pragma once

#include <QString>
#include <QStringList>
#include <array>

// The wording items of the main window in one table: each item code with the kind
// of control its wording needs, the key of "QJDATA" under which it is remembered
// between runs, and the number list a date or time item offers.

enum class WordingKind { Edit, Combo };

// The entries "from" to "to" of a number list; when fromThisYear, both count from
// the current year. Empty when to < from.
struct NumberRange {
    int from = 0;
    int to = -1;
    bool fromThisYear = false;

    bool isEmpty() const { return to < from; }
    int first(int thisYear) const { return fromThisYear ? thisYear + from : from; }
    int last(int thisYear) const { return fromThisYear ? thisYear + to : to; }
};

struct WordingItem {
    QString code;
    WordingKind kind;
    QString key;      // remembered under this key; empty: not remembered
    NumberRange list; // the number list; empty: none
};

// Remembered items come in the order they are stored at close.
inline const std::array<WordingItem, 20> WordingItems{{
    // The wedding date is remembered like the rest of the wording: a card printed the next day must
    // carry the same day.
    {QStringLiteral("YEAR"), WordingKind::Combo, QStringLiteral("婚期年"), {0, 12, true}},
    {QStringLiteral("YEAR1"), WordingKind::Combo, QStringLiteral("婚期年2"), {0, 12, true}},
    {QStringLiteral("GMOON"), WordingKind::Combo, QStringLiteral("婚期月"), {1, 12}},
    {QStringLiteral("GDAY"), WordingKind::Combo, QStringLiteral("婚期日"), {1, 31}},
    {QStringLiteral("NMOON"), WordingKind::Combo, QStringLiteral("婚期农历月"), {1, 12}},
    {QStringLiteral("NDAY"), WordingKind::Combo, QStringLiteral("婚期农历日"), {1, 30}},
    {QStringLiteral("XQ"), WordingKind::Combo, QStringLiteral("婚期星期"), {}},
    {QStringLiteral("YQR"), WordingKind::Combo, QStringLiteral("诚邀"), {}},
    {QStringLiteral("ADDR1"), WordingKind::Edit, QStringLiteral("席设"), {}},
    {QStringLiteral("ADDR1QY"), WordingKind::Edit, QStringLiteral("厅/包厢"), {}},
    {QStringLiteral("XL"), WordingKind::Edit, QStringLiteral("新郎"), {}},
    {QStringLiteral("XN"), WordingKind::Edit, QStringLiteral("新娘"), {}},
    {QStringLiteral("SD"), WordingKind::Combo, QStringLiteral("时段"), {}},
    {QStringLiteral("HOUR"), WordingKind::Combo, QStringLiteral("整时"), {1, 24}},
    {QStringLiteral("MINUTE"), WordingKind::Combo, QStringLiteral("整分"), {0, 59}},
    {QStringLiteral("ZXYS"), WordingKind::Combo, QStringLiteral("举行"), {}},
    {QStringLiteral("QT1"), WordingKind::Edit, QStringLiteral("其他1"), {}},
    {QStringLiteral("QT2"), WordingKind::Edit, QStringLiteral("其他2"), {}},
    {QStringLiteral("QT3"), WordingKind::Edit, QStringLiteral("其他3"), {}},
    {QStringLiteral("QT4"), WordingKind::Edit, QStringLiteral("其他4"), {}},
}};

// The table entry of a code (exact), or nullptr.
inline const WordingItem* wordingItem(const QString& code) {
    for (const WordingItem& item : WordingItems) {
        if (item.code == code)
            return &item;
    }
    return nullptr;
}

// The entries of a number list: "from" to "to" as digits, each spelled by spell.
template <typename Spell> QStringList numberList(int from, int to, Spell spell) {
    QStringList list;
    list.reserve(to - from + 1);
    for (int i = from; i <= to; ++i)
        list << spell(QString::number(i));
    return list;
}
