#include "WidgetDialogs.h"

#include "ColumnDialog.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon iconFor(MessageKind kind) {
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

} // namespace

bool WidgetDialogs::message(MessageKind kind, const QString& title, const QString& text) {
    // Messages put the path after a carriage return; show it on a line of its own.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(iconFor(kind), title, shown, QMessageBox::NoButton, parentWindow);
    if (kind == MessageKind::Confirmation) {
        QPushButton* yes = box.addButton(Dialogs::YesText, QMessageBox::YesRole);
        box.addButton(Dialogs::NoText, QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.exec();
        return box.clickedButton() == yes;
    }
    box.addButton(Dialogs::YesText, QMessageBox::AcceptRole);
    box.exec();
    return true;
}

std::optional<QString> WidgetDialogs::inputText(const QString& title, const QString& prompt,
                                                const QString& initial) {
    QInputDialog dialog(parentWindow);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    dialog.setOkButtonText(Dialogs::OkText);
    dialog.setCancelButtonText(Dialogs::CancelText);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString WidgetDialogs::openFileName(const QString& title, const QString& filter) {
    QFileDialog dialog(parentWindow, title, QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("打开&O"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("文件名称:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型:"));
    dialog.setLabelText(QFileDialog::Reject, Dialogs::CancelText);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

std::optional<ColumnChoice> WidgetDialogs::chooseColumn(const ColumnQuestion& question) {
    ColumnDialog dialog(question, parentWindow);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}
