// One template database for several windows and computers: a save made from an
// older copy of a template is refused and stores nothing, an item that cannot be
// stored fails the whole save, a server connection that went away is made again
// (or the user is told the server cannot be reached), and a login without rights
// and two copies at once are told in the program's words.
#include "AppState.h"
#include "Clock.h"
#include "DatabaseCommand.h"
#include "MainWindowFixture.h"
#include "ProductConfig.h"
#include "TEmbedPrintEdit.h"
#include "TemplateVersion.h"
#include "TfrmDZPrint.h"

#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTest>

namespace {

const QString Title = QStringLiteral("横式请柬 240×170");
const QDateTime Now(QDate(2024, 5, 1), QTime(10, 0));

QString designerRefusal() {
    return QStringLiteral("模板已被其他电脑修改，本次修改没有保存。请重新打开设计窗口。（最后由 %1 于 "
                          "2024-05-01 10:00:00 修改）")
        .arg(thisComputer());
}

// A value of the data module's database, on either engine.
QVariant value(const QString& sql) {
    Query query;
    query.Open(sql);
    return query.Eof() ? QVariant() : query.Field(0);
}

struct Run {
    int exitCode = -1;
    QString err;
};

QProcess* startQingjian(const QStringList& arguments, const QString& home, QObject* parent) {
    auto* process = new QProcess(parent);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral(QJ_QINGJIAN_EXE), arguments + QStringList{QStringLiteral("--home"), home});
    return process;
}

Run finish(QProcess* process) {
    if (!process->waitForFinished(120000))
        process->kill();
    return {process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
            QString::fromLocal8Bit(process->readAllStandardError())};
}

// The environment variables of a test server, set for a scope and put back after.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const QList<std::pair<QByteArray, QByteArray>>& variables) {
        for (const auto& [name, newValue] : variables) {
            saved.append({name, qgetenv(name.constData())});
            qputenv(name.constData(), newValue);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, oldValue] : saved)
            qputenv(name.constData(), oldValue);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    QList<std::pair<QByteArray, QByteArray>> saved;
};

} // namespace

class TestSharedTemplates : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { addEngineRows(); }
    void init() { Clock::setFixed(Now); }
    void cleanup() { Clock::setFixed(std::nullopt); }
    void twoDesigners_data();
    void twoDesigners();
    void wizardAndDesigner_data();
    void wizardAndDesigner();
    void itemGoneFailsTheSave();
    void saveAfterCopyReplacedTheTemplates();
    void connectionLost_data();
    void connectionLost();
    void loginWithoutRights();
    void twoCopiesAtOnce();
};

void TestSharedTemplates::twoDesigners_data() {
    QTest::addColumn<bool>("renameFirst");
    QTest::newRow("rename saved first") << true;
    QTest::newRow("width saved first") << false;
}

// Two designers on one template: the first save goes in, the second, made from
// the copy read before it, stores nothing and says why; a designer opened anew saves.
void TestSharedTemplates::twoDesigners() {
    QFETCH(bool, renameFirst);
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    TestDataModule module;
    QJ_CONNECT(module, folder);
    auto renaming = openDesigner(1);
    auto widening = openDesigner(1);
    part<QLineEdit>(*renaming, "edtModName")->setText("改名的模板");
    part<QSpinBox>(*widening, "edtWidth")->setValue(200);
    widening->designSurface()->ItemRecords.front()->x1 = 777;
    TfrmModDesign& first = renameFirst ? *renaming : *widening;
    TfrmModDesign& second = renameFirst ? *widening : *renaming;
    dialogs.shown.clear();
    first.btnSaveClick();
    second.btnSaveClick();
    QCOMPARE(dialogs.texts(), QStringList({TfrmModDesign::SavedText, designerRefusal()}));
    QVERIFY(first.templateSaved());
    QVERIFY(!second.templateSaved());
    QVERIFY(!second.saveUpToDate());
    QCOMPARE(value("select Title from ModList where TabID=1").toString(), renameFirst ? "改名的模板" : Title);
    QCOMPARE(value("select Width from ModList where TabID=1").toInt(), renameFirst ? 240 : 200);
    const QString note = widening->designSurface()->ItemRecords.front()->Note;
    QCOMPARE(value("select x1 from ModItems where TabID=1 and Note='" + note + "'").toInt() == 777,
             !renameFirst);

    // The first saves again over its own save; a designer opened now saves too.
    dialogs.shown.clear();
    first.btnSaveClick();
    auto again = openDesigner(1);
    QCOMPARE(part<QLineEdit>(*again, "edtModName")->text(), renameFirst ? "改名的模板" : Title);
    part<QLineEdit>(*again, "edtModName")->setText("再次改名");
    again->btnSaveClick();
    QCOMPARE(dialogs.texts(), QStringList({TfrmModDesign::SavedText, TfrmModDesign::SavedText}));
    QCOMPARE(value("select Title from ModList where TabID=1").toString(), QString("再次改名"));
}

