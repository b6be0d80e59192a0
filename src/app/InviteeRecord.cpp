#include "InviteeRecord.h"

#include "AppState.h"
#include "Dialogs.h"
#include "JsonStoreFile.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

Q_DECLARE_METATYPE(SentCard)

namespace {

constexpr int CardsRole = Qt::UserRole + 1;

QString recordPath() {
    return SystemInfomation.AppPath + GuestRecordFileName;
}

// "✓ 12-16 14:03" for the last card, "?" instead of the tick when it may not be on paper.
QString markText(const QList<SentCard>& cards) {
    if (cards.isEmpty())
        return {};
    const SentCard& last = cards.last();
    return (last.uncertain ? QStringLiteral("? ") : QStringLiteral("✓ ")) +
           last.time.toString(QStringLiteral("MM-dd HH:mm"));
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
        if (card.uncertain)
            line += QStringLiteral("（批量打印停止时打印机正在处理，可能已经打印）");
        lines << line;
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
        const bool uncertain = mark.startsWith(QLatin1Char('?'));
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                        : uncertain                           ? QColor(0xC0, 0x60, 0x00)
                                                              : QColor(0x20, 0x80, 0x20));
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
}

int InviteeRecord::checkedAndPrinted() const {
    int printed = 0;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->checkState() == Qt::Checked && !cards(list->item(row)).isEmpty())
            ++printed;
    return printed;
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
        entry->setCheckState(matched.at(row)->checked ? Qt::Checked : Qt::Unchecked);
        setCards(entry, matched.at(row)->cards);
    }
    loading = false;
    pending->stop();
    showCounts();
}

void InviteeRecord::save() {
    pending->stop();
    if (unread)
        return;
    QList<GuestRecord> entries;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* entry = list->item(row);
        entries << GuestRecord{entry->text(), entry->checkState() == Qt::Checked, cards(entry)};
    }
    try {
        writeGuestRecordFile(recordPath(), entries);
    } catch (const JsonStoreError& error) {
        if (warned) {
            qWarning("%s", error.what());
            return;
        }
        warned = true;
        Dialogs::message(MessageKind::Information, UnwritableText + QString::fromUtf8(error.what()));
    }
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
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* entry = list->item(row);
        checked += entry->checkState() == Qt::Checked;
        printed += !cards(entry).isEmpty();
    }
    counts->setText(CountsText.arg(list->count()).arg(checked).arg(printed));
}
