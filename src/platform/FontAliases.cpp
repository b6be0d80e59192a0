/*
 * Loads an alias file into fontconfig's current configuration, giving false early when the path is
 * no file or no configuration exists.
 */
#include "FontAliases.h"

#include <QFileInfo>
#include <fontconfig/fontconfig.h>

bool installFontAliases(const QString& configFile) {
    if (!QFileInfo(configFile).isFile())
        return false;
    FcConfig* config = FcConfigGetCurrent();
    if (!config)
        return false;
    const QByteArray path = QFile::encodeName(configFile);
    return FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.constData()), FcTrue) == FcTrue;
}
