#pragma once

#include <QString>
#include <optional>

enum class MessageKind { Information = 0, Warning = 1, Error = 2, Confirmation = 3 };

// Answers the program's messages and questions. The real one (WidgetDialogs) shows
// modal dialogs; tests and the command line install their own, so nothing ever
// waits on a window.
class DialogResponder {
public:
    virtual ~DialogResponder() = default;
    // true for OK / Yes.
    virtual bool message(MessageKind kind, const QString& title, const QString& text) = 0;
    // nullopt when cancelled.
    virtual std::optional<QString> inputText(const QString& title, const QString& prompt,
                                             const QString& initial) = 0;
    // Empty when cancelled.
    virtual QString openFileName(const QString& title, const QString& filter) = 0;
};

// Writes messages to stderr and declines every question: for runs without a user.
class StderrResponder final : public DialogResponder {
public:
    bool message(MessageKind kind, const QString& title, const QString& text) override;
    std::optional<QString> inputText(const QString& title, const QString& prompt,
                                     const QString& initial) override;
    QString openFileName(const QString& title, const QString& filter) override;
};

namespace Dialogs {
// Texts of the dialogs' buttons and titles.
inline const QString YesText = QStringLiteral("确定&Y");
inline const QString NoText = QStringLiteral("取消&N");
inline const QString OkText = QStringLiteral("确定");
inline const QString CancelText = QStringLiteral("取消");
QString titleFor(MessageKind kind);

bool message(MessageKind kind, const QString& text);
std::optional<QString> inputText(const QString& title, const QString& prompt, const QString& initial);
QString openFileName(const QString& title, const QString& filter);

// Installs who answers (nullptr: nobody, messages then go to stderr and questions
// are declined). The window run installs its real dialogs; tests and the command
// line install their own. The responder is not owned.
void setResponder(DialogResponder* responder);
DialogResponder* responder();
} // namespace Dialogs
