#pragma once

#include "Dialogs.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The small dialog of an import from a spreadsheet: the first rows of a sheet, the sheet (when there
// are several), the column of names and whether the first row is a header. It opens on what the
// question offers. WidgetDialogs shows it; tests fill and read it without showing it.
class ColumnDialog final : public QDialog {
public:
    explicit ColumnDialog(const ColumnQuestion& question, QWidget* parent = nullptr);

    // What is chosen now.
    ColumnChoice choice() const;

    static inline const QString PromptText = QStringLiteral("请选择亲友名字所在的列：");
    static inline const QString HeaderText = QStringLiteral("第 %1 行是标题，不导入");

private:
    // Shows a sheet and offers its column and header.
    void showSheet(int sheet);
    void markColumn();

    ColumnQuestion question;
    ColumnPreview shown;
    QComboBox* sheetBox;
    QComboBox* columnBox;
    QCheckBox* headerBox;
    QTableWidget* rowsTable;
    QLabel* problemLabel;
    QPushButton* okButton;
};
