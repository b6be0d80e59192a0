#pragma once

#include <QString>

// Cards are designed with Windows font names ("宋体" above all). A fontconfig file
// beside the program maps them onto installed fonts with the same metrics, so
// that text measured for printing comes out as on Windows. Call before the
// application object is made. Returns false, with a warning, when the file is missing
// or bad, or when it or a file it includes is not a regular file or is too large:
// fontconfig would read such a file without end.
bool installFontAliases(const QString& configFile);

// The installed family that fontconfig's aliases put first for FAMILY ("宋体" gives
// "AR PL UMing CN"), when Qt knows no family of that name; FAMILY itself otherwise,
// and when no alias names a family Qt knows. Qt would come to the same face, but by
// sorting every installed font each time it first makes a font of the name. The
// answers are kept for the process; call from the thread that prints.
QString installedFamily(const QString& family);
