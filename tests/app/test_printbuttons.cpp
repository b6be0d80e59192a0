// The print commands of the main window: one card, and a batch of one card per
// checked guest, on a recording printer.
#include "AppState.h"
#include "Clock.h"
#include "InviteeRecord.h"
#include "MainWindowFixture.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QTest>

class TestPrintButtons : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void singlePrintWithoutTheWizard();
    void singlePrintThroughTheWizard();
    void answeringNoPrintsNothing();
    void noGuestChecked();
    void batchPrintsCheckedGuestsInOrder();
    void batchStopsAtTheCardThatFailed_data();
    void batchStopsAtTheCardThatFailed();
    void theQuestionNamesCountAndPrinter_data();
    void theQuestionNamesCountAndPrinter();
    void noPrinterChosenPrintsNothing();
    void cancelFromThePanel();
    void theRecordSurvivesARestart();
    void aDateThatHasPassedIsAskedAbout();
    void namesWithCharactersNoFontHas_data();
    void namesWithCharactersNoFontHas();
    void theBatchFollowsItsJobsUntilThePrinterSettlesThem_data();
    void theBatchFollowsItsJobsUntilThePrinterSettlesThem();
    void aBatchWhoseRecordCannotBeWrittenStops();
    void aRestartLooksUpTheCardsThePrinterHeld();
    void longListsOfGuestsAreShownApart();
    void aSinglePrintIsRecorded();

private:
    // The printer's record of the guest item's text on each card.
    QStringList guestsOnCards() const;
    // Presses "批量打印" and waits until the batch has ended.
    void runBatch();

    std::unique_ptr<MainWindowFixture> fixture;
    RecordingPrinter* printer = nullptr;
    std::unique_ptr<ScopedPrinter> installed;
    std::unique_ptr<TfrmMain> window;
};

void TestPrintButtons::init() {
    fixture = std::make_unique<MainWindowFixture>();
    // Four guests; 王五 is unchecked in the tests that need it.
    fixture->folder.writeFile(GuestListFileName, QStringLiteral("张三\r\n李四\r\n王五\r\n赵六\r\n").toUtf8());
    auto recording = std::make_unique<RecordingPrinter>();
    printer = recording.get();
    installed = std::make_unique<ScopedPrinter>(std::move(recording));
    window = std::make_unique<TfrmMain>();
    MainWindowFixture::start(*window);
    QVERIFY(window->mainSurface());
}

void TestPrintButtons::cleanup() {
    window.reset();
    installed.reset();
    fixture.reset();
}

void TestPrintButtons::runBatch() {
    window->bsSkinButton4Click();
    QTRY_VERIFY_WITH_TIMEOUT(!window->batchInProgress(), 20000);
}

QStringList TestPrintButtons::guestsOnCards() const {
    QStringList names;
    for (const RecordingPrinter::Job& job : printer->jobs) {
        QString name;
        for (const RecordingPrinter::Text& text : job.texts)
            for (const char* guest : {"张三", "李四", "王五", "赵六"})
                if (text.text == guest)
                    name = guest;
        names << (job.ended ? name : QStringLiteral("aborted:") + name);
    }
    return names;
}

void TestPrintButtons::singlePrintWithoutTheWizard() {
    part<QCheckBox>(*window, "chkShowDYFrm")->setChecked(false);
    ActiveTemplate.HV = true;
    window->bsSkinButton3Click();
    QCOMPARE(printer->jobs.size(), 1);
    QVERIFY(printer->jobs.first().ended);
    QCOMPARE(printer->jobs.first().orientation, QPageLayout::Landscape);
    QCOMPARE(printer->jobs.first().paperMm, ActiveTemplate.CardSizeMm);
    QVERIFY(!ActiveTemplate.CardSizeMm.isEmpty());
    QVERIFY(fixture->dialogs.shown.isEmpty());

    ActiveTemplate.HV = false;
    window->bsSkinButton3Click();
    QCOMPARE(printer->jobs.size(), 2);
    QCOMPARE(printer->jobs.last().orientation, QPageLayout::Portrait);
}

