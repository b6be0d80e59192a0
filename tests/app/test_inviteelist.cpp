// The invitee list: its file, its buttons and questions, and the guest's name on
// the card.
#include "AppState.h"
#include "GuestListPanel.h"
#include "InviteeRecord.h"
#include "MainWindowFixture.h"
#include "TfrmMain.h"
#include "XlsxFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// 张三, an empty line, 李四, in GBK with CR LF.
const QByteArray GbkList = QByteArray::fromHex("d5c5c8fd0d0a0d0ac0eecbc40d0a");

// Makes the window's list hold names, as a user would with 清空 and 添加.
void setNames(const TfrmMain& window, const QStringList& names) {
    guests(window).clear();
    guests(window).append(names);
}

void select(const TfrmMain& window, int row) {
    list(window)->setCurrentIndex(guests(window).index(row));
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
    void editingInPlace_data();
    void editingInPlace();
    void importingTables_data();
    void importingTables();
    void importingTablesThatCannotBeRead();
    void importingNamesAlreadyThere_data();
    void importingNamesAlreadyThere();
    void importMessages_data();
    void importMessages();
    void theListIsWrittenSoonAfterAChange();
    void aChangeSurvivesTheProgramBeingKilled();
    void aListFileChangedByAnotherProgramWhileOpen_data();
    void aListFileChangedByAnotherProgramWhileOpen();
    void aListFileThatCannotBeWrittenWhileOpen();
    void importing();
    void deletingAndClearing();
    void selectAllAndClickingAName();
    void aListFileThatCannotBeReadIsLeftAlone();
    void aListFileThatCannotBeWritten();
    void aListFileChangedByAnotherProgram_data();
    void aListFileChangedByAnotherProgram();
    void theCountsFollowEveryChange();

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
// closing writes the list back in GBK with CR LF, whatever it was read in. A check
// mark set by hand is not kept into the next run.
void TestInviteeList::loadsEveryLineCheckedAndSavesGbk() {
    QFETCH(QByteArray, content);
    fixture->folder.writeFile(GuestListFileName, content);
    {
        TfrmMain window;
        MainWindowFixture::start(window);
        QCOMPARE(window.invitees(), QStringList({"张三", "", "李四"}));
        QCOMPARE(checks(window), QList<bool>({true, true, true}));
        guests(window).setChecked(0, false);
        window.close();
    }
    QCOMPARE(fixture->folder.readFile(GuestListFileName), GbkList);
    TfrmMain again;
    MainWindowFixture::start(again);
    QCOMPARE(checks(again), QList<bool>({true, true, true}));
}

// A name comes in trimmed and checked; a name already in the list is asked about first.
void TestInviteeList::addingNames() {
    TfrmMain window;
    MainWindowFixture::start(window);
    ScriptedDialogs& dialogs = fixture->dialogs;
    dialogs.inputs = {QString(" \t 张三先生  "), QString("   "),       std::nullopt,
                      QString("张三先生"),       QString("张三先生 "), QString("李四")};
    dialogs.answers = {true, false};
    for (int i = 0; i < 6; ++i)
        part<QPushButton>(window, "btnAdd")->click();
    QCOMPARE(window.invitees(), QStringList({"张三先生", "张三先生", "李四"}));
    QCOMPARE(checks(window), QList<bool>({true, true, true}));
    QCOMPARE(dialogs.shown.first().title, GuestListPanel::AddInviteeTitle);
    QCOMPARE(dialogs.shown.first().text, GuestListPanel::AddInviteePrompt);
    const QString asked = "“张三先生”已在名单中，仍然添加吗？";
    QCOMPARE(dialogs.texts().filter(asked).size(), 2);
    QCOMPARE(dialogs.shown.at(4).kind, MessageKind::Confirmation);
}

void TestInviteeList::editingInPlace_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("answer"); // to the duplicate question
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("asked");
    QTest::newRow("a new name") << "王五" << false << QStringList{"张三", "", "王五"} << false;
    QTest::newRow("blanks around it") << " 王五\t" << false << QStringList{"张三", "", "王五"} << false;
    QTest::newRow("emptied") << "  " << false << QStringList{"张三", "", "李四"} << false;
    QTest::newRow("a duplicate, yes") << "张三" << true << QStringList{"张三", "", "张三"} << true;
    QTest::newRow("a duplicate, no") << "张三" << false << QStringList{"张三", "", "李四"} << true;
}

