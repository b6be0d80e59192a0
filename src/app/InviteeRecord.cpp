#include "InviteeRecord.h"

#include "AppState.h"
#include "Clock.h"
#include "Dialogs.h"
#include "JsonStoreFile.h"
#include "Printer.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>

Q_DECLARE_METATYPE(SentCard)

namespace {

constexpr int CardsRole = Qt::UserRole + 1;

QString recordPath() {
    return SystemInfomation.AppPath + GuestRecordFileName;
}

// The mark of the last card and what it says, each followed by the card's time.
struct CardMark {
    QString sign; // painted: "✓" printed, "→" the printer has it, "?" may not be on paper, "✗" not printed
    QString meaning; // read out by a screen reader instead
};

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
    return {};
}

QString cardTime(const SentCard& card) {
    return card.time.toString(QStringLiteral("MM-dd HH:mm"));
}

// "✓ 12-16 14:03" for the last card, painted at the right of the entry; empty when none was sent.
QString markText(const QList<SentCard>& cards) {
    if (cards.isEmpty())
        return {};
    return cardMark(cards.last().state).sign + QLatin1Char(' ') + cardTime(cards.last());
}

// The mark in words, "已打印 12-16 14:03": the entry's accessible description.
QString markDescription(const QList<SentCard>& cards) {
    if (cards.isEmpty())
        return {};
    return cardMark(cards.last().state).meaning + QLatin1Char(' ') + cardTime(cards.last());
}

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

// A card that may have printed whose job the printing system may still finish: asked about for two days.
bool stillToHear(const SentCard& card) {
    return card.state == CardState::MayHavePrinted && card.job > 0 && card.time.daysTo(Clock::now()) < 2;
}

bool anyCounts(const QList<SentCard>& cards) {
    return std::any_of(cards.cbegin(), cards.cend(), [](const SentCard& card) { return card.counts(); });
}

QString tooltipText(const QString& name, const QList<SentCard>& cards) {
    if (cards.isEmpty())
        return name;
    QStringList lines{name};
    for (const SentCard& card : cards) {
        QString line = card.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                       QStringLiteral(" 送出，打印机：") + card.printer;
        if (card.job > 0)
            line += QStringLiteral("，任务 %1").arg(card.job);
        lines << line + stateText(card);
    }
    return lines.join(QLatin1Char('\n'));
}

// Draws an entry as usual, with its mark at the right.
class MarkDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QString mark = markText(index.data(CardsRole).value<QList<SentCard>>());
        if (mark.isEmpty())
            return;
        painter->save();
        QFont font = option.font;
        font.setPixelSize(qMax(9, option.fontMetrics.height() * 3 / 4));
        painter->setFont(font);
        const bool printed = mark.startsWith(QStringLiteral("✓"));
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                        : printed                             ? QColor(0x20, 0x80, 0x20)
                                                              : QColor(0xC0, 0x60, 0x00));
        painter->drawText(option.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, mark);
        painter->restore();
    }
};

} // namespace

InviteeRecord::InviteeRecord(QListWidget* guestList, QLabel* countLabel)
    : QObject(guestList), list(guestList), counts(countLabel), pending(new QTimer(this)) {
    list->setItemDelegate(new MarkDelegate(list));
    pending->setSingleShot(true);
    pending->setInterval(0);
    connect(pending, &QTimer::timeout, this, &InviteeRecord::save);
    QAbstractItemModel* model = list->model();
    connect(model, &QAbstractItemModel::dataChanged, this, &InviteeRecord::changed);
    connect(model, &QAbstractItemModel::rowsInserted, this, &InviteeRecord::changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &InviteeRecord::changed);
    connect(model, &QAbstractItemModel::modelReset, this, &InviteeRecord::changed);
    showCounts();
}

QList<SentCard> InviteeRecord::cards(const QListWidgetItem* entry) {
    return entry->data(CardsRole).value<QList<SentCard>>();
}

void InviteeRecord::setCards(QListWidgetItem* entry, const QList<SentCard>& cards) {
    entry->setData(CardsRole, QVariant::fromValue(cards));
    entry->setToolTip(tooltipText(entry->text(), cards));
    // The mark is painted only: a screen reader reads it from the description.
    entry->setData(Qt::AccessibleDescriptionRole, markDescription(cards));
}

int InviteeRecord::checkedAndPrinted() const {
    int printed = 0;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->checkState() == Qt::Checked && anyCounts(cards(list->item(row))))
            ++printed;
    return printed;
}

bool InviteeRecord::hasCard(const QListWidgetItem* entry) {
    return anyCounts(cards(entry));
}

void InviteeRecord::addCard(QListWidgetItem* entry, const SentCard& card) {
    QList<SentCard> all = cards(entry);
    all << card;
    setCards(entry, all);
}

