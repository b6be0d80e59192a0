/*
 * Keeps the guests' check marks and cards in step with a JSON record and with the printing system.
 * Loading lays the file over the list model; later model signals start a timer that ends in a
 * save, while the lookup of sent cards settles open ones and saves at once if any changed. Two
 * flags steer this: loading holds the timer back while the class itself edits the model, and
 * unread, once set, stops reads, lookups and writes. The list must have its names before the
 * record is loaded, since entries are matched to them.
 */
#include "InviteeRecord.h"

#include "AppState.h"
#include "Clock.h"
#include "Dialogs.h"
#include "GuestListModel.h"
#include "JsonStoreFile.h"
#include "Printer.h"

#include <QLabel>
#include <QTimer>

namespace {

QString recordPath() {
    return SystemInfomation.AppPath + GuestRecordFileName;
}

// A card that may have printed whose job the printing system may still finish: asked about for two days.
bool stillToHear(const SentCard& card) {
    // daysTo counts midnights passed, not spans of 24 hours: a card of Monday 23:00 is asked about
    // until Tuesday ends. Without a positive job number there is nothing to ask for.
    return card.state == CardState::MayHavePrinted && card.job > 0 && card.time.daysTo(Clock::now()) < 2;
}

} // namespace

// The model becomes the parent, so this object and its timer go when the model does.
InviteeRecord::InviteeRecord(GuestListModel* guestList, QLabel* countLabel)
    : QObject(guestList), guests(guestList), counts(countLabel), pending(new QTimer(this)) {
    pending->setSingleShot(true);
    // A zero interval fires once control is back in the event loop, so a burst of changes made in
    // one go ends in one write.
    pending->setInterval(0);
    connect(pending, &QTimer::timeout, this, &InviteeRecord::save);
    connect(guests, &QAbstractItemModel::dataChanged, this, &InviteeRecord::changed);
    connect(guests, &QAbstractItemModel::rowsInserted, this, &InviteeRecord::changed);
    connect(guests, &QAbstractItemModel::rowsRemoved, this, &InviteeRecord::changed);
    connect(guests, &QAbstractItemModel::modelReset, this, &InviteeRecord::changed);
    connect(guests, &GuestListModel::countsChanged, this, &InviteeRecord::showCounts);
    showCounts();
}

JobsLookedUp InviteeRecord::lookUpSentCards() {
    JobsLookedUp found;
    if (unread)
        return found;
    // The cards the printing system still held when last asked, by printer.
    QHash<QString, QList<int>> jobsByPrinter;
    // Kept apart from jobsByPrinter, because a sent card without a job number gives nothing to ask
    // about but must still be settled below.
    bool anySent = false;
    for (const GuestRecord& guest : guests->all())
        for (const SentCard& card : guest.cards)
            if (card.state == CardState::Sent || stillToHear(card)) {
                anySent = true;
                if (card.job > 0)
                    jobsByPrinter[card.printer] << card.job;
            }
    if (!anySent)
        return found;
    QHash<QString, QHash<int, JobStatus>> states;
    // An exception ends the asking; answers already gathered are still used, and the remaining
    // printers count as not having answered.
    try {
        for (auto printer = jobsByPrinter.cbegin(); printer != jobsByPrinter.cend(); ++printer) {
            const std::optional<QHash<int, JobStatus>> answer = Printer().LookUpJobs(printer.key(), *printer);
            if (answer)
                states.insert(printer.key(), *answer);
        }
    } catch (const std::exception& error) {
        qWarning("the printed cards' jobs cannot be looked up: %s", error.what());
    }
    // The edits below make the model signal changes; with this set they start no timer, and one
    // save at the end covers all rows.
    loading = true;
    for (int row = 0; row < guests->count(); ++row) {
        const QString name = guests->guest(row).name;
        // Works on a copy, which goes back through setCards only if a card in it changed.
        QList<SentCard> all = guests->guest(row).cards;
        bool changedHere = false;
        for (SentCard& card : all) {
            if (stillToHear(card)) {
                // A card the printer had when a batch stopped: once the printer has finished it, it is
                // printed; until then it stays a card that may have printed.
                const JobStatus status = states.value(card.printer).value(card.job);
                if (status.state == JobStatus::State::Completed) {
                    card.state = CardState::Printed;
                    changedHere = true;
                } else if (status.state == JobStatus::State::Queued) {
                    found.waiting[card.printer] << name;
                }
                // A failed or unknown job changes nothing here: the card already counts as one
                // that may have printed.
                continue;
            }
            if (card.state != CardState::Sent)
                continue;
            // Comes before the check for an answer, since no printer could tell about a card
            // without a job number.
            if (card.job <= 0) {
                // Recorded as it went out, by a run that ended before the printing system named its job:
                // it may be on paper.
                card.state = CardState::MayHavePrinted;
                found.unknown << name;
                changedHere = true;
                continue;
            }
            // No answer from this printer: the card stays sent, so a later lookup asks again.
            if (!states.contains(card.printer))
                continue;
            const JobStatus status = states.value(card.printer).value(card.job);
            switch (status.state) {
            case JobStatus::State::Queued:
                found.waiting[card.printer] << name;
                // This continues the loop over the cards, not just the switch, so a waiting card
                // does not mark the row as changed.
                continue;
            case JobStatus::State::Completed:
                card.state = CardState::Printed;
                break;
            case JobStatus::State::Unknown:
                card.state = CardState::MayHavePrinted;
                found.unknown << name;
                break;
            case JobStatus::State::Failed:
                // A job that failed after it started may have left something on paper, so its
                // guest is listed as unknown; one that never started is listed as failed. Each
                // failed name has its reason at the same index in reasons.
                card.state = status.started ? CardState::MayHavePrinted : CardState::Failed;
                card.reason = status.reason;
                (status.started ? found.unknown : found.failed) << name;
                if (!status.started)
                    found.reasons << status.reason;
                break;
            }
            changedHere = true;
        }
        if (!changedHere)
            continue;
        guests->setCards(row, all);
        // A guest whose card did not print is printed for again.
        if (!GuestListModel::anyCounts(all))
            guests->setChecked(row, true);
        found.changed = true;
    }
    loading = false;
    showCounts();
    if (found.changed)
        save();
    return found;
}

