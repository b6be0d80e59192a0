#pragma once

#include "Dialogs.h"
#include "PgTestServer.h"
#include "TDM.h"

#include <QFile>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

// A program folder of one test's own: a temporary folder holding the sample
// template database and pictures, made the program folder for the test's life.
// The newest folder is the program folder; an older one that goes leaves it.
class TempProgramFolder {
public:
    enum class Content { Empty, Sample };
    explicit TempProgramFolder(Content content = Content::Sample);
    ~TempProgramFolder();
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;

    QString path() const; // ends in '/'
    QString file(const QString& relative) const { return path() + relative; }
    void writeFile(const QString& relative, const QByteArray& bytes) const;
    QByteArray readFile(const QString& relative) const;

private:
    QTemporaryDir dir;
    static inline TempProgramFolder* current = nullptr; // the program folder now
};

// Answers the program's messages and questions in advance, and remembers what
// was shown. Installed for its lifetime. A question without a prepared answer
// gets "no", so a test never waits on a dialog.
class ScriptedDialogs final : public DialogResponder {
public:
    struct Shown {
        MessageKind kind;
        QString title;
        QString text;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    bool message(MessageKind kind, const QString& title, const QString& text) override;
    std::optional<QString> inputText(const QString& title, const QString& prompt,
                                     const QString& initial) override;
    QString openFileName(const QString& title, const QString& filter) override;
    // Records what the question offers (the preview of its first sheet) in offered.
    std::optional<ColumnChoice> chooseColumn(const ColumnQuestion& question) override;
    // Records the question as shown (its prompt) and the fields offered in numberFields.
    std::optional<QList<double>> inputNumbers(const QString& title, const QString& prompt,
                                              const QList<NumberField>& fields) override;

    QList<Shown> shown;
    QList<bool> answers;                         // for questions, in order
    QList<std::optional<QString>> inputs;        // for text inputs, in order
    QList<QString> files;                        // for file choices, in order
    QList<std::optional<ColumnChoice>> columns;  // for column choices, in order
    QList<ColumnPreview> offered;                // what each column question offered
    QList<std::optional<QList<double>>> numbers; // for number inputs, in order
    QList<QList<NumberField>> numberFields;      // what each number input offered

    QStringList texts() const;

private:
    DialogResponder* previous;
};

// Where pdftotext -bbox finds a word on page 1 of a PDF file: its left and top
// edges, in points; nullopt when the word is not there.
std::optional<QPointF> pdfWordPosition(const QString& pdf, const QString& word);

// Every word pdftotext -bbox finds on a page (the first unless told), in its order, with its left
// and top edges in points.
struct PdfWord {
    QString text;
    QPointF position;
};
QList<PdfWord> pdfWords(const QString& pdf, int page = 1);

// The data module for a test, made DM for its life (an older module that goes
// leaves a newer one DM), connected to the database of a program folder: its
// file, or on the template server a new database of the test's own, filled as
// `qingjian db init` fills it (the sample templates, or nothing for an empty
// folder) and named in the folder's "Product.ini", so that the data module
// connects through the program's start-up path.
class TestDataModule {
public:
    TestDataModule();
    ~TestDataModule();
    bool connect(const TempProgramFolder& folder);
    // On the server a missing test server skips the test (fails it on CI): check
    // QTest::currentTestFailed() / skipped with QJ_CONNECT below.
    bool connect(const TempProgramFolder& folder, Engine engine);
    // Connects again to the database of the last connect, through the folder's
    // "Product.ini" (as the program's next start does).
    bool reconnect(const TempProgramFolder& folder);
    // The server and the test's database, when connected to the server.
    PgTestServer* server() const { return testServer.get(); }
    PgTestDatabase* database() const { return serverDatabase.get(); }

private:
    std::unique_ptr<PgTestServer> testServer;
    std::unique_ptr<PgTestDatabase> serverDatabase;

public:
    TDM dm; // made last, gone first: its connection closes before the database is dropped
};

// Connects module to folder on the engine of the current global data row; skips
// the test when the engine is the server and there is none (fails it on CI).
#define QJ_CONNECT(module, folder)                                                                           \
    do {                                                                                                     \
        if (currentEngine() == Engine::Server && !PgTestServer::fromEnvironment()) {                         \
            if (PgTestServer::required())                                                                    \
                QFAIL(PgTestServer::SkipReason);                                                             \
            QSKIP(PgTestServer::SkipReason);                                                                 \
        }                                                                                                    \
        QVERIFY((module).connect((folder), currentEngine()));                                                \
    } while (false)

// Fills an empty server database as `qingjian db init` does, with the pictures of
// folder; fails the test on error.
void initTestServerDatabase(const PgTestServer& server, const PgTestDatabase& database,
                            const QString& pictureFolder);

// Runs SQL on the data module's connection, in the program's dialect (see
// toEngineSql); fails the test on error.
void execSql(const QString& sql);

// A second connection to a database file, as another program would hold one: to
// change a file before the program opens it, or to hold a lock on it meanwhile.
class OtherConnection {
public:
    explicit OtherConnection(const QString& path);
    ~OtherConnection(); // rolls back what is still open
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;
    // Runs statements, several separated by ';'; fails the test on error.
    void exec(const QString& sql);
    // The first column of the first row of a SELECT.
    QVariant value(const QString& sql);
    QString connectionName() const { return name; }

private:
    QString name;
};

// Overwrites the root page of a table in a database file with random bytes, and
// moves the file's change counter on so that open connections read it afresh.
void damageTablePage(const QString& path, const QString& table);

// Makes a file or folder read-only for its scope. Permissions do not stop root,
// so for root a read-only bind mount is laid over the path instead; writableFile,
// a file in a read-only folder, then stays writable through a bind mount of a copy
// (the original is left untouched). error() is empty when it worked.
class ReadOnlyPath {
public:
    explicit ReadOnlyPath(const QString& path, const QString& writableFile = QString());
    ~ReadOnlyPath();
    ReadOnlyPath(const ReadOnlyPath&) = delete;
    ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;
    QString error() const { return failure; }

private:
    QString target;
    QStringList mounts; // undone in reverse order
    QFile::Permissions permissions;
    std::unique_ptr<QTemporaryDir> copies;
    QString failure;
};

#include "Printer.h"

// A printer that records what is printed on it, with the measurements a test sets.
class RecordingPrinter final : public PrintDevice {
public:
    struct Text {
        int x;
        int y;
        QString text;
        PrintFont font;
    };
    struct Picture {
        QRect rect;
        QSize size;      // of the picture, in pixels
        int textsBefore; // texts drawn before it in the job
    };
    struct Job {
        QString title;
        QPageLayout::Orientation orientation;
        QSizeF paperMm;
        QList<Text> texts;
        bool ended = false;
        bool aborted = false;
        QList<Picture> pictures;
        QList<QLine> lines;
    };