// A double-click edits a name in place. The entry keeps its check mark and its cards whatever the name
// becomes, and the record beside the list follows the new name into the next run.
void TestInviteeList::editingInPlace() {
    QFETCH(QString, typed);
    QFETCH(bool, answer);
    QFETCH(QStringList, names);
    QFETCH(bool, asked);
    fixture->folder.writeFile(GuestListFileName, GbkList);
    {
        TfrmMain window;
        MainWindowFixture::start(window);
        QListView* names0 = list(window);
        guests(window).setChecked(2, false);
        const SentCard card{
            QDateTime(QDate(2026, 9, 1), QTime(10, 0)), "recorder", 7, CardState::Printed, {}};
        guests(window).setCards(2, {card});
        fixture->dialogs.answers = {answer};
        const QPoint centre = entryRect(window, 2).center();
        QTest::mouseClick(names0->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(names0->viewport(), Qt::LeftButton, {}, centre);
        auto* editor = names0->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QString("李四"));
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!names0->findChild<QLineEdit*>());
        QCOMPARE(window.invitees(), names);
        QCOMPARE(fixture->dialogs.texts().contains(QString("“张三”已在名单中，仍然改成这个名字吗？")), asked);
        QCOMPARE(checks(window), QList<bool>({true, true, false}));
        QCOMPARE(guests(window).guest(2).cards.size(), 1);
        QVERIFY(guests(window)
                    .index(2)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .startsWith(names.last() + "\n2026-09-01 10:00:00"));
        window.close();
    }
    TfrmMain again;
    MainWindowFixture::start(again);
    QCOMPARE(again.invitees(), names);
    QCOMPARE(checks(again), QList<bool>({true, true, false}));
    QCOMPARE(guests(again).guest(2).cards.size(), 1);
}

void TestInviteeList::importingTables_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("offeredColumn");
    QTest::addColumn<int>("offeredHeader"); // -1: none
    QTest::addColumn<QStringList>("names");
    QTest::newRow("CSV, UTF-8 with BOM, quoted")
        << "名单.csv"
        << QByteArray("\xEF\xBB\xBF序号,姓名,桌号\r\n1,张三,1\r\n2,\"李四, 王芳\",1\r\n3,,2\r\n") << 1 << 0
        << QStringList{"张三", "李四, 王芳"};
    QTest::newRow("CSV, UTF-8, no header")
        << "名单.csv" << QByteArray("张三,先生\n\n李四,女士\n") << 0 << -1 << QStringList{"张三", "李四"};
    QTest::newRow("CSV, UTF-16 with BOM")
        << "名单.csv" << QByteArray::fromHex("fffe8f5ef7532c00d3590d540d000a0031002c00205f094e0d000a00") << 1
        << 0 << QStringList{"张三"}; // 序号,姓名 CRLF 1,张三 CRLF
    QTest::newRow("CSV, GBK") << "名单.csv" << QByteArray::fromHex("c7d7d3d10d0ad5c5c8fd0d0a0d0ac0eecbc40d0a")
                              << 0 << 0 << QStringList{"张三", "李四"}; // 亲友 张三 (empty) 李四
    QTest::newRow("XLSX, a header and an empty row")
        << "名单.xlsx"
        << makeXlsx({{"Sheet1",
                      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                      "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>2</v></c></row>"
                      "<row r=\"4\"><c r=\"A4\"><v>3</v></c><c r=\"B4\" t=\"inlineStr\"><is><t>李四</t>"
                      "</is></c></row>"}},
                    {"桌号", "受邀人", "张三"})
        << 1 << 0 << QStringList{"张三", "李四"};
}

