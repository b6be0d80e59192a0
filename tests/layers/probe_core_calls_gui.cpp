// The platform's Core part calling into its GUI part (the fonts).
#include <QString>

bool installFontAliases(const QString& configFile);

bool probeCoreCallsGui() {
    return installFontAliases(QString());
}
