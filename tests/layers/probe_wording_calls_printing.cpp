// The wording calling into the printing front-ends.
#include <QString>

double zoomFromText(const QString& title, const QString& text);

double probeWordingCallsPrinting() {
    return zoomFromText(QString(), QString());
}
