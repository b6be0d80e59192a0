// The main window's start-up, template opening and shutdown, on a temporary
// program folder with the sample templates.
#include "AppState.h"
#include "Controls.h"
#include "Dialogs.h"
#include "GuestListPanel.h"
#include "GuestRecordFile.h"
#include "InviteeRecord.h"
#include "ItemScrollBox.h"
#include "MainWindowFixture.h"
#include "Program.h"
#include "Settings.h"
#include "TfrmCalendar.h"
#include "TfrmMain.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLockFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

namespace {

QString setting(const QString& section, const QString& key) {
    return ReadSetting(QString(), section, key, QStringLiteral("<none>")).toString();
}

// Names in the order the scroll box holds its controls, including those hidden for the current
// template. That makes the result fit for finding controls that were created twice.
QStringList componentNames(const TfrmMain& window) {
    QStringList names;
    for (QWidget* control : part<ItemScrollBox>(window, "ScrollBox")->components())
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
    void calendarProgramOrOwnCalendar();
    void serverConfigurationNeverFallsBackToTheFile();
    void aTemplateThatCannotBeOpenedLeavesTheOneInUse();
    void aTemplateListThatCannotBeReadSaysWhy();
    void secondWindowOnOneFolder();
    void layoutOfTheSwitchesAndTheList();
    void closingWhereNothingCanBeWritten();
    void settingsThatCannotBeRead();
    void questionsNameTheButtonsTheyShow_data();
    void questionsNameTheButtonsTheyShow();
    void filesThatCannotBeReadAreSaidInChinese_data();
    void filesThatCannotBeReadAreSaidInChinese();

private:
    static void start(TfrmMain& window) { MainWindowFixture::start(window); }

    // Owns the folder, the dialogs and the data module. The three pointers below point into it, so
    // they are valid only between init and cleanup and must not be deleted.
    std::unique_ptr<MainWindowFixture> fixture;
    TempProgramFolder* folder = nullptr;
    ScriptedDialogs* dialogs = nullptr;
    TestDataModule* module = nullptr;
};

// Runs before each test and each data row. The pointers are taken anew every time because the
// fixture they point into has been replaced.
void TestMainWindow::init() {
    fixture = std::make_unique<MainWindowFixture>();
    folder = &fixture->folder;
    dialogs = &fixture->dialogs;
    module = &fixture->module;
}

void TestMainWindow::cleanup() {
    // The windows are local variables of the tests and are gone by now, so no window outlives the
    // folder and data module it works on.
    fixture.reset();
}

void TestMainWindow::firstRunOpensFirstTemplate() {
    // Nothing is stored for the template position here, so start-up falls on the first entry of
    // the list.
    TfrmMain window;
    start(window);
    QCOMPARE(window.windowTitle(), QString("结婚请柬打印软件"));
    QCOMPARE(window.size(), QSize(1041, 659));
    // Hidden templates stay out of the list.
    QCOMPARE(part<QComboBox>(window, "edtModList")->count(), 2);
    QCOMPARE(part<QComboBox>(window, "edtModList")->currentIndex(), 0);
    // The ids lie in the same order as the list entries: position 0 belongs to TabID 1, position 1
    // to TabID 2.
    QCOMPARE(window.templateIds(), QVector<int>({1, 2}));
    QCOMPARE(ActiveTemplate.TabID, 1);
    QCOMPARE(ActiveTemplate.Zoom, 6.0);
    QVERIFY(ActiveTemplate.HV);
    QVERIFY(window.mainSurface());
    QVERIFY(dialogs->shown.isEmpty());

    // The landscape card is wider than high; the portrait card, tested further down, has the two
    // measures swapped.
    QCOMPARE(part<QLabel>(window, "imgMod")->pixmap().size(), QSize(768, 544));
    QWidget* yqr = window.item("YQR");
    QVERIFY(qobject_cast<QComboBox*>(yqr));
    QCOMPARE(yqr->geometry(), QRect(70, 115, 130, 26));
    QCOMPARE(yqr->toolTip(), QString("受邀人"));
    QCOMPARE(controlTag(yqr), 99);
    QVERIFY(yqr->isVisible());
    auto* xl = qobject_cast<QLineEdit*>(window.item("XL"));
    QVERIFY(xl);
    QCOMPARE(xl->font().pointSize(), 14);
    QCOMPARE(xl->palette().color(QPalette::Text), QColor(Qt::blue));
    // Hidden items get no control on the main window.
    QVERIFY(!window.item("QT4"));
    QVERIFY(!window.item("QTCopyRight"));

    QVERIFY(part<QCheckBox>(window, "chkBigDate")->isEnabled());
    QVERIFY(part<QCheckBox>(window, "chkBigDate")->isChecked());
    QVERIFY(part<QCheckBox>(window, "chkShowDYFrm")->isChecked());
    // The stored value is the position in the list, not the TabID: the open template has TabID 1
    // and is stored as 0.
    QCOMPARE(setting("Main", "默认模板ID"), QString("0"));
    QCOMPARE(setting("Main", "启用打印时弹出打印选项框"), QString("True"));
}

// The list has two entries, so valid positions are 0 and 1. The rows take the nearest value on
// each side, -1 and 2.
void TestMainWindow::storedPositionOutsideTheList_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("-1") << "-1";
    QTest::newRow("beyond the list") << "2";
}

