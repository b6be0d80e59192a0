// What the program sets up at the start, before its first window: Qt's own
// dialogs and buttons in Chinese.
#include "Program.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void standardButtonsInChinese_data();
    void standardButtonsInChinese();
    void fileDialogInChinese();
};

void TestStartup::initTestCase() {
    QVERIFY(loadQtTranslations(*QCoreApplication::instance()));
}

void TestStartup::standardButtonsInChinese_data() {
    QTest::addColumn<QDialogButtonBox::StandardButton>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("cancel") << QDialogButtonBox::Cancel << "取消";
    QTest::newRow("ok") << QDialogButtonBox::Ok << "确定";
    QTest::newRow("yes") << QDialogButtonBox::Yes << "是(Y)";
    QTest::newRow("no") << QDialogButtonBox::No << "否(N)";
    QTest::newRow("close") << QDialogButtonBox::Close << "关闭";
}

void TestStartup::standardButtonsInChinese() {
    QFETCH(QDialogButtonBox::StandardButton, button);
    QFETCH(QString, text);
    QDialogButtonBox box(button);
    QCOMPARE(box.button(button)->text().remove('&'), text);
}

// The file dialog's own captions, which the program does not set.
void TestStartup::fileDialogInChinese() {
    QFileDialog dialog(nullptr, QString(), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    QVERIFY2(texts.contains("查找范围："), qPrintable(texts.join('|')));
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
