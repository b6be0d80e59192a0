#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The program's own record beside the guest list, whose file keeps only the names: for each entry of
// the list, in order, whether it is checked for the next batch and each card sent for it (when, on
// which printer, the print job). A JSON store of the program folder, written whole after every card
// and every change of a check mark.

inline const QString GuestRecordFileName = QStringLiteral("受邀亲友打印记录.json");

// What became of a card, as the printing system last told.
enum class CardState {
    Sent,           // the printing system holds it; not settled yet
    Printed,        // the printer finished it
    MayHavePrinted, // the printer had started it when the batch stopped, or it is no longer known
    Failed,         // cancelled, aborted or refused before it started: not on paper
};

struct SentCard {
    QDateTime time;
    QString printer;
    int job = 0; // the printing system's job id; 0 when it has none (a PDF file)
    CardState state = CardState::Printed;
    QString reason; // of a failed card, why

    // Whether the card may be on paper, or will be: its guest is not printed for again unasked.
    bool counts() const { return state != CardState::Failed; }
    bool operator==(const SentCard&) const = default;
};

struct GuestRecord {
    QString name;
    bool checked = true; // as the list last showed it; a new run checks every entry without a card
    QList<SentCard> cards;

    bool operator==(const GuestRecord&) const = default;
};

// The entries of the record file at path; empty when there is none. Throws JsonStoreError when the file
// is there but cannot be read or is not a record.
QList<GuestRecord> readGuestRecordFile(const QString& path);

// Replaces the record file at path, whole or not at all. Throws JsonStoreError (Unwritable).
void writeGuestRecordFile(const QString& path, const QList<GuestRecord>& entries);

// The record of each name of a list, in order: the first entry with that name not yet given to an
// earlier name, so that a name that appears twice keeps its own record per line, also after lines were
// added or removed elsewhere in the list. nullopt for a name without one.
QList<std::optional<GuestRecord>> matchGuestRecords(const QStringList& names,
                                                    const QList<GuestRecord>& entries);
