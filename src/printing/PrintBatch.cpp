#include "PrintBatch.h"

#include "Printer.h"
#include "TEmbedPrintEdit.h"

#include <QComboBox>

void printCards(PrintPlan& plan, QComboBox* guestItem, const QStringList& names,
                QPageLayout::Orientation orientation,
                const std::function<void(int printed, const QString& name)>& afterCard) {
    if (names.isEmpty())
        return;
    PrintDevice& printer = Printer();
    try {
        printer.CheckReady();
    } catch (const std::exception& error) {
        throw BatchStopped(0, error.what());
    }
    for (int card = 0; card < names.size(); ++card) {
        if (guestItem)
            guestItem->setEditText(names.at(card));
        try {
            plan.PrintSheet(orientation);
        } catch (const JobFailed& failed) {
            // An earlier card's job may be the one that failed.
            throw BatchStopped(qBound(0, failed.job, card), failed.what());
        } catch (const std::exception& error) {
            throw BatchStopped(card, error.what());
        }
        if (afterCard)
            afterCard(card + 1, names.at(card));
    }
    try {
        printer.ConfirmJobs();
    } catch (const JobFailed& failed) {
        throw BatchStopped(qBound(0, failed.job, int(names.size()) - 1), failed.what());
    }
}
