#pragma once

#include <QString>

// The product configuration of an installation, kept in "Product.ini" beside the
// program. It says which kind of database holds the templates and carries the
// database password. Without the file, the database file is used.
struct ProductConfig {
    bool present = false;
    QString record;             // the product record, fields separated by "|"
    QString sqlServerSignature; // the value of the record's second field that selects SQL Server
    QString databasePassword;

    // True when the record's second field equals the (non-empty) signature.
    bool asksForSqlServer() const;

    static ProductConfig load(const QString& path);
};

inline const QString ProductConfigFileName = QStringLiteral("Product.ini");
