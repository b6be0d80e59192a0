#pragma once

#include <QString>

// The product configuration of an installation, kept in "Product.ini" beside the
// program. It says which kind of database holds the templates and how to reach
// the template server: section [Database] with Server (a host name, an address or
// the folder of a Unix socket), Port, UserID, Catalog (the database's name) and
// Password. Without the file, the database file is used.
struct ProductConfig {
    bool present = false; // something is at path (a file, or anything else)
    QString path;
    // Why what is at path cannot be read (not a regular file, too large, unreadable, text that does not
    // decode, a link to nothing); empty when it was read or nothing is there. Then nobody can tell which
    // database the installation uses, and none may be used.
    QString problem;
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
    bool unreadable() const { return !problem.isEmpty(); }

    // The configuration at path. Only a path with no directory entry at all means no configuration;
    // anything there that cannot be read is a problem. Never throws.
    static ProductConfig load(const QString& path);
};

inline const QString ProductConfigFileName = QStringLiteral("Product.ini");
