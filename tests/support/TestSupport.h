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