// "导入" of a table asks which column holds the names, offering the one under a name header; the header
// row and empty names stay out, the names come after what is there, checked. Cancelling imports nothing.
void TestInviteeList::importingTables() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(int, offeredColumn);
    QFETCH(int, offeredHeader);
    QFETCH(QStringList, names);
    fixture->folder.writeFile(file, content);
    fixture->folder.writeFile(GuestListFileName, QByteArray::fromHex("cdf5cee50d0a")); // 王五
    TfrmMain window;
    MainWindowFixture::start(window);
    ScriptedDialogs& dialogs = fixture->dialogs;
    dialogs.files = {fixture->folder.file(file), fixture->folder.file(file)};
    part<QPushButton>(window, "btnImport")->click(); // no answer: cancelled
    QCOMPARE(window.invitees(), QStringList{"王五"});
    QCOMPARE(dialogs.offered.size(), 1);
    QCOMPARE(dialogs.offered.first().column, offeredColumn);
    QCOMPARE(dialogs.offered.first().headerRow, offeredHeader);
    QVERIFY(dialogs.offered.first().problem.isEmpty());
    QCOMPARE(dialogs.shown.last().title, GuestListPanel::ImportColumnTitle);

    dialogs.columns = {ColumnChoice{0, offeredColumn, offeredHeader}};
    part<QPushButton>(window, "btnImport")->click();
    QCOMPARE(window.invitees(), QStringList{"王五"} + names);
    QVERIFY(!checks(window).contains(false));
    QCOMPARE(dialogs.texts().filter(GuestListPanel::ImportFailedText).size(), 0);
}

// A table that cannot be read, or a column without names, is said and imports nothing.
void TestInviteeList::importingTablesThatCannotBeRead() {
    fixture->folder.writeFile("坏的.xlsx", QByteArray("张三\n"));
    fixture->folder.writeFile("空的.csv", QByteArray("姓名,桌号\n,1\n"));
    TfrmMain window;
    MainWindowFixture::start(window);
    ScriptedDialogs& dialogs = fixture->dialogs;
    dialogs.files = {fixture->folder.file("坏的.xlsx"), fixture->folder.file("空的.csv")};
    dialogs.columns = {ColumnChoice{0, 0, 0}};
    part<QPushButton>(window, "btnImport")->click();
    part<QPushButton>(window, "btnImport")->click();
    QVERIFY(window.invitees().isEmpty());
    QCOMPARE(dialogs.texts().filter("对不起").size(), 1);
    QCOMPARE(dialogs.texts().at(1),
             GuestListPanel::ImportFailedText + "这不是有效的 Excel 工作簿（.xlsx）文件，或文件已损坏。");
    QCOMPARE(dialogs.texts().last(), QString("所选的列中没有名字，没有导入任何亲友。"));
}

void TestInviteeList::importingNamesAlreadyThere_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("names");
    const QByteArray two("姓名\n王五\n张三\n李四\n王五\n");
    const QString again = "已在名单中。\r要把这些名字再导入一次吗？选“取消”只导入新名字。";
    QTest::newRow("yes") << QStringList{"王五", "李四"} << two << true << "“王五”、“李四”" + again
                         << QStringList{"王五", "李四", "王五", "张三", "李四", "王五"};
    QTest::newRow("no, the default") << QStringList{"王五", "李四"} << two << false
                                     << "“王五”、“李四”" + again << QStringList{"王五", "李四", "张三"};
    QByteArray many("姓名\n");
    QStringList guests;
    for (int i = 1; i <= 12; ++i) {
        many += "客" + QByteArray::number(i) + "\n";
        guests << QString("客%1").arg(i);
    }
    QTest::newRow("more than ten, no")
        << guests << many << false
        << "“客1”、“客2”、“客3”、“客4”、“客5”、“客6”、“客7”、“客8”、“客9”、“客10”等 12 "
           "人" +
               again
        << QStringList{"客1", "客2", "客3", "客4", "客5", "客6", "客7", "客8", "客9", "客10", "客11", "客12"};
}

