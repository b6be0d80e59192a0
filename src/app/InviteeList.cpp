// The invitee list's handlers of the main window: the guest list panel does the work.
#include "GuestListPanel.h"
#include "TfrmMain.h"

#include <QComboBox>

// The names come from the panel at each call, so a change of the list shows at the next one.
QStringList TfrmMain::invitees() const {
    return guestPanel->names();
}

void TfrmMain::btnAddClick() {
    guestPanel->add();
}

void TfrmMain::btnImportClick() {
    guestPanel->importFile();
}

void TfrmMain::btnDelClick() {
    guestPanel->removeSelected();
}

void TfrmMain::btnClearClick() {
    guestPanel->clear();
}

void TfrmMain::chkSelectClick() {
    guestPanel->checkAll();
}

// The text of YQR is replaced when it was among the removed names and no entry still bears it:
// with two entries of one name, removing one leaves the text as it is.
void TfrmMain::guestsRemoved(const QStringList& names) {
    auto* guest = qobject_cast<QComboBox*>(item(QStringLiteral("YQR")));
    if (!guest || !names.contains(guest->currentText()) || guestPanel->names().contains(guest->currentText()))
        return;
    // The entry selected now, else nobody.
    const QString selected = guestPanel->selectedName();
    guest->setEditText(selected.isNull() ? QString() : selected);
}

// With no entry selected, or no combo box under YQR, the shown text stays.
void TfrmMain::SYRListListBoxClick() {
    auto* guest = qobject_cast<QComboBox*>(item(QStringLiteral("YQR")));
    if (const QString name = guestPanel->selectedName(); guest && !name.isNull())
        guest->setEditText(name);
}