void TestMainWindow::storedPositionOutsideTheList() {
    QFETCH(QString, stored);
    WriteSetting(QString(), "Main", "默认模板ID", stored);
    // Set to the opposite of the first-run value, so the checks below show that start-up reads the
    // option and does not write True over it.
    WriteSetting(QString(), "Main", "启用打印时弹出打印选项框", false);
    TfrmMain window;
    start(window);
    // A position outside the list opens no template at all; it is not moved to the first or last
    // entry. Without a template there are no items, and the date switch is disabled and unchecked.
    QVERIFY(!window.mainSurface());
    QCOMPARE(part<QComboBox>(window, "edtModList")->currentIndex(), -1);
    QVERIFY(!part<QCheckBox>(window, "chkBigDate")->isEnabled());
    QVERIFY(!part<QCheckBox>(window, "chkBigDate")->isChecked());
    QVERIFY(part<ItemScrollBox>(window, "ScrollBox")->components().isEmpty());
    QVERIFY(!part<QCheckBox>(window, "chkShowDYFrm")->isChecked());
    QCOMPARE(setting("Main", "启用打印时弹出打印选项框"), QString("False"));
    // The position is left as it was stored, even though no entry belongs to it.
    QCOMPARE(setting("Main", "默认模板ID"), stored);
}

void TestMainWindow::switchingTemplatesKeepsControlsAndTexts() {
    // Connects before the window exists, so the extra item is in the database by the time the
    // window reads the template.
    module->connect(*folder);
    // QT2 is added to the landscape card only, which gives each card an item the other lacks. The
    // column for hidden is not set, and the item is shown all the same.
    execSql("insert into ModItems (TabID, Note, Text, iContrlType, x2, y2, Width, Height) "
            "values (1, 'QT2', '其他2', 0, 5, 5, 50, 20)");
    TfrmMain window;
    start(window);
    auto* xl = qobject_cast<QLineEdit*>(window.item("XL"));
    xl->setText("张三");
    // The pointer is kept across both switches. It stays valid because a control the next template
    // does not need is hidden, not deleted.
    const QWidget* qt2 = window.item("QT2");
    QVERIFY(qt2 && !qt2->isHidden());

    auto* list = part<QComboBox>(window, "edtModList");
    list->setCurrentIndex(1);
    QCOMPARE(ActiveTemplate.TabID, 2);
    QVERIFY(!ActiveTemplate.HV);
    // The whole title, which the list at the window's size cuts short.
    QCOMPARE(list->toolTip(), QString("竖式请柬 170×240"));
    QCOMPARE(list->itemData(0, Qt::ToolTipRole).toString(), QString("横式请柬 240×170"));
    QCOMPARE(part<QLabel>(window, "imgMod")->pixmap().size(), QSize(544, 768));
    // The new position is stored as soon as the selection changes, without waiting for the window
    // to close.
    QCOMPARE(setting("Main", "默认模板ID"), QString("1"));
    QVERIFY(window.item("DIAN")); // only the portrait card has it
    QVERIFY(qt2->isHidden());     // and it lacks the landscape card's QT2
    const QStringList afterSecond = componentNames(window);

    part<QComboBox>(window, "edtModList")->setCurrentIndex(0);
    QCOMPARE(componentNames(window), afterSecond); // no control made twice
    // removeDuplicates returns how many entries it took out, so 0 means that every name occurs
    // once. It works on a copy because afterSecond is const.
    QCOMPARE(QStringList(afterSecond).removeDuplicates(), 0);
    // The same object, not just an equal one: the control is reused, which is also why its typed
    // text is still there.
    QCOMPARE(window.item("XL"), xl);
    QCOMPARE(xl->text(), QString("张三"));
    QVERIFY(!qt2->isHidden());
    QVERIFY(window.item("DIAN")->isHidden());
}