void TestSharedTemplates::wizardAndDesigner_data() {
    QTest::addColumn<bool>("wizardFirst");
    QTest::newRow("designer saves first") << false;
    QTest::newRow("wizard saves first") << true;
}

// The wizard's print parameters and a designer's save of one template: whichever
// comes second, read before the first was stored, is refused and stores nothing.
void TestSharedTemplates::wizardAndDesigner() {
    QFETCH(bool, wizardFirst);
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    TestDataModule module;
    QJ_CONNECT(module, folder);
    ItemScrollBox box;
    TEmbedPrintEdit surface(&box, 1);
    TfrmDZPrint wizard(&surface);
    wizard.TemplateID = 1;
    wizard.show();
    auto designer = openDesigner(1);
    part<QSpinBox>(wizard, "edtLeft")->setValue(7);
    part<QLineEdit>(*designer, "edtModName")->setText("设计窗口改的名字");
    dialogs.shown.clear();
    if (wizardFirst) {
        wizard.SavePrintParameters();
        designer->btnSaveClick();
        QCOMPARE(dialogs.texts(), QStringList{designerRefusal()});
    } else {
        designer->btnSaveClick();
        wizard.SavePrintParameters();
        QCOMPARE(
            dialogs.texts(),
            QStringList({TfrmModDesign::SavedText,
                         QStringLiteral("模板已被其他电脑修改，本次的打印参数没有保存。请关闭打印向导后重新"
                                        "打开。（最后由 %1 于 2024-05-01 10:00:00 修改）")
                             .arg(thisComputer())}));
    }
    QCOMPARE(value("select Left from ModList where TabID=1").toInt(), wizardFirst ? 7 : 0);
    QCOMPARE(value("select Title from ModList where TabID=1").toString(),
             wizardFirst ? Title : QString("设计窗口改的名字"));
}

// An item whose row went since the designer read it fails the save whole: nothing
// is stored, and the user is told which item.
void TestSharedTemplates::itemGoneFailsTheSave() {
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    TestDataModule module;
    QJ_CONNECT(module, folder);
    auto designer = openDesigner(1);
    const TSaveMemoList& records = designer->designSurface()->ItemRecords;
    QVERIFY(records.size() > 2);
    const QString gone = records[1]->Note;
    const QString kept = records[2]->Note;
    const int keptX1 = value("select x1 from ModItems where TabID=1 and Note='" + kept + "'").toInt();
    // A writer that knows nothing of versions (an older program, a hand edit).
    execSql("delete from ModItems where TabID=1 and Note='" + gone + "'");
    records[2]->x1 = keptX1 + 55;
    part<QLineEdit>(*designer, "edtModName")->setText("不该保存");
    dialogs.shown.clear();
    designer->btnSaveClick();
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY2(dialogs.texts().first().startsWith(TfrmModDesign::NothingSavedText) &&
                 dialogs.texts().first().contains("项目 " + gone + " 已不在数据库中"),
             qPrintable(dialogs.texts().first()));
    QVERIFY(!designer->templateSaved());
    QCOMPARE(value("select Title from ModList where TabID=1").toString(), Title);
    QCOMPARE(value("select x1 from ModItems where TabID=1 and Note='" + kept + "'").toInt(), keptX1);
}

