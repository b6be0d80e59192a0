// "新建样式": the new template opens on the card and in the designer.
#include "TemplateCreation.h"
#include "TfrmMain.h"

#include <QComboBox>
#include <QSignalBlocker>

void TfrmMain::btnNewTemplateClick() {
    const std::optional<int> TabID = TemplateCreation().run();
    if (!TabID)
        return;
    // The new template in the list, on the card and in the designer.
    LoadTemplateList();
    const int p = int(TemplateIds.indexOf(*TabID));
    if (p < 0)
        return;
    {
        const QSignalBlocker blocker(edtModList);
        edtModList->setCurrentIndex(p);
    }
    if (openListedTemplate(p))
        btnDesignClick();
}
