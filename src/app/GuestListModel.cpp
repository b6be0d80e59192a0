/*
 * Keeps the guests with their check marks and sent cards as a flat list model, together with
 * running counts. The single-guest setters copy the guest, change the copy and pass it to
 * replace(), which exchanges the old guest's share of the counts for the new one's and tells the
 * views. Changes to the whole list or to its length adjust the counts themselves. Whatever the
 * path, a guest's share must be taken out before the guest changes and put back afterwards, or the
 * counts drift from the list. The text functions at the top turn cards into the painted mark, its
 * spoken form and the tooltip.
 */
#include "GuestListModel.h"

#include <algorithm>

namespace {

// The mark of the last card and what it says, each followed by the card's time.
struct CardMark {
    QString sign; // painted: "✓" printed, "→" the printer has it, "?" may not be on paper, "✗" not printed
    QString meaning; // read out by a screen reader instead
};

// The sign and its meaning stand side by side so that the painted and the spoken mark cannot tell
// different things. MarkDelegate picks its colour by the "✓", so a change of that sign must be
// made there too.
CardMark cardMark(CardState state) {
    switch (state) {
    case CardState::Printed:
        return {QStringLiteral("✓"), QStringLiteral("已打印")};
    case CardState::Sent:
        return {QStringLiteral("→"), QStringLiteral("打印中")};
    case CardState::MayHavePrinted:
        return {QStringLiteral("?"), QStringLiteral("可能已经打印")};
    case CardState::Failed:
        return {QStringLiteral("✗"), QStringLiteral("没有打印")};
    }
    // Reached only by a value outside the enumerators; the mark is then a blank and the time.
    return {};
}

// Capital MM is the month and small mm the minutes. The year is left out here; the tooltip gives
// the full date.
QString cardTime(const SentCard& card) {
    return card.time.toString(QStringLiteral("MM-dd HH:mm"));
}

// The mark in words, "已打印 12-16 14:03": the entry's accessible description.
QString markDescription(const QList<SentCard>& cards) {
    if (cards.isEmpty())
        return {};
    return cardMark(cards.last().state).meaning + QLatin1Char(' ') + cardTime(cards.last());
}

// The tooltip's longer wording. Unlike the mark, it gives the reason of a failed card.
QString stateText(const SentCard& card) {
    switch (card.state) {
    case CardState::Printed:
        return QStringLiteral("（已打印）");
    case CardState::Sent:
        return QStringLiteral("（在打印机队列中，还没有打印完）");
    case CardState::MayHavePrinted:
        return QStringLiteral("（打印机已开始处理，可能已经打印）");
    case CardState::Failed:
        return QStringLiteral("（没有打印：%1）").arg(card.reason);
    }
    return {};
}

// The first line is the name, followed by one line for each card in list order, so a guest with
// two cards gets three lines.
QString tooltipText(const QString& name, const QList<SentCard>& cards) {
    if (cards.isEmpty())
        return name;
    QStringList lines{name};
    for (const SentCard& card : cards) {
        QString line = card.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                       QStringLiteral(" 送出，打印机：") + card.printer;
        // A job number of 0 or less is not shown.
        if (card.job > 0)
            line += QStringLiteral("，任务 %1").arg(card.job);
        lines << line + stateText(card);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The last card alone decides the mark: a failed card after a printed one shows "✗". An empty
// result tells the delegate to paint nothing.
QString guestMarkText(const QList<SentCard>& cards) {
    if (cards.isEmpty())
        return {};
    return cardMark(cards.last().state).sign + QLatin1Char(' ') + cardTime(cards.last());
}

GuestListModel::GuestListModel(QObject* parent) : QAbstractListModel(parent) {}

// The list is flat: a valid parent is a guest, which has no rows below it.
int GuestListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant GuestListModel::data(const QModelIndex& index, int role) const {
    // Refuses an invalid index, one of another model and a row past the end, so at() below gets a
    // row that exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const GuestRecord& entry = guests.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return entry.name;
    case Qt::CheckStateRole:
        return entry.checked ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole:
        return tooltipText(entry.name, entry.cards);
    case Qt::AccessibleDescriptionRole:
        // The mark is painted only: a screen reader reads it from the description.
        return markDescription(entry.cards);
    case CardsRole:
        // The whole card list travels in the variant; the reader must take it out as exactly
        // QList<SentCard>.
        return QVariant::fromValue(entry.cards);
    default:
        return {};
    }
}

bool GuestListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int row = index.row();
    if (role == Qt::CheckStateRole) {
        // Any value other than Qt::Checked unchecks the guest. The result is true even when the
        // mark was already so.
        setChecked(row, value.toInt() == Qt::Checked);
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    const QString typed = value.toString();
    // An editor closed without a change is no edit: the name check is not asked and no signal goes
    // out.
    if (typed == guests.at(row).name)
        return false;
    // Stays empty when the name is refused, whether by the check or, without one, because it is
    // blank.
    std::optional<QString> name;
    if (nameCheck) {
        name = nameCheck(row, typed);
    } else if (!typed.trimmed().isEmpty()) {
        name = typed;
    }
    // The check may have asked a question, while which the list changed.
    if (!name || row >= count())
        return false;
    // The guest keeps its check mark and its cards: they follow it to the new name.
    setName(row, *name);
    return true;
}

Qt::ItemFlags GuestListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable |
           Qt::ItemNeverHasChildren;
}

QStringList GuestListModel::names() const {
    QStringList names;
    names.reserve(guests.size());
    for (const GuestRecord& entry : guests)
        names << entry.name;
    return names;
}

// Compares exactly, case included, and goes through the list from the top, so of several guests
// with one name the first is found.
int GuestListModel::rowOf(const QString& name) const {
    for (int row = 0; row < count(); ++row)
        if (guests.at(row).name == name)
            return row;
    return -1;
}

bool GuestListModel::anyCounts(const QList<SentCard>& cards) {
    return std::any_of(cards.cbegin(), cards.cend(), [](const SentCard& card) { return card.counts(); });
}

// Each field is 0 or 1. A Sent card puts the guest in waiting and keeps it out of printed, even
// when an earlier card was printed. checkedAndPrinted does not look at waiting: a checked guest
// with a counting card is in it either way.
GuestListModel::Counts GuestListModel::share(const GuestRecord& guest) {
    const bool sent = std::any_of(guest.cards.cbegin(), guest.cards.cend(),
                                  [](const SentCard& card) { return card.state == CardState::Sent; });
    const bool counting = anyCounts(guest.cards);
    Counts part;
    part.guests = 1;
    part.checked = guest.checked;
    part.printed = counting && !sent;
    part.waiting = sent;
    part.checkedAndPrinted = guest.checked && counting;
    return part;
}

// sign is +1 to put a share in and -1 to take it out.
void GuestListModel::add(const Counts& part, int sign) {
    tally.guests += sign * part.guests;
    tally.checked += sign * part.checked;
    tally.printed += sign * part.printed;
    tally.waiting += sign * part.waiting;
    tally.checkedAndPrinted += sign * part.checkedAndPrinted;
}

// The old share is taken out while entry still holds the old guest. The counts are complete before
// dataChanged, so a slot that reads counts() sees the new ones. countsChanged follows only if a
// number differs, which a new name alone never causes.
void GuestListModel::replace(int row, const GuestRecord& guest, const QList<int>& roles) {
    GuestRecord& entry = guests[row];
    const Counts before = tally;
    add(share(entry), -1);
    entry = guest;
    add(share(entry), +1);
    const QModelIndex at = index(row);
    emit dataChanged(at, at, roles);
    if (tally != before)
        emit countsChanged();
}

// The counts start again from zero and are summed over the new list. countsChanged comes after
// endResetModel(), when the views may read the model again, and is sent even if the numbers are
// equal.
void GuestListModel::reset(const QList<GuestRecord>& list) {
    beginResetModel();
    guests = list;
    tally = Counts();
    for (const GuestRecord& entry : std::as_const(guests))
        add(share(entry), +1);
    endResetModel();
    emit countsChanged();
}

// Names are taken as given; trimming and questions about duplicates are the caller's task.
void GuestListModel::append(const QStringList& names) {
    if (names.isEmpty())
        return;
    // The last row is inclusive: two names added to five guests become rows 5 to 6. An empty list
    // would give a last row before the first, hence the return above.
    beginInsertRows(QModelIndex(), count(), count() + int(names.size()) - 1);
    guests.reserve(guests.size() + names.size());
    for (const QString& name : names) {
        guests << GuestRecord{name, true, {}};
        add(share(guests.last()), +1);
    }
    endInsertRows();
    emit countsChanged();
}

// The row must exist. Its share is taken out before removeAt(), while the guest can still be read.
void GuestListModel::remove(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    add(share(guests.at(row)), -1);
    guests.removeAt(row);
    endRemoveRows();
    emit countsChanged();
}

void GuestListModel::clear() {
    reset({});
}

void GuestListModel::setName(int row, const QString& name) {
    GuestRecord entry = guests.at(row);
    entry.name = name;
    replace(row, entry, {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
}

// An unchanged mark sends no signal, so it does not start a save either.
void GuestListModel::setChecked(int row, bool checked) {
    if (guests.at(row).checked == checked)
        return;
    GuestRecord entry = guests.at(row);
    entry.checked = checked;
    replace(row, entry, {Qt::CheckStateRole});
}

// One dataChanged covers all rows, instead of one per guest as replace() would send. An empty list
// returns early because it has no first and last index to name.
void GuestListModel::setAllChecked(bool checked) {
    if (guests.isEmpty())
        return;
    for (GuestRecord& entry : guests) {
        add(share(entry), -1);
        entry.checked = checked;
        add(share(entry), +1);
    }
    emit dataChanged(index(0), index(count() - 1), {Qt::CheckStateRole});
    emit countsChanged();
}

// The cards show in three places: the painted mark, the tooltip and the spoken description. All
// three roles must be named for the views to refresh them.
void GuestListModel::setCards(int row, const QList<SentCard>& cards) {
    GuestRecord entry = guests.at(row);
    entry.cards = cards;
    replace(row, entry, {CardsRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

void GuestListModel::addCard(int row, const SentCard& card) {
    QList<SentCard> cards = guests.at(row).cards;
    cards << card;
    setCards(row, cards);
}

// The reason is replaced along with the state, so leaving it out clears an earlier one. A guest
// without cards is left as it is.
void GuestListModel::setLastCard(int row, CardState state, const QString& reason) {
    QList<SentCard> cards = guests.at(row).cards;
    if (cards.isEmpty())
        return;
    cards.last().state = state;
    cards.last().reason = reason;
    setCards(row, cards);
}

// The state stays, so the counts do not change; the signal is needed for the tooltip, which shows
// the job.
void GuestListModel::setLastJob(int row, int job) {
    QList<SentCard> cards = guests.at(row).cards;
    if (cards.isEmpty())
        return;
    cards.last().job = job;
    setCards(row, cards);
}

bool GuestListModel::hasCard(int row) const {
    return anyCounts(guests.at(row).cards);
}
