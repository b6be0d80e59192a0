// Storing the template: its item records and row in the database, and a newly
// chosen background picture in the picture folder.
#include "TfrmModDesign.h"

#include "AppState.h"
#include "BusyPanel.h"
#include "LimitedSpinBox.h"
#include "PictureStore.h"
#include "ProgramFiles.h"
#include "TDM.h"
#include "TemplateStore.h"
#include "TemplateTables.h"
#include "TemplateVersion.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// The save's progress for its scope: the status in the overlay over the disabled
// window, SavingTemplate raised. Whichever way the scope is left, the window is
// usable again and SavingTemplate lowered.
class SavingScope {
public:
    SavingScope(QWidget* panel, QGroupBox* overlay, QLabel* overlayText, const QString& status)
        : busy(panel), hint(overlay), hintText(overlayText) {
        SavingTemplate = true;
        show(status);
        hint->show();
        hint->raise();
        QCoreApplication::processEvents();
    }
    ~SavingScope() {
        hint->hide();
        SavingTemplate = false;
    }
    SavingScope(const SavingScope&) = delete;
    SavingScope& operator=(const SavingScope&) = delete;

    void show(const QString& status) {
        hint->setTitle(status);
        hintText->setText(status);
    }

private:
    const BusyPanel busy;
    QGroupBox* const hint;
    QLabel* const hintText;
};

} // namespace

std::optional<QByteArray> TfrmModDesign::storePicture(QString& name) const {
    const QString chosen = edtPic->text();
    const QString current = pictureFolder() + StoredPicName;
    name = StoredPicName;
    // No other picture chosen, or the template's own file chosen again.
    if (chosen == current || sameFile(chosen, current))
        return std::nullopt;
    // The picture goes in as it was chosen: the file byte for byte, or the card's smaller copy
    // of a large scan.
    QByteArray bytes = ChosenPicture ? *ChosenPicture : readTemplatePicture(chosen).bytes;
    // The template's own picture, chosen from elsewhere: nothing to store.
    if (!StoredPicName.isEmpty() && holdsBytes(current, bytes))
        return std::nullopt;
    // Another picture never replaces one of the folder, whose name other
    // templates may use: it gets a name of its own.
    const PicturePlace place = placeForPicture(chosen, bytes);
    if (!place.alreadyThere)
        writeTemplatePicture(place.name, bytes);
    name = place.name;
    return bytes;
}

void TfrmModDesign::storePictureInDatabase(const QString& name,
                                           const std::optional<QByteArray>& chosen) const {
    if (!databaseKeepsPictures() || !isPlainPictureName(name))
        return;
    if (chosen) {
        savePictureToDatabase(name, *chosen);
        return;
    }
    const QString path = pictureFolder() + name;
    if (pictureFromDatabase(name) || !QFileInfo(path).isFile())
        return;
    QByteArray bytes;
    try {
        bytes = readTemplatePicture(path).bytes;
    } catch (const std::exception& error) {
        // The template keeps the picture it had; only other computers miss it.
        qWarning("picture %s not stored in the database: %s", qPrintable(path), error.what());
        return;
    }
    savePictureToDatabase(name, bytes);
}

void TfrmModDesign::btnSaveClick() {
    // Without a loaded template there is nothing to save.
    if (!DesignSurface)
        return;
    // A change still waiting to be recorded belongs before the save point.
    recordHistoryStep();
    setStatusText(SavingText);
    // The name stored names the file the picture folder holds, in its own letter case.
    QString name;
    QString status;
    bool itemsSaved = false;
    bool rowSaved = false;
    {
        SavingScope saving(pMain, pHint, lblHint, SavingText);
        std::optional<QByteArray> chosenPicture;
        try {
            chosenPicture = storePicture(name);
        } catch (const std::exception& error) {
            status = PictureNotSavedText + QString::fromUtf8(error.what());
            qWarning("template %d not saved: %s", TemplateID, error.what());
        }
        if (status.isEmpty()) {
            try {
                // The item records and the template's row are stored together, and
                // only over the version this window read.
                Transaction transaction;
                const qint64 savedVersion = claimTemplateVersion(TemplateID, LoadedVersion);
                DesignSurface->SaveItems(transaction);
                try {
                    // A failure here undoes the row's changes alone; the items stay.
                    Savepoint rowStep;
                    TemplateRowChange change;
                    change.Title = edtModName->text();
                    // A number the user left as it was shown stays as it is stored.
                    const std::pair<std::optional<double>*, const LimitedSpinBox*> boxes[] = {
                        {&change.Width, edtWidth},
                        {&change.Height, edtHeight},
                        {&change.Left, edtLeft},
                        {&change.Top, edtTop}};
                    for (const auto& [column, box] : boxes)
                        if (box->changedSinceStored())
                            *column = box->value();
                    // A printer this computer lacks is shown as none; it stays the template's.
                    if (edtPrinter->currentIndex() >= 0)
                        change.sDefPrinter = edtPrinter->currentText();
                    change.PicName = name;
                    TemplateTables().writeTemplate(TemplateID, change, transaction);
                    rowStep.release();
                    rowSaved = true;
                } catch (const DatabaseError& error) {
                    // The records still go in, unless the database gave up the transaction.
                    if (!transaction.active())
                        throw;
                    qWarning("template %d row not saved: %s", TemplateID, error.what());
                    status = RowNotSavedText + QString::fromUtf8(error.what());
                }
                if (rowSaved)
                    storePictureInDatabase(name, chosenPicture);
                transaction.commit();
                itemsSaved = true;
                LoadedVersion = savedVersion;
            } catch (const TemplateChanged& changed) {
                qWarning("template %d not saved: it was written since it was read", TemplateID);
                status = designerTemplateChangedText(changed);
            } catch (const DatabaseError& error) {
                qWarning("template %d not saved: %s", TemplateID, error.what());
                rowSaved = false;
                status = NothingSavedText + QString::fromUtf8(error.what());
            }
        }
        if (rowSaved)
            status = SavedStatusText;
        setStatusText(status);
        saving.show(status);
    }
    if (itemsSaved)
        TemplateSaved = true;
    if (rowSaved) {
        History->stack().setClean();
        SaveUpToDate = true;
    }
    // A save that stored less than everything is never told as a success.
    DM->ShowMessageBox(rowSaved ? SavedText : status, 0);
}

void TfrmModDesign::btnCloseClick() {
    close();
}

void TfrmModDesign::FormCloseQuery() {
    // Nothing loaded, nothing to lose.
    if (!DesignSurface)
        return;
    recordHistoryStep();
    if (SaveUpToDate)
        return;
    if (DM->ShowMessageBox(CloseQuestionText, 3))
        btnSaveClick();
}

void TfrmModDesign::closeEvent(QCloseEvent* event) {
    // The question never keeps the window open.
    FormCloseQuery();
    QDialog::closeEvent(event);
    event->accept();
}
