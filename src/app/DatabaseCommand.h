#pragma once

#include "RawPath.h"

#include <QStringList>

// "qingjian db …": fills the template server that the product configuration
// names. arguments are the program name followed by the words after "db".
// bytes are the command line's bytes, as for runPrintCommand. Returns the exit status.
int runDatabaseCommand(const QStringList& arguments, const ArgumentBytes& bytes = ArgumentBytes());

// The usage text of the database command, for --help.
QString databaseCommandUsage();
