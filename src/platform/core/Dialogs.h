#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// CautiousConfirmation is a question like Confirmation whose default button is No: its Yes risks
// something (a card wasted, say), so that Enter never says it.
enum class MessageKind {
    Information = 0,
    Warning = 1,
    Error = 2,
    Confirmation = 3,
    CautiousConfirmation = 4
};

// What the user sees of a sheet when choosing the column of names to import.
struct ColumnPreview {
    QList<QStringList> rows; // the first rows of the sheet
    int columns = 0;         // the columns of the whole sheet
    int column = 0;          // offered: the column under a name header, else the first
    int headerRow = -1;      // offered: the header row, not imported (-1: none)
    int firstRow = -1;       // the first row with any text (-1: none), the one a header would be
    QString problem;         // the sheet cannot be read: why
};

// The question: which sheet (when there are several) and which column of a table hold the names.
struct ColumnQuestion {
    QString title;
    QString fileName;
    QStringList sheets;                              // several: the user picks one
    std::function<ColumnPreview(int sheet)> preview; // what a sheet shows
};

// The answer: the sheet, the column (from 0) and the header row left out (-1: none).
struct ColumnChoice {
    int sheet = 0;
    int column = 0;
    int headerRow = -1;
};

// A number the user is asked for, with its caption, in a range, at one decimal.
struct NumberField {
    QString caption;
    double value = 0;
    double low = 0;
    double high = 0;
};

// Answers the program's messages and questions. The real one (WidgetDialogs) shows
// modal dialogs; tests and the command line install their own, so nothing ever
// waits on a window.
class DialogResponder {
public:
    virtual ~DialogResponder() = default;
    // true for OK / Yes.
    virtual bool message(MessageKind kind, const QString& title, const QString& text) = 0;
    // A message whose long part (a list of many guests, say) is shown apart, scrolling, so that the
    // message stays within the screen. By default the details follow the text.
    virtual bool detailedMessage(MessageKind kind, const QString& title, const QString& text,
                                 const QString& details);
    // nullopt when cancelled.
    virtual std::optional<QString> inputText(const QString& title, const QString& prompt,
                                             const QString& initial) = 0;
    // Empty when cancelled.
    virtual QString openFileName(const QString& title, const QString& filter) = 0;
    // nullopt when cancelled.
    virtual std::optional<ColumnChoice> chooseColumn(const ColumnQuestion& question) = 0;
    // The numbers of the fields, in order, as the user set them; nullopt when cancelled.
    virtual std::optional<QList<double>> inputNumbers(const QString& title, const QString& prompt,
                                                      const QList<NumberField>& fields) = 0;
};

// Writes messages to stderr and declines every question: for runs without a user.
class StderrResponder final : public DialogResponder {
public:
    bool message(MessageKind kind, const QString& title, const QString& text) override;
    std::optional<QString> inputText(const QString& title, const QString& prompt,
                                     const QString& initial) override;
    QString openFileName(const QString& title, const QString& filter) override;
    std::optional<ColumnChoice> chooseColumn(const ColumnQuestion& question) override;
    std::optional<QList<double>> inputNumbers(const QString& title, const QString& prompt,
                                              const QList<NumberField>& fields) override;
};

// Installs a responder for its lifetime and puts the one before back.
class ScopedResponder {
public:
    explicit ScopedResponder(DialogResponder* responder);
    ~ScopedResponder();
    ScopedResponder(const ScopedResponder&) = delete;
    ScopedResponder& operator=(const ScopedResponder&) = delete;

private:
    DialogResponder* previous;
};

namespace Dialogs {
// Texts of the dialogs' buttons and titles.
inline const QString YesText = QStringLiteral("确定&Y");
inline const QString NoText = QStringLiteral("取消&N");
inline const QString OkText = QStringLiteral("确定");
inline const QString CancelText = QStringLiteral("取消");
QString titleFor(MessageKind kind);

bool message(MessageKind kind, const QString& text);
bool message(MessageKind kind, const QString& text, const QString& details);
std::optional<QString> inputText(const QString& title, const QString& prompt, const QString& initial);
QString openFileName(const QString& title, const QString& filter);
std::optional<ColumnChoice> chooseColumn(const ColumnQuestion& question);
std::optional<QList<double>> inputNumbers(const QString& title, const QString& prompt,
                                          const QList<NumberField>& fields);

// Installs who answers (nullptr: nobody, messages then go to stderr and questions
// are declined). The window run installs its real dialogs; tests and the command
// line install their own. The responder is not owned.
void setResponder(DialogResponder* responder);
DialogResponder* responder();
} // namespace Dialogs
