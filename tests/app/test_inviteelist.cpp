// The invitee list: its file, its buttons and questions, and the guest's name on
// the card.
#include "AppState.h"
#include "MainWindowFixture.h"
#include "TfrmMain.h"

#include <QListWidget>
#include <QTest>

namespace {

// 张三, an empty line, 李四, in GBK with CR LF.
const QByteArray GbkList = QByteArray::fromHex("d5c5c8fd0d0a0d0ac0eecbc40d0a");

// Makes the window's list hold names, as a user would with 清空 and 添加.
void setNames(const TfrmMain& window, const QStringList& names) {
    list(window)->clear();
    for (const QString& name : names) {
        auto* entry = new QListWidgetItem(name, list(window));
        entry->setCheckState(Qt::Checked);
    }
}

void select(const TfrmMain& window, int row) {
    list(window)->setCurrentRow(row);
}

} // namespace

class TestInviteeList : public QObject {
    Q_OBJECT
private slots:
    void init() { fixture = std::make_unique<MainWindowFixture>(); }
    void cleanup() { fixture.reset(); }

    void loadsEveryLineCheckedAndSavesGbk_data();
    void loadsEveryLineCheckedAndSavesGbk();
    void addingNames();
    void importing();
    void deletingAndClearing();
    void selectAllAndClickingAName();
    void aListFileThatCannotBeReadIsLeftAlone();
    void aListFileThatCannotBeWritten();
    void aListFileChangedByAnotherProgram_data();
    void aListFileChangedByAnotherProgram();

private:
    std::unique_ptr<MainWindowFixture> fixture;
};

void TestInviteeList::loadsEveryLineCheckedAndSavesGbk_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("GBK, CRLF") << GbkList;
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF张三\r\n\r\n李四\r\n");
    QTest::newRow("UTF-8, LF") << QByteArray("张三\n\n李四\n");
}

// Every line is an entry (an empty one too), every entry starts checked, and
// closing writes the list back in GBK with CR LF, whatever it was read in.
void TestInviteeList::loadsEveryLineCheckedAndSavesGbk() {
    QFETCH(QByteArray, content);
    fixture->folder.writeFile(GuestListFileName, content);
    {
        TfrmMain window;
        MainWindowFixture::start(window);
        QCOMPARE(window.invitees(), QStringList({"张三", "", "李四"}));
        QCOMPARE(checks(window), QList<bool>({true, true, true}));
        list(window)->item(0)->setCheckState(Qt::Unchecked);
        window.close();
    }
    QCOMPARE(fixture->folder.readFile(GuestListFileName), GbkList);
    TfrmMain again;
    MainWindowFixture::start(again);
    QCOMPARE(checks(again), QList<bool>({false, true, true})); // kept in the record beside the list
}

void TestInviteeList::addingNames() {
    TfrmMain window;
    MainWindowFixture::start(window);
    ScriptedDialogs& dialogs = fixture->dialogs;
    dialogs.inputs = {QString(" \t 张三先生  "), QString("   "), std::nullopt, QString("张三先生")};
    for (int i = 0; i < 4; ++i)
        part<QPushButton>(window, "btnAdd")->click();
    QCOMPARE(window.invitees(), QStringList({"张三先生", "张三先生"}));
    QCOMPARE(checks(window), QList<bool>({true, true}));
    QCOMPARE(dialogs.shown.first().title, TfrmMain::AddInviteeTitle);
    QCOMPARE(dialogs.shown.first().text, TfrmMain::AddInviteePrompt);
}

// Lines come in as they are, after what is there; a saved list imported again
// doubles; a file that cannot be read is said, with the reason.
void TestInviteeList::importing() {
    fixture->folder.writeFile("more.txt", QByteArray("王五\r\n\r\n  赵六 \r\n"));
    fixture->folder.writeFile(GuestListFileName, GbkList);
    TfrmMain window;
    MainWindowFixture::start(window);
    ScriptedDialogs& dialogs = fixture->dialogs;
    dialogs.files = {fixture->folder.file("more.txt"), QString(), fixture->folder.file(GuestListFileName),
                     fixture->folder.file("missing.txt")};
    for (int i = 0; i < 4; ++i)
        part<QPushButton>(window, "btnImport")->click();
    QCOMPARE(window.invitees(), QStringList({"张三", "", "李四", "王五", "", "  赵六 ", "张三", "", "李四"}));
    QVERIFY(!checks(window).contains(false));
    QCOMPARE(dialogs.texts().filter(TfrmMain::ImportFailedText).size(), 1);
    QVERIFY(dialogs.texts().last().startsWith(TfrmMain::ImportFailedText));
}

void TestInviteeList::deletingAndClearing() {
    fixture->folder.writeFile(GuestListFileName, GbkList);
    TfrmMain window;
    MainWindowFixture::start(window);
    ScriptedDialogs& dialogs = fixture->dialogs;
    auto* del = part<QPushButton>(window, "btnDel");
    auto* clear = part<QPushButton>(window, "btnClear");

    list(window)->clearSelection();
    del->click(); // nothing selected: nothing asked
    QVERIFY(dialogs.shown.isEmpty());
    select(window, 2);
    dialogs.answers = {false, true};
    del->click();
    QCOMPARE(window.invitees().size(), 3);
    del->click();
    QCOMPARE(window.invitees(), QStringList({"张三", ""}));
    QCOMPARE(dialogs.texts(), QStringList({"确定删除:李四吗？", "确定删除:李四吗？"}));

    dialogs.shown.clear();
    dialogs.answers = {false, true};
    clear->click();
    QCOMPARE(window.invitees().size(), 2);
    clear->click();
    QVERIFY(window.invitees().isEmpty());
    QCOMPARE(dialogs.texts(), QStringList({"确定清空所有亲友资料吗？", "确定清空所有亲友资料吗？"}));

    dialogs.shown.clear();
    del->click();
    clear->click();
    QCOMPARE(dialogs.texts(), QStringList({TfrmMain::NoInviteesText, TfrmMain::NoInviteesText}));
}