// The wizard is shown for the template in use, and prints nothing by itself.
void TestPrintButtons::singlePrintThroughTheWizard() {
    part<QCheckBox>(*window, "chkShowDYFrm")->setChecked(true);
    QString shown;
    QString title;
    QTimer::singleShot(0, window.get(), [&] {
        QWidget* wizard = QApplication::activeModalWidget();
        if (!wizard)
            return;
        shown = wizard->windowTitle();
        title = part<QLineEdit>(*wizard, "edtModName")->text();
        QTest::keyClick(wizard, Qt::Key_Escape);
    });
    window->bsSkinButton3Click();
    QCOMPARE(shown, QStringLiteral("单张打印向导"));
    QCOMPARE(title, part<QComboBox>(*window, "edtModList")->currentText());
    QVERIFY(printer->jobs.isEmpty());
}

void TestPrintButtons::answeringNoPrintsNothing() {
    fixture->dialogs.answers = {false};
    const QString guest = part<QComboBox>(*window, "YQR")->currentText();
    window->bsSkinButton4Click();
    QVERIFY(fixture->dialogs.texts().value(0).startsWith(TfrmMain::BatchConfirmText + "\r共 4 位亲友"));
    QVERIFY(printer->jobs.isEmpty());
    QCOMPARE(part<QComboBox>(*window, "YQR")->currentText(), guest);
    QVERIFY(part<QFrame>(*window, "pHint")->isHidden());
    QCOMPARE(checks(*window), QList<bool>({true, true, true, true}));
}

void TestPrintButtons::noGuestChecked() {
    part<QCheckBox>(*window, "chkSelect")->setChecked(true);
    part<QCheckBox>(*window, "chkSelect")->setChecked(false);
    QCOMPARE(checks(*window), QList<bool>({false, false, false, false}));
    fixture->dialogs.answers = {true};
    printer->notReady = QStringLiteral("not asked when there is nothing to print");
    runBatch();
    QVERIFY(printer->jobs.isEmpty());
    QCOMPARE(fixture->dialogs.texts(), QStringList({TfrmMain::BatchConfirmText, TfrmMain::BatchSentText}));
    QCOMPARE(part<QLabel>(*window, "lblHint")->text(), QStringLiteral("提示：请柬批量打印任务执行完成."));
    QVERIFY(part<QFrame>(*window, "pHint")->isHidden());
}

void TestPrintButtons::batchPrintsCheckedGuestsInOrder() {
    guests(*window).setChecked(2, false); // 王五
    fixture->dialogs.answers = {true};
    ActiveTemplate.HV = true;
    runBatch();

    QCOMPARE(guestsOnCards(), QStringList({"张三", "李四", "赵六"}));
    for (const RecordingPrinter::Job& job : std::as_const(printer->jobs)) {
        QCOMPARE(job.orientation, QPageLayout::Landscape);
        QCOMPARE(job.paperMm, QSizeF(240, 170));
        // Everything but the guest is the same on every card.
        QCOMPARE(job.texts.size(), printer->jobs.first().texts.size());
    }
    QCOMPARE(part<QComboBox>(*window, "YQR")->currentText(), QStringLiteral("赵六"));
    auto* gauge = part<QProgressBar>(*window, "ProcessHint");
    QCOMPARE(gauge->maximum(), 3);
    QCOMPARE(gauge->value(), 3);
    QVERIFY(gauge->isHidden());
    QVERIFY(part<QFrame>(*window, "pHint")->isHidden());
    QVERIFY(part<QPushButton>(*window, "bsSkinButton4")->isEnabled());
    QVERIFY(list(*window)->isEnabled());
    QCOMPARE(fixture->dialogs.texts().size(), 2);
    QVERIFY(fixture->dialogs.texts().first().startsWith(TfrmMain::BatchConfirmText + "\r共 3 位亲友"));
    QCOMPARE(fixture->dialogs.texts().last(), TfrmMain::BatchSentText);
    // Each job names its guest after the title.
    for (int i = 0; i < printer->jobs.size(); ++i)
        QVERIFY2(printer->jobs.at(i).title.endsWith(QLatin1Char(' ') +
                                                    QStringList({"张三", "李四", "赵六"}).at(i)),
                 qPrintable(printer->jobs.at(i).title));
    // Each guest is unchecked as the card goes out: a batch after a crash does not print it again.
    QCOMPARE(checks(*window), QList<bool>({false, false, false, false}));
}

