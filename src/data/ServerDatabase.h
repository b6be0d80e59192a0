#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

// The template server: PostgreSQL, reached through Qt's QPSQL driver. The four
// values of the data module's connection map onto the server's login: Server is
// the host (a name, an address, or the folder of a Unix socket; "." is this
// computer's default socket), UserID the login role, Password its password (blank:
// PostgreSQL's own password file, ~/.pgpass or PGPASSFILE, is used), Database the
// database's name. The port comes from the product configuration.
struct ServerSettings {
    QString server;
    int port = 5432;
    QString userId;
    QString password;
    QString catalog;

    // Where the templates are, for messages: never the password.
    QString describe() const;
    // The server as HOST:PORT (the socket's folder for a socket on this computer).
    QString address() const;
};

// The program's words for a server that cannot be reached.
QString serverUnreachableText(const ServerSettings& settings);

// The server connection db was lost (the server ended it, or went away): every
// statement on it fails until it is opened again. False for a database file.
bool serverConnectionLost(const QSqlDatabase& db);

// Opens (or reopens) the connection called connectionName to the server. Returns
// why it failed, in the server's words, or empty. The connection has no
// transaction open and reads and writes UTF-8.
QString openServerConnection(const QString& connectionName, const ServerSettings& settings);

// The statements of an SQL script, one by one: split at ';' outside literals,
// quoted names and comments.
QStringList splitSqlScript(const QString& script);

// What `qingjian db init` and `qingjian db copy` did.
struct ServerFillResult {
    int templates = 0;
    int items = 0;
    int libraryItems = 0;
    int parameters = 0;
    int pictures = 0;
    QStringList missingPictures; // named by templates, found neither in the source nor in its folder
};

// A server database that already holds the program's tables (templates, or only
// empty tables) is refused unless replace is set; it is then emptied of them
// first. Both run in one
// transaction: on any failure nothing is changed. Throw DatabaseError (the
// refusal is an UnusableDatabase whose reason says --replace).

// Makes the template tables with their version and puts the sample templates in,
// with the pictures that pictureFolder holds for them.
ServerFillResult initServerDatabase(const QSqlDatabase& db, bool replace, const QString& pictureFolder);

// Copies every template, item, library row and parameter of a database file to
// the server, keeping their TabIDs and ids, and the pictures of its templates:
// those the file keeps, else those in the "Img/" folder beside it.
ServerFillResult copyFileDatabase(const QSqlDatabase& db, const QString& file, bool replace);

// The refusal of a server database that holds templates, with the count.
QString serverHoldsTemplatesText(int templates);
// The refusal of a server database that holds the program's tables but no
// templates, naming the tables.
QString serverHoldsTablesText(const QStringList& tables);
