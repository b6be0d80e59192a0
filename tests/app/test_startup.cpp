// What the program sets up at the start, before its first window: Qt's own
// dialogs and buttons in Chinese, and the lock that keeps a program folder to one window.
#include "Program.h"
#include "TestSupport.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void standardButtonsInChinese_data();
    void standardButtonsInChinese();
    void fileDialogInChinese();
    void lockOfTheProgramFolder_data();
    void lockOfTheProgramFolder();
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

void TestStartup::lockOfTheProgramFolder_data() {
    QTest::addColumn<QByteArray>(
        "lockFile");                // before the start: "" none, "living" held by a window, else its bytes
    QTest::addColumn<bool>("full"); // no file in the folder can take a byte, as on a full disk
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("said"); // the message's beginning; empty: none

    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray died = "2147483000\nqingjian\n" + host + "\n";
    // This test's own process is no qingjian: the number has passed to another program.
    const QByteArray numberReused = QByteArray::number(::getpid()) + "\nqingjian\n" + host + "\n";
    const QByteArray otherComputer = "4242\nqingjian\nanother-computer-" + host + "\n";
    const QString stale = StaleLockText.section('%', 0, 0);
    const QString notWritten = LockNotWrittenText.section('%', 0, 0);

    QTest::newRow("no lock") << QByteArray() << false << true << QString();
    QTest::newRow("held by a living window") << QByteArray("living") << false << false << AlreadyRunningText;
    QTest::newRow("left by a window that died") << died << false << true << QString();
    QTest::newRow("its number now another program's") << numberReused << false << true << QString();
    QTest::newRow("of a window on another computer") << otherComputer << false << false << AlreadyRunningText;
    QTest::newRow("held by a living window, disk full")
        << QByteArray("living") << true << false << AlreadyRunningText;
    // A lock QLockFile cannot remove or replace: the cause, not another window.
    QTest::newRow("left by a window that died, disk full") << died << true << false << stale;
    QTest::newRow("its number now another program's, disk full") << numberReused << true << false << stale;
    QTest::newRow("no lock, disk full") << QByteArray() << true << false << notWritten;
}

void TestStartup::lockOfTheProgramFolder() {
    QFETCH(QByteArray, lockFile);
    QFETCH(bool, full);
    QFETCH(bool, taken);
    QFETCH(QString, said);
    QTemporaryDir folder;
    const QString path = folder.filePath(InstanceLockFileName);
    QLockFile living(path);
    if (lockFile == "living") {
        QVERIFY(living.tryLock(0));
    } else if (!lockFile.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(lockFile), lockFile.size());
    }
    ScriptedDialogs dialogs;
    QLockFile lock(path);
    bool result = false;
    {
        // A file size limit of 0 fails every write as a full disk does, only with another reason.
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit limit = before;
        if (full)
            limit.rlim_cur = 0;
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        result = lockProgramFolder(lock);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &before), 0);
        std::signal(SIGXFSZ, previous);
    }
    QCOMPARE(result, taken);
    QCOMPARE(lock.isLocked(), taken);
    if (said.isEmpty()) {
        QCOMPARE(dialogs.texts(), QStringList());
        return;
    }
    QCOMPARE(dialogs.texts().size(), 1);
    const QString text = dialogs.texts().first();
    QVERIFY2(text.startsWith(said), qPrintable(text));
    if (said != AlreadyRunningText)
        QVERIFY2(text.contains(path) && text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
                 qPrintable(text));
    // Nothing of the look into the folder is left in it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             lockFile.isEmpty() ? QStringList() : QStringList{InstanceLockFileName});
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