void TestPrintButtons::batchStopsAtTheCardThatFailed_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QString>("guest");     // named in the message
    QTest::addColumn<QList<bool>>("after"); // the checks after the batch
    QTest::newRow("printer not ready")
        << "notReady" << QStringList() << "张三" << QList<bool>({true, true, true, true});
    QTest::newRow("the second card fails") << "failAtJob" << QStringList({"张三", "aborted:"}) << "李四"
                                           << QList<bool>({false, true, true, true});
    // Noticed when the jobs are followed after the last card; the later ones are not printed.
    QTest::newRow("an earlier job is lost") << "lostJob" << QStringList({"张三", "李四", "王五", "赵六"})
                                            << "李四" << QList<bool>({false, true, true, true});
    // The printer had started 李四's card when it failed: it may be on paper, so it is unchecked and
    // named, and the next batch starts with 王五.
    QTest::newRow("a card in flight") << "started" << QStringList({"张三", "李四", "王五", "赵六"}) << "李四"
                                      << QList<bool>({false, false, true, true});
    QTest::newRow("the first card in flight")
        << "startedFirst" << QStringList({"张三", "李四", "王五", "赵六"}) << "张三"
        << QList<bool>({false, true, true, true});
}

void TestPrintButtons::batchStopsAtTheCardThatFailed() {
    QFETCH(QString, fault);
    QFETCH(QStringList, cards);
    QFETCH(QString, guest);
    QFETCH(QList<bool>, after);
    if (fault == "notReady")
        printer->notReady = QStringLiteral("queue stopped");
    else if (fault == "failAtJob")
        printer->failAtJob = 1;
    else
        printer->lostJob = fault == "startedFirst" ? 0 : 1;
    if (fault.startsWith("started"))
        printer->startedJobs = {printer->lostJob};
    fixture->dialogs.answers = {true};

    runBatch();
    QCOMPARE(fixture->dialogs.texts().size(), 2);
    {
        const QString message = fixture->dialogs.texts().last();
        if (fault.startsWith("started")) {
            QVERIFY2(message.startsWith(TfrmMain::BatchHaltedText.arg("the job was lost")),
                     qPrintable(message));
            QVERIFY2(message.contains(TfrmMain::MayHavePrintedText.arg(guest)), qPrintable(message));
            const QString ending = fault == "started" ? TfrmMain::BatchSentBeforeText.arg(1).arg("王五")
                                                      : TfrmMain::BatchNextFromText.arg("李四");
            QVERIFY2(message.endsWith(ending), qPrintable(message));
        } else {
            QVERIFY2(message.startsWith(TfrmMain::BatchStoppedText.arg(guest, QString())),
                     qPrintable(message));
            QCOMPARE(message.contains(QStringLiteral("已送出 1 张请柬")), fault != "notReady");
            QVERIFY(!message.contains(QStringLiteral("可能已经打印")));
        }
    }
    QCOMPARE(guestsOnCards(), cards);
    QCOMPARE(checks(*window), after);
    // The window is usable again, and the closing message was not shown.
    QVERIFY(part<QFrame>(*window, "pHint")->isHidden());
    QVERIFY(part<QProgressBar>(*window, "ProcessHint")->isHidden());
    QVERIFY(part<QPushButton>(*window, "bsSkinButton4")->isEnabled());
    QVERIFY(fixture->dialogs.texts().first().startsWith(TfrmMain::BatchConfirmText));
}

