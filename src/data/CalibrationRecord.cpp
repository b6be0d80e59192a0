/*
 * Reads and writes the calibration sheets as one JSON object under "sheets", keyed by template
 * number. Reading checks the type of each value before a record is built, so a damaged entry
 * throws instead of passing as zeros. Writing reads the whole table first, changes one entry and
 * stores the table again.
 */
#include "CalibrationRecord.h"

#include "JsonStoreFile.h"

#include <QJsonObject>
#include <cmath>

namespace {

const QString SheetsKey = QStringLiteral("sheets");
const QString LeftKey = QStringLiteral("left");
const QString TopKey = QStringLiteral("top");
const QString ZoomKey = QStringLiteral("zoom");
const QString WidthKey = QStringLiteral("width");
const QString HeightKey = QStringLiteral("height");
const QString VersionKey = QStringLiteral("version");
const QString UsedKey = QStringLiteral("used");

// The sheets of every template, by TabID in decimal.
QJsonObject readSheets(const QString& path) {
    const QJsonObject store = readJsonStore(path);
    if (store.isEmpty())
        return {};
    if (!store.value(SheetsKey).isObject())
        throwDamagedStore(path, QStringLiteral("其中没有校准表"));
    return store.value(SheetsKey).toObject();
}

// JSON numbers are doubles here, so wholeness is tested by cutting off the fraction: 12.0 passes,
// 12.5 does not, nor does a missing value.
bool isWhole(const QJsonValue& value) {
    return value.isDouble() && std::trunc(value.toDouble()) == value.toDouble();
}

} // namespace

std::optional<CalibrationSheetRecord> readCalibrationSheet(const QString& folder, int TabID) {
    const QString path = folder + CalibrationRecordFileName;
    const QJsonValue value = readSheets(path).value(QString::number(TabID));
    // Only an absent key means "no sheet". An entry of another type, such as null, becomes an
    // empty object below and fails the first check.
    if (value.isUndefined())
        return std::nullopt;
    const QJsonObject sheet = value.toObject();
    for (const QString& key : {LeftKey, TopKey, VersionKey})
        if (!isWhole(sheet.value(key)))
            throwDamagedStore(path, QStringLiteral("模板 %1 的校准记录缺少整数值“%2”").arg(TabID).arg(key));
    for (const QString& key : {ZoomKey, WidthKey, HeightKey})
        if (!sheet.value(key).isDouble())
            throwDamagedStore(path, QStringLiteral("模板 %1 的校准记录缺少数值“%2”").arg(TabID).arg(key));
    if (!sheet.value(UsedKey).isBool())
        throwDamagedStore(path, QStringLiteral("模板 %1 的校准记录缺少“是否已用”标记").arg(TabID));
    return CalibrationSheetRecord{sheet.value(LeftKey).toInt(),
                                  sheet.value(TopKey).toInt(),
                                  sheet.value(ZoomKey).toDouble(),
                                  QSizeF(sheet.value(WidthKey).toDouble(), sheet.value(HeightKey).toDouble()),
                                  qint64(sheet.value(VersionKey).toDouble()),
                                  sheet.value(UsedKey).toBool()};
}

void recordCalibrationSheet(const QString& folder, int TabID, const CalibrationSheetRecord& sheet) {
    const QString path = folder + CalibrationRecordFileName;
    // Keeps the other templates' sheets. If the record is damaged this throws before anything is
    // written, so the file stays as it is.
    QJsonObject sheets = readSheets(path);
    sheets.insert(QString::number(TabID), QJsonObject{{LeftKey, sheet.Left},
                                                      {TopKey, sheet.Top},
                                                      {ZoomKey, sheet.Zoom},
                                                      {WidthKey, sheet.CardSizeMm.width()},
                                                      {HeightKey, sheet.CardSizeMm.height()},
                                                      {VersionKey, sheet.Version},
                                                      {UsedKey, sheet.Used}});
    writeJsonStore(path, QJsonObject{{SheetsKey, sheets}});
}
