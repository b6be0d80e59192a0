#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QPagedPaintDevice;

// A printer failed; what() carries the reason.
class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The batch stopped at a job that will not be printed: the printing system refused, aborted,
// cancelled or lost it, it waits on a stopped queue, or the user cancelled the batch. `job` is its
// position among the jobs sent since the printer's CheckReady() (0: the first); the jobs before it went
// out. Of the jobs from `job` on, those in `started` had been started by the printing system and may
// have printed: they are never cancelled, and never to be sent again. Every other job from `job` on
// was cancelled before it started, or never sent.
class JobFailed : public PrintError {
public:
    JobFailed(int failedJob, const std::string& reason, QList<int> startedJobs = {}, bool byUser = false)
        : PrintError(reason), job(failedJob), started(std::move(startedJobs)), cancelled(byUser) {}
    const int job;
    const QList<int> started;
    const bool cancelled;
};

// What the printing system last told of a job, looked up by its id.
struct JobStatus {
    enum class State {
        Queued,    // held by the printing system, not finished
        Completed, // the printer took it whole
        Failed,    // cancelled, aborted or stopped for good: not printed as a whole
        Unknown,   // the printing system no longer knows it
    };
    State state = State::Unknown;
    bool started = false;    // the printing system began to process it: it may be on paper
    bool processing = false; // being processed at this moment
    QString reason;          // for a failed job, why, in the user's words
};

struct PrintFont {
    QString family;
    int pointSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    bool operator==(const PrintFont&) const = default;
};

size_t qHash(const PrintFont& font, size_t seed = 0) noexcept;

// Whether a printer can take the paper of the next jobs.
struct PaperFit {
    bool fits = true;
    // Why not, naming the printer, the paper and what the printer offers, in the user's words; empty when
    // it fits.
    QString problem;
    // The printer's own sizes as the user knows them ("A4", "Letter", "100×150 毫米"), and the same sizes as
    // SetSheet() takes them; empty when the printer does not say.
    QStringList offered;
    QStringList offeredMedia;
    // The paper asked for, as the user knows it: the card's size ("170×240 毫米") or the sheet's name.
    QString paper;
};

// The printer as the card printing sees it, in the manner of a Windows printer
// device context: a list of printers with a current one, its resolution and
// unprintable top margin, the orientation and title of the next job, and a
// drawing surface in device dots whose origin is the printable area.
class PrintDevice {
public:
    virtual ~PrintDevice() = default;

    virtual QStringList Printers() const = 0;
    virtual int PrinterIndex() const = 0;
    // Throws PrintError for an index outside the list.
    virtual void SetPrinterIndex(int index) = 0;

    virtual int ResolutionX() const = 0; // dots per inch
    virtual int ResolutionY() const = 0;
    // Dots from the paper's top edge to the printable area, in the current orientation.
    virtual int PhysicalOffsetY() const = 0;
    // Dots from the paper's left edge to the printable area, in the current orientation.
    virtual int PhysicalOffsetX() const = 0;
    virtual QPageLayout::Orientation Orientation() const = 0;
    virtual void SetOrientation(QPageLayout::Orientation orientation) = 0;
    virtual QString Title() const = 0;
    virtual void SetTitle(const QString& title) = 0;
    // The card of the next jobs, in millimetres as it is seen (width × height). A
    // printer that feeds paper asks for paper of that size, turned for landscape.
    // An empty size leaves the printer's own paper.
    virtual void SetPaperSize(const QSizeF& cardMm) = 0;
    // Whether the printer can take the paper of the next jobs: the card's size in the orientation set,
    // or the sheet. Drivers do not always tell the truth here, so the user may send it anyway.
    virtual PaperFit CheckPaper() const { return {}; }
    // Sends the card's own size (or the sheet named) though the printer does not list it. Without this
    // BeginDoc() refuses paper that CheckPaper() finds the printer cannot take.
    virtual void SetSendUnlistedPaper(bool /*send*/) {}
    // A standard sheet the user feeds the card on, by its media name ("iso_a4_210x297mm", "A4"): the page
    // is the sheet and the card lies at its top-left corner, neither centred nor scaled. Empty: the
    // card's own size.
    virtual void SetSheet(const QString& /*media*/) {}

