// "打印预览": the card of the template in use, with the texts on the window now, as
// a single print without the wizard would print it on the current printer.
#include "AppState.h"
#include "CardPicture.h"
#include "Printer.h"
#include "TfrmMain.h"
#include "TfrmPreview.h"

void TfrmMain::btnPreviewClick() {
    if (!MainSurface)
        return;
    // The preview zooms up to a card at 300 dots per inch; a finer scan is read no larger.
    const CardPicture picture = loadCardPicture(templatePicName(ActiveTemplate.TabID),
                                                cardPictureBounds(ActiveTemplate.CardSizeMm, 300));
    // Window-modal: the texts cannot change under the preview while it is open.
    auto* preview = new TfrmPreview(this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->showCard(MainSurface.get(), Printer(),
                      ActiveTemplate.HV ? QPageLayout::Landscape : QPageLayout::Portrait,
                      CardPlacement::Active(), picture);
    preview->open();
}
