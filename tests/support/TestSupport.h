#pragma once

#include "Dialogs.h"
#include "TDM.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

// A program folder of one test's own: a temporary folder holding the sample
// template database and pictures, made the program folder for the test's life.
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

    QList<Shown> shown;
    QList<bool> answers;                  // for questions, in order
    QList<std::optional<QString>> inputs; // for text inputs, in order
    QList<QString> files;                 // for file choices, in order

    QStringList texts() const;

private:
    DialogResponder* previous;
};

// Makes a folder read-only for its lifetime, also for root: as root through a
// read-only bind mount, otherwise by taking away the write permissions of the
// folder and its files. active() is false, with reason(), when that cannot be done.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool active() const { return state != State::None; }
    QString reason() const { return why; }

private:
    enum class State { None, Mounted, Permissions };
    QString folder;
    State state = State::None;
    QString why;
};

// The data module for a test, connected to the database of a program folder.
class TestDataModule {
public:
    TestDataModule();
    ~TestDataModule();
    bool connect(const TempProgramFolder& folder);
    TDM dm;
};

// Runs SQL on the data module's connection; fails the test on error.
void execSql(const QString& sql);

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
    struct Job {
        QString title;
        QPageLayout::Orientation orientation;
        QList<Text> texts;
        bool ended = false;
        bool aborted = false;
    };

    int dpiX = 600;
    int dpiY = 600;
    int offsetY = 0;          // in portrait
    int offsetYLandscape = 0; // in landscape
    int averageWidth = 29;
    int failAtText = -1; // throw PrintError on this TextOut of a job (0-based)

    QList<Job> jobs;

    QStringList Printers() const override { return {QStringLiteral("recorder")}; }
    int PrinterIndex() const override { return 0; }
    void SetPrinterIndex(int index) override;
    int ResolutionX() const override { return dpiX; }
    int ResolutionY() const override { return dpiY; }
    int PhysicalOffsetY() const override {
        return orientation == QPageLayout::Landscape ? offsetYLandscape : offsetY;
    }
    QPageLayout::Orientation Orientation() const override { return orientation; }
    void SetOrientation(QPageLayout::Orientation value) override { orientation = value; }
    QString Title() const override { return title; }
    void SetTitle(const QString& value) override { title = value; }
    void BeginDoc() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override { return printing; }
    void SetFont(const PrintFont& value) override { font = value; }
    int AverageCharWidth() override;
    void TextOut(int x, int y, const QString& text) override;

private:
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QString title;
    PrintFont font;
    bool printing = false;
};

// Installs a printer as the current one for a scope, and puts the old one back.
class ScopedPrinter {
public:
    explicit ScopedPrinter(std::unique_ptr<PrintDevice> printer) : previous(SetPrinter(std::move(printer))) {}
    ~ScopedPrinter() { SetPrinter(std::move(previous)); }

private:
    std::unique_ptr<PrintDevice> previous;
};
