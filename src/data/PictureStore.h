#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QSqlDatabase;

// The templates' background pictures kept in the database (table ModPictures),
// so that on the template server every computer can have them. The picture
// folder "Img/" of each program folder stays what the windows show.

// Whether the connected database is the template server, which keeps the pictures.
bool databaseKeepsPictures();

// A picture name that names a file in the picture folder, and nothing elsewhere.
bool isPlainPictureName(const QString& name);

// The stored picture of that name; nullopt when there is none. Throws DatabaseError.
std::optional<QByteArray> pictureFromDatabase(const QString& name);

// Stores a picture under name, replacing one of that name. Throws DatabaseError.
void savePictureToDatabase(const QSqlDatabase& db, const QString& name, const QByteArray& bytes);
void savePictureToDatabase(const QString& name, const QByteArray& bytes);

// When the database keeps pictures and the picture folder lacks name, writes the
// stored picture there, whole or not at all. Returns whether it wrote one.
// Throws DatabaseError or FileWriteError.
bool fetchMissingPicture(const QString& name);

// The picture file limit: scanned cards are a few megabytes.
inline constexpr qint64 PictureFileLimit = 64 * 1024 * 1024;
