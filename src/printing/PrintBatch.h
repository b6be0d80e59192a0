#pragma once

#include "Printer.h"
#include "TEmbedPrintEdit.h"

#include <QList>
#include <QPageLayout>
#include <QStringList>
#include <functional>
#include <stdexcept>

// What became of one card of a batch that stopped.
enum class CardOutcome {
    Sent,           // the job went out to the printer
    MayHavePrinted, // the printer had started it when the batch stopped: it may be on paper
    NotPrinted,     // never sent, or cancelled before the printer started it
};

// A batch that stopped before every card went out: at a card that did not print, or because the
// user cancelled it. `card` is the position of the first card that did not go out as it should
// (the cards before it went out); what() is the printer's reason.
class BatchStopped : public std::runtime_error {
public:
    BatchStopped(QList<CardOutcome> cardOutcomes, int stoppedCard, const std::string& reason,
                 bool byUser = false)
        : std::runtime_error(reason), card(stoppedCard), outcomes(std::move(cardOutcomes)),
          cancelled(byUser) {}
    const int card;
    const QList<CardOutcome> outcomes; // one per card of the batch
    const bool cancelled;

    // The positions of the cards with that outcome, in order.
    QList<int> cardsThat(CardOutcome outcome) const;
};

// How a window follows and steers a batch.
struct BatchHooks {
    // Before each card is printed: the guest's name.
    std::function<void(const QString& name)> beforeCard;
    // After each card: the cards sent so far, and the name of the last.
    std::function<void(int sent, const QString& name)> afterCard;
    // Asked before each card: true stops the batch as a cancel.
    std::function<bool()> cancelRequested;
    // While the printer waits for room in its queue (see PrintDevice::SetWaitObserver).
    PrintDevice::WaitObserver waiting;
};

// Prints one card per name on the current printer, each as a job of its own titled with the name,
// with texts, the name going into the item guestItem when there is one. The printer is checked before the
// first card, and every job is followed until the printer holds it. Throws BatchStopped at the first card
// that will not be printed, or when the batch is cancelled; nothing after it is printed, and no card that the
// printer had started is cancelled or sent again.
void printCards(PrintPlan& plan, const CardTexts& texts, const QString& guestItem, const QStringList& names,
                QPageLayout::Orientation orientation, const BatchHooks& hooks = {});