void TestPrintButtons::theQuestionNamesCountAndPrinter_data() {
    QTest::addColumn<QString>("templatePrinter");
    QTest::addColumn<QString>("secondLine");
    QTest::newRow("the template's printer") << "recorder"
                                            << "\r共 4 位亲友，打印机：recorder";
    QTest::newRow("not installed")
        << "Card_Printer"
        << "\r共 4 位亲友，打印机：recorder（模板指定的打印机“Card_Printer”没有安装）";
    QTest::newRow("none in the template") << ""
                                          << "\r共 4 位亲友，打印机：recorder（模板没有指定打印机）";
}

void TestPrintButtons::theQuestionNamesCountAndPrinter() {
    QFETCH(QString, templatePrinter);
    QFETCH(QString, secondLine);
    ActiveTemplate.sDefPrinter = templatePrinter;
    fixture->dialogs.answers = {false};
    window->bsSkinButton4Click();
    QCOMPARE(fixture->dialogs.texts(), QStringList{TfrmMain::BatchConfirmText + secondLine});
}

// With several printers and none chosen, neither print sends a card anywhere: the user is told, and
// the installed printers are named.
void TestPrintButtons::noPrinterChosenPrintsNothing() {
    printer->printers = {QStringLiteral("Office_A4"), QStringLiteral("Card_Printer")};
    printer->index = -1;
    ActiveTemplate.sDefPrinter = QStringLiteral("Not_Installed");
    part<QCheckBox>(*window, "chkShowDYFrm")->setChecked(false);
    window->bsSkinButton3Click();
    fixture->dialogs.answers = {true};
    window->bsSkinButton4Click();
    QVERIFY(printer->jobs.isEmpty());
    const QStringList texts = fixture->dialogs.texts();
    QCOMPARE(texts.size(), 2);
    for (const QString& text : texts) {
        QVERIFY2(text.startsWith(TfrmMain::ChoosePrinterText), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("请先选择打印机。已安装的打印机：Office_A4、Card_Printer")),
                 qPrintable(text));
    }
    QVERIFY(texts.last().contains(QStringLiteral("“Not_Installed”没有安装")));
    QCOMPARE(checks(*window), QList<bool>({true, true, true, true}));
}

// "取消批量打印" stops the batch after the card under way: the guests not printed stay checked.
void TestPrintButtons::cancelFromThePanel() {
    fixture->dialogs.answers = {true};
    auto* cancel = part<QPushButton>(*window, "btnCancelBatch");
    QVERIFY(cancel->isHidden());
    // Pressed when the first card has gone out.
    connect(part<QProgressBar>(*window, "ProcessHint"), &QProgressBar::valueChanged, cancel,
            [cancel](int sent) {
                if (sent == 1 && cancel->isVisible() && cancel->isEnabled())
                    cancel->click();
            });
    runBatch();
    {
        const QString message = fixture->dialogs.texts().last();
        QVERIFY2(message.startsWith(TfrmMain::BatchCancelledText), qPrintable(message));
        QVERIFY2(message.endsWith(TfrmMain::BatchSentBeforeText.arg(1).arg("李四")), qPrintable(message));
    }
    QCOMPARE(guestsOnCards(), QStringList({"张三"}));
    QCOMPARE(checks(*window), QList<bool>({false, true, true, true}));
    QVERIFY(cancel->isHidden());
}

