#pragma once

#include "GuestRecordFile.h"

#include <QObject>
#include <QString>

#include <QHash>
#include <QStringList>

class GuestListModel;
class QLabel;
class QTimer;

// What the printing system told of the cards it still held when last asked: the guests whose cards are
// still waiting (by printer), did not print (with the reasons), or are no longer known and may have
// printed.
struct JobsLookedUp {
    QHash<QString, QStringList> waiting;
    QStringList failed;
    QStringList reasons;
    QStringList unknown;
    bool changed = false;
};

// The record of the invitee list, kept beside the list file in "受邀亲友打印记录.json": each guest's
// check mark and the cards sent for it. The counts of the list are shown under it. The record is written
// after every change of the list (a moment after, so that a whole row of check marks is one write) and
// at once after every card a batch sends.
class InviteeRecord final : public QObject {
public:
    InviteeRecord(GuestListModel* guests, QLabel* counts);

    // Reads the record file of the program folder and gives each guest of the list, as it now stands,
    // its check mark and cards. A record that cannot be read is said, left as it is and not written
    // this run.
    void load();
    // Writes the record now. A failure is said once a run; later ones are logged.
    void save();
    // Writes the record now; the reason when it could not be written, said to nobody.
    QString trySave();
    // Asks the printing system about the cards it held when last asked (an earlier run's included):
    // those it finished are printed, those it cancelled or aborted did not print and their guests are
    // checked again, those it no longer knows may have printed. The record is written when anything
    // changed.
    JobsLookedUp lookUpSentCards();
    // Writes what is waiting to be written.
    void flush();
    // The list file could not be read: its record is not read or written this run either.
    void leaveAlone() { unread = true; }

    static inline const QString CountsText = QStringLiteral("共 %1 人，已选 %2 人，已打印 %3 人");
    static inline const QString WaitingCountText = QStringLiteral("，打印中 %1 人");
    static inline const QString UnreadableText =
        QStringLiteral("对不起，打印记录无法读取，本次不显示打印记录，文件保持原样!\r");
    static inline const QString UnwritableText = QStringLiteral("对不起，打印记录无法保存!\r");

private:
    // The list changed: the file a moment later.
    void changed();
    void showCounts();

    GuestListModel* guests;
    QLabel* counts;
    QTimer* pending;
    bool loading = false;
    bool unread = false;
    bool warned = false;
};
