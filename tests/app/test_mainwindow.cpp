// The main window's start-up, template opening and shutdown, on a temporary
// program folder with the sample templates.
#include "AppState.h"
#include "Controls.h"
#include "ItemScrollBox.h"
#include "MainWindowFixture.h"
#include "Settings.h"
#include "TfrmMain.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

QString setting(const QString& section, const QString& key) {
    return ReadSetting(QString(), section, key, QStringLiteral("<none>")).toString();
}

QStringList componentNames(const TfrmMain& window) {
    QStringList names;
    for (QWidget* control : window.ScrollBox->components())
        names << control->objectName();
    return names;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstRunOpensFirstTemplate();
    void storedPositionOutsideTheList_data();
    void storedPositionOutsideTheList();
    void switchingTemplatesKeepsControlsAndTexts();
    void badPictures_data();
    void badPictures();
    void unknownControlKindGetsNoControl();
    void closeRemembersTemplate();
    void connectionFailureEndsStartUp();
    void missingCalendarProgram();
    void serverConfigurationFallsBackToTheFile();

private:
    static void start(TfrmMain& window) { MainWindowFixture::start(window); }

    std::unique_ptr<MainWindowFixture> fixture;
    TempProgramFolder* folder = nullptr;
    ScriptedDialogs* dialogs = nullptr;
    TestDataModule* module = nullptr;
};

void TestMainWindow::init() {
    fixture = std::make_unique<MainWindowFixture>();
    folder = &fixture->folder;
    dialogs = &fixture->dialogs;
    module = &fixture->module;
}

void TestMainWindow::cleanup() {
    fixture.reset();
}

void TestMainWindow::firstRunOpensFirstTemplate() {
    TfrmMain window;
    start(window);
    QCOMPARE(window.windowTitle(), QString("结婚请柬打印软件"));
    QCOMPARE(window.size(), QSize(1041, 659));
    // Hidden templates stay out of the list.
    QCOMPARE(window.edtModList->count(), 2);
    QCOMPARE(window.edtModList->currentIndex(), 0);
    QCOMPARE(window.TemplateIds, QVector<int>({1, 2}));
    QCOMPARE(ActiveTemplate.TabID, 1);
    QCOMPARE(ActiveTemplate.Zoom, 6.0);
    QVERIFY(ActiveTemplate.HV);
    QVERIFY(window.MainSurface);
    QVERIFY(dialogs->shown.isEmpty());

    QCOMPARE(window.imgMod->pixmap().size(), QSize(768, 544));
    QWidget* yqr = window.ScrollBox->findComponent("YQR");
    QVERIFY(qobject_cast<QComboBox*>(yqr));
    QCOMPARE(yqr->geometry(), QRect(70, 115, 130, 26));
    QCOMPARE(yqr->toolTip(), QString("受邀人"));
    QCOMPARE(controlTag(yqr), 99);
    QVERIFY(yqr->isVisible());
    auto* xl = qobject_cast<QLineEdit*>(window.ScrollBox->findComponent("XL"));
    QVERIFY(xl);
    QCOMPARE(xl->font().pointSize(), 14);
    QCOMPARE(xl->palette().color(QPalette::Text), QColor(Qt::blue));
    // Hidden items get no control on the main window.
    QVERIFY(!window.ScrollBox->findComponent("QT4"));
    QVERIFY(!window.ScrollBox->findComponent("QTCopyRight"));

    QVERIFY(window.chkBigDate->isEnabled());
    QVERIFY(window.chkBigDate->isChecked());
    QVERIFY(window.chkShowDYFrm->isChecked());
    QCOMPARE(setting("Main", "默认模板ID"), QString("0"));
    QCOMPARE(setting("Main", "启用打印时弹出打印选项框"), QString("True"));
}

void TestMainWindow::storedPositionOutsideTheList_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("-1") << "-1";
    QTest::newRow("beyond the list") << "2";
}

void TestMainWindow::storedPositionOutsideTheList() {
    QFETCH(QString, stored);
    WriteSetting(QString(), "Main", "默认模板ID", stored);
    WriteSetting(QString(), "Main", "启用打印时弹出打印选项框", false);
    TfrmMain window;
    start(window);
    QVERIFY(!window.MainSurface);
    QCOMPARE(window.edtModList->currentIndex(), -1);
    QVERIFY(!window.chkBigDate->isEnabled());
    QVERIFY(!window.chkBigDate->isChecked());
    QVERIFY(window.ScrollBox->components().isEmpty());
    QVERIFY(!window.chkShowDYFrm->isChecked());
    QCOMPARE(setting("Main", "启用打印时弹出打印选项框"), QString("False"));
    QCOMPARE(setting("Main", "默认模板ID"), stored);
}

