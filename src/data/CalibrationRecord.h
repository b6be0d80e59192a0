#pragma once

#include <QSizeF>
#include <QString>
#include <optional>

// The calibration sheets of the program folder's templates, kept in "Calibration.json": for each
// template the last sheet printed, with the values it was printed with, the template's version then,
// and whether a measurement of it has been stored. A measurement is worked out from the values of its
// own sheet, and is stored once, only while the template is still at the sheet's version.

inline const QString CalibrationRecordFileName = QStringLiteral("Calibration.json");

// One sheet as it was printed.
struct CalibrationSheetRecord {
    int Left = 0; // offsets, print units
    int Top = 0;
    double Zoom = 0.0;
    QSizeF CardSizeMm;
    qint64 Version = 0; // the template's when the sheet was printed
    bool Used = false;  // a measurement of it has been stored

    bool operator==(const CalibrationSheetRecord&) const = default;
};

// The last sheet printed for template TabID, from the record in folder (ending in '/'); nullopt when
// none was. Throws std::runtime_error naming the file when the record cannot be read or is damaged.
std::optional<CalibrationSheetRecord> readCalibrationSheet(const QString& folder, int TabID);

// Keeps sheet as template TabID's, in place of the one before; the record is replaced whole. Throws
// std::runtime_error naming the file when it cannot be written; the record is then as it was.
void recordCalibrationSheet(const QString& folder, int TabID, const CalibrationSheetRecord& sheet);
