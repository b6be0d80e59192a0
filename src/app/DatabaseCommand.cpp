/*
 * Fills the template server from the command line, with the sample templates or with the content
 * of a database file. The command's words and options are checked first, then the server settings
 * are read, one named connection is opened, and that connection is handed to the function that
 * fills the database. A wrong command or an unusable configuration travels as UsageError to the
 * catch at the end and gives exit status 2; connection and database failures give 1. The summary
 * goes to stdout, errors and warnings to stderr.
 */
#include "DatabaseCommand.h"

#include "AppState.h"
#include "ProductConfig.h"
#include "ProgramFiles.h"
#include "Query.h"
#include "Schema.h"
#include "ServerDatabase.h"
#include "TDM.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <cstdio>

namespace {

// The command's own connection; the data module's is not made.
const QString CommandConnection = QStringLiteral("qingjian-db");

// Thrown for what the user has to correct in the command or in the product configuration. It is
// kept apart from the database exceptions because it ends in exit status 2, not 1.
struct UsageError {
    QString message;
};

// The converted bytes are a temporary that lives until fprintf returns, so the pointer must not be
// kept beyond this statement.
void say(FILE* stream, const QString& line) {
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
}

// The server of the program folder's product configuration. Throws UsageError.
ServerSettings configuredServer() {
    // The checks below run in order and the first that fails is the one reported. All of them come
    // before a connection is tried.
    const ProductConfig config = ProductConfig::load(programFolder() + ProductConfigFileName);
    if (config.unreadable())
        throw UsageError{QStringLiteral("%1 cannot be read, so the template server is not known: %2")
                             .arg(config.path, config.problem)};
    if (!config.asksForSqlServer())
        throw UsageError{QStringLiteral("%1 does not select the template server: its record's second field "
                                        "must equal SqlServerSignature")
                             .arg(config.path)};
    if (config.passwordExposed)
        throw UsageError{QStringLiteral("%1 keeps a Password that others can read: chmod 600 it, or keep the "
                                        "password in ~/.pgpass")
                             .arg(config.path)};
    if (config.portInvalid)
        throw UsageError{QStringLiteral("%1: Port is not a port number").arg(config.path)};
    // An empty Server becomes "." and an empty Catalog becomes TDM::DatabaseFileName; the other
    // fields pass through as they were read.
    return {config.server.isEmpty() ? QStringLiteral(".") : config.server, config.port, config.userId,
            config.databasePassword, config.catalog.isEmpty() ? TDM::DatabaseFileName : config.catalog};
}

// A database file named on the command line: from the current folder, else the program folder.
QString sourceFile(const QString& name) {
    // An absolute name is returned even when no such file exists, so the program folder is never
    // put in front of it. A relative name found in neither place comes back as a path in the
    // program folder, and the failure shows when the file is used.
    if (QFileInfo::exists(name) || QDir::isAbsolutePath(name))
        return QFileInfo(name).absoluteFilePath();
    return programFolder() + name;
}

// Removes the command's connection when the command ends.
struct CloseConnection {
    // Runs on every way out, including usage errors raised before the connection was added, hence
    // the contains() test. Passing false keeps database() from opening a closed connection just to
    // close it. That handle is a temporary and is gone before removeDatabase(), which must find no
    // handle still in use.
    ~CloseConnection() {
        if (QSqlDatabase::contains(CommandConnection)) {
            QSqlDatabase::database(CommandConnection, false).close();
            QSqlDatabase::removeDatabase(CommandConnection);
        }
    }
};

} // namespace

// The exit statuses told here are the return values of runDatabaseCommand; change both together.
QString databaseCommandUsage() {
    return QStringLiteral(
        "qingjian db init [--home DIR] [--replace]\n"
        "qingjian db copy --from FILE [--home DIR] [--replace]\n"
        "  Fills the template server that Product.ini in the program folder names (section [Database]:\n"
        "  Server, Port, UserID, Catalog; the password from ~/.pgpass, or Password in a Product.ini that\n"
        "  only its owner can read). init makes the tables and puts the sample templates in, with their\n"
        "  pictures from the program folder's Img/. copy copies every template, item, library row and\n"
        "  parameter of the database file FILE, keeping their ids, and the templates' pictures from the\n"
        "  Img/ folder beside FILE. Either is one transaction: it is done whole or not at all. A server\n"
        "  database that already holds templates, or any of the program's tables even without rows, is\n"
        "  refused unless --replace is given, which replaces them. Exit status: 0 when done, 1 when it\n"
        "  failed or was refused, 2 when the command was wrong.");
}