    // One job is one page. Each throws PrintError when the printer fails.
    virtual void BeginDoc() = 0;
    virtual void EndDoc() = 0;
    // Drops the job under way: nothing of it is printed.
    virtual void Abort() = 0;
    virtual bool Printing() const = 0;
    // Before the first card of a batch: throws PrintError when the printer cannot
    // take jobs now (gone, stopped, refusing). Counts the jobs anew from here.
    virtual void CheckReady() {}
    // Looks once at the jobs sent since CheckReady() that are not settled yet, without waiting.
    // Throws JobFailed for the first that will not be printed; the jobs after it that have not
    // started are cancelled, so none is printed twice.
    virtual void ConfirmJobs() {}
    // The jobs sent since CheckReady() and, of those, the ones the printer has taken whole; -1 for a
    // printer that cannot tell (a card it was given counts as done).
    virtual int SentCount() const { return -1; }
    virtual int CompletedCount() const { return -1; }
    // The printing system's id of the last job sent; 0 when it gives none.
    virtual int LastJobId() const { return 0; }
    // Whether another job may be sent now: the printing system keeps a bounded number of unfinished jobs.
    virtual bool HasRoom() const { return true; }
    // The positions (among the jobs since CheckReady()) of the jobs that ConfirmJobs() found completed
    // since the last call, in order.
    virtual QList<int> TakeCompleted() { return {}; }
    // Stops the batch: the jobs sent since CheckReady() that have not started are cancelled, and so is a
    // started one that the printing system put back to wait. Throws JobFailed (cancelled) at the first
    // unsettled job; returns when there is none.
    virtual void CancelBatch();
    // What the printing system tells now of jobs sent earlier, perhaps by an earlier run, to the printer
    // of that name, by job id. nullopt when this printer cannot tell (it keeps no jobs) or the printing
    // system does not answer.
    virtual std::optional<QHash<int, JobStatus>> LookUpJobs(const QString& printer,
                                                            const QList<int>& ids) const;

    virtual void SetFont(const PrintFont& font) = 0;
    // The average character width of the font set, in dots. Needs a job under way.
    virtual int AverageCharWidth() = 0;
    // Draws text with the top-left corner of its cell at (x, y), in dots.
    virtual void TextOut(int x, int y, const QString& text) = 0;
    // Draws a picture stretched over rect, in dots. Needs a job under way.
    virtual void DrawPicture(const QRect& rect, const QImage& picture) = 0;
    // Draws a black line from `from` to `to`, `width` dots wide, in dots. Needs a job under way.
    virtual void DrawLine(const QPoint& from, const QPoint& to, int width) = 0;
};

// The text that says no printer is chosen and names the installed ones; empty when the printer has a
// current one. choiceBox, when given, is the caption of the box where the user chooses one.
QString NoPrinterChosenText(const PrintDevice& printer, const QString& choiceBox = QString());

// The program's current printer. Until one is set it is the system's, as the
// maker installed by SetSystemPrinter() makes it (the program installs a CUPS
// queue's at its start). Throws PrintError when neither was ever installed.
PrintDevice& Printer();
// Replaces the current printer; returns the previous one.
std::unique_ptr<PrintDevice> SetPrinter(std::unique_ptr<PrintDevice> printer);
// What makes the system's printer, the one Printer() gives until another is set.
void SetSystemPrinter(std::function<std::unique_ptr<PrintDevice>()> maker);

// The screen's logical resolution, in pixels per inch.
int ScreenLogicalDpi();

// Draws on a Qt paint device with a painter: the part every real printer shares.
// Each font is made and measured once per paint device, since a batch of cards
// sets the same few fonts again and again; and a text drawn again in the same font
// (every card of a batch has most of its texts) is shaped once, its glyphs then
// drawn as they are.
class PainterPrintDevice : public PrintDevice {
public:
    void SetFont(const PrintFont& font) override;
    int AverageCharWidth() override;
    void TextOut(int x, int y, const QString& text) override;
    void DrawPicture(const QRect& rect, const QImage& picture) override;
    void DrawLine(const QPoint& from, const QPoint& to, int width) override;

