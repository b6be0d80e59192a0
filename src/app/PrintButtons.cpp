// The print commands of the main window: one card, and one card per checked guest.
#include "AppState.h"
#include "CardChecks.h"
#include "Clock.h"
#include "Dialogs.h"
#include "GuestListPanel.h"
#include "GuestTableFile.h"
#include "InviteeRecord.h"
#include "PaperCheck.h"
#include "PrintBatch.h"
#include "Printer.h"
#include "PrinterSetup.h"
#include "TDM.h"
#include "TfrmDZPrint.h"
#include "TfrmMain.h"
#include "WindowBatch.h"

#include "GuestListModel.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

QPageLayout::Orientation templateOrientation() {
    return ActiveTemplate.HV ? QPageLayout::Landscape : QPageLayout::Portrait;
}

QString currentPrinterName() {
    const PrintDevice& printer = Printer();
    return printer.Printers().value(printer.PrinterIndex());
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
        list << quotedValue(problem.guest.isEmpty() ? problem.text : problem.guest) + QStringLiteral("（") +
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
    // A card never goes to a printer nobody chose, nor on paper it says it cannot take unasked.
    if (const QString problem = NoPrinterChosenText(Printer()); !problem.isEmpty()) {
        DM->ShowMessageBox(ChoosePrinterText + problem, 0);
        return;
    }
    if (!confirmCardPaper(Printer(), templateOrientation(), CardPlacement::Active()))
        return;
    PrintPlan plan(*MainSurface);
    if (guestItem)
        plan.SetJobLabel(guestItem->currentText().trimmed());
    plan.PrintSheet(templateOrientation());
    recordSingleCard();
}

void TfrmMain::recordSingleCard() {
    // The card is the guest's whose name the guest item shows: the selected entry when it has that name,
    // else the first that has it. A later batch then knows the guest had a card.
    const auto* guestItem = qobject_cast<QComboBox*>(item(QStringLiteral("YQR")));
    if (!guestItem)
        return;
    const QString name = guestItem->currentText();
    GuestListModel& guests = guestPanel->guests();
    int row = guestPanel->selectedRow();
    if (row < 0 || guests.guest(row).name != name)
        row = guests.rowOf(name);
    if (row < 0)
        return;
    const PrintDevice& printer = Printer();
    const int job = printer.LastJobId();
    guests.setChecked(row, false);
    guests.addCard(row, SentCard{Clock::now(), currentPrinterName(), job,
                                 job > 0 ? CardState::Sent : CardState::Printed, QString()});
    guestPanel->record().save();
    // The card is followed at the printer as a batch's cards are.
    if (job > 0 && !timFollowJobs->isActive())
        timFollowJobs->start();
}

void TfrmMain::btnCancelBatchClick() {
    if (!batch || !batch->run || batch->run->isDone())
        return;
    btnCancelBatch->setEnabled(false);
    lblHint->setText(QStringLiteral("正在取消批量打印，打印机还没有开始的请柬将被撤回..."));
    batch->run->cancel();
}