// Names of a table that are in the list already are asked about once, together: a yes imports them
// again, a no - the default, what Enter answers - leaves them out and imports the rest.
void TestInviteeList::importingNamesAlreadyThere() {
    QFETCH(QStringList, existing);
    QFETCH(QByteArray, csv);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    QFETCH(QStringList, names);
    fixture->folder.writeFile("名单.csv", csv);
    QByteArray list;
    for (const QString& name : existing)
        list += name.toUtf8() + "\n";
    fixture->folder.writeFile(GuestListFileName, list);
    TfrmMain window;
    MainWindowFixture::start(window);
    fixture->dialogs.files = {fixture->folder.file("名单.csv")};
    fixture->dialogs.columns = {ColumnChoice{0, 0, 0}};
    fixture->dialogs.answers = {answer};
    part<QPushButton>(window, "btnImport")->click();
    QCOMPARE(fixture->dialogs.texts().last(), question);
    QCOMPARE(fixture->dialogs.shown.last().kind, MessageKind::CautiousConfirmation);
    QCOMPARE(window.invitees(), names);
}

void TestInviteeList::importMessages_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("names"); // after the import
    QTest::addColumn<QString>("message");   // the last one shown
    const QByteArray header = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
    QTest::newRow("error values and formulas without a result in the column")
        << "名单.xlsx"
        << makeXlsx(
               {{"名单", header + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"e\">"
                                  "<v>#DIV/0!</v></c></row><row r=\"3\"><c r=\"A3\" t=\"e\"><v>#REF!</v></c>"
                                  "</row><row r=\"4\"><c r=\"A4\" t=\"e\"><f>B4</f><v>#N/A</v></c></row>"
                                  "<row r=\"5\"><c r=\"A5\" t=\"str\"><f>B5</f></c></row>"}},
               {"姓名", "张三"})
        << QStringList{} << QStringList{"张三"}
        << "所选的列中有 2 个错误值（如 #N/A、#REF!），1 "
           "个公式没有保存计算结果（可在表格程序中重新计算并保存后"
           "再导入），这些单元格没有导入。";
    QTest::newRow("only error values")
        << "名单.xlsx"
        << makeXlsx({{"名单", header + "<row r=\"2\"><c r=\"A2\" t=\"e\"><v>#N/A</v></c></row>"}}, {"姓名"})
        << QStringList{"王五"} << QStringList{"王五"}
        << GuestListPanel::ImportNoNamesText +
               "\r所选的列中有 1 个错误值（如 #N/A、#REF!），这些单元格没有导入。";
    const QByteArray mixed("姓名\r\n张三\r\n\xC0\xEE\xCB\xC4\r\n"); // 李四 in GBK
    const QString mixedText =
        GuestListPanel::ImportFailedText +
        "第 3 行的编码与前面的行不同（前面是 UTF-8，这一行是 GBK）：整个文件既不是 UTF-8 "
        "也不是 GBK 编码，没有导入。请把整个文件存为同一种编码后再导入。";
    QTest::newRow("CSV mixing UTF-8 and GBK")
        << "名单.csv" << mixed << QStringList{"王五"} << QStringList{"王五"} << mixedText;
    QTest::newRow("text mixing UTF-8 and GBK")
        << "名单.txt" << mixed << QStringList{"王五"} << QStringList{"王五"} << mixedText;
    const QString longName(5000, QChar(u'李'));
    QTest::newRow("a long name already listed")
        << "名单.csv"
        << "姓名\n" + longName.toUtf8() + "\n"
        << QStringList{longName} << QStringList{longName}
        << "“" + longName.left(40) + "…”已在名单中。\r要把这些名字再导入一次吗？选“取消”只导入新名字。";
}

