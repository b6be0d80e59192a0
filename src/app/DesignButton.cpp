// "设计该样式": the template in use in the designer, and again on the card after a save.
#include "AppState.h"
#include "TfrmMain.h"
#include "TfrmModDesign.h"

#include <QComboBox>

void TfrmMain::btnDesignClick() {
    auto designer = std::make_unique<TfrmModDesign>(this);
    designer->TemplateID = ActiveTemplate.TabID;
    designer->exec();
    const int p = edtModList->currentIndex();
    if (designer->templateSaved() && p >= 0 && p < TemplateIds.size())
        openListedTemplate(p);
}
