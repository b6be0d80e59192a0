#pragma once

#include "Printer.h"
#include "TEmbedPrintEdit.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPageLayout>
#include <QStringList>

class QTimer;

// What became of one card of a batch.
enum class CardOutcome {
    Printed,        // the printer finished it
    Sent,           // the printing system holds it and has not settled it yet
    MayHavePrinted, // the printer had started it when the batch stopped: it may be on paper
    NotPrinted,     // never sent, refused, or cancelled before the printer started it
};

// How a batch ended. Without a reason every card was printed (or, when the batch was not to follow its
// jobs, is held by the printing system).
struct BatchResult {
    QList<CardOutcome> outcomes; // one per card of the batch
    int card = -1;               // the first card that did not go out as it should; -1 when none
    QString reason;              // why the batch stopped, in the user's words; empty when it did not
    bool cancelled = false;      // by the user

    bool stopped() const { return !reason.isEmpty(); }
    // The positions of the cards with that outcome, in order.
    QList<int> cardsThat(CardOutcome outcome) const;
};

// One card per name on a printer, each a job of its own titled with the name, the name going into the
// item guestItem when there is one. Driven by the event loop: start() checks the printer and returns;
// each card is then printed in a slot of its own once the printing system has room for it, and the
// jobs are looked at on a timer until the printing system settles every one. The batch stops at the
// first card that will not be printed, on cancel() or on stop(); nothing after it is sent, the jobs
// the printer had not started are taken back, and no card that the printer had started is cancelled
// while it prints or ever sent again. The run never processes events itself.
class BatchRun final : public QObject {
    Q_OBJECT
public:
    struct Options {
        int pollMs = 500;
        // Without any job of the batch moving for this long the printer is said not to respond.
        int stalledMs = 60 * 1000;
        // ... and after this long the batch stops; 0: it waits for as long as it is not cancelled.
        int giveUpMs = 0;
        // Whether the batch follows its jobs until the printing system settles them, or ends once
        // the printing system holds every card.
        bool follow = true;
    };

    BatchRun(PrintDevice& printer, PrintPlan& plan, CardTexts texts, QString guestItem, QStringList names,
             QPageLayout::Orientation orientation, CardPlacement placement, Options options,
             QObject* parent = nullptr);
    ~BatchRun() override;

    // Checks the printer and goes on from the event loop; a printer that is not ready ends the batch at
    // once (finished is emitted before start() returns).
    void start();
    // Stops the batch for the user: no further card, the jobs not started taken back.
    void cancel();
    // Stops the batch as a failure, for that reason (the record of a card could not be kept, say).
    void stop(const QString& reason);

    bool isSending() const { return !done && next < cards; }
    bool isDone() const { return done; }
    int cardCount() const { return cards; }
    int sentCount() const { return next; }
    int printedCount() const;
    // True while no job of the batch has moved for Options::stalledMs.
    bool isStalled() const;
    QString printerName() const;
    const QList<CardOutcome>& outcomes() const { return result.outcomes; }

signals:
    // Before card `card` is printed.
    void beforeCard(int card, const QString& name);
    // Card `card` went out: the printing system holds it as job `job` (0 when it gives no ids).
    void cardSent(int card, int job);
    // The printer finished card `card`.
    void cardPrinted(int card);
    // The counts or the printer's state changed.
    void progress();
    // Every card went out; the batch goes on following the jobs.
    void sendingDone();
    // The batch ended; emitted once. A receiver that lets the run go deletes it later (deleteLater),
    // not in its slot.
    void finished(const BatchResult& result);

private:
    void sendNext();
    void poll();
    // Looks at the jobs once; false when that ended the batch.
    bool lookAtJobs();
    // Takes the cards the printer finished since the last look.
    void takeCompleted();
    bool allSettled() const;
    void finish();
    // The batch's end at the printer's JobFailed: the cards it names as started may have printed,
    // those from the failed one on did not print.
    void stoppedAt(const JobFailed& failed);
    // The batch's end before card `card` was sent.
    void stoppedBefore(int card, const QString& reason, bool cancelled);
    // Ends the batch on the user's or the caller's word.
    void stopNow();

    PrintDevice& printer;
    PrintPlan& plan;
    CardTexts texts;
    QString guestItem;
    QStringList names;
    QPageLayout::Orientation orientation;
    CardPlacement placement;
    Options options;
    QTimer* pollTimer;
    QElapsedTimer sinceMoved;

    const int cards;
    int next = 0; // the next card to send
    bool tellsJobs = false;
    bool done = false;
    bool inSlot = false;
    bool cancelRequested = false;
    QString stopReason;
    int lastPrinted = 0;
    BatchResult result;
};

// Waits, in an event loop of its own, until the printing system has settled every job sent since the
// printer's CheckReady(): returns when the printer has finished them all (at once for a printer that
// keeps no jobs). Throws JobFailed for one that will not be printed (the jobs after it that had not
// started are taken back), PrintError when no job moves for giveUpMs. For a single sheet that must be
// on paper before the user goes on (the calibration sheet).
void waitForJobs(PrintDevice& printer, int giveUpMs = 5 * 60 * 1000);
