#pragma once

#include <QStringList>

// "qingjian calibrate …": prints a template's calibration sheet, or works out and
// stores its offsets and zoom from what was measured on the sheet, without a window.
// arguments are the program name followed by the options after "calibrate". Returns
// the exit status.
int runCalibrateCommand(const QStringList& arguments);

// The usage text of the calibrate command, for --help.
QString calibrateCommandUsage();
