#pragma once

#include "RawPath.h"

#include <QStringList>

// "qingjian calibrate …": prints a template's calibration sheet, or works out and
// stores its offsets and zoom from what was measured on the sheet, without a window.
// arguments are the program name followed by the options after "calibrate". Returns
// the exit status. bytes are the command line's bytes, as for runPrintCommand.
int runCalibrateCommand(const QStringList& arguments, const ArgumentBytes& bytes = ArgumentBytes());

// The usage text of the calibrate command, for --help.
QString calibrateCommandUsage();
