#pragma once

#include <QStringList>

// "qingjian db …": fills the template server that the product configuration
// names. arguments are the program name followed by the words after "db".
// Returns the exit status.
int runDatabaseCommand(const QStringList& arguments);

// The usage text of the database command, for --help.
QString databaseCommandUsage();