    int dpiX = 600;
    int dpiY = 600;
    int offsetY = 0;          // in portrait
    int offsetYLandscape = 0; // in landscape
    int offsetX = 0;          // in either orientation
    int averageWidth = 29;
    bool fontPerJob = false; // every job starts without a font, as a new painter does
    int failAtText = -1;     // throw PrintError on this TextOut of a job (0-based)
    int failAtJob = -1;      // throw PrintError when this job begins (0-based, counted over all jobs)
    int lostJob = -1;        // ConfirmJobs throws JobFailed for this job once it was sent (0-based)
    QList<int> startedJobs;  // the jobs that JobFailed names as started by the printer
    QString notReady;        // CheckReady throws PrintError with this reason, when set
    // Follows its jobs as a print queue does: each job sent since CheckReady() gets the id 100 + its
    // position among all jobs, and completes only when a test says so (`completed` of them, in order).
    bool followsJobs = false;
    int completed = 0;
    int room = 1000; // unfinished jobs it takes
    // What LookUpJobs answers, by id; nullopt: the printing system does not answer.
    std::optional<QHash<int, JobStatus>> jobStates = QHash<int, JobStatus>();
    QStringList printers{QStringLiteral("recorder")};
    int index = 0;     // -1: no printer chosen
    PaperFit paperFit; // what CheckPaper() answers

    QList<Job> jobs;

    QStringList Printers() const override { return printers; }
    int PrinterIndex() const override { return index; }
    void SetPrinterIndex(int index) override;
    int ResolutionX() const override { return dpiX; }
    int ResolutionY() const override { return dpiY; }
    int PhysicalOffsetY() const override {
        return orientation == QPageLayout::Landscape ? offsetYLandscape : offsetY;
    }
    int PhysicalOffsetX() const override { return offsetX; }
    QPageLayout::Orientation Orientation() const override { return orientation; }
    void SetOrientation(QPageLayout::Orientation value) override { orientation = value; }
    QString Title() const override { return title; }
    void SetTitle(const QString& value) override { title = value; }
    void SetPaperSize(const QSizeF& value) override { paper = value; }
    PaperFit CheckPaper() const override { return paperFit; }
    void BeginDoc() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override { return printing; }
    void CheckReady() override;
    void ConfirmJobs() override;
    int SentCount() const override { return followsJobs ? int(jobs.size()) - firstJob : -1; }
    int CompletedCount() const override { return followsJobs ? qMin(completed, SentCount()) : -1; }
    int LastJobId() const override { return followsJobs && !jobs.isEmpty() ? 100 + int(jobs.size()) - 1 : 0; }
    bool HasRoom() const override { return !followsJobs || SentCount() - CompletedCount() < room; }
    QList<int> TakeCompleted() override;
    void CancelBatch() override;
    std::optional<QHash<int, JobStatus>> LookUpJobs(const QString& printer,
                                                    const QList<int>& ids) const override;
    void SetFont(const PrintFont& value) override { font = value; }
    int AverageCharWidth() override;
    void TextOut(int x, int y, const QString& text) override;
    void DrawPicture(const QRect& rect, const QImage& picture) override;
    void DrawLine(const QPoint& from, const QPoint& to, int width) override;

private:
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QString title;
    QSizeF paper;
    PrintFont font;
    bool printing = false;
    int firstJob = 0; // the first job since CheckReady()
    int reported = 0; // completed jobs handed out by TakeCompleted()
    bool cancelledRest = false;
};

// Installs a printer as the current one for a scope, and puts the old one back.
class ScopedPrinter {
public:
    explicit ScopedPrinter(std::unique_ptr<PrintDevice> printer) : previous(SetPrinter(std::move(printer))) {}
    ~ScopedPrinter() { SetPrinter(std::move(previous)); }

private:
    std::unique_ptr<PrintDevice> previous;
};
