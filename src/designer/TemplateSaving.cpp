// Storing the template: its item records and row in the database, and a newly
// chosen background picture in the picture folder.
#include "TfrmModDesign.h"

#include "AppState.h"
#include "BusyPanel.h"
#include "JpegImage.h"
#include "RegularFile.h"
#include "TDM.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <cmath>
#include <stdexcept>

namespace {

// Scanned card pictures are a few megabytes; this is far above any of them.
constexpr qint64 PictureFileLimit = 64 * 1024 * 1024;

// The chosen file is no complete JPEG picture.
class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether two paths name one file: the same path, or the same file reached another way.
bool sameFile(const QString& a, const QString& b) {
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.absoluteFilePath() == second.absoluteFilePath())
        return true;
    return first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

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

void TfrmModDesign::storePicture(const QString& chosen, const QString& name) const {
    const QString folder = SystemInfomation.AppPath + QStringLiteral("Img/");
    const QString target = folder + name;
    // Unchanged, or a picture already in the folder under that very name.
    if (name.isEmpty() || sameFile(chosen, target))
        return;
    // The file goes in as it is, byte for byte, once it is known to be a whole picture.
    const QByteArray bytes = readRegularFile(chosen, PictureFileLimit);
    const JpegLoadResult picture = decodeJpeg(bytes);
    if (picture.status != JpegLoadStatus::Ok)
        throw PictureError(QStringLiteral("%1: %2").arg(chosen, picture.detail).toStdString());
    if (!QDir().mkpath(folder))
        throw FileWriteError(QStringLiteral("%1: 无法创建文件夹").arg(folder).toStdString());
    writeFileAtomically(target, bytes);
}

void TfrmModDesign::btnSaveClick() {
    // Without a loaded template there is nothing to save.
    if (!DesignSurface)
        return;
    setStatusText(SavingText);
    // The name stored always names the file the picture folder holds, in its own letter case.
    const QString name = QFileInfo(edtPic->text()).fileName();
    QString status;
    bool itemsSaved = false;
    bool rowSaved = false;
    {
        SavingScope saving(pMain, pHint, lblHint, SavingText);
        try {
            storePicture(edtPic->text(), name);
        } catch (const std::exception& error) {
            status = PictureNotSavedText + QString::fromUtf8(error.what());
            qWarning("template %d not saved: %s", TemplateID, error.what());
        }
        if (status.isEmpty()) {
            try {
                // The item records and the template's row are stored together.
                Transaction transaction;
                DesignSurface->SaveItems(transaction);
                try {
                    qryMod.Open(QStringLiteral("select * from ModList where TabID=%1").arg(TemplateID));
                    if (qryMod.Eof())
                        throw DatabaseError(QStringLiteral("模板 %1 不存在").arg(TemplateID).toStdString());
                    qryMod.Edit();
                    qryMod.SetField(QStringLiteral("Title"), edtModName->text());
                    qryMod.SetField(QStringLiteral("Width"), edtWidth->value());
                    qryMod.SetField(QStringLiteral("Height"), edtHeight->value());
                    qryMod.SetField(QStringLiteral("Left"), edtLeft->value());
                    qryMod.SetField(QStringLiteral("Top"), edtTop->value());
                    qryMod.SetField(QStringLiteral("sDefPrinter"), edtPrinter->currentText());
                    qryMod.SetField(QStringLiteral("PicName"), name);
                    qryMod.Post();
                    rowSaved = true;
                } catch (const DatabaseError& error) {
                    qryMod.Cancel();
                    // The records still go in, unless the database gave up the transaction.
                    if (!transaction.active())
                        throw;
                    qWarning("template %d row not saved: %s", TemplateID, error.what());
                    status = RowNotSavedText + QString::fromUtf8(error.what());
                }
                transaction.commit();
                itemsSaved = true;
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
    if (rowSaved)
        SaveUpToDate = true;
    // A save that stored less than everything is never told as a success.
    DM->ShowMessageBox(rowSaved ? SavedText : status, 0);
}

void TfrmModDesign::btnCloseClick() {
    close();
}

void TfrmModDesign::FormCloseQuery() {
    // Nothing loaded, nothing to lose.
    if (!DesignSurface || SaveUpToDate)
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