void TestMainWindow::badPictures_data() {
    QTest::addColumn<QByteArray>("bytes"); // null: no file at all
    QTest::addColumn<QString>("message");
    // A small valid picture, encoded in memory in two formats, so that the data rows need no files
    // of their own.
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
    // A default QByteArray is null, which badPictures tells from an empty one with isNull: null
    // means that no file is written.
    QTest::newRow("missing") << QByteArray() << TfrmMain::PictureMissingText;
    // The picture itself is valid, but its content does not match the name. The content decides,
    // so it is refused.
    QTest::newRow("PNG named .jpg") << png << TfrmMain::PictureUnsupportedText;
    // The first half still begins like a JPEG, so a look at the start of the file is not enough to
    // refuse it; a picture that is only partly there must not be shown.
    QTest::newRow("truncated JPEG") << jpeg.left(jpeg.size() / 2) << TfrmMain::PictureUnsupportedText;
}

// The notice names the path; the items are still created and laid out.
void TestMainWindow::badPictures() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = folder->file("Img/card_landscape.jpg");
    // The sample picture goes first in every row; for the row "missing" this is the whole
    // preparation.
    QFile::remove(path);
    if (!bytes.isNull())
        folder->writeFile("Img/card_landscape.jpg", bytes);
    TfrmMain window;
    start(window);
    // Exactly one notice, made of the message and the path without anything between them.
    QCOMPARE(dialogs->texts(), QStringList({message + path}));
    QCOMPARE(dialogs->shown.first().kind, MessageKind::Information);
    QVERIFY(window.mainSurface());
    // The same place as with a good picture, so the layout does not depend on the picture having
    // been loaded.
    QCOMPARE(window.item("YQR")->geometry(), QRect(70, 115, 130, 26));

    // The previous picture stays when the next one cannot be shown.
    part<QComboBox>(window, "edtModList")->setCurrentIndex(1);
    // The portrait card's own picture is intact and replaces what was shown. Going back to the
    // landscape card fails again, so the label has to keep the portrait size.
    const QSize portrait = part<QLabel>(window, "imgMod")->pixmap().size();
    part<QComboBox>(window, "edtModList")->setCurrentIndex(0);
    QCOMPARE(part<QLabel>(window, "imgMod")->pixmap().size(), portrait);
}

void TestMainWindow::unknownControlKindGetsNoControl() {
    module->connect(*folder);
    // Kind 7 is not known to the window, kinds 3 and 4 are. NUM has NULL for hidden, which counts
    // as visible just like 0.
    execSql("insert into ModItems (TabID, Note, Text, iContrlType, hidden) values (1, 'ODD', '怪', 7, 0), "
            "(1, 'BOX', '勾', 3, 0), (1, 'NUM', '数', 4, NULL)");
    TfrmMain window;
    start(window);
    QVERIFY(!window.item("ODD"));
    auto* box = qobject_cast<QCheckBox*>(window.item("BOX"));
    // A check box starts out checked, and the item's text 勾 is not used as its caption.
    QVERIFY(box && box->isChecked() && box->text().isEmpty());
    QCOMPARE(controlKind(window.item("NUM")), ControlKind::SpinEdit);
}

void TestMainWindow::closeRemembersTemplate() {
    {
        TfrmMain window;
        start(window);
        part<QComboBox>(window, "edtModList")->setCurrentIndex(1);
        WriteSetting(QString(), "Main", "默认模板ID", 0); // closing must write the selection again
        // This button closes the window, so the click takes the same way out as a user would.
        part<QPushButton>(window, "bsSkinButton2")->click();
        QVERIFY(!window.isVisible());
        QCOMPARE(setting("Main", "默认模板ID"), QString("1"));
    }
    // A second window on the same folder stands for the next run; position 1 leads it to the
    // template with TabID 2.
    TfrmMain again;
    start(again);
    QCOMPARE(part<QComboBox>(again, "edtModList")->currentIndex(), 1);
    QCOMPARE(ActiveTemplate.TabID, 2);
}

