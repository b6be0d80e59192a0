// The invitee list on the right of the main window: one checked entry per card
// of a batch, kept between runs in "受邀亲友资料列表.txt" beside the program.
#include "AppState.h"
#include "Dialogs.h"
#include "GuestListFile.h"
#include "InviteeRecord.h"
#include "TDM.h"
#include "TEmbedPrintEdit.h"
#include "TfrmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QListWidget>

namespace {

QString listFilePath() {
    return SystemInfomation.AppPath + GuestListFileName;
}

// A fingerprint of the list file: its content's digest, or nothing when there is no file. A file that
// cannot be read has the reason as its fingerprint, so it never matches what was read before.
QByteArray listFileFingerprint() {
    try {
        return QCryptographicHash::hash(readRegularFile(listFilePath(), DataFileLimit),
                                        QCryptographicHash::Sha256);
    } catch (const FileReadError& error) {
        if (error.problem() == FileReadError::Problem::Missing)
            return {};
        return error.what();
    }
}

} // namespace

void TfrmMain::appendInvitee(const QString& name) {
    auto* entry = new QListWidgetItem(name, SYRList);
    entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    entry->setCheckState(Qt::Checked);
}

QStringList TfrmMain::invitees() const {
    QStringList names;
    names.reserve(SYRList->count());
    for (int i = 0; i < SYRList->count(); ++i)
        names << SYRList->item(i)->text();
    return names;
}

void TfrmMain::btnAddClick() {
    const QString name =
        trimBlanks(Dialogs::inputText(AddInviteeTitle, AddInviteePrompt, QString()).value_or(QString()));
    if (!name.isEmpty())
        appendInvitee(name);
}

void TfrmMain::btnImportClick() {
    const QString path = Dialogs::openFileName(QStringLiteral("Open file"), ImportFilter);
    if (path.isEmpty())
        return;
    try {
        for (const QString& line : readGuestListFile(path))
            appendInvitee(line);
    } catch (const FileReadError& error) {
        DM->ShowMessageBox(ImportFailedText + error.reason(), 0);
    }
}

void TfrmMain::btnDelClick() {
    if (SYRList->count() == 0) {
        DM->ShowMessageBox(NoInviteesText, 0);
        return;
    }
    QListWidgetItem* selected = SYRList->currentItem();
    if (!selected || !selected->isSelected())
        return;
    if (DM->ShowMessageBox(QStringLiteral("确定删除:") + selected->text() + QStringLiteral("吗？"), 3))
        delete selected;
}

void TfrmMain::btnClearClick() {
    if (SYRList->count() == 0) {
        DM->ShowMessageBox(NoInviteesText, 0);
        return;
    }
    if (DM->ShowMessageBox(QStringLiteral("确定清空所有亲友资料吗？"), 3))
        SYRList->clear();
}

void TfrmMain::chkSelectClick() {
    const Qt::CheckState state = chkSelect->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < SYRList->count(); ++i)
        SYRList->item(i)->setCheckState(state);
}

void TfrmMain::SYRListListBoxClick() {
    auto* guest = qobject_cast<QComboBox*>(item(QStringLiteral("YQR")));
    QListWidgetItem* selected = SYRList->currentItem();
    if (guest && selected && selected->isSelected())
        guest->setEditText(selected->text());
}

void TfrmMain::loadInviteeList() {
    SYRList->clear();
    inviteeFileUnread = false;
    inviteeFileSeen = listFileFingerprint();
    try {
        for (const QString& line : readGuestListFile(listFilePath()))
            appendInvitee(line);
    } catch (const FileReadError& error) {
        if (error.problem() == FileReadError::Problem::Missing)
            return; // the first close makes the file
        // The file stays as it is: closing must not replace names it could not read.
        SYRList->clear();
        inviteeFileUnread = true;
        guestRecord->leaveAlone();
        DM->ShowMessageBox(InviteesUnreadableText + QString::fromUtf8(error.what()), 0);
    }
}

void TfrmMain::saveInviteeList() {
    if (inviteeFileUnread)
        throw FileWriteError(QStringLiteral("\"%1\" could not be read at start-up and is left as it is")
                                 .arg(listFilePath())
                                 .toStdString());
    if (listFileFingerprint() != inviteeFileSeen &&
        !DM->ShowMessageBox(InviteesChangedText.arg(GuestListKeptCopyName), 3)) {
        // The other program's list stays; this window's names are kept beside it.
        writeGuestListFile(SystemInfomation.AppPath + GuestListKeptCopyName, invitees());
        return;
    }
    writeGuestListFile(listFilePath(), invitees());
    inviteeFileSeen = listFileFingerprint();
}
