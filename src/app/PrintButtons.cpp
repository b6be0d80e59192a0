// The print commands of the main window: one card, and one card per checked guest.
#include "AppState.h"
#include "CardChecks.h"
#include "Clock.h"
#include "GuestListPanel.h"
#include "InviteeRecord.h"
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
#include <QPushButton>

namespace {

QPageLayout::Orientation templateOrientation() {
    return ActiveTemplate.HV ? QPageLayout::Landscape : QPageLayout::Portrait;
}

QString currentPrinterName() {
    const PrintDevice& printer = Printer();
    return printer.Printers().value(printer.PrinterIndex());
}

// "已送出 N 张，打印机已接收 M 张", or only the first half for a printer that cannot tell.
QString progressText(int sent, int completed) {
    QString text = QStringLiteral("已送出 %1 张").arg(sent);
    if (completed >= 0)
        text += QStringLiteral("，打印机已接收 %1 张").arg(completed);
    return text;
}

// The item code of the guest item; empty without one.
QString guestCode(const QComboBox* guestItem) {
    return guestItem ? trimBlanks(guestItem->objectName()) : QString();
}

// Before cards are printed: a name or a text with characters that no installed font
// has would print them as boxes. The user is asked, naming each with its characters;
// true to print.
bool confirmMissingCharacters(const TEmbedPrintEdit& surface, QComboBox* guestItem,
                              const QStringList& guests) {
    QList<CardTextProblem> missing;
    try {
        PrintPlan plan(surface);
        missing = problemsOfKind(checkCards(plan, Printer(), plan.controlTexts(), guestCode(guestItem),
                                            guests, templateOrientation(), CardPlacement::Active()),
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
    if (!confirmDateNotPast())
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
    // A card never goes to a printer nobody chose.
    if (const QString problem = NoPrinterChosenText(Printer()); !problem.isEmpty()) {
        DM->ShowMessageBox(ChoosePrinterText + problem, 0);
        return;
    }
    PrintPlan plan(*MainSurface);
    if (guestItem)
        plan.SetJobLabel(guestItem->currentText().trimmed());
    plan.PrintSheet(templateOrientation());
}

void TfrmMain::btnCancelBatchClick() {
    if (!batchRunning)
        return;
    batchCancelRequested = true;
    btnCancelBatch->setEnabled(false);
    lblHint->setText(QStringLiteral("正在取消批量打印，打印机还没有开始的请柬将被撤回..."));
}

void TfrmMain::bsSkinButton4Click() {
    if (!MainSurface || batchRunning)
        return;

    QStringList guests;
    QList<QListWidgetItem*> entries;
    const QListWidget* guestList = guestPanel->list();
    for (int row = 0; row < guestList->count(); ++row) {
        QListWidgetItem* entry = guestList->item(row);
        if (entry->checkState() == Qt::Checked) {
            guests << entry->text();
            entries << entry;
        }
    }

    // The question names the printer the cards will go to: the template's, else the current one.
    QString printerLine;
    const QString templatePrinter = ActiveTemplate.sDefPrinter.trimmed();
    if (!templatePrinter.isEmpty() && Printer().Printers().contains(ActiveTemplate.sDefPrinter)) {
        printerLine = ActiveTemplate.sDefPrinter;
    } else if (const QString problem = NoPrinterChosenText(Printer()); !problem.isEmpty()) {
        if (!guests.isEmpty()) {
            QString message = ChoosePrinterText;
            if (!templatePrinter.isEmpty())
                message += QStringLiteral("模板指定的打印机“%1”没有安装。").arg(templatePrinter);
            DM->ShowMessageBox(message + problem, 0);
            return;
        }
    } else {
        printerLine = (templatePrinter.isEmpty() ? NoTemplatePrinterText : TemplatePrinterMissingText)
                          .arg(templatePrinter.isEmpty() ? currentPrinterName() : templatePrinter,
                               currentPrinterName());
    }
    QString question = BatchConfirmText;
    if (!guests.isEmpty()) {
        question += BatchConfirmCountText.arg(guests.size()).arg(printerLine);
        if (const int printed = guestPanel->record().checkedAndPrinted(); printed > 0)
            question += BatchConfirmPrintedText.arg(printed);
    }
    if ((!guests.isEmpty() && !confirmDateNotPast()) || !DM->ShowMessageBox(question, 3))
        return;

    // Until the batch ends, in every case, the window cannot be used but for the cancel button; the
    // panel shows how far it has come.
    QList<QWidget*> disabled;
    struct Restore {
        TfrmMain* window;
        QList<QWidget*>& disabled;
        ~Restore() {
            window->pHint->hide();
            for (QWidget* part : std::as_const(disabled))
                part->setEnabled(true);
            window->ProcessHint->hide();
            window->btnCancelBatch->hide();
            window->batchRunning = false;
            window->batchCancelRequested = false;
            window->guestPanel->record().save();
        }
    } restore{this, disabled};
    batchRunning = true;
    batchCancelRequested = false;
    for (QWidget* part : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (part != pHint && part->isEnabled()) {
            part->setEnabled(false);
            disabled.append(part);
        }
    }
    lblHint->setText(QStringLiteral("提示：准备执行批量打印..."));
    QCoreApplication::processEvents();

    SelectPrinterByName(ActiveTemplate.sDefPrinter);
    const QString printerName = currentPrinterName();
    auto* guestItem = qobject_cast<QComboBox*>(item(QStringLiteral("YQR")));
    if (!guests.isEmpty() && !confirmMissingCharacters(*MainSurface, guestItem, guests))
        return;

    ProcessHint->setRange(0, int(guests.size()));
    ProcessHint->setValue(0);
    btnCancelBatch->setEnabled(true);
    btnCancelBatch->show();
    pHint->show();
    pHint->raise();
    ProcessHint->show();
    lblHint->setText(QStringLiteral("提示：开始执行批量打印... ..."));
    QCoreApplication::processEvents();

    // The cards this batch recorded, by position in the batch: taken back when the job did not print.
    QList<bool> recorded(guests.size(), false);
    BatchHooks hooks;
    hooks.afterCard = [&](int sent, const QString& name) {
        const int card = sent - 1;
        const PrintDevice& printer = Printer();
        QList<SentCard> cards = InviteeRecord::cards(entries.at(card));
        cards << SentCard{Clock::now(), printerName, printer.LastJobId(), false};
        InviteeRecord::setCards(entries.at(card), cards);
        recorded[card] = true;
        guestPanel->record().save();
        lblHint->setText(
            QStringLiteral("打印亲友:") + name + QStringLiteral(" 的请柬----\n") +
            progressText(printer.SentCount() < 0 ? sent : printer.SentCount(), printer.CompletedCount()));
        ProcessHint->setValue(sent);
        QCoreApplication::processEvents();
    };
    // The guest item shows whose card is being printed.
    hooks.beforeCard = [guestItem](const QString& name) {
        if (guestItem)
            guestItem->setEditText(name);
    };
    hooks.cancelRequested = [this] { return batchCancelRequested; };
    hooks.waiting = [this](const PrinterWait& wait) {
        if (!batchCancelRequested)
            lblHint->setText((wait.waitedMs >= 5000 ? QStringLiteral("打印机“%1”无响应，正在等待…\n")
                                                    : QStringLiteral("正在等待打印机“%1”接收…\n"))
                                 .arg(wait.queue) +
                             progressText(wait.sent, wait.completed));
        QCoreApplication::processEvents();
        return !batchCancelRequested;
    };
    try {
        PrintPlan plan(*MainSurface);
        printCards(plan, plan.controlTexts(), guestCode(guestItem), guests, templateOrientation(), hooks);
    } catch (const BatchStopped& stopped) {
        // The guests whose cards went out, or may have, are unchecked: the next batch goes on from
        // the first guest whose card did not print, and no card is sent twice. A card the printer had
        // started is named, to be looked for at the printer.
        QString maybe;
        for (int i = 0; i < stopped.outcomes.size(); ++i) {
            QList<SentCard> cards = InviteeRecord::cards(entries.at(i));
            switch (stopped.outcomes.at(i)) {
            case CardOutcome::Sent:
                entries.at(i)->setCheckState(Qt::Unchecked);
                break;
            case CardOutcome::MayHavePrinted:
                entries.at(i)->setCheckState(Qt::Unchecked);
                if (recorded.at(i))
                    cards.last().uncertain = true;
                else
                    cards << SentCard{Clock::now(), printerName, 0, true};
                InviteeRecord::setCards(entries.at(i), cards);
                maybe += MayHavePrintedText.arg(guests.at(i));
                break;
            case CardOutcome::NotPrinted:
                if (recorded.at(i)) {
                    cards.removeLast();
                    InviteeRecord::setCards(entries.at(i), cards);
                }
                break;
            }
        }
        const QList<int> notPrinted = stopped.cardsThat(CardOutcome::NotPrinted);
        const qsizetype sent = stopped.cardsThat(CardOutcome::Sent).size();
        const QString reason = QString::fromUtf8(stopped.what());
        QString message;
        if (stopped.cancelled)
            message = BatchCancelledText;
        else if (stopped.outcomes.value(stopped.card) == CardOutcome::NotPrinted)
            message = BatchStoppedText.arg(guests.at(stopped.card), reason);
        else
            message = BatchHaltedText.arg(reason);
        message += maybe;
        if (!notPrinted.isEmpty() && sent > 0)
            message += BatchSentBeforeText.arg(sent).arg(guests.at(notPrinted.first()));
        else if (!notPrinted.isEmpty() && !maybe.isEmpty())
            message += BatchNextFromText.arg(guests.at(notPrinted.first()));
        else if (notPrinted.isEmpty() && sent > 0)
            message += BatchSentAllText.arg(sent);
        guestPanel->record().save();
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
