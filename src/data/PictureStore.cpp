/*
 * Moves background pictures between the ModPictures table and the picture folder. Fetching goes
 * from the cheap checks to the query: the server must be connected, the name plain and its place
 * in the folder free before the database is asked.
 */
#include "PictureStore.h"

#include "AppState.h"
#include "ProgramFiles.h"
#include "Query.h"
#include "RegularFile.h"
#include "SqlDialect.h"
#include "TDM.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>

namespace {

QSqlDatabase programConnection() {
    // The false keeps Qt from opening a closed connection just because it was looked up.
    return QSqlDatabase::database(TDM::ConnectionName, false);
}

} // namespace

bool databaseKeepsPictures() {
    const QSqlDatabase db = programConnection();
    return db.isOpen() && engineOf(db) == Engine::Server;
}

// The name is appended to the folder path, so "a.jpg" passes while "../a.jpg" and "Img/a.jpg" do
// not.
bool isPlainPictureName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

std::optional<QByteArray> pictureFromDatabase(const QString& name) {
    Query query;
    query.Open(QStringLiteral("select Picture from ModPictures where PicName=?"), {name});
    if (query.Eof())
        return std::nullopt;
    return query.Field(0).toByteArray();
}

void savePictureToDatabase(const QSqlDatabase& db, const QString& name, const QByteArray& bytes) {
    // One statement both inserts and replaces, so no separate check for an existing row is needed.
    executeStatement(db,
                     QStringLiteral("INSERT INTO ModPictures (PicName, Picture) VALUES (?, ?) "
                                    "ON CONFLICT (PicName) DO UPDATE SET Picture = excluded.Picture"),
                     {name, bytes});
}

void savePictureToDatabase(const QString& name, const QByteArray& bytes) {
    savePictureToDatabase(programConnection(), name, bytes);
}

bool fetchMissingPicture(const QString& name) {
    if (!databaseKeepsPictures() || !isPlainPictureName(name))
        return false;
    const QString folder = pictureFolder();
    const QFileInfo there(folder + name);
    // exists() follows links and is false for a dangling one; the second test leaves such a link
    // alone too.
    if (there.exists() || there.isSymLink())
        return false;
    const std::optional<QByteArray> bytes = pictureFromDatabase(name);
    if (!bytes)
        return false;
    if (!QDir().mkpath(folder))
        throw FileWriteError(QStringLiteral("%1: 无法创建文件夹").arg(folder).toStdString());
    writeFileAtomically(folder + name, *bytes);
    return true;
}
