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
// Opens a part of the archive for reading as it unzips (one part of an archive at a time); sets part to
// a value of ZipArchive::Part, and size to the size the archive's directory gives. nullptr unless the
// part is Read.
void* qjZipOpenPart(void* zip, const QString* name, qint64 limit, int* part, qint64* size);
// Unzips up to size bytes of the part into data: the count, 0 at the end; -1 when the part turns out too
// large or broken, and part says which (a value of ZipArchive::Part, Read while all is well). At the end
// the part's checksum has been checked.
qint64 qjZipReadPart(void* part, char* data, qint64 size, int* state);
void qjZipClosePart(void* part);
// Sets name to a name (letter case ignored) that two entries of the archive have; leaves it when none.
void qjZipNameHeldTwice(void* zip, QString* name);
}