// The check marks and the cards sent are kept beside the list: after a stopped batch and a restart
// the next batch goes on where it stopped, and the list shows who has had a card.
void TestPrintButtons::theRecordSurvivesARestart() {
    Clock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(14, 3, 12)));
    printer->failAtJob = 2;
    fixture->dialogs.answers = {true};
    runBatch();
    QVERIFY(fixture->dialogs.texts().last().startsWith(TfrmMain::BatchStoppedText.arg("王五", QString())));
    QCOMPARE(checks(*window), QList<bool>({false, false, true, true}));
    window->close();
    window = std::make_unique<TfrmMain>();
    MainWindowFixture::start(*window);
    Clock::setFixed(std::nullopt);

    QCOMPARE(window->invitees(), QStringList({"张三", "李四", "王五", "赵六"}));
    QCOMPARE(checks(*window), QList<bool>({false, false, true, true}));
    QCOMPARE(part<QLabel>(*window, "lblGuestCount")->text(),
             QStringLiteral("共 4 人，已选 2 人，已打印 2 人"));
    const QString tip = guests(*window).index(0).data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(QStringLiteral("2026-12-16 14:03:12 送出，打印机：recorder")), qPrintable(tip));
    // The card that failed is kept with the printer's reason; its guest is printed for again.
    const QString lastTip = guests(*window).index(2).data(Qt::ToolTipRole).toString();
    QVERIFY2(lastTip.endsWith(QStringLiteral("（没有打印：the printer refused the job）")),
             qPrintable(lastTip));

    // The next batch prints the two left, and the question says nobody of them had a card.
    printer->failAtJob = -1;
    printer->jobs.clear();
    fixture->dialogs.shown.clear();
    fixture->dialogs.answers = {true};
    runBatch();
    QCOMPARE(guestsOnCards(), QStringList({"王五", "赵六"}));
    QVERIFY(!fixture->dialogs.texts().first().contains(QStringLiteral("已打印过")));
    QCOMPARE(part<QLabel>(*window, "lblGuestCount")->text(),
             QStringLiteral("共 4 人，已选 0 人，已打印 4 人"));
}

void TestPrintButtons::namesWithCharactersNoFontHas_data() {
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("answer"); // to the question about the characters
    QTest::addColumn<int>("cards");
    QTest::newRow("batch, no") << true << false << 0;
    QTest::newRow("batch, yes") << true << true << 5;
    QTest::newRow("single card, no") << false << false << 0;
    QTest::newRow("single card, yes") << false << true << 1;
}

// A name with a character that no installed font has is named, with the character,
// in a question before anything is printed; no prints nothing.
void TestPrintButtons::namesWithCharactersNoFontHas() {
    QFETCH(bool, batch);
    QFETCH(bool, answer);
    QFETCH(int, cards);
    const QString rare = QString::fromUcs4(U"\U00030000") + QStringLiteral("丁"); // CJK extension G
    const QString question = QStringLiteral("以下亲友的名字中有打印字体没有的字：") + rare +
                             QStringLiteral("（") + QString::fromUcs4(U"\U00030000") +
                             QStringLiteral("），仍然打印吗？");
    part<QCheckBox>(*window, "chkShowDYFrm")->setChecked(false);
    if (!batch)
        part<QComboBox>(*window, "YQR")->setEditText(rare);
    const QString guestBefore = part<QComboBox>(*window, "YQR")->currentText();
    if (batch) {
        guests(*window).append({rare});
        fixture->dialogs.answers = {true, answer};
        runBatch();
        QStringList asked{TfrmMain::BatchConfirmText +
                              QStringLiteral("\r共 5 位亲友，打印机：recorder（模板没有指定打印机）"),
                          question};
        if (answer)
            asked << TfrmMain::BatchSentText;
        QCOMPARE(fixture->dialogs.texts(), asked);
        QVERIFY(part<QFrame>(*window, "pHint")->isHidden());
        QVERIFY(part<QPushButton>(*window, "bsSkinButton4")->isEnabled());
    } else {
        fixture->dialogs.answers = {answer};
        window->bsSkinButton3Click();
        QCOMPARE(fixture->dialogs.texts(), QStringList{question});
    }
    QCOMPARE(printer->jobs.size(), cards);
    if (!answer)
        QCOMPARE(part<QComboBox>(*window, "YQR")->currentText(), guestBefore);
}

