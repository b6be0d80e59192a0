#pragma once

// The SQL scripts of resources/db, built into the program for `qingjian db init`:
// the server's schema and the sample templates.
extern const char* const ServerSchemaSql;
extern const char* const SeedSql;
