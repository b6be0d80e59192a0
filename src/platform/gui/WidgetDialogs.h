#pragma once

#include "Dialogs.h"

#include <QPointer>
#include <QWidget>

// The real dialogs of the window: modal message, text input and file-open
// dialogs with the program's Chinese button texts, centred on a parent window.
// Installed for the life of the window run (Dialogs::setResponder).
class WidgetDialogs final : public DialogResponder {
public:
    explicit WidgetDialogs(QWidget* parent = nullptr) : parentWindow(parent) {}

    bool message(MessageKind kind, const QString& title, const QString& text) override;
    bool detailedMessage(MessageKind kind, const QString& title, const QString& text,
                         const QString& details) override;
    std::optional<QString> inputText(const QString& title, const QString& prompt,
                                     const QString& initial) override;
    QString openFileName(const QString& title, const QString& filter) override;
    std::optional<ColumnChoice> chooseColumn(const ColumnQuestion& question) override;
    std::optional<QList<double>> inputNumbers(const QString& title, const QString& prompt,
                                              const QList<NumberField>& fields) override;

    void setParentWindow(QWidget* window) { parentWindow = window; }

private:
    QPointer<QWidget> parentWindow;
};
