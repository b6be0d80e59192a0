/*
 * Prints one card for each name without holding up the event loop. sendNext sends a card and
 * schedules itself again, while poll looks at the jobs and resumes sending when the printer had no
 * room. next counts the cards handed over, and the outcomes record what is known of each card.
 * While inSlot is set, a cancel or stop is only noted and is carried out when the step ends. A run
 * ends through finish, which emits finished no more than once.
 */
#include "PrintBatch.h"

#include <QEventLoop>
#include <QTimer>
#include <exception>

QList<int> BatchResult::cardsThat(CardOutcome outcome) const {
    QList<int> found;
    for (int i = 0; i < outcomes.size(); ++i)
        if (outcomes.at(i) == outcome)
            found << i;
    return found;
}

BatchRun::BatchRun(PrintDevice& device, PrintPlan& cardPlan, CardTexts cardTexts, QString guestItemCode,
                   QStringList guestNames, QPageLayout::Orientation cardOrientation,
                   CardPlacement cardPlacement, Options runOptions, QObject* parent)
    : QObject(parent), printer(device), plan(cardPlan), texts(std::move(cardTexts)),
      guestItem(std::move(guestItemCode)), names(std::move(guestNames)), orientation(cardOrientation),
      placement(cardPlacement), options(runOptions), pollTimer(new QTimer(this)), cards(int(names.size())) {
    result.outcomes = QList<CardOutcome>(cards, CardOutcome::NotPrinted);
    pollTimer->setInterval(options.pollMs);
    connect(pollTimer, &QTimer::timeout, this, &BatchRun::poll);
}

BatchRun::~BatchRun() = default;

QString BatchRun::printerName() const {
    return printer.Printers().value(printer.PrinterIndex());
}

int BatchRun::printedCount() const {
    return int(result.cardsThat(CardOutcome::Printed).size());
}

bool BatchRun::isStalled() const {
    // The clock is valid only once start has begun the sending, so a run that has not started does
    // not count as stalled.
    return !done && sinceMoved.isValid() && sinceMoved.elapsed() >= options.stalledMs;
}

void BatchRun::start() {
    if (done)
        return;
    // No names is a normal end with no reason given, and the printer is not even asked whether it
    // is ready.
    if (cards == 0) {
        finish();
        return;
    }
    try {
        printer.CheckReady();
    } catch (const std::exception& error) {
        stoppedBefore(0, QString::fromUtf8(error.what()), false);
        return;
    }
    // A negative count marks a printer that keeps no jobs. Its cards count as printed as soon as
    // they are handed over, since nothing later would tell.
    tellsJobs = printer.SentCount() >= 0;
    sinceMoved.start();
    pollTimer->start();
    QTimer::singleShot(0, this, &BatchRun::sendNext);
}

void BatchRun::cancel() {
    if (done || cancelRequested)
        return;
    cancelRequested = true;
    // A handler of beforeCard may call this in the middle of a card. Stopping there would end the
    // run under sendNext's feet, so the flag waits for its next check.
    if (!inSlot)
        stopNow();
}

void BatchRun::stop(const QString& reason) {
    if (done || !stopReason.isEmpty())
        return;
    // An empty stopReason means that no stop was asked for, so an empty reason must be replaced.
    // The first reason given is kept.
    stopReason = reason.isEmpty() ? QStringLiteral("批量打印已停止") : reason;
    if (!inSlot)
        stopNow();
}

void BatchRun::stopNow() {
    if (done)
        return;
    // A stop with a reason takes precedence over a cancel when both were asked for.
    const bool byUser = stopReason.isEmpty();
    try {
        printer.CancelBatch();
    } catch (const JobFailed& failed) {
        // The printer names the first job it took back; the cards after the last one sent were never
        // sent.
        stoppedAt(
            JobFailed(failed.job, byUser ? failed.what() : stopReason.toStdString(), failed.started, byUser));
        return;
    } catch (const std::exception& error) {
        qWarning("the batch's jobs could not be taken back: %s", error.what());
    }
    // Reached when CancelBatch named no job: the cards before next keep their outcomes, and the
    // rest are marked as not printed.
    stoppedBefore(next, byUser ? QStringLiteral("批量打印已取消") : stopReason, byUser);
}

