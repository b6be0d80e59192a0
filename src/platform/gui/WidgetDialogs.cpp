/*
 * Shows the program's modal message, input, file and column dialogs and hands the user's answer
 * back as a plain value. Each dialog lives on the stack of its call, and its answer is read after
 * exec() returns and before it is destroyed. What the calls share is parentWindow, a QPointer that
 * turns null when the window is deleted, after which dialogs open without a parent. A dismissed
 * dialog comes back as nullopt, as an empty file name or, for a confirmation, as false.
 */
#include "WidgetDialogs.h"

#include "ColumnDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Both confirmation kinds share an icon; what sets them apart is the default button that
// detailedMessage chooses. Information leaves the switch and takes the final return.
QMessageBox::Icon iconFor(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Confirmation:
    case MessageKind::CautiousConfirmation:
        return QMessageBox::Question;
    case MessageKind::Information:
        break;
    }
    return QMessageBox::Information;
}

} // namespace

bool WidgetDialogs::message(MessageKind kind, const QString& title, const QString& text) {
    return detailedMessage(kind, title, text, QString());
}

bool WidgetDialogs::detailedMessage(MessageKind kind, const QString& title, const QString& text,
                                    const QString& details) {
    // Messages put the path after a carriage return; show it on a line of its own.
    const auto lines = [](QString shown) {
        // The pair must go first: "a\r\nb" gets one line break this way, while replacing the lone
        // '\r' first would leave two.
        return shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    };
    QMessageBox box(iconFor(kind), title, lines(text), QMessageBox::NoButton, parentWindow);
    // A long list scrolls in its own box, under "显示详细信息", rather than running off the screen.
    if (!details.isEmpty())
        box.setDetailedText(lines(details));
    if (kind == MessageKind::Confirmation || kind == MessageKind::CautiousConfirmation) {
        QPushButton* yes = box.addButton(Dialogs::YesText, QMessageBox::YesRole);
        QPushButton* no = box.addButton(Dialogs::NoText, QMessageBox::NoRole);
        // Enter on a cautious question answers no, so going ahead takes a deliberate choice.
        box.setDefaultButton(kind == MessageKind::CautiousConfirmation ? no : yes);
        box.exec();
        // As the one button with NoRole, "no" is also what Qt presses for Esc or the close box, so
        // dismissing the question refuses it.
        return box.clickedButton() == yes;
    }
    box.addButton(Dialogs::YesText, QMessageBox::AcceptRole);
    box.exec();
    // A box with a single button offers nothing to refuse, so the result is true however it was
    // closed.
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
    // Accepting a blank field gives an empty string, which callers can tell from the nullopt of a
    // cancel.
    return dialog.textValue();
}

std::optional<QList<double>> WidgetDialogs::inputNumbers(const QString& title, const QString& prompt,
                                                         const QList<NumberField>& fields) {
    QDialog dialog(parentWindow);
    dialog.setWindowTitle(title);
    auto* form = new QFormLayout(&dialog);
    auto* text = new QLabel(prompt);
    text->setWordWrap(true);
    form->addRow(text);
    QList<QDoubleSpinBox*> boxes;
    for (const NumberField& field : fields) {
        auto* box = new QDoubleSpinBox;
        // Decimals, range, value, in this order: the later calls round to the decimals in force,
        // and a value of 150 set before the range would be clamped to the spin box's default
        // maximum near 100.
        box->setDecimals(1);
        box->setRange(field.low, field.high);
        box->setValue(field.value);
        box->setAccessibleName(field.caption);
        // The form hands the box to the dialog, which deletes it; the pointers kept in boxes are
        // good only until this method returns.
        form->addRow(field.caption, box);
        boxes.append(box);
    }
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(Dialogs::OkText, QDialogButtonBox::AcceptRole);
    buttons->addButton(Dialogs::CancelText, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QList<double> numbers;
    for (const QDoubleSpinBox* box : std::as_const(boxes))
        numbers.append(box->value());
    return numbers;
}

QString WidgetDialogs::openFileName(const QString& title, const QString& filter) {
    QFileDialog dialog(parentWindow, title, QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("打开&O"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("文件名称:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型:"));
    dialog.setLabelText(QFileDialog::Reject, Dialogs::CancelText);
    // The second test guards constFirst, which needs a list that is not empty.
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