// What an import tells: the cells of the column that gave no name, and why a file is refused; names are
// quoted short.
void TestInviteeList::importMessages() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, names);
    QFETCH(QString, message);
    fixture->folder.writeFile(file, content);
    fixture->folder.writeFile(GuestListFileName, existing.join("\n").toUtf8());
    TfrmMain window;
    MainWindowFixture::start(window);
    fixture->dialogs.files = {fixture->folder.file(file)};
    fixture->dialogs.columns = {ColumnChoice{0, 0, 0}};
    part<QPushButton>(window, "btnImport")->click();
    QCOMPARE(fixture->dialogs.texts().last(), message);
    QCOMPARE(window.invitees(), names);
}

// The list file follows the list a moment after each change, while the window is open, so a crash
// loses nothing; the close still finds it as this window left it and asks nothing.
void TestInviteeList::theListIsWrittenSoonAfterAChange() {
    fixture->folder.writeFile(GuestListFileName, GbkList);
    TfrmMain window;
    MainWindowFixture::start(window);
    fixture->dialogs.inputs = {QString("王五")};
    part<QPushButton>(window, "btnAdd")->click();
    // 张三, (empty), 李四, 王五 in GBK with CR LF.
    const QByteArray withWangWu = QByteArray::fromHex("d5c5c8fd0d0a0d0ac0eecbc40d0acdf5cee50d0a");
    QTRY_COMPARE(fixture->folder.readFile(GuestListFileName), withWangWu);
    select(window, 0);
    fixture->dialogs.answers = {true};
    part<QPushButton>(window, "btnDel")->click();
    QTRY_COMPARE(fixture->folder.readFile(GuestListFileName),
                 QByteArray::fromHex("0d0ac0eecbc40d0acdf5cee50d0a"));
    fixture->dialogs.shown.clear();
    window.close();
    QVERIFY(fixture->dialogs.shown.isEmpty());
    QCOMPARE(fixture->folder.readFile(GuestListFileName),
             QByteArray::fromHex("0d0ac0eecbc40d0acdf5cee50d0a"));
    QVERIFY(!QFile::exists(fixture->folder.file(GuestListKeptCopyName)));
}

void TestInviteeList::aListFileChangedByAnotherProgramWhileOpen_data() {
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("overwritten at close") << true;
    QTest::newRow("kept at close") << false;
}

// While another program's list is in the file, the window's changes go beside it, not over it; the close
// asks as before, and the copy beside it goes once the window's names are in the list file.
void TestInviteeList::aListFileChangedByAnotherProgramWhileOpen() {
    QFETCH(bool, overwrite);
    fixture->folder.writeFile(GuestListFileName, GbkList);
    TfrmMain window;
    MainWindowFixture::start(window);
    const QByteArray theirs = QByteArray::fromHex("cdf5cee50d0a"); // 王五
    fixture->folder.writeFile(GuestListFileName, theirs);
    fixture->dialogs.inputs = {QString("赵六")};
    part<QPushButton>(window, "btnAdd")->click();
    // 张三, (empty), 李四, 赵六 in GBK with CR LF.
    const QByteArray ours = QByteArray::fromHex("d5c5c8fd0d0a0d0ac0eecbc40d0ad5d4c1f90d0a");
    QTRY_VERIFY(QFile::exists(fixture->folder.file(GuestListKeptCopyName)));
    QCOMPARE(fixture->folder.readFile(GuestListKeptCopyName), ours);
    QCOMPARE(fixture->folder.readFile(GuestListFileName), theirs);
    fixture->dialogs.answers = {overwrite};
    window.close();
    QCOMPARE(fixture->dialogs.texts().last(), GuestListPanel::InviteesChangedText.arg(GuestListKeptCopyName));
    QCOMPARE(fixture->folder.readFile(GuestListFileName), overwrite ? ours : theirs);
    QCOMPARE(QFile::exists(fixture->folder.file(GuestListKeptCopyName)), !overwrite);
    if (!overwrite)
        QCOMPARE(fixture->folder.readFile(GuestListKeptCopyName), ours);
}

