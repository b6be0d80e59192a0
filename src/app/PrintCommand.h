#pragma once

#include "RawPath.h"

#include <QStringList>

// "qingjian print …": prints cards without a window, through the same start-up
// as the main window. arguments are the program name followed by the options
// after "print"; bytes the command line's bytes, through which every file name is checked
// (a name holding U+FFFD is refused without them). Returns the exit status.
int runPrintCommand(const QStringList& arguments, const ArgumentBytes& bytes = ArgumentBytes());

// Why output cannot be a PDF the command line writes (its folder is missing or cannot
// be written, it is no regular file, or one of the program's own); empty when it can.
QString pdfOutputProblem(const QString& output);

// The usage text of the print command, for --help.
QString printCommandUsage();
