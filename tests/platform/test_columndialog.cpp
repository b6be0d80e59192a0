// The dialog of an import from a spreadsheet: it opens on what the question offers, follows the sheet
// chosen, and answers with the sheet, the column and the header row chosen.
#include "ColumnDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

// One test builds a single dialog from three sheets and visits them in index order, so each stage
// starts from the state the last one left. The preview callback plays the spreadsheet reader: by
// sheet index it returns rows with a header, rows without one, or just a problem text. Widgets are
// looked up by object name and the import button by its label, so changing either in the dialog
// fails the test.
class TestColumnDialog : public QObject {
    Q_OBJECT
private slots:
    void offersAndAnswers();
};

void TestColumnDialog::offersAndAnswers() {
    ColumnQuestion question;
    question.title = "从表格导入受邀亲友";
    question.fileName = "/tmp/名单.xlsx";
    question.sheets = {"名单", "备用", "坏的"};
    // Fields a branch leaves unset keep the defaults of ColumnPreview; the second sheet relies on
    // this for its column and header row.
    question.preview = [](int sheet) {
        ColumnPreview preview;
        if (sheet == 0) {
            preview.rows = {{"序号", "姓名"}, {"1", "张三"}};
            preview.columns = 2;
            preview.column = 1;
            preview.headerRow = 0;
            preview.firstRow = 0;
        } else if (sheet == 1) {
            preview.rows = {{}, {"李四", "", "先生"}};
            preview.columns = 3;
            preview.firstRow = 1;
        } else {
            preview.problem = "表格超过 100000 行，不像是亲友名单，没有导入。";
        }
        return preview;
    };
    ColumnDialog dialog(question);
    auto* sheets = dialog.findChild<QComboBox*>("sheetBox");
    auto* columns = dialog.findChild<QComboBox*>("columnBox");
    auto* header = dialog.findChild<QCheckBox*>("headerBox");
    auto* table = dialog.findChild<QTableWidget*>("rowsTable");
    QPushButton* ok = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "导入")
            ok = button;
    // findChild gives null when the name or the type does not match, so this must stand before the
    // first dereference.
    QVERIFY(sheets && columns && header && table && ok);

    // Indexes count from 0 but labels from A and 1: column 1 reads as B, headerRow 0 as row 1.
    QCOMPARE(columns->currentText(), QString("第 B 列：姓名"));
    QVERIFY(header->isChecked());
    QCOMPARE(header->text(), QString("第 1 行是标题，不导入"));
    QCOMPARE(table->item(1, 1)->text(), QString("张三"));
    // The chosen column is marked; the others keep the table's own background.
    QVERIFY(table->item(1, 1)->data(Qt::BackgroundRole).isValid());
    QVERIFY(!table->item(1, 0)->data(Qt::BackgroundRole).isValid());
    QCOMPARE(dialog.choice().sheet, 0);
    QCOMPARE(dialog.choice().column, 1);
    QCOMPARE(dialog.choice().headerRow, 0);
    QVERIFY(ok->isEnabled());

    sheets->setCurrentIndex(1);
    QCOMPARE(columns->count(), 3);
    // Row 0 of this sheet is empty, so labels and header text come from firstRow 1; its blank
    // middle cell leaves column B with the letter alone.
    QCOMPARE(columns->itemText(0), QString("第 A 列：李四"));
    QCOMPARE(columns->itemText(1), QString("第 B 列"));
    QCOMPARE(columns->currentIndex(), 0);
    QVERIFY(!header->isChecked());
    QCOMPARE(header->text(), QString("第 2 行是标题，不导入"));
    // -1 stands for no header row; ticking the box below turns it into 1, the sheet's first row.
    QCOMPARE(dialog.choice().headerRow, -1);
    columns->setCurrentIndex(2);
    header->setChecked(true);
    QCOMPARE(dialog.choice().sheet, 1);
    QCOMPARE(dialog.choice().column, 2);
    QCOMPARE(dialog.choice().headerRow, 1);

    sheets->setCurrentIndex(2);
    QVERIFY(!ok->isEnabled());
    QCOMPARE(dialog.findChild<QLabel*>("problemLabel")->text(),
             QString("表格超过 100000 行，不像是亲友名单，没有导入。"));
}

QTEST_MAIN(TestColumnDialog)
#include "test_columndialog.moc"
