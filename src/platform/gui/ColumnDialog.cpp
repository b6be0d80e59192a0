/*
 * Lets the user pick the sheet and column that hold the names to import, and whether a title row
 * is left out. Choosing a sheet runs showSheet(), which fetches a preview through the question's
 * callback and fills the table, the column list and the title box from it. Choosing a column runs
 * markColumn(), which merely recolours the table. The latest preview stays in shown, where
 * choice() later finds the title row.
 */
#include "ColumnDialog.h"

#include "GuestTableFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

ColumnDialog::ColumnDialog(const ColumnQuestion& asked, QWidget* parent) : QDialog(parent), question(asked) {
    setObjectName(QStringLiteral("ColumnDialog"));
    setWindowTitle(question.title);
    auto* layout = new QVBoxLayout(this);
    auto* file = new QLabel(QStringLiteral("文件：") + QFileInfo(question.fileName).fileName(), this);
    file->setToolTip(question.fileName);
    layout->addWidget(file);

    auto* form = new QFormLayout;
    sheetBox = new QComboBox(this);
    sheetBox->setObjectName(QStringLiteral("sheetBox"));
    sheetBox->addItems(question.sheets);
    sheetBox->setToolTip(QStringLiteral("名单所在的工作表"));
    sheetBox->setAccessibleName(QStringLiteral("工作表"));
    // The box exists even when there is nothing to choose, because choice() reads its index. It is
    // then hidden rather than left out.
    if (question.sheets.size() > 1)
        form->addRow(QStringLiteral("工作表："), sheetBox);
    else
        sheetBox->hide();
    columnBox = new QComboBox(this);
    columnBox->setObjectName(QStringLiteral("columnBox"));
    columnBox->setToolTip(QStringLiteral("这一列的每个格子导入为一位亲友，空格子跳过"));
    columnBox->setAccessibleName(QStringLiteral("名字所在的列"));
    form->addRow(PromptText, columnBox);
    layout->addLayout(form);
    headerBox = new QCheckBox(this);
    headerBox->setObjectName(QStringLiteral("headerBox"));
    headerBox->setToolTip(QStringLiteral("勾选时，标题行（如“姓名”）不作为亲友导入"));
    headerBox->setAccessibleName(QStringLiteral("首行是标题"));
    layout->addWidget(headerBox);

    rowsTable = new QTableWidget(this);
    rowsTable->setObjectName(QStringLiteral("rowsTable"));
    rowsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rowsTable->setSelectionMode(QAbstractItemView::NoSelection);
    rowsTable->setToolTip(QStringLiteral("表格的前几行，选中的列以底色标出"));
    rowsTable->setAccessibleName(QStringLiteral("表格的前几行"));
    rowsTable->setMinimumSize(420, 240);
    layout->addWidget(rowsTable, 1);
    problemLabel = new QLabel(this);
    problemLabel->setObjectName(QStringLiteral("problemLabel"));
    problemLabel->setWordWrap(true);
    problemLabel->hide();
    layout->addWidget(problemLabel);

    auto* buttons = new QDialogButtonBox(this);
    okButton = buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    okButton->setToolTip(QStringLiteral("把所选列中的名字加到受邀人列表末尾"));
    buttons->addButton(Dialogs::CancelText, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Connected after the sheets were added, so that filling the box does not start a preview
    // before the other widgets exist.
    connect(sheetBox, &QComboBox::currentIndexChanged, this, &ColumnDialog::showSheet);
    connect(columnBox, &QComboBox::currentIndexChanged, this, &ColumnDialog::markColumn);
    // Fills the dialog for the first time, and so has to come after all the widgets have been
    // made.
    showSheet(0);
}

void ColumnDialog::showSheet(int sheet) {
    // The index is -1 when the box has no sheets, and the first sheet is asked for then. Without a
    // callback the preview is a default one.
    shown = question.preview ? question.preview(qMax(0, sheet)) : ColumnPreview{};
    problemLabel->setText(shown.problem);
    problemLabel->setVisible(!shown.problem.isEmpty());

    rowsTable->clear();
    rowsTable->setRowCount(int(shown.rows.size()));
    rowsTable->setColumnCount(shown.columns);
    QStringList headers;
    for (int column = 0; column < shown.columns; ++column)
        headers << columnLetters(column);
    rowsTable->setHorizontalHeaderLabels(headers);
    // Rows may differ in length: short ones leave cells without an item, and cells beyond the
    // column count are dropped.
    for (int row = 0; row < shown.rows.size(); ++row)
        for (int column = 0; column < shown.rows.at(row).size() && column < shown.columns; ++column)
            rowsTable->setItem(row, column, new QTableWidgetItem(shown.rows.at(row).at(column)));

    {
        // Clearing and refilling the box changes its current index, which would run markColumn()
        // on a half-filled list. The call at the end of this method does it once instead.
        const QSignalBlocker blocker(columnBox);
        columnBox->clear();
        // value() gives an empty list when firstRow is -1, and an empty text for columns past the
        // row's end, so those columns get a label without a title.
        const QStringList header = shown.rows.value(shown.firstRow);
        for (int column = 0; column < shown.columns; ++column) {
            const QString title = header.value(column).trimmed();
            // Both texts go into one arg() call, so a "%1" within a title is not taken for a
            // placeholder.
            columnBox->addItem(title.isEmpty()
                                   ? QStringLiteral("第 %1 列").arg(columnLetters(column))
                                   : QStringLiteral("第 %1 列：%2").arg(columnLetters(column), title));
        }
        columnBox->setCurrentIndex(shown.columns > 0 ? shown.column : -1);
    }
    // Rows count from 0 in the preview but from 1 for the user: firstRow 2 is shown as 3.
    headerBox->setText(HeaderText.arg(shown.firstRow + 1));
    headerBox->setEnabled(shown.firstRow >= 0);
    // A title row found by the preview just sets the starting state; the user may change it while
    // there is a first row.
    headerBox->setChecked(shown.headerRow >= 0);
    okButton->setEnabled(shown.problem.isEmpty() && shown.columns > 0);
    markColumn();
}

void ColumnDialog::markColumn() {
    const int chosen = columnBox->currentIndex();
    // Visits the whole table, since the column marked before is not remembered. An empty QVariant
    // gives a cell its normal background back, and cells without an item are passed over.
    for (int row = 0; row < rowsTable->rowCount(); ++row)
        for (int column = 0; column < rowsTable->columnCount(); ++column)
            if (QTableWidgetItem* cell = rowsTable->item(row, column))
                cell->setData(Qt::BackgroundRole, column == chosen
                                                      ? QVariant(palette().highlight().color().lighter(170))
                                                      : QVariant());
    if (chosen >= 0)
        rowsTable->scrollToItem(rowsTable->item(0, chosen));
}

ColumnChoice ColumnDialog::choice() const {
    // Takes firstRow rather than headerRow, so that a tick also works where the preview saw no
    // title row. With firstRow 2, a ticked box gives 2 and an unticked one -1. The column is -1
    // when the sheet has none, but the import button is disabled then.
    return ColumnChoice{qMax(0, sheetBox->currentIndex()), columnBox->currentIndex(),
                        headerBox->isChecked() ? shown.firstRow : -1};
}
