#pragma once

#include <QString>

// Cards are designed with Windows font names ("宋体" above all). A fontconfig file
// beside the program maps them onto installed fonts with the same metrics, so
// that text measured for printing comes out as on Windows. Call before the
// application object is made. Returns false, with a warning, when the file is missing
// or bad, or when it or a file it includes is not a regular file or is too large:
// fontconfig would read such a file without end.
bool installFontAliases(const QString& configFile);
