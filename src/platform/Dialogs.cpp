/*
 * Passes messages, text prompts and file choices to one current responder: the installed one, or
 * else a built-in one that shows modal Qt dialogs. The built-in responder is created on first use
 * and also holds the parent window for its dialogs. The stderr responder opens no window and
 * answers questions as if the user had declined.
 */
#include "Dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <cstdio>

namespace {

class WidgetResponder final : public DialogResponder {
public:
    bool message(MessageKind kind, const QString& title, const QString& text) override {
        // Messages put the path after a carriage return; show it on a line of its own.
        QString shown = text;
        // The pair must go first: replacing lone carriage returns first would turn "\r\n" into two
        // line breaks.
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QMessageBox box(iconFor(kind), title, shown, QMessageBox::NoButton, parent);
        if (kind == MessageKind::Confirmation) {
            QPushButton* yes = box.addButton(Dialogs::YesText, QMessageBox::YesRole);
            box.addButton(Dialogs::NoText, QMessageBox::NoRole);
            box.setDefaultButton(yes);
            box.exec();
            // Only a click on yes gives true; dismissing the box counts as no.
            return box.clickedButton() == yes;
        }
        box.addButton(Dialogs::YesText, QMessageBox::AcceptRole);
        box.exec();
        return true;
    }

    std::optional<QString> inputText(const QString& title, const QString& prompt,
                                     const QString& initial) override {
        QInputDialog dialog(parent);
        dialog.setWindowTitle(title);
        dialog.setLabelText(prompt);
        dialog.setTextValue(initial);
        dialog.setOkButtonText(Dialogs::OkText);
        dialog.setCancelButtonText(Dialogs::CancelText);
        // Cancelling gives nullopt, while an accepted empty field gives an empty string, so
        // callers can tell the two apart.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }

    QString openFileName(const QString& title, const QString& filter) override {
        QFileDialog dialog(parent, title, QString(), filter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("打开&O"));
        dialog.setLabelText(QFileDialog::FileName, QStringLiteral("文件名称:"));
        dialog.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型:"));
        dialog.setLabelText(QFileDialog::Reject, Dialogs::CancelText);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    }

    // Becomes null when the window is destroyed, so later dialogs open without a parent instead of
    // using a dangling pointer.
    QPointer<QWidget> parent;

private:
    static QMessageBox::Icon iconFor(MessageKind kind) {
        switch (kind) {
        case MessageKind::Warning:
            return QMessageBox::Warning;
        case MessageKind::Error:
            return QMessageBox::Critical;
        case MessageKind::Confirmation:
            return QMessageBox::Question;
        case MessageKind::Information:
            break;
        }
        return QMessageBox::Information;
    }
};

WidgetResponder& widgetResponder() {
    static WidgetResponder instance;
    return instance;
}

// Not owned: whoever installs a responder keeps it alive until it is replaced. Null selects the
// widget responder.
DialogResponder* installed = nullptr;

} // namespace

bool StderrResponder::message(MessageKind kind, const QString& title, const QString& text) {
    QString line = title + QStringLiteral(": ") + text;
    // Keeps a path on the message's line: "missing\ra.jpg" is written as "missing a.jpg". A raw
    // carriage return would make a terminal overwrite the start of the line.
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    // Nobody can answer here, so a confirmation counts as no and the other kinds as acknowledged.
    return kind != MessageKind::Confirmation;
}

std::optional<QString> StderrResponder::inputText(const QString&, const QString&, const QString&) {
    return std::nullopt;
}

QString StderrResponder::openFileName(const QString&, const QString&) {
    return QString();
}

QString Dialogs::titleFor(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning:
        return QStringLiteral("警告");
    case MessageKind::Error:
        return QStringLiteral("异常");
    case MessageKind::Confirmation:
        return QStringLiteral("询问");
    case MessageKind::Information:
        break;
    }
    return QStringLiteral("信息");
}

DialogResponder* Dialogs::responder() {
    return installed ? installed : &widgetResponder();
}

void Dialogs::setResponder(DialogResponder* responder) {
    installed = responder;
}

// Reaches the widget responder even while another one is installed, so the parent is already in
// place when that one is removed.
void Dialogs::setParentWindow(QWidget* window) {
    widgetResponder().parent = window;
}

bool Dialogs::message(MessageKind kind, const QString& text) {
    return responder()->message(kind, titleFor(kind), text);
}

std::optional<QString> Dialogs::inputText(const QString& title, const QString& prompt,
                                          const QString& initial) {
    return responder()->inputText(title, prompt, initial);
}

QString Dialogs::openFileName(const QString& title, const QString& filter) {
    return responder()->openFileName(title, filter);
}
