// The platform's GUI part calling into the data layer.
#include <QString>

QString programFolder();

QString probeGuiCallsData() {
    return programFolder();
}