void TestInviteeList::selectAllAndClickingAName() {
    fixture->folder.writeFile(GuestListFileName, GbkList);
    TfrmMain window;
    MainWindowFixture::start(window);
    auto* all = part<QCheckBox>(window, "chkSelect");
    QVERIFY(all->isChecked());
    all->click();
    QCOMPARE(checks(window), QList<bool>({false, false, false}));
    all->click();
    QCOMPARE(checks(window), QList<bool>({true, true, true}));

    QListWidget* names = list(window);
    names->show();
    const QRect second = names->visualItemRect(names->item(2));
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(qobject_cast<QComboBox*>(window.item("YQR"))->currentText(), QString("李四"));
}

// A list file that cannot be read is said at start-up and never replaced at close.
void TestInviteeList::aListFileThatCannotBeReadIsLeftAlone() {
    const QByteArray notGbk("\xD5\xC5\xC8\xFD\r\n\x81\x20\xFF\r\n");
    fixture->folder.writeFile(GuestListFileName, notGbk);
    TfrmMain window;
    MainWindowFixture::start(window);
    QVERIFY(window.invitees().isEmpty());
    QCOMPARE(fixture->dialogs.shown.size(), 1);
    QVERIFY(fixture->dialogs.shown.first().text.startsWith(TfrmMain::InviteesUnreadableText));
    window.close();
    QCOMPARE(fixture->folder.readFile(GuestListFileName), notGbk);
    QVERIFY(fixture->dialogs.shown.last().text.startsWith(TfrmMain::SettingsNotSavedText));
}

// Where the list cannot be written, closing says so and the earlier file stays whole.
void TestInviteeList::aListFileThatCannotBeWritten() {
    fixture->folder.writeFile(GuestListFileName, GbkList);
    TfrmMain window;
    MainWindowFixture::start(window);
    fixture->dialogs.inputs = {QString("王五")};
    part<QPushButton>(window, "btnAdd")->click();
    const ReadOnlyPath readOnly(fixture->folder.path());
    QVERIFY2(readOnly.error().isEmpty(), qPrintable(readOnly.error()));
    window.close();
    QCOMPARE(fixture->folder.readFile(GuestListFileName), GbkList);
    QVERIFY(fixture->dialogs.shown.last().text.startsWith(TfrmMain::SettingsNotSavedText));
}

void TestInviteeList::aListFileChangedByAnotherProgram_data() {
    QTest::addColumn<QByteArray>("atStart");   // empty: no file
    QTest::addColumn<QByteArray>("meanwhile"); // empty: the file removed
    QTest::addColumn<bool>("asked");
    QTest::newRow("replaced") << GbkList << QByteArray("王五\r\n") << true;
    QTest::newRow("made where there was none") << QByteArray() << QByteArray("王五\r\n") << true;
    QTest::newRow("removed") << GbkList << QByteArray() << true;
    QTest::newRow("written again, the same") << GbkList << GbkList << false;
}

// A list another program put there while the window was open is not overwritten at close without a
// question; a no keeps that file and this window's names beside it, so nothing is lost either way.
void TestInviteeList::aListFileChangedByAnotherProgram() {
    QFETCH(QByteArray, atStart);
    QFETCH(QByteArray, meanwhile);
    QFETCH(bool, asked);
    const QString copy = GuestListKeptCopyName;
    const QByteArray windowList = QByteArray::fromHex("d5c5c8fd0d0a"); // 张三
    for (const bool overwrite : {true, false}) {
        QFile::remove(fixture->folder.file(GuestListFileName));
        QFile::remove(fixture->folder.file(copy));
        if (!atStart.isEmpty())
            fixture->folder.writeFile(GuestListFileName, atStart);
        TfrmMain window;
        MainWindowFixture::start(window);
        setNames(window, {"张三"});
        if (meanwhile.isEmpty())
            QVERIFY(QFile::remove(fixture->folder.file(GuestListFileName)));
        else
            fixture->folder.writeFile(GuestListFileName, meanwhile);
        fixture->dialogs.shown.clear();
        fixture->dialogs.answers = {overwrite};
        window.close();
        if (!asked) {
            QVERIFY(fixture->dialogs.shown.isEmpty());
            QCOMPARE(fixture->folder.readFile(GuestListFileName), windowList);
            return;
        }
        QCOMPARE(fixture->dialogs.shown.size(), 1);
        QCOMPARE(fixture->dialogs.shown.first().text, TfrmMain::InviteesChangedText.arg(copy));
        if (overwrite) {
            QCOMPARE(fixture->folder.readFile(GuestListFileName), windowList);
            QVERIFY(!QFile::exists(fixture->folder.file(copy)));
        } else {
            QCOMPARE(QFile::exists(fixture->folder.file(GuestListFileName)), !meanwhile.isEmpty());
            if (!meanwhile.isEmpty())
                QCOMPARE(fixture->folder.readFile(GuestListFileName), meanwhile);
            QCOMPARE(fixture->folder.readFile(copy), windowList);
        }
    }
}

QTEST_MAIN(TestInviteeList)
#include "test_inviteelist.moc"