// `qingjian db copy --replace` while a designer is open on the server: the
// designer's save reverts nothing of the copy, and says the template changed.
void TestSharedTemplates::saveAfterCopyReplacedTheTemplates() {
    if (currentEngine() == Engine::File)
        QSKIP("the copy fills the template server");
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    TestDataModule module;
    QJ_CONNECT(module, folder);
    auto designer = openDesigner(1);
    const int items = int(designer->designSurface()->ItemRecords.size());
    {
        OtherConnection file(folder.file(TDM::DatabaseFileName));
        file.exec("update ModList set Title='复制来的模板' where TabID=1; "
                  "delete from ModItems where id in (select id from ModItems where TabID=1 order by id "
                  "limit 3)");
    }
    QCOMPARE(runDatabaseCommand({"qingjian", "copy", "--from", folder.file(TDM::DatabaseFileName),
                                 "--replace", "--home", folder.path()}),
             0);
    part<QSpinBox>(*designer, "edtWidth")->setValue(200);
    dialogs.shown.clear();
    designer->btnSaveClick();
    QCOMPARE(dialogs.texts(), QStringList{designerRefusal()});
    QCOMPARE(value("select Title from ModList where TabID=1").toString(), QString("复制来的模板"));
    QCOMPARE(value("select Width from ModList where TabID=1").toInt(), 240);
    QCOMPARE(value("select count(*) from ModItems where TabID=1").toInt(), items - 3);
}

void TestSharedTemplates::connectionLost_data() {
    QTest::addColumn<bool>("restart"); // else the server ends the program's connection
    QTest::newRow("connection ended") << false;
    QTest::newRow("server restarted") << true;
}

// The server ends the program's connection, or goes away and comes back: while it
// is away every window says it cannot be reached and stays usable; once it is
// there the designer, the preview, a print and a template switch work again.
void TestSharedTemplates::connectionLost() {
    QFETCH(bool, restart);
    if (currentEngine() == Engine::File)
        QSKIP("a connection to the template server");
    QJ_REQUIRE_PG_SERVER(shared);
    Q_UNUSED(shared)
    // The server restarted is one of this test's own: the others keep theirs.
    std::unique_ptr<OwnPgServer> own;
    std::unique_ptr<ScopedEnvironment> environment;
    if (restart) {
        own = std::make_unique<OwnPgServer>();
        QVERIFY2(own->error().isEmpty(), qPrintable(own->error()));
        environment = std::make_unique<ScopedEnvironment>(own->environment());
    }
    MainWindowFixture fixture;
    QVERIFY(fixture.module.connect(fixture.folder, Engine::Server));
    auto* recorder = new RecordingPrinter;
    ScopedPrinter scoped{std::unique_ptr<PrintDevice>(recorder)};
    TfrmMain window;
    MainWindowFixture::start(window);
    ScriptedDialogs& dialogs = fixture.dialogs;
    QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.texts().join('|')));
    auto* templates = part<QComboBox>(window, "edtModList");
    const QString unreachable = QStringLiteral("无法连接模板服务器 %1:%2，请检查网络或稍后重试。")
                                    .arg(fixture.module.server()->socket())
                                    .arg(fixture.module.server()->port());

    if (restart) {
        QVERIFY(own->halt());
        // While the server is away: told so, never as a missing template.
        auto designer = openDesigner(1);
        QCOMPARE(dialogs.texts(), QStringList{unreachable});
        QVERIFY(!designer->designSurface());
        designer.reset();
        QString previewError;
        try {
            window.btnPreviewClick();
        } catch (const DatabaseError& error) {
            previewError = QString::fromUtf8(error.what());
        }
        QCOMPARE(previewError, unreachable);
        dialogs.shown.clear();
        templates->setCurrentIndex(1);
        QCOMPARE(dialogs.texts().size(), 1);
        QVERIFY2(dialogs.texts().first().contains(unreachable), qPrintable(dialogs.texts().first()));
        QCOMPARE(ActiveTemplate.TabID, 1);
        QVERIFY(window.isEnabled());
        QVERIFY(own->resume());
    } else {
        fixture.module.database()->exec("select pg_terminate_backend(pid) from pg_stat_activity where "
                                        "application_name='qingjian' and datname=current_database()");
    }
    dialogs.shown.clear();

    auto designer = openDesigner(1);
    QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.texts().join('|')));
    QVERIFY(designer->designSurface());
    QVERIFY(!designer->designSurface()->ItemRecords.empty());
    part<QLineEdit>(*designer, "edtModName")->setText("连接恢复后保存");
    designer->btnSaveClick();
    QCOMPARE(dialogs.texts(), QStringList{TfrmModDesign::SavedText});
    designer.reset();
    dialogs.shown.clear();

    window.btnPreviewClick();
    auto* preview = window.findChild<QDialog*>();
    QVERIFY(preview);
    preview->close();

    TfrmDZPrint wizard(window.mainSurface());
    wizard.TemplateID = ActiveTemplate.TabID;
    wizard.show();
    QVERIFY(wizard.PrintFromWizard());
    QCOMPARE(recorder->jobs.size(), 1);

    templates->setCurrentIndex(1);
    QCOMPARE(ActiveTemplate.TabID, window.templateIds().at(1));
    QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.texts().join('|')));
}

