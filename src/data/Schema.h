#pragma once

class QSqlDatabase;

// The schema version this program writes (PRAGMA user_version).
inline constexpr int CurrentSchemaVersion = 1;

// Checks that the connection holds a template database and brings an older one up
// to CurrentSchemaVersion, one step at a time, each step in a transaction. Steps
// only add; they never drop user data. Throws DatabaseError.
void checkAndMigrateSchema(QSqlDatabase& db);
