#pragma once

#include <QString>
#include <libpq-fe.h>

// The functions of libpq the program calls itself on a connection of Qt's PostgreSQL driver. The program
// does not link libpq: the driver brings it along in server mode, and a run on a database file never
// loads it.
struct PostgresLibrary {
    decltype(&::PQstatus) PQstatus = nullptr;
    decltype(&::PQtransactionStatus) PQtransactionStatus = nullptr;
    // For giving up a statement the server does not answer (ServerWatchdog.h).
    decltype(&::PQsocket) PQsocket = nullptr;
    decltype(&::PQgetCancel) PQgetCancel = nullptr;
    decltype(&::PQcancel) PQcancel = nullptr;
    decltype(&::PQfreeCancel) PQfreeCancel = nullptr;
};

// The PostgreSQL client library, opened on the first call; nullptr when it is not installed.
const PostgresLibrary* loadPostgresLibrary();

// The program's words for a missing client library.
QString postgresLibraryMissingText();
