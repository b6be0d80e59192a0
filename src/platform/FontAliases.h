#pragma once

#include <QString>

// Cards are designed with Windows font names ("宋体" above all). A fontconfig file
// beside the program maps them onto installed fonts with the same metrics, so
// that text measured for printing comes out as on Windows. Call before the
// application object is made. Returns false when the file is missing or bad.
bool installFontAliases(const QString& configFile);