void BatchRun::sendNext() {
    if (done || inSlot)
        return;
    if (cancelRequested || !stopReason.isEmpty()) {
        stopNow();
        return;
    }
    if (next >= cards)
        return;
    if (!printer.HasRoom())
        return; // the next look at the jobs sends it when there is room
    inSlot = true;
    const int card = next;
    try {
        emit beforeCard(card, names.at(card));
        if (cancelRequested || !stopReason.isEmpty()) {
            // Stopped before the card went out (its record could not be kept, say).
            inSlot = false;
            stopNow();
            return;
        }
        // The same texts serve the whole batch; each name overwrites the one before it.
        if (!guestItem.isEmpty())
            texts.insert(guestItem, names.at(card));
        plan.SetJobLabel(names.at(card));
        plan.PrintSheet(printer, orientation, placement, texts);
        // Advanced only after PrintSheet has returned, so a card that throws is not counted as
        // handed over.
        ++next;
        result.outcomes[card] = tellsJobs ? CardOutcome::Sent : CardOutcome::Printed;
        sinceMoved.restart();
        emit cardSent(card, printer.LastJobId());
        if (!tellsJobs)
            emit cardPrinted(card);
        // Still inside the guarded stretch, because this emits cardPrinted and a handler may
        // cancel.
        takeCompleted();
    } catch (const JobFailed& failed) {
        inSlot = false;
        // An earlier card's job may be the one that failed.
        stoppedAt(failed);
        return;
    } catch (const std::exception& error) {
        inSlot = false;
        stoppedBefore(card, QString::fromUtf8(error.what()), false);
        return;
    }
    inSlot = false;
    emit progress();
    // Carries out a cancel noted while the card went out. If a handler of progress has already
    // ended the run, stopNow finds done set and returns.
    if (cancelRequested || !stopReason.isEmpty()) {
        stopNow();
        return;
    }
    if (next < cards) {
        // Going through the event loop between cards lets clicks and repaints in, so a cancel can
        // take effect before the next card.
        QTimer::singleShot(0, this, &BatchRun::sendNext);
        return;
    }
    emit sendingDone();
    // A printer that keeps no jobs may still have lost one.
    if (!tellsJobs && !lookAtJobs())
        return;
    // Without follow the run ends once everything is sent, and cards may then be left as Sent in
    // the result.
    if (!options.follow || allSettled())
        finish();
}

void BatchRun::takeCompleted() {
    for (const int position : printer.TakeCompleted()) {
        // Only a card still marked Sent moves on, so a position reported twice is announced once.
        if (position < 0 || position >= cards || result.outcomes.at(position) != CardOutcome::Sent)
            continue;
        result.outcomes[position] = CardOutcome::Printed;
        sinceMoved.restart();
        emit cardPrinted(position);
    }
}

bool BatchRun::allSettled() const {
    for (int card = 0; card < next; ++card)
        if (result.outcomes.at(card) == CardOutcome::Sent)
            return false;
    return true;
}

bool BatchRun::lookAtJobs() {
    inSlot = true;
    try {
        printer.ConfirmJobs();
        takeCompleted();
    } catch (const JobFailed& failed) {
        inSlot = false;
        stoppedAt(failed);
        return false;
    } catch (const std::exception& error) {
        inSlot = false;
        // The printing system cannot be asked: what it holds stays as sent, and nothing more goes.
        stopReason = QString::fromUtf8(error.what());
        stopNow();
        return false;
    }
    inSlot = false;
    return true;
}

void BatchRun::poll() {
    if (done || inSlot)
        return;
    if (cancelRequested || !stopReason.isEmpty()) {
        stopNow();
        return;
    }
    if (next > 0 && !allSettled()) {
        // Taken before the look, which may restart the clock; the comparison below then notices a
        // stall that has just ended as well as one that has begun.
        const bool wasStalled = isStalled();
        if (!lookAtJobs())
            return;
        // Measured from the last card sent or printed, not from the start, so a long batch that
        // keeps moving is not given up. Zero or less turns the limit off.
        if (options.giveUpMs > 0 && sinceMoved.elapsed() >= options.giveUpMs) {
            stop(QStringLiteral("打印机“%1”长时间没有完成打印任务").arg(printerName()));
            return;
        }
        if (isStalled() != wasStalled || printedCount() != lastPrinted)
            emit progress();
        lastPrinted = printedCount();
        if (cancelRequested || !stopReason.isEmpty()) {
            stopNow();
            return;
        }
    }
    if (next < cards) {
        sendNext();
        return;
    }
    if (allSettled())
        finish();
}

