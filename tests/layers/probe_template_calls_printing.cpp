// The template surface calling into the printing front-ends.
#include <QString>

QString templatePicName(int TabID);

QString probeTemplateCallsPrinting() {
    return templatePicName(1);
}