void TestMainWindow::connectionFailureEndsStartUp() {
    // This is the database file. It has to go before the window is shown, because showing the
    // window sets off the connection.
    QFile::remove(folder->file("Tolvane.dll"));
    TfrmMain window;
    // Shown directly and not through start(), since start-up is expected to stop at the
    // connection.
    window.show();
    QVERIFY(DM->TerminateRequested());
    // The timer for the later part of start-up must not be running, or it would go on to work
    // without a database.
    QVERIFY(!part<QTimer>(window, "timDataInit")->isActive());
    // Three parts joined by "\r": the general message, the full path and the reason.
    QCOMPARE(dialogs->texts(), QStringList({TDM::ConnectFailedText + "\r" + folder->file("Tolvane.dll") +
                                            "\r数据库文件不存在"}));
    // SQLite creates a missing file when it opens one for writing. Neither an empty database nor a
    // settings file may be left behind by the failed start.
    QVERIFY(!QFile::exists(folder->file("Tolvane.dll")));
    QVERIFY(!QFile::exists(folder->file(SettingFileName)));
}

// An outside "Calendar.exe" beside the program is started; without one the program's own calendar opens,
// once, and no message is shown.
void TestMainWindow::calendarProgramOrOwnCalendar() {
    TfrmMain window;
    start(window);
    QTest::mouseClick(part<QLabel>(window, "lblCalendar"), Qt::LeftButton);
    auto* calendar = window.findChild<TfrmCalendar*>();
    QVERIFY(calendar && calendar->isVisible());
    QCOMPARE(calendar->windowTitle(), QString("万年历"));
    QVERIFY(calendar->isModal());
    // Called again while the calendar is open; the number of calendar windows has to stay at one.
    window.lblCalendarClick();
    QCOMPARE(window.findChildren<TfrmCalendar*>().size(), 1);
    QVERIFY(dialogs->shown.isEmpty());
    part<QPushButton>(*calendar, "btnClose")->click();
    // The calendar is not destroyed within the click, so the check waits while the event loop
    // runs.
    QTRY_VERIFY(!window.findChild<TfrmCalendar*>());

    // A shell script takes the place of the program. It leaves a file named "started" in its own
    // folder, which it finds from $0, so the working directory does not matter.
    folder->writeFile("Calendar.exe", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    // Without the execute permission the script could not be started.
    QVERIFY(QFile::setPermissions(folder->file("Calendar.exe"), QFile::ReadOwner | QFile::ExeOwner));
    window.lblCalendarClick();
    // The script runs as a process of its own and may finish later than the call that started it.
    QTRY_VERIFY(QFile::exists(folder->file("started")));
    QVERIFY(!window.findChild<TfrmCalendar*>());
    QVERIFY(dialogs->shown.isEmpty());
}

// A product configuration that asks for the template server decides before the
// connection is made: a server that cannot be reached ends the start-up with the
// server's reason, and the database file is never used in its place.
void TestMainWindow::serverConfigurationNeverFallsBackToTheFile() {
    // Written before the window exists, because the configuration decides which database is used.
    // The server is given as an absolute path, which the PostgreSQL client takes as the folder of
    // a Unix socket; the folder does not exist, so the connection fails without any network.
    folder->writeFile("Product.ini", "[Product]\r\nRecord=Qingjian|5EC0|1\r\nSqlServerSignature=5ec0\r\n"
                                     "[Database]\r\nServer=" +
                                         folder->file("no-server").toUtf8() + "\r\nPort=5999\r\n");
    // Announces the expected warning. The test also fails if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot connect to the database"));
    TfrmMain window;
    window.show();
    QVERIFY(SqlServerMode);
    QVERIFY(DM->TerminateRequested());
    QVERIFY(!part<QTimer>(window, "timDataInit")->isActive());
    QCOMPARE(dialogs->texts().size(), 1);
    const QString text = dialogs->texts().first();
    QVERIFY2(
        text.startsWith(TDM::ConnectFailedText + "\r服务器 " + folder->file("no-server") + "，端口 5999，"),
        qPrintable(text));
    // The socket name is built from the folder and the port, ".s.PGSQL." and 5999, so finding it
    // in the text proves that the client library's own reason was passed on.
    QVERIFY2(text.contains(folder->file("no-server") + "/.s.PGSQL.5999"),
             qPrintable(text)); // the server's reason
    // An empty list shows that no templates were taken from the database file either.
    QCOMPARE(part<QComboBox>(window, "edtModList")->count(), 0);
    QVERIFY(!window.mainSurface());
}

// A template whose items cannot be read leaves card, list and ActiveTemplate on
// the template in use, and says why.
void TestMainWindow::aTemplateThatCannotBeOpenedLeavesTheOneInUse() {
    TfrmMain window;
    start(window);
    const QSize landscape = part<QLabel>(window, "imgMod")->pixmap().size();
    TEmbedPrintEdit* surface = window.mainSurface();
    // The first template is already open. From here on reading the items fails, while the template
    // list can still be read.
    execSql("alter table ModItems rename column hidden to gone");
    part<QComboBox>(window, "edtModList")->setCurrentIndex(1);
    // The box goes back to the entry that is still open. That is itself a change of the selection,
    // and the check for a single message below makes sure it does not lead to a second attempt and
    // a second notice.
    QCOMPARE(part<QComboBox>(window, "edtModList")->currentIndex(), 0);
    QCOMPARE(ActiveTemplate.TabID, 1);
    // The same object as before: the surface in use is not torn down until the new template has
    // been read.
    QCOMPARE(window.mainSurface(), surface);
    QCOMPARE(part<QLabel>(window, "imgMod")->pixmap().size(), landscape);
    QVERIFY(window.item("YQR")->isVisible());
    QCOMPARE(dialogs->shown.size(), 1);
    QVERIFY2(dialogs->shown.first().text.startsWith(TfrmMain::TemplateOpenFailedText) &&
                 dialogs->shown.first().text.contains("hidden"),
             qPrintable(dialogs->shown.first().text));
}

// A template list that cannot be read is told, not shown as a list without templates.
void TestMainWindow::aTemplateListThatCannotBeReadSaysWhy() {
    TfrmMain window;
    start(window);
    QCOMPARE(part<QComboBox>(window, "edtModList")->count(), 2);
    // The list is read with this column, so the next reading fails with an error that names iSort.
    execSql("alter table ModList rename column iSort to gone");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^the template list cannot be read: .*iSort"));
    window.LoadTemplateList();
    // The two entries from before are gone, which is why the message has to say that this is an
    // error and not an empty list.
    QCOMPARE(part<QComboBox>(window, "edtModList")->count(), 0);
    QCOMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->shown.first().kind, MessageKind::Information);
    QVERIFY2(dialogs->shown.first().text.startsWith(TfrmMain::TemplateListFailedText + "数据库错误：") &&
                 dialogs->shown.first().text.contains("iSort"),
             qPrintable(dialogs->shown.first().text));
}