void TestMainWindow::switchingTemplatesKeepsControlsAndTexts() {
    module->connect(*folder);
    execSql("insert into ModItems (TabID, Note, Text, iContrlType, x2, y2, Width, Height) "
            "values (1, 'QT2', '其他2', 0, 5, 5, 50, 20)");
    TfrmMain window;
    start(window);
    auto* xl = qobject_cast<QLineEdit*>(window.ScrollBox->findComponent("XL"));
    xl->setText("张三");
    const QWidget* qt2 = window.ScrollBox->findComponent("QT2");
    QVERIFY(qt2 && !qt2->isHidden());

    window.edtModList->setCurrentIndex(1);
    QCOMPARE(ActiveTemplate.TabID, 2);
    QVERIFY(!ActiveTemplate.HV);
    QCOMPARE(window.imgMod->pixmap().size(), QSize(544, 768));
    QCOMPARE(setting("Main", "默认模板ID"), QString("1"));
    QVERIFY(window.ScrollBox->findComponent("DIAN")); // only the portrait card has it
    QVERIFY(qt2->isHidden());                         // and it lacks the landscape card's QT2
    const QStringList afterSecond = componentNames(window);

    window.edtModList->setCurrentIndex(0);
    QCOMPARE(componentNames(window), afterSecond); // no control made twice
    QCOMPARE(QStringList(afterSecond).removeDuplicates(), 0);
    QCOMPARE(window.ScrollBox->findComponent("XL"), xl);
    QCOMPARE(xl->text(), QString("张三"));
    QVERIFY(!qt2->isHidden());
    QVERIFY(window.ScrollBox->findComponent("DIAN")->isHidden());
}

void TestMainWindow::badPictures_data() {
    QTest::addColumn<QByteArray>("bytes"); // null: no file at all
    QTest::addColumn<QString>("message");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
    }
    QTest::newRow("missing") << QByteArray() << TfrmMain::PictureMissingText;
    QTest::newRow("PNG named .jpg") << png << TfrmMain::PictureUnsupportedText;
    QTest::newRow("truncated JPEG") << jpeg.left(jpeg.size() / 2) << TfrmMain::PictureUnsupportedText;
}

// The notice names the path; the items are still created and laid out.
void TestMainWindow::badPictures() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = folder->file("Img/card_landscape.jpg");
    QFile::remove(path);
    if (!bytes.isNull())
        folder->writeFile("Img/card_landscape.jpg", bytes);
    TfrmMain window;
    start(window);
    QCOMPARE(dialogs->texts(), QStringList({message + path}));
    QCOMPARE(dialogs->shown.first().kind, MessageKind::Information);
    QVERIFY(window.MainSurface);
    QCOMPARE(window.ScrollBox->findComponent("YQR")->geometry(), QRect(70, 115, 130, 26));

    // The previous picture stays when the next one cannot be shown.
    window.edtModList->setCurrentIndex(1);
    const QSize portrait = window.imgMod->pixmap().size();
    window.edtModList->setCurrentIndex(0);
    QCOMPARE(window.imgMod->pixmap().size(), portrait);
}

void TestMainWindow::unknownControlKindGetsNoControl() {
    module->connect(*folder);
    execSql("insert into ModItems (TabID, Note, Text, iContrlType, hidden) values (1, 'ODD', '怪', 7, 0), "
            "(1, 'BOX', '勾', 3, 0), (1, 'NUM', '数', 4, NULL)");
    TfrmMain window;
    start(window);
    QVERIFY(!window.ScrollBox->findComponent("ODD"));
    auto* box = qobject_cast<QCheckBox*>(window.ScrollBox->findComponent("BOX"));
    QVERIFY(box && box->isChecked() && box->text().isEmpty());
    QCOMPARE(controlKind(window.ScrollBox->findComponent("NUM")), ControlKind::SpinEdit);
}

void TestMainWindow::closeRemembersTemplate() {
    {
        TfrmMain window;
        start(window);
        window.edtModList->setCurrentIndex(1);
        WriteSetting(QString(), "Main", "默认模板ID", 0); // closing must write the selection again
        window.bsSkinButton2->click();
        QVERIFY(!window.isVisible());
        QCOMPARE(setting("Main", "默认模板ID"), QString("1"));
    }
    TfrmMain again;
    start(again);
    QCOMPARE(again.edtModList->currentIndex(), 1);
    QCOMPARE(ActiveTemplate.TabID, 2);
}

void TestMainWindow::connectionFailureEndsStartUp() {
    QFile::remove(folder->file("Tolvane.dll"));
    TfrmMain window;
    window.show();
    QVERIFY(DM->TerminateRequested());
    QVERIFY(!window.timDataInit->isActive());
    QCOMPARE(dialogs->texts(), QStringList({TDM::ConnectFailedText + "\r" + folder->file("Tolvane.dll") +
                                            "\r数据库文件不存在"}));
    QVERIFY(!QFile::exists(folder->file("Tolvane.dll")));
    QVERIFY(!QFile::exists(folder->file(SettingFileName)));
}

void TestMainWindow::missingCalendarProgram() {
    TfrmMain window;
    start(window);
    window.lblCalendarClick();
    QCOMPARE(dialogs->texts(), QStringList({TfrmMain::CalendarMissingText + folder->file("Calendar.exe")}));
}

// A product configuration that asks for SQL Server is told that only the file works.
void TestMainWindow::serverConfigurationFallsBackToTheFile() {
    folder->writeFile("Product.ini", "[Product]\r\nRecord=Qingjian|5EC0|1\r\nSqlServerSignature=5ec0\r\n");
    TfrmMain window;
    start(window);
    QCOMPARE(dialogs->texts(), QStringList({TDM::ServerNotSupportedText}));
    QVERIFY(!SqlServerMode);
    QCOMPARE(window.edtModList->count(), 2);
    QVERIFY(window.MainSurface);
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
