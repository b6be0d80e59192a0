#pragma once

#include <QString>
#include <QStringList>
#include <array>

// The wording a user types once and finds again at the next start: one key of
// section "QJDATA" of "Setting.ini" per item, in the order they are stored.
enum class WordingKind { Edit, Combo };

struct RememberedWording {
    QString code;
    QString key;
    WordingKind kind;
};

inline const QString WordingSection = QStringLiteral("QJDATA");

inline const std::array<RememberedWording, 13> RememberedItems{{
    {QStringLiteral("YQR"), QStringLiteral("诚邀"), WordingKind::Combo},
    {QStringLiteral("ADDR1"), QStringLiteral("席设"), WordingKind::Edit},
    {QStringLiteral("ADDR1QY"), QStringLiteral("厅/包厢"), WordingKind::Edit},
    {QStringLiteral("XL"), QStringLiteral("新郎"), WordingKind::Edit},
    {QStringLiteral("XN"), QStringLiteral("新娘"), WordingKind::Edit},
    {QStringLiteral("SD"), QStringLiteral("时段"), WordingKind::Combo},
    {QStringLiteral("HOUR"), QStringLiteral("整时"), WordingKind::Combo},
    {QStringLiteral("MINUTE"), QStringLiteral("整分"), WordingKind::Combo},
    {QStringLiteral("ZXYS"), QStringLiteral("举行"), WordingKind::Combo},
    {QStringLiteral("QT1"), QStringLiteral("其他1"), WordingKind::Edit},
    {QStringLiteral("QT2"), QStringLiteral("其他2"), WordingKind::Edit},
    {QStringLiteral("QT3"), QStringLiteral("其他3"), WordingKind::Edit},
    {QStringLiteral("QT4"), QStringLiteral("其他4"), WordingKind::Edit},
}};

// The entries of a number list: "from" to "to" as digits, through textOf.
template <typename TextOf> QStringList numberList(int from, int to, TextOf textOf) {
    QStringList list;
    list.reserve(to - from + 1);
    for (int i = from; i <= to; ++i)
        list << textOf(QString::number(i));
    return list;
}