void InviteeRecord::load() {
    if (unread)
        return;
    QList<GuestRecord> entries;
    try {
        entries = readGuestRecordFile(recordPath());
    } catch (const JsonStoreError& error) {
        // Set before the message, and never taken back, so the unreadable file is not overwritten
        // by a later save.
        unread = true;
        Dialogs::message(MessageKind::Information, UnreadableText + QString::fromUtf8(error.what()));
        return;
    }
    // One result per row, in list order; a guest without a match keeps the check mark and cards
    // the model already has.
    const QList<std::optional<GuestRecord>> matched = matchGuestRecords(guests->names(), entries);
    QList<GuestRecord> list = guests->all();
    for (int row = 0; row < list.size(); ++row) {
        if (!matched.at(row))
            continue;
        // Every run starts with every entry checked but those whose card was sent or may have printed.
        list[row].checked = !GuestListModel::anyCounts(matched.at(row)->cards);
        list[row].cards = matched.at(row)->cards;
    }
    loading = true;
    guests->reset(list);
    loading = false;
    // Drops a write queued before the load, as the list was being filled.
    pending->stop();
    showCounts();
}

// The first failure is shown and later ones go to the log; an unread record gives no problem text,
// so it stays silent here.
void InviteeRecord::save() {
    if (const QString problem = trySave(); !problem.isEmpty()) {
        if (warned) {
            qWarning("%s", qPrintable(problem));
            return;
        }
        warned = true;
        Dialogs::message(MessageKind::Information, UnwritableText + problem);
    }
}

QString InviteeRecord::trySave() {
    // This write covers whatever was queued, so the timer need not write the same again.
    pending->stop();
    if (unread)
        return {};
    try {
        writeGuestRecordFile(recordPath(), guests->all());
    } catch (const JsonStoreError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// An idle timer means no change is waiting, and the file is left alone.
void InviteeRecord::flush() {
    if (pending->isActive())
        save();
}

void InviteeRecord::changed() {
    if (!loading)
        pending->start();
}

void InviteeRecord::showCounts() {
    const GuestListModel::Counts now = guests->counts();
    // Each arg fills the lowest marker left: 30 guests, 28 checked and 2 printed fill %1, %2 and
    // %3 in that order.
    QString text = CountsText.arg(now.guests).arg(now.checked).arg(now.printed);
    if (now.waiting > 0)
        text += WaitingCountText.arg(now.waiting);
    counts->setText(text);
}
