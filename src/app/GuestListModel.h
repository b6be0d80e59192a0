#pragma once

#include "GuestRecordFile.h"

#include <QAbstractListModel>
#include <QStringList>
#include <functional>
#include <optional>

Q_DECLARE_METATYPE(SentCard)

// "✓ 12-16 14:03": the mark of a guest's last card, painted beside its name; empty when none was sent.
QString guestMarkText(const QList<SentCard>& cards);

// The guests of the main window: for each, in list order, the name, whether it is checked for the next
// batch, and the cards sent for it. The guest panel shows it, the record file keeps it between runs and
// the batch marks its cards in it. The counts under the list are kept up to date with every change, so
// that a list of many thousand guests costs nothing more per change than a short one.
class GuestListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    // The cards of a guest (QList<SentCard>), oldest first.
    static constexpr int CardsRole = Qt::UserRole + 1;

    struct Counts {
        int guests = 0;
        int checked = 0;
        int printed = 0; // guests with a card that may be on paper, none of them still at the printer
        int waiting = 0; // guests with a card the printer still has
        int checkedAndPrinted = 0;
        bool operator==(const Counts&) const = default;
    };

    explicit GuestListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // What a name typed over a guest's becomes: the name to take, or nullopt to keep the old one. Without
    // a check, any name that is not blank is taken as typed.
    using NameCheck = std::function<std::optional<QString>(int row, const QString& typed)>;
    void setNameCheck(NameCheck check) { nameCheck = std::move(check); }

    int count() const { return int(guests.size()); }
    const GuestRecord& guest(int row) const { return guests.at(row); }
    const QList<GuestRecord>& all() const { return guests; }
    QStringList names() const;
    // The first row whose guest has the name; -1 when none has.
    int rowOf(const QString& name) const;
    Counts counts() const { return tally; }

    // Replaces the whole list.
    void reset(const QList<GuestRecord>& list);
    // Adds checked guests without cards at the end.
    void append(const QStringList& names);
    void remove(int row);
    void clear();

    void setName(int row, const QString& name);
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);
    void setCards(int row, const QList<SentCard>& cards);
    void addCard(int row, const SentCard& card);
    // What became of the guest's last card.
    void setLastCard(int row, CardState state, const QString& reason = {});
    // The guest's latest card; it went out with the job.
    void setLastJob(int row, int job);
    // Whether a card of the guest was sent or may be on paper.
    bool hasCard(int row) const;

    // Whether any card of the list may be on paper (a failed one does not).
    static bool anyCounts(const QList<SentCard>& cards);

signals:
    // The counts changed.
    void countsChanged();

private:
    // What one guest adds to the counts.
    static Counts share(const GuestRecord& guest);
    void add(const Counts& part, int sign);
    // Replaces a guest, keeping the counts, and tells the views about the roles that changed.
    void replace(int row, const GuestRecord& guest, const QList<int>& roles);

    QList<GuestRecord> guests;
    Counts tally;
    NameCheck nameCheck;
};