void BatchRun::stoppedAt(const JobFailed& failed) {
    // The printer may have finished cards before the one it failed at, seen in the same look.
    if (tellsJobs) {
        // Must come before the outcomes are rewritten: a finished card still marked Sent would
        // otherwise be set to NotPrinted.
        try {
            takeCompleted();
        } catch (const std::exception& error) {
            qWarning("the printed cards could not be taken: %s", error.what());
        }
    }
    // With ten cards, six sent, job 3 failed and started, and card 4 printed: card 3 ends as
    // MayHavePrinted, 4 stays Printed, and 5 to 9 become NotPrinted. Cards 0 to 2 are left as they
    // were.
    const int first = qBound(0, failed.job, next);
    // A printer that keeps no jobs took every card as it was given: from the one it lost on, none is
    // known to be on paper.
    for (int card = first; card < cards; ++card)
        if (!tellsJobs || result.outcomes.at(card) != CardOutcome::Printed)
            result.outcomes[card] = CardOutcome::NotPrinted;
    // Runs after the loop above, which would overwrite these marks.
    for (const int started : failed.started)
        if (started >= first && started < cards)
            result.outcomes[started] = CardOutcome::MayHavePrinted;
    // first equals cards when all were sent and the failed job lies beyond the last, so it is held
    // to a valid index.
    result.card = qMin(first, cards - 1);
    result.reason = QString::fromUtf8(failed.what());
    result.cancelled = failed.cancelled;
    finish();
}

void BatchRun::stoppedBefore(int card, const QString& reason, bool cancelled) {
    for (int i = card; i < cards; ++i)
        result.outcomes[i] = CardOutcome::NotPrinted;
    // A cancel after the last card was sent passes card equal to cards; the loop then changes
    // nothing and the last card is named.
    result.card = qBound(0, card, cards - 1);
    result.reason = reason;
    result.cancelled = cancelled;
    finish();
}

void BatchRun::finish() {
    if (done)
        return;
    // Set before the signal, so a handler that calls cancel or stop finds the run over.
    done = true;
    pollTimer->stop();
    // The plan belongs to the caller and lives on, so the last guest's name must not label its
    // later jobs.
    plan.SetJobLabel(QString());
    emit finished(result);
}

void waitForJobs(PrintDevice& printer, int giveUpMs) {
    const auto settled = [&printer] {
        printer.ConfirmJobs();
        // Called for its effect on the printer; the positions themselves are not needed here.
        printer.TakeCompleted();
        return printer.SentCount() < 0 || printer.CompletedCount() >= printer.SentCount();
    };
    // The first look happens outside the loop, so jobs already done cost no wait and an error goes
    // straight to the caller.
    if (settled())
        return;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer sinceMoved;
    sinceMoved.start();
    int completed = printer.CompletedCount();
    std::exception_ptr failure;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        try {
            if (settled()) {
                loop.quit();
                return;
            }
            if (printer.CompletedCount() != completed) {
                completed = printer.CompletedCount();
                // The limit runs from the last completed job. Zero does not mean waiting without
                // end here: the first poll that finds nothing new gives up.
                sinceMoved.restart();
            } else if (sinceMoved.elapsed() >= giveUpMs) {
                printer.CancelBatch();
                throw PrintError(QStringLiteral("打印机“%1”长时间没有完成打印任务")
                                     .arg(printer.Printers().value(printer.PrinterIndex()))
                                     .toStdString());
            }
        } catch (...) {
            // An exception must not pass through Qt's event loop, so it is kept and thrown again
            // once exec has returned. This also covers one thrown by CancelBatch, which then
            // replaces the timeout error.
            failure = std::current_exception();
            loop.quit();
        }
    });
    poll.start(300);
    loop.exec();
    if (failure)
        std::rethrow_exception(failure);
}
