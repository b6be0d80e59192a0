#pragma once

#include <QString>

// The product configuration of an installation, kept in "Product.ini" beside the
// program. It says which kind of database holds the templates and how to reach
// the template server: section [Database] with Server (a host name, an address or
// the folder of a Unix socket), Port, UserID, Catalog (the database's name) and
// Password. Without the file, the database file is used.
struct ProductConfig {
    bool present = false;
    QString path;
    QString record;             // the product record, fields separated by "|"
    QString sqlServerSignature; // the value of the record's second field that selects SQL Server
    QString databasePassword;
    QString server;
    int port = DefaultPort;
    QString userId;
    QString catalog;
    // A Password is kept in a file that others than its owner may read.
    bool passwordExposed = false;
    // Port holds something other than a port number; the default is used.
    bool portInvalid = false;

    static constexpr int DefaultPort = 5432;

    // True when the record's second field equals the (non-empty) signature.
    bool asksForSqlServer() const;

    static ProductConfig load(const QString& path);
};

inline const QString ProductConfigFileName = QStringLiteral("Product.ini");
