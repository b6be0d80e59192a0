#pragma once

#include "Query.h"
#include "ServerDatabase.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

struct ProductConfig;
// The data module: the one database connection of the program, the scratch
// query, and the routines every window uses to query and to tell or ask the user.
class TDM : public QObject {
    Q_OBJECT
public:
    static inline const QString ConnectionName = QStringLiteral("qingjian");
    static inline const QString DatabaseFileName = QStringLiteral("Tolvane.dll");
    static inline const QString ConnectFailedText =
        QStringLiteral("数据库连接失败，请检查数据库设置是否正确！");
    static inline const QString PasswordExposedText =
        QStringLiteral("产品配置文件中保存了数据库密码，但其他用户也能读取该文件，程序拒绝使用。\r"
                       "请执行 chmod 600 修改该文件的权限，或把密码移到 ~/.pgpass 中：\r");
    static inline const QString PortInvalidText = QStringLiteral("产品配置文件中的 Port 不是端口号：");
    static inline const QString ProductConfigUnreadableText =
        QStringLiteral("产品配置文件无法读取，不能确定该使用哪个数据库，程序不会改用本机的数据库文件。\r"
                       "请修复或删除该文件：\r");

    TDM();
    ~TDM() override;

    // Opens the template database. Blank arguments take ".", "sa" and "KDData".
    // With SqlServerMode set it is the template server (see ServerSettings for how
    // the four values map onto its login; the port is set before): the database
    // named Database. Otherwise the database file is Database in the program folder
    // (an absolute Database is used as given). The database is checked (locks,
    // damage, tables and columns, schema version) and an older schema is brought up
    // to date unless it cannot be written; such a database still opens for reading.
    // On failure the user is told why, with the server's reason, and the program is
    // asked to end (TerminateRequested); it never falls back to the file.
    // Returns whether the connection is open.
    bool ConnectDatabase(QString Server, QString UserID, QString Password, QString Database);
    // The start-up connection as the product configuration says: it sets
    // SqlServerMode first, then connects to the template server named in its
    // [Database] section (Catalog "Tolvane.dll" unless given), or to the database
    // file "Tolvane.dll". A configuration that is there but cannot be read, or
    // that keeps a password where others can read it, is refused like a failed
    // connection: nothing is connected, not even the database file.
    bool ConnectConfigured(const ProductConfig& config);
    void setServerPort(int port) { serverPort = port; }
    bool Connected() const;
    bool TerminateRequested() const { return terminateRequested; }
    // The database file the last connection used; on the server, where the
    // templates are (no password).
    QString DatabasePath() const { return databasePath; }
    // Why the last connection failed, in the user's words; empty after a success.
    QString ConnectFailureReason() const { return connectFailureReason; }
    // The connected database cannot be written (read-only file or folder): it
    // serves for showing and printing, and every write fails with an error.
    bool ReadOnly() const { return readOnly; }
    // Makes the next connections read-only whether or not the file could be
    // written: for runs that only read, such as printing from the command line,
    // which must leave the database as they found it (no schema update).
    void setOpenReadOnly(bool only) { openReadOnly = only; }

    // On the template server: opens the connection again when it was lost (the
    // server restarted, or ended it), with the same bounded wait as at the start,
    // and checks its tables again. False when the server cannot be reached, or was
    // never connected; ServerUnreachableText() says so. The database file is
    // never opened anew: true when it is open.
    bool RestoreConnection();
    // "无法连接模板服务器 HOST:PORT，…": the server cannot be reached.
    QString ServerUnreachableText() const;
    // The connection went while a change was being written: nothing of it was stored.
    QString ConnectionLostText() const;

    // Runs a SELECT on Query and leaves it open. Never throws for a failing
    // statement: its message, with the statement, goes to ErrorText (empty on
    // success) and to the log, and the query stays closed.
    void OpenQuery(const QString& SQL, Query& Query, QString& ErrorText);
    // Runs a SELECT on qryTemp, with values bound to its '?' placeholders. A
    // failure leaves qryTemp closed; it is logged and not passed on.
    void RunTempQuery(const QString& SQL, const QVariantList& values = {});

    // An expression for Column's value, or Default when it is null, in the
    // dialect of the database in use.
    QString NullDefaultExpr(const QString& Column, const QString& Default, bool Quote) const;

    // A named parameter of table CSB: Kind 0 reads csText (default TextDefault),
    // Kind 1 csValue, others csBZ (default ValueDefault). Database errors propagate.
    QVariant ReadParameter(int Tag, const QString& Name, const QVariant& TextDefault,
                           const QVariant& ValueDefault, int Kind);

    // Kind 0 information, 1 warning, 2 error, 3 question; true for OK or Yes. Any
    // other kind shows nothing and gives false.
    bool ShowMessageBox(const QString& Message, int Kind);

    // The current date and time, keeping of the time only the fields timeFormat
    // names (empty: "hh:mm:ss"). In SQL Server mode the server's clock is asked.
    QDateTime CurrentDateTime(const QString& timeFormat);

    Query qryTemp;

private:
    // Opens and checks the database file; the reason why it cannot be used, or empty.
    QString openFileDatabase(const QString& path);
    // Opens and checks the server's database; the reason, or empty.
    QString openServerDatabase(const QString& server, const QString& userId, const QString& password,
                               const QString& catalog);
    void refuseConnection(const QString& text);
    void requestTerminate();

    // The server of the last successful connection, with its password, for
    // RestoreConnection; restorable once it was connected.
    ServerSettings lastServer;
    bool restorable = false;
    bool restoring = false;

    bool terminateRequested = false;
    bool readOnly = false;
    bool openReadOnly = false;
    int serverPort = 5432;
    QString databasePath;
    QString connectFailureReason;
};

// The one data module, made by the program entry before the main window.
inline TDM* DM = nullptr;
