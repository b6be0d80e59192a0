#include "PrintBatch.h"

#include "TEmbedPrintEdit.h"

QList<int> BatchStopped::cardsThat(CardOutcome outcome) const {
    QList<int> cards;
    for (int i = 0; i < outcomes.size(); ++i)
        if (outcomes.at(i) == outcome)
            cards << i;
    return cards;
}

namespace {

// The batch's end when the printer gave up at job `failed.job`: the cards before it went out, those
// it names as started may have printed, and the rest did not print.
BatchStopped stoppedAt(const JobFailed& failed, int cards) {
    const int first = qBound(0, failed.job, cards);
    QList<CardOutcome> outcomes(cards, CardOutcome::NotPrinted);
    for (int i = 0; i < first; ++i)
        outcomes[i] = CardOutcome::Sent;
    for (const int started : failed.started)
        if (started >= first && started < cards)
            outcomes[started] = CardOutcome::MayHavePrinted;
    return BatchStopped(outcomes, qMin(first, cards - 1), failed.what(), failed.cancelled);
}

// The batch's end when card `card` could not be printed, or was not begun: the cards before it went out.
BatchStopped stoppedBefore(int card, int cards, const std::string& reason, bool cancelled) {
    QList<CardOutcome> outcomes(cards, CardOutcome::NotPrinted);
    for (int i = 0; i < card; ++i)
        outcomes[i] = CardOutcome::Sent;
    return BatchStopped(outcomes, card, reason, cancelled);
}

} // namespace

void printCards(PrintPlan& plan, const CardTexts& cardTexts, const QString& guestItem,
                const QStringList& names, QPageLayout::Orientation orientation, const BatchHooks& hooks) {
    if (names.isEmpty())
        return;
    const int cards = int(names.size());
    PrintDevice& printer = Printer();
    try {
        printer.CheckReady();
    } catch (const std::exception& error) {
        throw stoppedBefore(0, cards, error.what(), false);
    }
    printer.SetWaitObserver(hooks.waiting);
    struct ForgetObserver {
        PrintDevice& printer;
        PrintPlan& plan;
        ~ForgetObserver() {
            printer.SetWaitObserver({});
            plan.SetJobLabel(QString());
        }
    } forget{printer, plan};

    CardTexts texts = cardTexts;
    for (int card = 0; card < cards; ++card) {
        try {
            if (hooks.cancelRequested && hooks.cancelRequested()) {
                printer.CancelBatch();
                throw stoppedBefore(card, cards, "批量打印已取消", true);
            }
            if (hooks.beforeCard)
                hooks.beforeCard(names.at(card));
            if (!guestItem.isEmpty())
                texts.insert(guestItem, names.at(card));
            plan.SetJobLabel(names.at(card));
            plan.PrintSheet(printer, orientation, CardPlacement::Active(), texts);
        } catch (const JobFailed& failed) {
            // An earlier card's job may be the one that failed.
            throw stoppedAt(failed, cards);
        } catch (const BatchStopped&) {
            throw;
        } catch (const std::exception& error) {
            throw stoppedBefore(card, cards, error.what(), false);
        }
        if (hooks.afterCard)
            hooks.afterCard(card + 1, names.at(card));
    }
    try {
        printer.ConfirmJobs();
    } catch (const JobFailed& failed) {
        throw stoppedAt(failed, cards);
    }
}