void InviteeRecord::setLastCard(QListWidgetItem* entry, CardState state, const QString& reason) {
    QList<SentCard> all = cards(entry);
    if (all.isEmpty())
        return;
    all.last().state = state;
    all.last().reason = reason;
    setCards(entry, all);
}

JobsLookedUp InviteeRecord::lookUpSentCards() {
    JobsLookedUp found;
    if (unread)
        return found;
    // The cards the printing system still held when last asked, by printer.
    QHash<QString, QList<int>> jobsByPrinter;
    bool anySent = false;
    for (int row = 0; row < list->count(); ++row)
        for (const SentCard& card : cards(list->item(row)))
            if (card.state == CardState::Sent || stillToHear(card)) {
                anySent = true;
                if (card.job > 0)
                    jobsByPrinter[card.printer] << card.job;
            }
    if (!anySent)
        return found;
    QHash<QString, QHash<int, JobStatus>> states;
    try {
        for (auto printer = jobsByPrinter.cbegin(); printer != jobsByPrinter.cend(); ++printer) {
            const std::optional<QHash<int, JobStatus>> answer = Printer().LookUpJobs(printer.key(), *printer);
            if (answer)
                states.insert(printer.key(), *answer);
        }
    } catch (const std::exception& error) {
        qWarning("the printed cards' jobs cannot be looked up: %s", error.what());
    }
    loading = true;
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* entry = list->item(row);
        QList<SentCard> all = cards(entry);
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
                    found.waiting[card.printer] << entry->text();
                }
                continue;
            }
            if (card.state != CardState::Sent)
                continue;
            if (card.job <= 0) {
                // Recorded as it went out, by a run that ended before the printing system named its job:
                // it may be on paper.
                card.state = CardState::MayHavePrinted;
                found.unknown << entry->text();
                changedHere = true;
                continue;
            }
            if (!states.contains(card.printer))
                continue;
            const JobStatus status = states.value(card.printer).value(card.job);
            switch (status.state) {
            case JobStatus::State::Queued:
                found.waiting[card.printer] << entry->text();
                continue;
            case JobStatus::State::Completed:
                card.state = CardState::Printed;
                break;
            case JobStatus::State::Unknown:
                card.state = CardState::MayHavePrinted;
                found.unknown << entry->text();
                break;
            case JobStatus::State::Failed:
                card.state = status.started ? CardState::MayHavePrinted : CardState::Failed;
                card.reason = status.reason;
                (status.started ? found.unknown : found.failed) << entry->text();
                if (!status.started)
                    found.reasons << status.reason;
                break;
            }
            changedHere = true;
        }
        if (!changedHere)
            continue;
        setCards(entry, all);
        // A guest whose card did not print is printed for again.
        if (!anyCounts(all))
            entry->setCheckState(Qt::Checked);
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
        unread = true;
        Dialogs::message(MessageKind::Information, UnreadableText + QString::fromUtf8(error.what()));
        return;
    }
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names << list->item(row)->text();
    const QList<std::optional<GuestRecord>> matched = matchGuestRecords(names, entries);
    loading = true;
    for (int row = 0; row < list->count(); ++row) {
        if (!matched.at(row))
            continue;
        QListWidgetItem* entry = list->item(row);
        // Every run starts with every entry checked but those whose card was sent or may have printed.
        entry->setCheckState(anyCounts(matched.at(row)->cards) ? Qt::Unchecked : Qt::Checked);
        setCards(entry, matched.at(row)->cards);
    }
    loading = false;
    pending->stop();
    showCounts();
}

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
    pending->stop();
    if (unread)
        return {};
    QList<GuestRecord> entries;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* entry = list->item(row);
        entries << GuestRecord{entry->text(), entry->checkState() == Qt::Checked, cards(entry)};
    }
    try {
        writeGuestRecordFile(recordPath(), entries);
    } catch (const JsonStoreError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

void InviteeRecord::flush() {
    if (pending->isActive())
        save();
}

void InviteeRecord::changed() {
    showCounts();
    if (!loading)
        pending->start();
}

void InviteeRecord::showCounts() {
    int checked = 0;
    int printed = 0;
    int waiting = 0;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* entry = list->item(row);
        checked += entry->checkState() == Qt::Checked;
        const QList<SentCard> all = cards(entry);
        const bool sent = std::any_of(all.cbegin(), all.cend(),
                                      [](const SentCard& card) { return card.state == CardState::Sent; });
        printed += anyCounts(all) && !sent;
        waiting += sent;
    }
    QString text = CountsText.arg(list->count()).arg(checked).arg(printed);
    if (waiting > 0)
        text += WaitingCountText.arg(waiting);
    counts->setText(text);
}