// One window per program folder; a lock left by a window that died does not count.
void TestMainWindow::secondWindowOnOneFolder() {
    // Two lock objects on one path act like two program instances, although both belong to this
    // process.
    QLockFile first(folder->file(InstanceLockFileName));
    QLockFile second(folder->file(InstanceLockFileName));
    QVERIFY(lockProgramFolder(first));
    QVERIFY(!lockProgramFolder(second));
    QCOMPARE(dialogs->texts(), QStringList{AlreadyRunningText});
    // Once the first lock is released the second succeeds, so the refusal did not leave anything
    // behind that blocks the folder.
    first.unlock();
    QVERIFY(lockProgramFolder(second));
    second.unlock();

    // The layout QLockFile uses: process id, application name, host name. The id is far above
    // those Linux hands out, so no such process runs. The host must be this machine, because Qt
    // cannot check a process on another one and would keep the lock.
    folder->writeFile(InstanceLockFileName,
                      "2147483000\nqingjian\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    QLockFile afterCrash(folder->file(InstanceLockFileName));
    QVERIFY(lockProgramFolder(afterCrash));
    // Still the one message from the refused lock; taking over the stale lock is silent.
    QCOMPARE(dialogs->shown.size(), 1);
}

// The two switches lie in the work area's bottom strip; the date switch waits for a
// template; the template list opens with entries as large and red as the box.
void TestMainWindow::layoutOfTheSwitchesAndTheList() {
    // The key is written as raw GBK bytes before the window exists. Position -1 keeps every
    // template closed, so the date switch has to stay disabled after start-up as well.
    folder->writeFile("Setting.ini", "[Main]\r\n\xC4\xAC\xC8\xCF\xC4\xA3\xB0\xE5ID=-1\r\n"); // 默认模板ID=-1
    TfrmMain window;
    auto* scrollBox = part<ItemScrollBox>(window, "ScrollBox");
    // Being inside the scroll box is checked by ancestry, since the switches need not be its
    // direct children.
    for (const char* name : {"chkShowDYFrm", "chkBigDate"})
        QVERIFY2(scrollBox->isAncestorOf(part<QCheckBox>(window, name)), name);
    QVERIFY(!part<QCheckBox>(window, "chkBigDate")->isEnabled());
    start(window);
    QVERIFY(!part<QCheckBox>(window, "chkBigDate")->isEnabled());
    const QRect strip = scrollBox->bottomStrip()->geometry();
    QVERIFY(strip.height() > 10 && strip.bottom() <= scrollBox->rect().bottom());
    // The scrolling area ends above the strip, so items that are scrolled cannot cover the
    // switches.
    QVERIFY(scrollBox->viewport()->geometry().bottom() < strip.top());
    auto* list = part<QComboBox>(window, "edtModList");
    // The drop-down view is a widget of its own and does not have to follow the font and colour of
    // the box, so both are checked on the view.
    QCOMPARE(list->view()->font().pixelSize(), 35);
    QVERIFY(list->view()->font().bold());
    QCOMPARE(list->view()->palette().color(QPalette::Text), QColor(Qt::red));
}

// The window still closes; the settings stay as they were, and the user is told.
void TestMainWindow::closingWhereNothingCanBeWritten() {
    TfrmMain window;
    start(window);
    // Read after start-up, which may write settings itself, and before anything is typed. The
    // comparison after closing therefore covers only what closing does.
    const QByteArray before = folder->readFile("Setting.ini");
    QVERIFY(!before.isEmpty());
    // Gives closing a changed text to save, so that there is a write that can fail.
    qobject_cast<QLineEdit*>(window.item("XL"))->setText("王小明");
    // Declared after the window and therefore destroyed before it. The error check comes first,
    // because the test proves nothing if the folder could still be written to.
    const ReadOnlyPath readOnly(folder->path());
    QVERIFY2(readOnly.error().isEmpty(), qPrintable(readOnly.error()));
    // Only messages shown while closing are to be counted below.
    dialogs->shown.clear();
    window.close();
    QVERIFY(!window.isVisible());
    QCOMPARE(folder->readFile("Setting.ini"), before);
    QCOMPARE(dialogs->shown.size(), 1);
    QVERIFY(dialogs->shown.first().text.startsWith(TfrmMain::SettingsNotSavedText));
}

// A settings file that is not a regular file is never waited on: the window starts
// with the defaults, says so once, and leaves the file as it is.
void TestMainWindow::settingsThatCannotBeRead() {
    // Opening a FIFO for reading blocks until some process opens it for writing. No process does
    // so here, so a plain read of the settings would hang the test.
    QVERIFY(::mkfifo(QFile::encodeName(folder->file("Setting.ini")).constData(), 0600) == 0);
    TfrmMain window;
    start(window);
    // The template opens in spite of the unreadable settings.
    QVERIFY(window.mainSurface());
    QCOMPARE(dialogs->shown.size(), 1);
    QVERIFY2(dialogs->shown.first().text.startsWith(TfrmMain::SettingsUnreadableText) &&
                 dialogs->shown.first().text.contains("Setting.ini"),
             qPrintable(dialogs->shown.first().text));
    window.close();
    // Closing adds no second message, although the settings cannot be saved either.
    QCOMPARE(dialogs->shown.size(), 1);
    struct stat status {};
    // The path still has to be a FIFO: saving by replacing it with a regular file would destroy
    // what was there.
    QVERIFY(::stat(QFile::encodeName(folder->file("Setting.ini")).constData(), &status) == 0 &&
            S_ISFIFO(status.st_mode));
}

QTEST_MAIN(TestMainWindow)
void TestMainWindow::questionsNameTheButtonsTheyShow_data() {
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("named"); // the buttons the question tells the user of
    // The placeholder is filled as in the running program, so that the finished sentence is
    // examined.
    QTest::newRow("the list changed by another program")
        << GuestListPanel::InviteesChangedText.arg(GuestListKeptCopyName) << QStringList{"取消"};
    // The name put into the text may stand in quotes as well; it is not a button word and does not
    // count.
    QTest::newRow("a name already listed") << GuestListPanel::DuplicateText.arg("张三") << QStringList{};
    QTest::newRow("a name edited into one listed")
        << GuestListPanel::EditDuplicateText.arg("张三") << QStringList{};
}

// A question that tells what a button does names it as the button is captioned (确定, 取消), never a
// button it does not have.
void TestMainWindow::questionsNameTheButtonsTheyShow() {
    QFETCH(QString, question);
    QFETCH(QStringList, named);
    // Words in both languages that could be meant as a button, including ones these dialogs do not
    // use. Only so can a wrong name in a question be noticed.
    static const QStringList buttonWords{"是", "否", "确定", "取消", "Yes", "No", "OK", "Cancel"};
    // Cuts a keyboard mnemonic off the end of the caption: "确定&Y" becomes "确定". A caption without
    // one stays whole.
    const auto caption = [](QString text) { return text.remove(QRegularExpression("&.$")); };
    const QStringList shown{caption(Dialogs::YesText), caption(Dialogs::NoText)};
    QStringList told;
    // Finds everything between Chinese quotation marks; the filter below keeps only the button
    // words among it.
    const QRegularExpression quoted("“([^”]*)”");
    for (auto it = quoted.globalMatch(question); it.hasNext();) {
        const QString word = it.next().captured(1);
        if (buttonWords.contains(word))
            told << word;
    }
    // Order and repetition count too: a question that names 取消 twice would not match a list with
    // one 取消. An empty list means that the question names no button.
    QCOMPARE(told, named);
    for (const QString& word : told)
        QVERIFY2(shown.contains(word), qPrintable(word + " is no button of " + shown.join('/')));
}

void TestMainWindow::filesThatCannotBeReadAreSaidInChinese_data() {
    QTest::addColumn<QByteArray>("record"); // the guests' print record beside the list; empty: a folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << QByteArray() << "是一个文件夹，不是普通文件";
    // The JSON ends in the middle of the array. The expected text stops before the position, so
    // the row does not depend on the exact number.
    QTest::newRow("cut off") << QByteArray("{\"guests\": [") << "文件已损坏，第 ";
    // Valid JSON, but with an array at the top where an object is needed; the next two rows go one
    // level deeper each time.
    QTest::newRow("no object") << QByteArray("[]") << "文件已损坏，其中没有 JSON 对象";
    QTest::newRow("no guests") << QByteArray("{\"x\": 1}") << "文件已损坏，其中没有亲友列表";
    QTest::newRow("a guest without cards") << QByteArray("{\"guests\": [{\"name\": \"张三\"}]}")
                                           << "文件已损坏，有一位亲友缺少名字、勾选标记或请柬记录";
}

// A file the window cannot read is said in the program's words; what the system or a library said
// follows only in brackets.
void TestMainWindow::filesThatCannotBeReadAreSaidInChinese() {
    QFETCH(QByteArray, record);
    QFETCH(QString, reason);
    // A list with one guest, beginning with the UTF-8 byte order mark. It is readable, so the only
    // complaint can be about the record beside it.
    folder->writeFile(GuestListFileName, "\xEF\xBB\xBF张三\r\n");
    const QString path = folder->file(GuestRecordFileName);
    // An empty record stands for the folder case: a directory is made under the file's name.
    if (record.isEmpty())
        QVERIFY(QDir().mkdir(path));
    else
        folder->writeFile(GuestRecordFileName, record);
    TfrmMain window;
    start(window);
    QCOMPARE(dialogs->texts().size(), 1);
    const QString said = dialogs->texts().first();
    QVERIFY2(said.startsWith(InviteeRecord::UnreadableText) && said.contains(reason), qPrintable(said));
    // Removes what may contain Latin letters: first the path, then the remarks in full-width
    // brackets, then the word JSON. What remains are the program's own words.
    QString words = said;
    words.remove(path).remove(QRegularExpression("（[^）]*）")).remove("JSON");
    // Two Latin letters in a row count as a foreign word, a single letter does not.
    QVERIFY2(!words.contains(QRegularExpression("[A-Za-z]{2,}")), qPrintable(said));
}

#include "test_mainwindow.moc"