    // The next job's orientation and title, kept for the printers that draw here.
    QPageLayout::Orientation Orientation() const override { return orientation; }
    void SetOrientation(QPageLayout::Orientation newOrientation) override { orientation = newOrientation; }
    QString Title() const override { return title; }
    void SetTitle(const QString& newTitle) override { title = newTitle; }

protected:
    // Draws text whose cell's top-left corner is topLeft, its baseline an ascent
    // below, with the painter's font and pen.
    virtual void drawText(const QPoint& topLeft, int ascent, const QString& text);

    // A PDF page of pageMm millimetres, turned by pageOrientation, without margins.
    static QPageLayout pdfPageLayout(const QSizeF& pageMm, QPageLayout::Orientation pageOrientation);
    // Starts a PDF document written to output, drawn at dpi dots per inch in both
    // directions and titled with the next job's title, its first page in layout, with the painter on it.
    // False when the painter cannot begin; the writer is then gone.
    bool beginPdf(QIODevice* output, int dpi, const QPageLayout& layout);
    // Ends the painter's document and lets the writer go: false when the painter
    // could not end it, or was not under way.
    bool endPdf();

    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QString title;
    QPainter painter;
    std::unique_ptr<QPdfWriter> pdfWriter;

private:
    struct PreparedFont {
        PrintFont given;
        QFont font;     // as given to the painter
        QFont resolved; // as the painter holds it for the device
        int ascent = 0;
        int averageCharWidth = 0;
    };

    // The prepared font when it is the painter's font on the device it was made
    // for; nullptr otherwise (then the painter is asked).
    const PreparedFont* currentFont() const;

    // A text shaped in a font: its glyphs as runs from the origin of its line.
    struct ShapedText {
        QList<QGlyphRun> runs;
        qreal ascent = 0; // the line's
    };
    static constexpr qsizetype KeptTexts = 4096;
    // The text shaped in the painter's font when it is kept (or now kept); nullptr when it is to be
    // drawn as it is.
    const ShapedText* shapedText(const QString& text);

    QHash<PrintFont, PreparedFont> preparedFonts;
    // Texts drawn more than once on this device, with the fonts they were drawn in.
    QHash<std::pair<PrintFont, QString>, ShapedText> shapedTexts;
    QSet<std::pair<PrintFont, QString>> seenOnce;
    const QPaintDevice* preparedFor = nullptr;
    int preparedDpi = 0;
    PreparedFont current;
};

// Prints into a PDF file: one page per job. The file is written when Finish() is
// called and replaces any earlier file atomically; an aborted job, a failed write
// (a full disk) or no Finish() leaves the earlier file, or none, as it was.
class PdfFilePrinter final : public PainterPrintDevice {
public:
    // The page: pageSize in millimetres as the card is seen, turned by the orientation.
    // Throws PrintError when something other than a regular file (a FIFO, a device,
    // a directory) is at fileName: it is never replaced.
    PdfFilePrinter(const QString& fileName, const QSizeF& pageSizeMm, int resolution = 1200);
    ~PdfFilePrinter() override;

    QStringList Printers() const override { return {fileName}; }
    int PrinterIndex() const override { return 0; }
    void SetPrinterIndex(int index) override;
    int ResolutionX() const override { return resolution; }
    int ResolutionY() const override { return resolution; }
    int PhysicalOffsetY() const override { return 0; }
    int PhysicalOffsetX() const override { return 0; }
    // The page size was given when the file was made.
    void SetPaperSize(const QSizeF&) override {}
    void BeginDoc() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override { return inJob; }

    // Writes the file. Throws PrintError when it cannot be written, whole, or a job was aborted.
    void Finish();

private:
    // The page in an orientation; made once per orientation, as every page asks.
    const QPageLayout& layoutFor(QPageLayout::Orientation pageOrientation) const;

    QString fileName;
    QSizeF pageSizeMm;
    int resolution;
    bool inJob = false;
    bool aborted = false;
    std::unique_ptr<class AtomicFileWriter> file;
    mutable std::optional<QPageLayout> layouts[2]; // portrait, landscape
};
