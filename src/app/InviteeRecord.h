#pragma once

#include "GuestRecordFile.h"

#include <QObject>
#include <QString>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QTimer;

// The record of the invitee list, kept beside the list file in "受邀亲友打印记录.json": each entry's
// check mark and the cards sent for it. The list shows each entry's cards as a mark beside its name
// (with the details as its tooltip), and the counts under it. The record is written after every change
// of the list (a moment after, so that a whole row of check marks is one write) and at once after
// every card a batch sends.
class InviteeRecord final : public QObject {
public:
    InviteeRecord(QListWidget* list, QLabel* counts);

    // Reads the record file of the program folder and gives each entry of the list, as it now stands,
    // its check mark and cards. A record that cannot be read is said, left as it is and not written
    // this run.
    void load();
    // Writes the record now. A failure is said once a run; later ones are logged.
    void save();
    // Writes what is waiting to be written.
    void flush();
    // The list file could not be read: its record is not read or written this run either.
    void leaveAlone() { unread = true; }

    // The cards of an entry, oldest first.
    static QList<SentCard> cards(const QListWidgetItem* entry);
    static void setCards(QListWidgetItem* entry, const QList<SentCard>& cards);
    // The checked entries that already have a card.
    int checkedAndPrinted() const;

    static inline const QString CountsText = QStringLiteral("共 %1 人，已选 %2 人，已打印 %3 人");
    static inline const QString UnreadableText =
        QStringLiteral("对不起，打印记录无法读取，本次不显示打印记录，文件保持原样!\r");
    static inline const QString UnwritableText = QStringLiteral("对不起，打印记录无法保存!\r");

private:
    // The list changed: the counts now, the file a moment later.
    void changed();
    void showCounts();

    QListWidget* list;
    QLabel* counts;
    QTimer* pending;
    bool loading = false;
    bool unread = false;
    bool warned = false;
};