// A card whose date has passed is asked about before a single print and before a batch; no prints
// nothing.
void TestPrintButtons::aDateThatHasPassedIsAskedAbout() {
    Clock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
    struct Unfix {
        ~Unfix() { Clock::setFixed(std::nullopt); }
    } unfix;
    for (const auto& [code, value] :
         {std::pair{"YEAR", "2026"}, std::pair{"GMOON", "10"}, std::pair{"GDAY", "01"}})
        part<QComboBox>(*window, code)->setEditText(QString::fromUtf8(value));
    const QString question = TfrmMain::PastDateText.arg(QStringLiteral("2026年10月1日"));
    part<QCheckBox>(*window, "chkShowDYFrm")->setChecked(false);

    fixture->dialogs.answers = {false};
    window->bsSkinButton3Click();
    fixture->dialogs.answers = {false};
    window->bsSkinButton4Click();
    QCOMPARE(fixture->dialogs.texts(), QStringList({question, question}));
    QVERIFY(printer->jobs.isEmpty());

    fixture->dialogs.shown.clear();
    fixture->dialogs.answers = {true, true};
    runBatch();
    QCOMPARE(fixture->dialogs.texts().value(0), question);
    QCOMPARE(printer->jobs.size(), 4);

    // Today's date is not asked about.
    part<QComboBox>(*window, "GMOON")->setEditText(QStringLiteral("12"));
    part<QComboBox>(*window, "GDAY")->setEditText(QStringLiteral("16"));
    fixture->dialogs.shown.clear();
    window->bsSkinButton3Click();
    QVERIFY(fixture->dialogs.texts().isEmpty());
    QCOMPARE(printer->jobs.size(), 5);
}

void TestPrintButtons::theBatchFollowsItsJobsUntilThePrinterSettlesThem_data() {
    QTest::addColumn<int>("lost");            // the job the printer loses after the last card; -1: none
    QTest::addColumn<QList<bool>>("after");   // the checks once the printer has settled every job
    QTest::addColumn<QStringList>("printed"); // the guests whose cards the record holds as printed
    QTest::newRow("every card printed")
        << -1 << QList<bool>({false, false, false, false}) << QStringList({"张三", "李四", "王五", "赵六"});
    QTest::newRow("the third card lost")
        << 2 << QList<bool>({false, false, true, true}) << QStringList({"张三", "李四"});
}

// Once every card is with the printer the window is usable again, while the panel follows the jobs until
// the printer has finished each; a card the printer then loses is said once, and its guest and those
// after it are checked again.
void TestPrintButtons::theBatchFollowsItsJobsUntilThePrinterSettlesThem() {
    QFETCH(int, lost);
    QFETCH(QList<bool>, after);
    QFETCH(QStringList, printed);
    printer->followsJobs = true;
    fixture->dialogs.answers = {true};
    window->bsSkinButton4Click();
    QTRY_COMPARE(printer->jobs.size(), 4);
    QTRY_VERIFY(list(*window)->isEnabled());
    QVERIFY(window->batchInProgress());
    QVERIFY(part<QFrame>(*window, "pHint")->isVisible());
    QVERIFY(!part<QPushButton>(*window, "bsSkinButton4")->isEnabled());
    QTRY_VERIFY(
        part<QLabel>(*window, "lblHint")->text().contains(QStringLiteral("已打印 0 张，打印机队列中 4 张")));
    // Every guest is unchecked as the card goes out, and the record says the printer has it.
    QCOMPARE(checks(*window), QList<bool>({false, false, false, false}));
    const QString firstTip = guests(*window).index(0).data(Qt::ToolTipRole).toString();
    QVERIFY(firstTip.contains(QStringLiteral("任务 100")));
    QVERIFY(firstTip.contains(QStringLiteral("还没有打印完")));

    printer->completed = lost < 0 ? 4 : lost;
    printer->lostJob = lost;
    QTRY_VERIFY(!window->batchInProgress());
    QCOMPARE(checks(*window), after);
    for (int row = 0; row < 4; ++row) {
        const QList<SentCard> cards = guests(*window).guest(row).cards;
        const bool isPrinted = !cards.isEmpty() && cards.last().state == CardState::Printed;
        QCOMPARE(isPrinted, printed.contains(guests(*window).guest(row).name));
    }
    QCOMPARE(fixture->dialogs.texts().size(), 2);
    const QString message = fixture->dialogs.texts().last();
    if (lost < 0)
        QCOMPARE(message, TfrmMain::BatchPrintedText.arg(4));
    else
        QVERIFY2(message.startsWith(TfrmMain::BatchStoppedText.arg("王五", "the job was lost")),
                 qPrintable(message));
    if (lost >= 0) // the card after it was taken back from the printer, and is said so
        QVERIFY2(message.contains(TfrmMain::CardsWithdrawnText.arg("赵六")), qPrintable(message));
    QVERIFY(part<QFrame>(*window, "pHint")->isHidden());
    QVERIFY(part<QPushButton>(*window, "bsSkinButton4")->isEnabled());
}