void TfrmMain::bsSkinButton4Click() {
    if (!MainSurface || batch)
        return;

    QStringList guests;
    QList<QPersistentModelIndex> entries;
    const GuestListModel& guestList = guestPanel->guests();
    for (int row = 0; row < guestList.count(); ++row) {
        if (guestList.guest(row).checked) {
            guests << guestList.guest(row).name;
            entries << QPersistentModelIndex(guestList.index(row));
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
        printerLine = templatePrinter.isEmpty()
                          ? NoTemplatePrinterText.arg(currentPrinterName())
                          : TemplatePrinterMissingText.arg(templatePrinter, currentPrinterName());
    }
    QString question = BatchConfirmText;
    if (!guests.isEmpty()) {
        question += BatchConfirmCountText.arg(guests.size()).arg(printerLine);
        if (const int printed = guestPanel->guests().counts().checkedAndPrinted; printed > 0)
            question += BatchConfirmPrintedText.arg(printed);
    }
    if ((!guests.isEmpty() && !confirmDateNotPast()) || !DM->ShowMessageBox(question, 3))
        return;

    SelectPrinterByName(ActiveTemplate.sDefPrinter);
    auto* guestItem = qobject_cast<QComboBox*>(item(QStringLiteral("YQR")));
    if (!guests.isEmpty() && !confirmMissingCharacters(*MainSurface, guestItem, guests))
        return;
    if (!guests.isEmpty() && !confirmCardPaper(Printer(), templateOrientation(), CardPlacement::Active()))
        return;

    // Until every card is with the printer the window cannot be used but for the cancel button; the
    // panel shows how far the batch has come until the printer has finished.
    timFollowJobs->stop();
    batch = std::make_unique<WindowBatch>();
    batch->guests = guests;
    batch->entries = entries;
    batch->recorded = QList<bool>(guests.size(), false);
    batch->printer = currentPrinterName();
    // What was usable before the batch is usable again when every card is with the printer.
    for (QWidget* part : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (part != pHint && part->isEnabled()) {
            part->setEnabled(false);
            batch->disabled << part;
        }
    ProcessHint->setRange(0, qMax(1, int(guests.size())));
    ProcessHint->setValue(0);
    btnCancelBatch->setEnabled(true);
    btnCancelBatch->show();
    pHint->show();
    pHint->raise();
    ProcessHint->show();
    lblHint->setText(QStringLiteral("提示：开始执行批量打印... ..."));

    BatchRun* run = nullptr;
    try {
        batch->plan = std::make_unique<PrintPlan>(*MainSurface);
        BatchRun::Options options;
        batch->run = std::make_unique<BatchRun>(Printer(), *batch->plan, batch->plan->controlTexts(),
                                                guestCode(guestItem), guests, templateOrientation(),
                                                CardPlacement::Active(), options);
        run = batch->run.get();
    } catch (const std::exception& error) {
        BatchResult failed;
        failed.outcomes = QList<CardOutcome>(guests.size(), CardOutcome::NotPrinted);
        failed.card = 0;
        failed.reason = QString::fromUtf8(error.what());
        batchFinished(failed);
        return;
    }
    // The guest item shows whose card is being printed.
    connect(run, &BatchRun::beforeCard, this, [this, guestItem](int card, const QString& name) {
        if (guestItem)
            guestItem->setEditText(name);
        batchCardStarting(card);
    });
    connect(run, &BatchRun::cardSent, this, &TfrmMain::batchCardSent);
    connect(run, &BatchRun::cardPrinted, this, &TfrmMain::batchCardPrinted);
    connect(run, &BatchRun::progress, this, &TfrmMain::showBatchProgress);
    connect(run, &BatchRun::sendingDone, this, &TfrmMain::batchSendingDone);
    connect(run, &BatchRun::finished, this, &TfrmMain::batchFinished);
    run->start();
}

namespace {

// The row of the guest of a card of the batch; -1 when it was removed from the list meanwhile.
int rowOf(const WindowBatch& batch, int card) {
    const QPersistentModelIndex& index = batch.entries.value(card);
    return index.isValid() ? index.row() : -1;
}

// "客0001、客0002、客0003 等 100 位": a few names and how many, for a message that must stay on the screen.
QString fewNames(const QStringList& names) {
    constexpr int Shown = 3;
    if (names.size() <= Shown)
        return names.join(QStringLiteral("、"));
    return names.mid(0, Shown).join(QStringLiteral("、")) + QStringLiteral(" 等 %1 位").arg(names.size());
}

// The whole list, for the message's details; empty when the message names them all.
QString allNames(const QString& caption, const QStringList& names) {
    return names.size() <= 3 ? QString() : caption + QStringLiteral("：\n") + names.join(QLatin1Char('\n'));
}

} // namespace

void TfrmMain::batchCardStarting(int card) {
    // A slot of the batch: an error here must not reach the event loop.
    try {
        if (!batch)
            return;
        // The card is in the record, and its guest unchecked, before it goes out: a program killed
        // while the card goes out leaves a card that may have printed, never a guest printed for twice.
        if (const int row = rowOf(*batch, card); row >= 0) {
            GuestListModel& guests = guestPanel->guests();
            guests.setChecked(row, false);
            guests.addCard(row, SentCard{Clock::now(), batch->printer, 0, CardState::Sent, QString()});
            batch->recorded[card] = true;
        }
        if (const QString problem = guestPanel->record().trySave(); !problem.isEmpty())
            batch->run->stop(BatchRecordFailedText.arg(problem));
    } catch (const std::exception& error) {
        qWarning("a card of the batch could not be recorded: %s", error.what());
        if (batch && batch->run)
            batch->run->stop(BatchRecordFailedText.arg(QString::fromUtf8(error.what())));
    }
}

void TfrmMain::batchCardSent(int card, int job) {
    try {
        if (!batch)
            return;
        // Its job, by which the card is followed, also after a restart.
        const int row = rowOf(*batch, card);
        if (row >= 0 && batch->recorded.value(card) && job > 0) {
            guestPanel->guests().setLastJob(row, job);
            if (const QString problem = guestPanel->record().trySave(); !problem.isEmpty())
                batch->run->stop(BatchRecordFailedText.arg(problem));
        }
        lblHint->setText(QStringLiteral("打印亲友:") + batch->guests.at(card) +
                         QStringLiteral(" 的请柬----"));
        ProcessHint->setValue(card + 1);
    } catch (const std::exception& error) {
        qWarning("a card of the batch could not be recorded: %s", error.what());
        if (batch && batch->run)
            batch->run->stop(BatchRecordFailedText.arg(QString::fromUtf8(error.what())));
    }
}

void TfrmMain::batchCardPrinted(int card) {
    try {
        if (!batch)
            return;
        if (const int row = rowOf(*batch, card); row >= 0 && batch->recorded.at(card))
            guestPanel->guests().setLastCard(row, CardState::Printed);
        // A failure to write it only delays the news: the next look-up finds the card printed.
        if (const QString problem = guestPanel->record().trySave(); !problem.isEmpty())
            qWarning("the record of a printed card could not be written: %s", qPrintable(problem));
    } catch (const std::exception& error) {
        qWarning("a printed card could not be recorded: %s", error.what());
    }
}

void TfrmMain::showBatchProgress() {
    if (!batch || !batch->run || batch->run->isDone() || !btnCancelBatch->isEnabled())
        return;
    const BatchRun& run = *batch->run;
    const int sent = run.sentCount();
    const int printed = run.printedCount();
    QString text;
    if (run.isStalled())
        text = QStringLiteral("打印机“%1”无响应，正在等待…\n").arg(batch->printer);
    else if (!run.isSending())
        text = QStringLiteral("请柬已全部送出，打印机正在打印…\n");
    else
        text = QStringLiteral("打印亲友:") + batch->guests.value(qMax(0, sent - 1)) +
               QStringLiteral(" 的请柬----\n");
    text += QStringLiteral("已打印 %1 张，打印机队列中 %2 张，共 %3 张")
                .arg(printed)
                .arg(sent - printed)
                .arg(run.cardCount());
    lblHint->setText(text);
}

void TfrmMain::batchSendingDone() {
    if (!batch)
        return;
    batch->sendingDone = true;
    // The printer works through the cards while the window is used again, the panel out of the card's
    // way at the top; printing waits.
    ProcessHint->hide();
    pHint->adjustSize();
    placeHintPanel();
    for (const QPointer<QWidget>& part : std::as_const(batch->disabled))
        if (part)
            part->setEnabled(true);
    for (QWidget* button : {static_cast<QWidget*>(bsSkinButton3), static_cast<QWidget*>(bsSkinButton4)})
        button->setEnabled(false);
    showBatchProgress();
}

void TfrmMain::batchFinished(const BatchResult& result) {
    // The batch's last slot: what it says is shown here, and nothing is thrown. The run is let go once
    // its signal has returned.
    std::unique_ptr<WindowBatch> ended = std::move(batch);
    const int sentCount = ended->run ? ended->run->sentCount() : 0;
    if (ended->run)
        ended->run.release()->deleteLater();
    const QStringList& guests = ended->guests;
    GuestListModel& guestList = guestPanel->guests();
    const QString reason = result.reason;
    QStringList mayHave;
    int sent = 0;
    for (int i = 0; i < result.outcomes.size(); ++i) {
        const int row = rowOf(*ended, i);
        const bool entry = row >= 0;
        const bool recorded = ended->recorded.value(i);
        switch (result.outcomes.at(i)) {
        case CardOutcome::Printed:
            ++sent;
            if (entry && recorded)
                guestList.setLastCard(row, CardState::Printed);
            break;
        case CardOutcome::Sent:
            ++sent; // the printing system still holds it; the record follows it
            break;
        case CardOutcome::MayHavePrinted:
            mayHave << guests.at(i);
            if (!entry)
                break;
            guestList.setChecked(row, false);
            if (recorded)
                guestList.setLastCard(row, CardState::MayHavePrinted);
            else
                guestList.addCard(
                    row, SentCard{Clock::now(), ended->printer, 0, CardState::MayHavePrinted, QString()});
            break;
        case CardOutcome::NotPrinted:
            if (!entry)
                break;
            if (recorded) {
                // The card that failed stays in the record with the reason; one taken back leaves none.
                if (i == result.card && !result.cancelled) {
                    guestList.setLastCard(row, CardState::Failed, reason);
                } else {
                    QList<SentCard> cards = guestList.guest(row).cards;
                    cards.removeLast();
                    guestList.setCards(row, cards);
                }
            }
            // A guest whose card did not print is printed for again.
            if (!guestList.hasCard(row))
                guestList.setChecked(row, true);
            break;
        }
    }
    const QString unsaved = guestPanel->record().trySave();

    pHint->hide();
    ProcessHint->hide();
    btnCancelBatch->hide();
    pHint->resize(HintPanelSize);
    placeHintPanel();
    for (const QPointer<QWidget>& part : std::as_const(ended->disabled))
        if (part)
            part->setEnabled(true);
    bsSkinButton3->setEnabled(true);
    bsSkinButton4->setEnabled(true);
    if (!timFollowJobs->isActive())
        timFollowJobs->start();

    try {
        QString message;
        QString details;
        if (!result.stopped()) {
            lblHint->setText(QStringLiteral("提示：请柬批量打印任务执行完成."));
            message = result.cardsThat(CardOutcome::Sent).isEmpty() && Printer().SentCount() >= 0 && sent > 0
                          ? BatchPrintedText.arg(sent)
                          : BatchSentText;
        } else {
            const QList<int> left = result.cardsThat(CardOutcome::NotPrinted);
            if (result.cancelled)
                message = BatchCancelledText;
            else if (result.outcomes.value(result.card) == CardOutcome::NotPrinted)
                message = BatchStoppedText.arg(guests.value(result.card), reason);
            else
                message = BatchHaltedText.arg(reason);
            if (!mayHave.isEmpty()) {
                message += MayHavePrintedText.arg(fewNames(mayHave));
                details += allNames(QStringLiteral("可能已经打印"), mayHave);
            }
            // The cards taken back from the printer, besides the one that failed: their guests are
            // printed for again.
            QStringList withdrawn;
            for (int i = 0; i < result.outcomes.size(); ++i)
                if (result.outcomes.at(i) == CardOutcome::NotPrinted &&
                    (i < sentCount || ended->recorded.value(i)) && !(i == result.card && !result.cancelled))
                    withdrawn << guests.at(i);
            if (!withdrawn.isEmpty()) {
                message += CardsWithdrawnText.arg(fewNames(withdrawn));
                details += (details.isEmpty() ? QString() : QStringLiteral("\n\n")) +
                           allNames(QStringLiteral("已从打印机撤回，已重新勾选"), withdrawn);
            }
            // The first guest not printed whom the next batch starts with.
            int from = -1;
            for (const int card : left)
                if (from < 0 || card < from)
                    from = card;
            if (from >= 0 && sent > 0)
                message += BatchSentBeforeText.arg(sent).arg(guests.at(from));
            else if (from >= 0 && !mayHave.isEmpty())
                message += BatchNextFromText.arg(guests.at(from));
            else if (from < 0 && sent > 0)
                message += BatchSentAllText.arg(sent);
            QStringList sentNames;
            for (int i = 0; i < result.outcomes.size(); ++i)
                if (result.outcomes.at(i) == CardOutcome::Printed ||
                    result.outcomes.at(i) == CardOutcome::Sent)
                    sentNames << guests.at(i);
            if (!sentNames.isEmpty() && sentNames.size() > 3)
                details += (details.isEmpty() ? QString() : QStringLiteral("\n\n")) +
                           allNames(QStringLiteral("已送出的请柬"), sentNames);
        }
        if (!unsaved.isEmpty())
            message += QLatin1Char('\r') + InviteeRecord::UnwritableText + unsaved;
        Dialogs::message(MessageKind::Information, message, details);
    } catch (const std::exception& error) {
        qWarning("the batch's end could not be shown: %s", error.what());
    }
}

void TfrmMain::followSentCards(bool atStart) {
    try {
        if (batch)
            return;
        const JobsLookedUp found = guestPanel->record().lookUpSentCards();
        QStringList parts;
        QString details;
        if (atStart)
            for (auto printer = found.waiting.cbegin(); printer != found.waiting.cend(); ++printer)
                parts << CardsStillQueuedText.arg(printer->size()).arg(printer.key());
        if (!found.failed.isEmpty()) {
            QStringList reasons = found.reasons;
            reasons.removeDuplicates();
            parts << CardsNotPrintedText.arg(fewNames(found.failed), reasons.join(QLatin1Char('\r')));
            details += allNames(QStringLiteral("没有打印，已重新勾选"), found.failed);
        }
        if (!found.unknown.isEmpty()) {
            parts << CardsUnknownText.arg(fewNames(found.unknown));
            details += (details.isEmpty() ? QString() : QStringLiteral("\n\n")) +
                       allNames(QStringLiteral("可能已经打印"), found.unknown);
        }
        if (found.waiting.isEmpty())
            timFollowJobs->stop();
        else if (!timFollowJobs->isActive())
            timFollowJobs->start();
        if (!parts.isEmpty())
            Dialogs::message(MessageKind::Information, parts.join(QLatin1Char('\r')), details);
    } catch (const std::exception& error) {
        qWarning("the cards at the printer could not be looked up: %s", error.what());
    }
}

void TfrmMain::showPrintWizard() {
    TfrmDZPrint wizard(MainSurface.get(), this);
    wizard.TemplateID = ActiveTemplate.TabID;
    // The wizard closes by printing (F5) or not at all.
    if (wizard.exec() == QDialog::Accepted)
        recordSingleCard();
}