// A list that cannot be written while the window is open is said once, not at every change; closing
// says it again and the file stays whole.
void TestInviteeList::aListFileThatCannotBeWrittenWhileOpen() {
    fixture->folder.writeFile(GuestListFileName, GbkList);
    TfrmMain window;
    MainWindowFixture::start(window);
    const ReadOnlyPath readOnly(fixture->folder.path());
    QVERIFY2(readOnly.error().isEmpty(), qPrintable(readOnly.error()));
    fixture->dialogs.inputs = {QString("王五"), QString("赵六")};
    part<QPushButton>(window, "btnAdd")->click();
    QTRY_COMPARE(fixture->dialogs.texts().filter(GuestListPanel::InviteesNotSavedText).size(), 1);
    part<QPushButton>(window, "btnAdd")->click();
    auto* timer = part<QTimer>(window, "timSaveGuests");
    QVERIFY(timer->isActive());
    QTRY_VERIFY(!timer->isActive());
    QCOMPARE(fixture->dialogs.texts().filter(GuestListPanel::InviteesNotSavedText).size(), 1);
    window.close();
    QCOMPARE(fixture->folder.readFile(GuestListFileName), GbkList);
    QVERIFY(fixture->dialogs.shown.last().text.startsWith(TfrmMain::SettingsNotSavedText));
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
    QCOMPARE(dialogs.texts().filter(GuestListPanel::ImportFailedText).size(), 1);
    QVERIFY(dialogs.texts().last().startsWith(GuestListPanel::ImportFailedText));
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
    window.SYRListListBoxClick();
    auto* guestItem = part<QComboBox>(window, "YQR");
    QCOMPARE(guestItem->currentText(), QStringLiteral("李四"));
    dialogs.answers = {false, true};
    del->click();
    QCOMPARE(window.invitees().size(), 3);
    del->click();
    QCOMPARE(window.invitees(), QStringList({"张三", ""}));
    // The card no longer shows the guest deleted.
    QTRY_VERIFY(guestItem->currentText() != QStringLiteral("李四"));
    QVERIFY(window.invitees().contains(guestItem->currentText()));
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
    QCOMPARE(dialogs.texts(), QStringList({GuestListPanel::NoInviteesText, GuestListPanel::NoInviteesText}));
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

    QListView* names = list(window);
    names->show();
    const QRect second = entryRect(window, 2);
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
    QVERIFY(fixture->dialogs.shown.first().text.startsWith(GuestListPanel::InviteesUnreadableText));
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
        QCOMPARE(fixture->dialogs.shown.first().text, GuestListPanel::InviteesChangedText.arg(copy));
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

// The counts under the list are kept up to date change by change, not counted again each time: after
// every kind of change they equal a count from scratch, and each change that moves them is told.
void TestInviteeList::theCountsFollowEveryChange() {
    const auto recount = [](const GuestListModel& list) {
        GuestListModel::Counts counts;
        for (const GuestRecord& guest : list.all()) {
            const bool sent = std::any_of(guest.cards.cbegin(), guest.cards.cend(),
                                          [](const SentCard& card) { return card.state == CardState::Sent; });
            const bool counting = GuestListModel::anyCounts(guest.cards);
            ++counts.guests;
            counts.checked += guest.checked;
            counts.printed += counting && !sent;
            counts.waiting += sent;
            counts.checkedAndPrinted += guest.checked && counting;
        }
        return counts;
    };
    const auto card = [](CardState state) {
        return SentCard{QDateTime(QDate(2026, 9, 1), QTime(10, 0)), "recorder", 3, state, {}};
    };
    GuestListModel list;
    int told = 0;
    connect(&list, &GuestListModel::countsChanged, this, [&told] { ++told; });
    const QList<std::function<void()>> changes{
        [&] {
            list.append({"张三", "李四", "王五", "张三"});
        },
        [&] { list.addCard(1, card(CardState::Sent)); },
        [&] { list.setChecked(1, false); },
        [&] { list.setLastJob(1, 12); },
        [&] { list.setLastCard(1, CardState::Printed); },
        [&] { list.addCard(2, card(CardState::Failed)); },
        [&] { list.setLastCard(2, CardState::MayHavePrinted); },
        [&] { list.setAllChecked(true); },
        [&] {
            list.setCards(3, {card(CardState::Failed), card(CardState::Sent)});
        },
        [&] { list.setData(list.index(0), Qt::Unchecked, Qt::CheckStateRole); },
        [&] { list.setData(list.index(0), "赵六", Qt::EditRole); },
        [&] { list.remove(1); },
        [&] { list.setAllChecked(false); },
        [&] {
            list.reset(
                {GuestRecord{"钱七", true, {card(CardState::Printed)}}, GuestRecord{"孙八", false, {}}});
        },
        [&] { list.clear(); },
    };
    // A job number, a card that did not print and a new name move no count.
    const QList<qsizetype> silent{3, 5, 10};
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const int before = told;
        changes.at(i)();
        QVERIFY2(list.counts() == recount(list), qPrintable(QString("after change %1").arg(i)));
        QVERIFY2(told > before || silent.contains(i), qPrintable(QString("no news of change %1").arg(i)));
    }
    // A name typed blank is refused: the guest keeps its own.
    list.append({"周九"});
    QVERIFY(!list.setData(list.index(0), " \t", Qt::EditRole));
    QCOMPARE(list.names(), QStringList{"周九"});
}

