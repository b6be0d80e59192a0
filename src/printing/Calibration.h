#pragma once

#include "CalibrationRecord.h"

#include <QPageLayout>
#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>

// Finding a printer's offsets and zoom from one sheet of plain paper instead of
// spoilt cards. The sheet carries two crosses drawn where texts would be drawn:
// A 20 mm right of and below the card's top-left corner, B 20 mm left of and above
// its bottom-right corner. The user measures where their centres landed, from the
// paper's left and top edges, and the new offsets and zoom follow.
//
// The printer is taken to shift everything by a fixed amount and to scale it by a
// fixed factor: a text whose print position is p lands at s × ((p + offset) × u + c)
// + a millimetres, u being the print unit at the zoom, c the renderer's own shift
// of texts to the right (two average widths, nothing downwards), s and a what the
// sheet measures.
//
// The zoom is worked out to one decimal and the offsets to whole units, and what they cannot
// make exact is spread evenly over both crosses, around the card's centre.

// How far the crosses lie inside the card's corners, in millimetres.
inline constexpr double CalibrationMarginMm = 20.0;

// The print values of a template: whole-number offsets, and a zoom that a calibration works
// out to one decimal.
struct PrintSettings {
    int Left = 0;
    int Top = 0;
    double Zoom = 0.0;
};

struct CalibrationCross {
    QPoint units;   // its print position, before the offsets are added
    QPointF wanted; // where its centre belongs, in millimetres from the card's corner
};

struct CalibrationSheet {
    CalibrationCross A;
    CalibrationCross B;
    QPointF textShiftMm; // c above, across and down
};

// Where the crosses go on a card of cardMm, so that at the zoom and with offsets 0
// an exact printer puts their centres where they belong. screenDpi and the text
// shift are the renderer's (see printUnitMm).
CalibrationSheet calibrationSheet(QSizeF cardMm, double zoom, double screenDpi, QPointF textShiftMm);

struct Calibration {
    PrintSettings settings;
    // Where the crosses' centres will land with the new settings, less where they
    // belong, in millimetres: what the whole-number offsets and the zoom's one decimal
    // leave, about as much at A as at B.
    QPointF errorA;
    QPointF errorB;
    // The printer's scale as measured (1 = exact) and what is left of it with the
    // new zoom, as a fraction (0.004 = 0.4 % too large).
    double measuredScale = 1.0;
    double scaleLeft = 0.0;
};

// The settings that put the crosses where they belong, from the positions measured
// on a sheet printed with `printed`. nullopt, with `problem` set to a message in the
// user's words, when the measurements cannot be a sheet's: B not right of and below A,
// a scale off by more than a fifth, or settings outside their limits.
std::optional<Calibration> calibrate(const CalibrationSheet& sheet, const PrintSettings& printed,
                                     QPointF measuredA, QPointF measuredB, double screenDpi,
                                     QString* problem = nullptr);

// Where a cross lands with the given settings on a printer of that shift and scale,
// in millimetres from the paper's corner: the model above, for tests and for the
// errors of calibrate().
QPointF calibrationLanding(const CalibrationCross& cross, const CalibrationSheet& sheet,
                           const PrintSettings& settings, double screenDpi, double scale, QPointF shift);

class PrintDevice;
struct CardPlacement;

// The sheet of a card printed with the placement (its size and zoom), as this
// program's renderer draws texts on this screen.
CalibrationSheet calibrationSheetFor(const CardPlacement& placement);

// Prints the sheet of the placement on the printer: the crosses with the placement's
// offsets and zoom, their captions, the millimetre scales, and a line with the offsets,
// the zoom and the template's version the sheet is printed with. Throws PrintError.
void printCalibrationSheet(PrintDevice& printer, QPageLayout::Orientation orientation,
                           const CardPlacement& placement, qint64 version);

// The print values a card prints with at the placement.
PrintSettings printSettingsOf(const CardPlacement& placement);

// The record of a sheet printed with the placement while the template was at version,
// and the placement a recorded sheet was printed with.
CalibrationSheetRecord calibrationSheetRecord(const CardPlacement& placement, qint64 version);
CardPlacement placementOf(const CalibrationSheetRecord& sheet);

// Works out new settings from the four measurements (XA, YA, XB, YB, millimetres
// from the paper's left and top edges) of the sheet printed with the placement.
// nullopt with `problem` set, as calibrate() does.
std::optional<Calibration> calibrateSheet(const CardPlacement& placement, const double (&measured)[4],
                                          QString* problem);

// Stores settings as template TabID's offsets and zoom in one transaction, over the version
// its sheet was printed at, and returns the template's new version. Throws TemplateChanged
// when the template was written since, DatabaseError when it cannot be written.
qint64 storeCalibration(int TabID, qint64 sheetVersion, const PrintSettings& settings);

// The old and new settings, what error is left at the crosses in millimetres, and a
// scale error the zoom's one decimal leaves, in the user's words, one per line.
QString calibrationReport(const PrintSettings& old, const Calibration& result);

// One print unit at the zoom, in millimetres: what one step of the offset boxes moves
// the print by.
double offsetStepMm(double zoom, double screenDpi);
