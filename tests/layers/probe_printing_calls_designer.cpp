// The printing front-ends calling into the designer.
#include <QString>

QString pictureDialogFilter();

QString probePrintingCallsDesigner() {
    return pictureDialogFilter();
}
