#pragma once

#include <QStringList>

// "qingjian print …": prints cards without a window, through the same start-up
// as the main window. arguments are the program name followed by the options
// after "print". Returns the exit status.
int runPrintCommand(const QStringList& arguments);

// The usage text of the print command, for --help.
QString printCommandUsage();
