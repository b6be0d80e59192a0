// The print commands of the main window: one card, and one card per checked guest.
#include "AppState.h"
#include "CardChecks.h"
#include "PrintBatch.h"
#include "Printer.h"
#include "PrinterSetup.h"
#include "TDM.h"
#include "TfrmDZPrint.h"
#include "TfrmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

namespace {

QPageLayout::Orientation templateOrientation() {
    return ActiveTemplate.HV ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// Before cards are printed: a name or a text with characters that no installed font
// has would print them as boxes. The user is asked, naming each with its characters;
// true to print.
bool confirmMissingCharacters(const TEmbedPrintEdit& surface, QComboBox* guestItem,
                              const QStringList& guests) {
    QList<CardTextProblem> missing;
    try {
        PrintPlan plan(surface);
        missing = problemsOfKind(
            checkCards(plan, Printer(), guestItem, guests, templateOrientation(), CardPlacement::Active()),
            CardTextProblem::Kind::MissingCharacters);
    } catch (const std::exception& error) {
        // The printing itself tells what is wrong with the printer.
        qWarning("the cards' characters were not checked: %s", error.what());
        return true;
    }
    if (missing.isEmpty())
        return true;
    QStringList names;
    QStringList texts;
    for (const CardTextProblem& problem : std::as_const(missing)) {
        QStringList& list = problem.guest.isEmpty() ? texts : names;
        list << (problem.guest.isEmpty() ? problem.text : problem.guest) + QStringLiteral("（") +
                    problem.detail + QStringLiteral("）");
    }
    QStringList parts;
    if (!names.isEmpty())
        parts << TfrmMain::MissingCharactersGuestsText.arg(names.join(QStringLiteral("、")));
    if (!texts.isEmpty())
        parts << TfrmMain::MissingCharactersTextsText.arg(texts.join(QStringLiteral("、")));
    return DM->ShowMessageBox(parts.join(QStringLiteral("；")) + TfrmMain::MissingCharactersQuestionEnd, 3);
}

} // namespace

void TfrmMain::bsSkinButton3Click() {
    if (!MainSurface)
        return;
    // The guest item's name is asked about as a guest's.
    auto* guestItem = qobject_cast<QComboBox*>(item(QStringLiteral("YQR")));
    if (!confirmMissingCharacters(*MainSurface, guestItem,
                                  guestItem ? QStringList{guestItem->currentText()} : QStringList()))
        return;
    if (chkShowDYFrm->isChecked()) {
        showPrintWizard();
        return;
    }
    MainSurface->PrintSheet(templateOrientation());
}

void TfrmMain::bsSkinButton4Click() {
    if (!MainSurface || batchRunning)
        return;
    if (!DM->ShowMessageBox(BatchConfirmText, 3))
        return;

    // Until the batch ends, in every case, the window cannot be used; the panel shows
    // how far it has come.
    QList<QWidget*> disabled;
    struct Restore {
        TfrmMain* window;
        QList<QWidget*>& disabled;
        ~Restore() {
            window->pHint->hide();
            for (QWidget* part : std::as_const(disabled))
                part->setEnabled(true);
            window->ProcessHint->hide();
            window->batchRunning = false;
        }
    } restore{this, disabled};
    batchRunning = true;
    for (QWidget* part : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (part != pHint && part->isEnabled()) {
            part->setEnabled(false);
            disabled.append(part);
        }
    }
    lblHint->setText(QStringLiteral("提示：准备执行批量打印..."));
    QCoreApplication::processEvents();

    QStringList guests;
    QList<QListWidgetItem*> entries;
    for (int row = 0; row < SYRList->count(); ++row) {
        QListWidgetItem* entry = SYRList->item(row);
        if (entry->checkState() == Qt::Checked) {
            guests << entry->text();
            entries << entry;
        }
    }
    SelectPrinterByName(ActiveTemplate.sDefPrinter);
    auto* guestItem = qobject_cast<QComboBox*>(item(QStringLiteral("YQR")));
    if (!guests.isEmpty() && !confirmMissingCharacters(*MainSurface, guestItem, guests))
        return;

    ProcessHint->setRange(0, int(guests.size()));
    ProcessHint->setValue(0);
    pHint->show();
    pHint->raise();
    ProcessHint->show();
    lblHint->setText(QStringLiteral("提示：开始执行批量打印... ..."));
    QCoreApplication::processEvents();

    try {
        PrintPlan plan(*MainSurface);
        printCards(plan, guestItem, guests, templateOrientation(), [this](int printed, const QString& name) {
            lblHint->setText(QStringLiteral("打印亲友:") + name + QStringLiteral(" 的请柬----"));
            ProcessHint->setValue(printed);
            QCoreApplication::processEvents();
        });
    } catch (const BatchStopped& stopped) {
        // The guests whose cards went out are unchecked: the next batch goes on from
        // the guest whose card did not print, and nobody gets two.
        for (int i = 0; i < stopped.card; ++i)
            entries.at(i)->setCheckState(Qt::Unchecked);
        const QString guest = guests.at(stopped.card);
        QString message = BatchStoppedText.arg(guest, QString::fromUtf8(stopped.what()));
        if (stopped.card > 0)
            message += BatchSentBeforeText.arg(stopped.card).arg(guest);
        throw std::runtime_error(message.toStdString());
    }
    lblHint->setText(QStringLiteral("提示：请柬批量打印任务执行完成."));
    DM->ShowMessageBox(BatchSentText, 0);
}

void TfrmMain::showPrintWizard() {
    TfrmDZPrint wizard(MainSurface.get(), this);
    wizard.TemplateID = ActiveTemplate.TabID;
    wizard.exec();
}
