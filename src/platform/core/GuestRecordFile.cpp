/*
 * Turns guest records into a JSON object and back, and pairs the records read with the names of a
 * list. The object holds one array of guests, each with its name, check mark and an array of
 * cards. Reading is strict: one guest or card without a required member makes the whole file count
 * as damaged, and no partial list is returned. The file ties records to names only by spelling and
 * order, so matchGuestRecords() has to work out which record belongs to which line.
 */
#include "GuestRecordFile.h"

#include "JsonStoreFile.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace {

// Reader and writer share these keys; changing one makes files already written count as damaged or
// lose that value on reading.
const QString EntriesKey = QStringLiteral("guests");
const QString NameKey = QStringLiteral("name");
const QString CheckedKey = QStringLiteral("checked");
const QString CardsKey = QStringLiteral("cards");
const QString TimeKey = QStringLiteral("time");
const QString PrinterKey = QStringLiteral("printer");
const QString JobKey = QStringLiteral("job");
const QString UncertainKey = QStringLiteral("uncertain");
const QString StateKey = QStringLiteral("state");
const QString ReasonKey = QStringLiteral("reason");

struct StateName {
    CardState state;
    const char* name;
};
// Used in both directions. A CardState without a row here would be written with no state and read
// back as Printed.
const StateName StateNames[] = {{CardState::Sent, "sent"},
                                {CardState::Printed, "printed"},
                                {CardState::MayHavePrinted, "uncertain"},
                                {CardState::Failed, "failed"}};

SentCard readCard(const QString& path, const QJsonValue& value) {
    // A value that is no object becomes an empty one here, so the lookups below are harmless
    // before isObject() is tested.
    const QJsonObject card = value.toObject();
    const QDateTime time = QDateTime::fromString(card.value(TimeKey).toString(), Qt::ISODate);
    if (!value.isObject() || !time.isValid() || !card.value(PrinterKey).isString() ||
        !card.value(JobKey).isDouble())
        throwDamagedStore(path, QStringLiteral("有一张请柬缺少时间、打印机或任务号"));
    // A record written before cards had states knows only whether a card may not be on paper.
    CardState state = card.value(UncertainKey).toBool() ? CardState::MayHavePrinted : CardState::Printed;
    // A state, when present, overrides the flag: "failed" beside a true "uncertain" gives Failed.
    // A state that is no string reads as an empty name, matches no row and is refused.
    if (card.contains(StateKey)) {
        const QString name = card.value(StateKey).toString();
        const auto known =
            std::find_if(std::begin(StateNames), std::end(StateNames),
                         [&](const StateName& entry) { return name == QLatin1String(entry.name); });
        if (known == std::end(StateNames))
            throwDamagedStore(path, QStringLiteral("有一张请柬的状态无法识别：") + name);
        state = known->state;
    }
    // toInt() gives 0 for a number that is not whole, such as 12.5. The reason is optional and
    // empty when absent.
    return {time, card.value(PrinterKey).toString(), card.value(JobKey).toInt(), state,
            card.value(ReasonKey).toString()};
}

} // namespace

QList<GuestRecord> readGuestRecordFile(const QString& path) {
    const QJsonObject store = readJsonStore(path);
    // An empty object means no entries; it must be caught before the check for the list, which
    // would call it damaged.
    if (store.isEmpty())
        return {};
    if (!store.value(EntriesKey).isArray())
        throwDamagedStore(path, QStringLiteral("其中没有亲友列表"));
    QList<GuestRecord> entries;
    for (const QJsonValue& value : store.value(EntriesKey).toArray()) {
        const QJsonObject entry = value.toObject();
        if (!value.isObject() || !entry.value(NameKey).isString() || !entry.value(CheckedKey).isBool() ||
            !entry.value(CardsKey).isArray())
            throwDamagedStore(path, QStringLiteral("有一位亲友缺少名字、勾选标记或请柬记录"));
        GuestRecord record{entry.value(NameKey).toString(), entry.value(CheckedKey).toBool(), {}};
        for (const QJsonValue& card : entry.value(CardsKey).toArray())
            record.cards << readCard(path, card);
        entries << record;
    }
    return entries;
}

void writeGuestRecordFile(const QString& path, const QList<GuestRecord>& entries) {
    QJsonArray list;
    for (const GuestRecord& entry : entries) {
        QJsonArray cards;
        for (const SentCard& card : entry.cards) {
            // Qt::ISODate keeps whole seconds only, so a card whose time has milliseconds no
            // longer compares equal after being written and read back.
            QJsonObject object{
                {TimeKey, card.time.toString(Qt::ISODate)}, {PrinterKey, card.printer}, {JobKey, card.job}};
            for (const StateName& state : StateNames)
                if (state.state == card.state)
                    object.insert(StateKey, QLatin1String(state.name));
            // Written beside the state and always in agreement with it; readCard() relies on this
            // flag only where the state is missing.
            if (card.state == CardState::MayHavePrinted)
                object.insert(UncertainKey, true);
            if (!card.reason.isEmpty())
                object.insert(ReasonKey, card.reason);
            cards.append(object);
        }
        list.append(QJsonObject{{NameKey, entry.name}, {CheckedKey, entry.checked}, {CardsKey, cards}});
    }
    writeJsonStore(path, QJsonObject{{EntriesKey, list}});
}

QList<std::optional<GuestRecord>> matchGuestRecords(const QStringList& names,
                                                    const QList<GuestRecord>& entries) {
    QList<std::optional<GuestRecord>> matched;
    // Runs parallel to entries and marks those already given away. For the names A, B, A and the
    // entries A(1), A(2), the first A takes A(1), B gets nullopt and the second A takes A(2).
    QList<bool> taken(entries.size(), false);
    for (const QString& name : names) {
        std::optional<GuestRecord> found;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // Names must be equal exactly, letter case and spaces included.
            if (!taken.at(i) && entries.at(i).name == name) {
                taken[i] = true;
                found = entries.at(i);
                break;
            }
        }
        // Appended whether found or not, so that the result has one element per name and index i
        // belongs to names[i].
        matched << found;
    }
    return matched;
}