// A card whose record cannot be written is the last one sent: the batch stops as on a failure, takes back
// what the printer has not started, and says why.
void TestPrintButtons::aBatchWhoseRecordCannotBeWrittenStops() {
    printer->followsJobs = true;
    printer->startedJobs = {0};
    // Once the first card is out, the record's place is taken by a folder: the file cannot be replaced.
    const QString record = fixture->folder.file(GuestRecordFileName);
    connect(part<QProgressBar>(*window, "ProcessHint"), &QProgressBar::valueChanged, this,
            [record](int sent) {
                if (sent == 1 && QFile::remove(record))
                    QDir().mkpath(record);
            });
    fixture->dialogs.answers = {true};
    runBatch();
    // The second card was not sent: its record could not be kept.
    QCOMPARE(printer->jobs.size(), 1);
    const QString message = fixture->dialogs.texts().last();
    QVERIFY2(
        message.startsWith(TfrmMain::BatchHaltedText.arg(TfrmMain::BatchRecordFailedText.arg(QString()))),
        qPrintable(message));
    QVERIFY2(message.contains(TfrmMain::BatchNextFromText.arg("李四")), qPrintable(message));
    // The card the printer had started may be on paper: named, and not printed for again.
    QVERIFY2(message.contains(TfrmMain::MayHavePrintedText.arg("张三")), qPrintable(message));
    QCOMPARE(checks(*window), QList<bool>({false, true, true, true}));
}

