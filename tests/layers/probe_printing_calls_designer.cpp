// The printing front-ends calling into the designer.
#include <QString>

QString pictureFolder();

QString probePrintingCallsDesigner() {
    return pictureFolder();
}
