// Selecting, moving, sizing and styling the items of the template.
#include "TfrmModDesign.h"

void TfrmModDesign::connectItemEditing() {
    // The handlers of the item toolbar, the mini toolbar, the picture and the
    // item controls are connected here; none yet.
}

void TfrmModDesign::SelectItemControl(QWidget* Control, bool Entering) {
    if (!DesignSurface || !Entering || Control == SelectedControl)
        return;
    // Filling the toolbars from the item's record comes with the item editing.
    SelectedControl = Control;
    SaveUpToDate = false;
}