// Cards an earlier run left with the printer are looked up at the start: those printed are marked so,
// those the printer refused are printed for again, those still waiting and those no longer known are
// said, and no guest with a card that may be on paper starts checked.
void TestPrintButtons::aRestartLooksUpTheCardsThePrinterHeld() {
    window.reset();
    const auto card = [](int job) {
        return QJsonObject{
            {"time", "2026-12-16T14:03:12"}, {"printer", "recorder"}, {"job", job}, {"state", "sent"}};
    };
    // 钱七's card was recorded as it went out, and the run died before CUPS named its job.
    QJsonArray guests;
    const QStringList names{"张三", "李四", "王五", "赵六", "钱七"};
    for (int i = 0; i < 5; ++i)
        guests.append(QJsonObject{
            {"name", names.at(i)}, {"checked", true}, {"cards", QJsonArray{card(i < 4 ? 101 + i : 0)}}});
    fixture->folder.writeFile(GuestRecordFileName, QJsonDocument(QJsonObject{{"guests", guests}}).toJson());
    fixture->folder.writeFile(GuestListFileName,
                              QStringLiteral("张三\r\n李四\r\n王五\r\n赵六\r\n钱七\r\n").toUtf8());
    QHash<int, JobStatus> states;
    states.insert(101, {JobStatus::State::Completed, true, false, {}});
    states.insert(102, {JobStatus::State::Queued, false, false, {}});
    states.insert(103, {JobStatus::State::Failed, false, false, QStringLiteral("打印任务 103 被取消")});
    states.insert(104, {JobStatus::State::Unknown, false, false, {}});
    printer->jobStates = states;
    window = std::make_unique<TfrmMain>();
    MainWindowFixture::start(*window);

    QCOMPARE(checks(*window), QList<bool>({false, false, true, false, false}));
    const QStringList texts = fixture->dialogs.texts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().contains(TfrmMain::CardsStillQueuedText.arg(1).arg("recorder")),
             qPrintable(texts.first()));
    QVERIFY2(texts.first().contains(TfrmMain::CardsNotPrintedText.arg("王五", "打印任务 103 被取消")),
             qPrintable(texts.first()));
    QVERIFY2(texts.first().contains(TfrmMain::CardsUnknownText.arg("赵六、钱七")), qPrintable(texts.first()));
    QCOMPARE(part<QLabel>(*window, "lblGuestCount")->text(),
             QStringLiteral("共 5 人，已选 1 人，已打印 3 人，打印中 1 人"));

    // The window goes on asking while the printer holds a card.
    states.insert(102, {JobStatus::State::Completed, true, false, {}});
    printer->jobStates = states;
    QTRY_COMPARE_WITH_TIMEOUT(part<QLabel>(*window, "lblGuestCount")->text(),
                              QStringLiteral("共 5 人，已选 1 人，已打印 4 人"), 15000);
    QCOMPARE(fixture->dialogs.texts().size(), 1);
}

// A message about many guests names a few and the count, the whole list apart, so that it stays on the
// screen.
void TestPrintButtons::longListsOfGuestsAreShownApart() {
    QStringList names;
    QByteArray file;
    for (int i = 1; i <= 40; ++i) {
        names << QStringLiteral("客%1").arg(i, 4, 10, QLatin1Char('0'));
        file += names.last().toUtf8() + "\r\n";
    }
    window.reset();
    fixture->folder.writeFile(GuestListFileName, file);
    window = std::make_unique<TfrmMain>();
    MainWindowFixture::start(*window);
    printer->followsJobs = true;
    printer->startedJobs = QList<int>();
    for (int i = 0; i < 40; ++i)
        printer->startedJobs << i;
    fixture->dialogs.answers = {true};
    window->bsSkinButton4Click();
    QTRY_COMPARE(printer->jobs.size(), 40);
    part<QPushButton>(*window, "btnCancelBatch")->click();
    QTRY_VERIFY(!window->batchInProgress());
    const QString shown = fixture->dialogs.texts().last();
    const QString message = shown.section(QLatin1Char('\r'), 0, 1);
    QVERIFY2(message.contains(QStringLiteral("客0001、客0002、客0003 等 40 位")), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("客0040")), qPrintable(message));
    // The details name every one.
    for (const QString& name : std::as_const(names))
        QVERIFY2(shown.contains(name), qPrintable(name));
}

// A card printed by "单张打印" goes into the record of the guest it names, as a batch's card does: the
// next batch counts that guest as printed.
void TestPrintButtons::aSinglePrintIsRecorded() {
    part<QCheckBox>(*window, "chkShowDYFrm")->setChecked(false);
    list(*window)->setCurrentIndex(guests(*window).index(1));
    window->SYRListListBoxClick();
    window->bsSkinButton3Click();
    QCOMPARE(guestsOnCards(), QStringList({"李四"}));
    QCOMPARE(checks(*window), QList<bool>({true, false, true, true}));
    QCOMPARE(guests(*window).guest(1).cards.size(), 1);
    fixture->dialogs.answers = {false};
    window->bsSkinButton4Click();
    QVERIFY2(fixture->dialogs.texts().last().contains(QStringLiteral("共 3 位亲友")),
             qPrintable(fixture->dialogs.texts().last()));
}

QTEST_MAIN(TestPrintButtons)
#include "test_printbuttons.moc"