// The program as the killed test runs it: a window on a program folder of its own, where a name is
// added and the groom's name typed; the folder's path goes to stdout, then it runs until killed.
constexpr const char* KilledChild = "QJ_TEST_KILLED_CHILD";

int runUntilKilled() {
    MainWindowFixture fixture;
    fixture.folder.writeFile(GuestListFileName, GbkList);
    TfrmMain window;
    MainWindowFixture::start(window);
    fixture.dialogs.inputs = {QString("王五")};
    part<QPushButton>(window, "btnAdd")->click();
    qobject_cast<QLineEdit*>(window.item("XL"))->setText(QStringLiteral("王小明"));
    std::printf("%s\n", qPrintable(fixture.folder.path()));
    std::fflush(stdout);
    return QApplication::exec();
}

// A name added and a word typed are on disk a moment later, whole, with nothing else to happen:
// the program is killed (SIGKILL: no close, no destructor) and the files hold the change.
void TestInviteeList::aChangeSurvivesTheProgramBeingKilled() {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(KilledChild, "1");
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine() || program.state() == QProcess::NotRunning, 20000);
    const QString folder = QString::fromLocal8Bit(program.readLine()).trimmed();
    QVERIFY2(!folder.isEmpty(), "the program gave no program folder");
    const auto cleanup = qScopeGuard([&] { QDir(folder).removeRecursively(); });
    const auto read = [&](const QString& name) {
        QFile file(folder + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // 张三, (empty), 李四, 王五 in GBK with CR LF; 王小明 in GBK in the settings.
    const QByteArray withWangWu = QByteArray::fromHex("d5c5c8fd0d0a0d0ac0eecbc40d0acdf5cee50d0a");
    const QByteArray groom = QByteArray::fromHex("cdf5d0a1c3f7");
    QTRY_VERIFY_WITH_TIMEOUT(read(GuestListFileName) == withWangWu && read("Setting.ini").contains(groom),
                             20000);
    QCOMPARE(program.state(), QProcess::Running);

    program.kill();
    QVERIFY(program.waitForFinished());
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    QCOMPARE(read(GuestListFileName), withWangWu);
    QVERIFY(read("Setting.ini").contains(groom));
    // Nothing half-written was left beside them.
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : left)
        QVERIFY2(!name.contains(".tmp") && !name.endsWith('~'), qPrintable(name));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(KilledChild))
        return runUntilKilled();
    TestInviteeList test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_inviteelist.moc"
