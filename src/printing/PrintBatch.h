#pragma once

#include <QPageLayout>
#include <QStringList>
#include <functional>
#include <stdexcept>

class PrintPlan;
class QComboBox;

// A batch that stopped at a card that was not printed. `card` is its position in
// the batch; the cards before it went out. what() is the printer's reason.
class BatchStopped : public std::runtime_error {
public:
    BatchStopped(int stoppedCard, const std::string& reason)
        : std::runtime_error(reason), card(stoppedCard) {}
    const int card;
};

// Prints one card per name on the current printer, each as a job of its own, the
// name going into guestItem when there is one. The printer is checked before the
// first card, and every job is followed until the printer holds it. After each
// card, afterCard(cards printed so far, name). Throws BatchStopped at the first
// card that will not be printed; nothing after it is printed.
void printCards(PrintPlan& plan, QComboBox* guestItem, const QStringList& names,
                QPageLayout::Orientation orientation,
                const std::function<void(int printed, const QString& name)>& afterCard = {});
