#pragma once

#include "Printer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSizeF>
#include <memory>

class QBuffer;

// A CUPS print queue as the program's printer. Each job is one card: drawn once
// into a PDF page of the card's paper, then handed to CUPS through libcups (create
// the job, send the document, finish it). The job asks for its paper itself, a
// landscape card going on paper of its height × width, turned. Resolution and the
// unprintable margins are the queue's own, as CUPS reports them for that paper.
// Every job is followed until CUPS settles it (ConfirmJobs() looks once, without
// waiting); one that CUPS refuses, aborts, cancels or loses, or that waits on a
// stopped queue, is a JobFailed.
class CupsPrinter final : public PainterPrintDevice {
public:
    // The queues of this user; the current one is the default queue, else the only one, else none.
    CupsPrinter();
    ~CupsPrinter() override;

    // The queue list is read again when it is older than QueueListMaxAgeMs, so that a printer added while
    // the program runs can be chosen; the current queue stays current (none when it is gone).
    QStringList Printers() const override;
    int PrinterIndex() const override;
    static constexpr int QueueListMaxAgeMs = 2000;
    void SetPrinterIndex(int newIndex) override;
    int ResolutionX() const override;
    int ResolutionY() const override;
    int PhysicalOffsetY() const override;
    int PhysicalOffsetX() const override;
    void SetPaperSize(const QSizeF& cardMm) override { cardSizeMm = cardMm; }
    PaperFit CheckPaper() const override;
    void SetSendUnlistedPaper(bool send) override { sendUnlisted = send; }
    void SetSheet(const QString& media) override;
    void BeginDoc() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override { return painter.isActive(); }
    void CheckReady() override;
    void ConfirmJobs() override;
    int SentCount() const override { return int(sent.size()); }
    int LastJobId() const override { return sent.isEmpty() ? 0 : sent.last().id; }
    int CompletedCount() const override;
    void CancelBatch() override;
    bool HasRoom() const override { return unfinishedCount() < maxUnfinished; }
    QList<int> TakeCompleted() override;
    std::optional<QHash<int, JobStatus>> LookUpJobs(const QString& printer,
                                                    const QList<int>& ids) const override;

    // The CUPS job ids of the jobs sent since CheckReady(), in order.
    QList<int> SentJobs() const;

    // CUPS keeps a few hundred unfinished jobs at most and refuses more. A batch
    // therefore sends a job only while fewer than this many of its jobs are unfinished.
    static constexpr int MaxUnfinishedJobs = 100;
    void SetMaxUnfinishedJobs(int jobs) { maxUnfinished = jobs; }

private:
    // The paper a job asks for: its CUPS name and size, in hundredths of a millimetre, and where the card
    // lies on it: the card's paper is the whole page, a sheet holds it at its top-left corner. The margins
    // are those of the card's part of the page.
    struct Paper {
        QByteArray media; // empty: not asked for (the queue describes no paper)
        int width = 0;
        int length = 0;
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        int cardWidth = 0; // the card's part of the page, from its top-left corner
        int cardLength = 0;
        bool onSheet = false;
        bool known = true; // false: a sheet of a name nobody knows, so no page can be made
        PaperFit fit{};
    };
    struct SentJob {
        int id = 0;
        int position = 0;       // among the jobs since CheckReady()
        bool settled = false;   // completed, or failed and dealt with
        bool completed = false; // the printer took it whole
        bool started = false;   // CUPS was seen processing it
        bool reported = false;  // its completion was handed out by TakeCompleted()
    };

    QString queue() const;
    // What CUPS tells of the current queue, asked once per queue.
    void loadQueue() const;
    const Paper& paperFor(const QSizeF& cardMm) const;
    // The paper of a card that goes on its own size, and of one that goes on the sheet.
    Paper cardPaper(int width, int length) const;
    Paper sheetPaper(int width, int length) const;
    void submit(const QByteArray& document, const Paper& paper);
    // Cancels the unsettled jobs from position `from` on that have not started, and throws JobFailed
    // for it, naming those that had.
    [[noreturn]] void fail(int from, const QString& reason, bool byUser = false);
    // Settles a job: cancels it unless CUPS has started it. True when it was cancelled (or had ended)
    // before it started, so nothing of it is on paper.
    bool cancelUnlessStarted(SentJob& job);
    int unfinishedCount() const;

    // Reads the queue list again when it is old, unless a job or a batch's jobs are under way.
    void refreshQueues() const;
    mutable QStringList names;
    mutable int index = -1;
    mutable QElapsedTimer namesRead;
    QSizeF cardSizeMm;
    QString sheet;
    bool sendUnlisted = false;

    // Of the current queue, filled by loadQueue().
    mutable bool loaded = false;
    mutable int dpiX = 600;               // across and down
    mutable QHash<QString, Paper> papers; // by card size, orientation and sheet
    mutable std::shared_ptr<struct CupsQueueInfo> info;

    // The job being drawn.
    QByteArray document;
    std::unique_ptr<QBuffer> buffer;
    Paper jobPaper;

    QList<SentJob> sent;
    int maxUnfinished = MaxUnfinishedJobs;
};