int runDatabaseCommand(const QStringList& arguments, const ArgumentBytes& bytes) {
    QCommandLineParser parser;
    // With this mode "-home DIR" is read as "--home DIR", not as the single letters h, o, m and e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption home(QStringLiteral("home"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption from(QStringLiteral("from"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption replace(QStringLiteral("replace"));
    parser.addOptions({home, from, replace});
    // Declared outside the try block, so that the handle db inside it is destroyed first. Moved
    // below db, this object would remove a connection that still has a handle.
    const CloseConnection closeConnection;
    try {
        // parse() reports an error by returning false, where process() would end the program
        // itself; the message and the status stay in this function's hands.
        if (!parser.parse(arguments))
            throw UsageError{parser.errorText()};
        const QStringList words = parser.positionalArguments();
        // value(0) gives an empty string when there are no words, and the size test then refuses
        // that case as well as extra words.
        const QString action = words.value(0);
        if (words.size() != 1 || (action != QLatin1String("init") && action != QLatin1String("copy")))
            throw UsageError{QStringLiteral("give init or copy")};
        // The two sides must agree. "copy" without --from compares true with false and "init" with
        // --from compares false with true, so both are refused; the inner choice picks the
        // message.
        if ((action == QLatin1String("copy")) != parser.isSet(from))
            throw UsageError{action == QLatin1String("copy") ? QStringLiteral("copy needs --from FILE")
                                                             : QStringLiteral("--from belongs to copy")};
        // A file name that lost bytes in decoding would name another file.
        for (const QString& name : parser.values(from)) {
            // Each --from given is checked, although value() further down takes the last one.
            if (const QString problem = bytes.fileNameProblem(QStringLiteral("from"), name);
                !problem.isEmpty())
                throw UsageError{problem};
        }
        // Set before any database work, so that code reading the shared path finds the program
        // folder.
        SystemInfomation.AppPath = programFolder();
        const ServerSettings server = configuredServer();

        // An empty reason means the connection is open.
        const QString reason = openServerConnection(CommandConnection, server);
        if (!reason.isEmpty()) {
            say(stderr,
                QStringLiteral("qingjian db: cannot connect to %1: %2").arg(server.describe(), reason));
            return 1;
        }
        // The connection is open already, so false asks for the handle without another attempt to
        // open it.
        const QSqlDatabase db = QSqlDatabase::database(CommandConnection, false);
        const ServerFillResult result =
            action == QLatin1String("init")
                ? initServerDatabase(db, parser.isSet(replace), pictureFolder())
                : copyFileDatabase(db, sourceFile(parser.value(from)), parser.isSet(replace));
        // A missing picture is a warning: the fill has succeeded and the exit status stays 0.
        for (const QString& name : result.missingPictures)
            say(stderr,
                QStringLiteral("qingjian db: warning: no picture %1 to store; computers without it in "
                               "their Img/ folder show no card picture")
                    .arg(name));
        // Each arg() fills the lowest marker left. The server's description goes in last, so a
        // "%1" inside it cannot be taken for a marker.
        say(stdout, QStringLiteral("%1: %2 template(s), %3 item(s), %4 library item(s), %5 parameter(s), "
                                   "%6 picture(s) in %7")
                        .arg(action == QLatin1String("init") ? QStringLiteral("initialised")
                                                             : QStringLiteral("copied"))
                        .arg(result.templates)
                        .arg(result.items)
                        .arg(result.libraryItems)
                        .arg(result.parameters)
                        .arg(result.pictures)
                        .arg(server.describe()));
        return 0;
    } catch (const UsageError& error) {
        say(stderr, QStringLiteral("qingjian db: ") + error.message);
        return 2;
    } catch (const UnusableDatabase& error) {
        say(stderr, QStringLiteral("qingjian db: ") + error.reason());
        return 1;
    } catch (const DatabaseError& error) {
        // "Nothing was changed" rests on the fill being one transaction, as the usage text
        // promises; a fill split into several would make this message untrue.
        say(stderr, QStringLiteral("qingjian db: nothing was changed: ") + QString::fromUtf8(error.what()));
        return 1;
    }
}
