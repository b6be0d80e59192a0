#pragma once

// The functions of libqj_zip.so (ZipLibrary.cpp), found by their C names when
// ZipArchive first needs them.
#include <QByteArray>
#include <QString>

inline constexpr char ZipLibraryName[] = "libqj_zip.so";

extern "C" {
// The archive in bytes (which must outlive it), or nullptr when bytes is no zip archive.
void* qjZipOpen(const QByteArray* bytes);
void qjZipClose(void* zip);
// Reads a part into content; answers a value of ZipArchive::Part.
int qjZipRead(void* zip, const QString* name, qint64 limit, QByteArray* content);
// Sets name to a name (letter case ignored) that two entries of the archive have; leaves it when none.
void qjZipNameHeldTwice(void* zip, QString* name);
}