// A login that may connect but lacks rights on the tables is told which rights,
// not that there are no tables.
void TestSharedTemplates::loginWithoutRights() {
    if (currentEngine() == Engine::File)
        QSKIP("logins of the template server");
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    TestDataModule module;
    QJ_CONNECT(module, folder);
    PgTestServer& server = *module.server();
    const QString role = "qj_norights_" + QString::number(QCoreApplication::applicationPid());
    server.exec("DROP ROLE IF EXISTS " + role);
    server.exec("CREATE ROLE " + role + " LOGIN");
    QByteArray config = server.productConfig(module.database()->name());
    config.replace("UserID=" + server.user().toUtf8(), "UserID=" + role.toUtf8());
    folder.writeFile(ProductConfigFileName, config);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("server database .*: "));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot connect to the database "));
    QVERIFY(!module.reconnect(folder));
    server.exec("DROP ROLE " + role);
    QCOMPARE(module.dm.ConnectFailureReason(),
             "登录用户 " + role +
                 " 没有使用模板数据表的权限，缺少：INSERT（modlist、moditems、csb、modpictures）；SELECT（mod"
                 "list、"
                 "moditems、moditemlib、csb、modpictures）；UPDATE（modlist、moditems、csb、modpictures）。"
                 "请让数据库管理员授予这些权限。");
}

// Two `qingjian db copy --replace` at once: the second waits for the first (or
// says a copy is under way), never a deadlock; the server holds one whole copy.
void TestSharedTemplates::twoCopiesAtOnce() {
    if (currentEngine() == Engine::File)
        QSKIP("copies onto the template server");
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    TestDataModule module;
    QJ_CONNECT(module, folder);
    PgTestDatabase& database = *module.database();
    const int templates = database.value("select count(*) from ModList").toInt();
    const int items = database.value("select count(*) from ModItems").toInt();
    const QStringList copy{"db", "copy", "--from", folder.file(TDM::DatabaseFileName), "--replace"};
    QObject owner;
    QProcess* first = startQingjian(copy, folder.path(), &owner);
    QProcess* second = startQingjian(copy, folder.path(), &owner);
    const Run runs[] = {finish(first), finish(second)};
    int done = 0;
    for (const Run& run : runs) {
        QVERIFY2(run.exitCode == 0 ||
                     (run.exitCode == 1 && run.err.contains("另一个复制正在进行，请稍后再试")),
                 qPrintable(run.err));
        done += run.exitCode == 0 ? 1 : 0;
    }
    QVERIFY(done >= 1);
    QCOMPARE(database.value("select count(*) from ModList").toInt(), templates);
    QCOMPARE(database.value("select count(*) from ModItems").toInt(), items);

    // A copy that holds the lock longer than the wait: the next one says so.
    database.exec("begin; select pg_advisory_xact_lock(" + QString::number(0x716a66696c6cLL) + ")");
    const Run refused = finish(startQingjian(copy, folder.path(), &owner));
    database.exec("rollback");
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(refused.err.trimmed().split('\n').last(),
             QString("qingjian db: 另一个复制正在进行，请稍后再试"));
}

QTEST_MAIN(TestSharedTemplates)
#include "test_sharedtemplates.moc"
