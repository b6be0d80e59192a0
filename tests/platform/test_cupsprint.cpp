// Prints through a real CUPS queue and checks what reaches the printer behind it:
// the page, its paper, the order of the jobs, and a queue that refuses or stops.
#include "CupsPrinter.h"
#include "CupsTestQueue.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <functional>

namespace {

// Lower case letters, digits and '-' only, so the printer keeps the name as it is.
QString uniqueTitle() {
    return QStringLiteral("qj-cupsprint-%1")
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0'));
}

void selectQueue(CupsPrinter& printer, const QString& queue) {
    const int index = int(printer.Printers().indexOf(queue));
    QVERIFY2(index >= 0, qPrintable(queue + " is not among " + printer.Printers().join(", ")));
    printer.SetPrinterIndex(index);
    QCOMPARE(printer.PrinterIndex(), index);
}

// One card: `text` with its cell's corner 20 mm from the left and 30 mm from the top
// of the printable area.
void printCard(CupsPrinter& printer, const QString& text) {
    const int x = qRound(20 / 25.4 * printer.ResolutionX());
    const int y = qRound(30 / 25.4 * printer.ResolutionY());
    printer.BeginDoc();
    printer.SetFont({QStringLiteral("宋体"), 14});
    printer.TextOut(x, y, text);
    printer.EndDoc();
}

// A second queue to the test printer, removed when it goes (the tests that add or delete a queue).
struct ExtraQueue {
    QString name;
    ~ExtraQueue() { QProcess::execute(QStringLiteral("lpadmin"), {"-x", name}); }
};

bool addQueue(const CupsTestQueue& queue, const QString& name) {
    return QProcess::execute(QStringLiteral("lpadmin"),
                             {"-p", name, "-E", "-v", queue.deviceUri(), "-m", "everywhere"}) == 0;
}

QString describe(const RasterPage& page) {
    return QStringLiteral("%1 x %2 mm page, ink at %3,%4 mm, %5 x %6 mm")
        .arg(page.mm(page.width))
        .arg(page.mm(page.height))
        .arg(page.mm(page.ink.left()))
        .arg(page.mm(page.ink.top()))
        .arg(page.mm(page.ink.width()))
        .arg(page.mm(page.ink.height()));
}

} // namespace

class TestCupsPrint : public QObject {
    Q_OBJECT

private slots:
    void printsPageThatArrivesAtPrinter();
    void cardsArriveInOrderOnTheirPaper_data();
    void cardsArriveInOrderOnTheirPaper();
    void pictureFromThePapersCorner_data();
    void pictureFromThePapersCorner();
    void aQueueThatCannotTakeJobs_data();
    void aQueueThatCannotTakeJobs();
    void aCardInFlightIsNeverCancelled_data();
    void aCardInFlightIsNeverCancelled();
    void noPrinterChosenAmongSeveralQueues();
    void aQueueDeletedUnderTheBatch();
    void aQueueAddedWhileTheProgramRuns();
    void rejectsUnknownPrinterIndex_data();
    void rejectsUnknownPrinterIndex();
    void paperThePrinterTakes_data();
    void paperThePrinterTakes();
};

void TestCupsPrint::printsPageThatArrivesAtPrinter() {
    std::optional<CupsTestQueue> queue = CupsTestQueue::fromEnvironment();
    if (!queue)
        QSKIP(CupsTestQueue::SkipReason);
    CupsPrinter printer;
    selectQueue(printer, queue->name());
    printer.SetTitle(uniqueTitle());
    const QStringList before = queue->arrived();
    const int offsetY = printer.PhysicalOffsetY();
    try {
        printCard(printer, QStringLiteral("谨订于公历二〇二六年十月一日"));
    } catch (const PrintError& error) {
        QFAIL(error.what());
    }
    QVERIFY(!printer.Printing());
    QCOMPARE(printer.SentJobs().size(), 1);

    const QStringList files = queue->waitForNew(before, 1);
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first().endsWith(printer.Title() + ".urf"), qPrintable(files.first()));
    const std::optional<RasterPage> page = readRasterFile(files.first());
    QVERIFY2(page, "the arrived job is not an Apple raster page");
    QVERIFY2(!page->ink.isNull(), "the arrived page is blank");
    // Without a card size the job asks for the queue's default paper, A4.
    const QString where = describe(*page);
    QVERIFY2(qAbs(page->mm(page->width) - 210) < 0.5 && qAbs(page->mm(page->height) - 297) < 0.5,
             qPrintable(where));
    // The glyphs sit inside their cell, a little in from its corner; a 14 point line is about 5 mm
    // high and fourteen full-width characters about 69 mm wide.
    const double left = page->mm(page->ink.left());
    const double top = page->mm(page->ink.top()) - offsetY * 25.4 / printer.ResolutionY();
    QVERIFY2(left >= 19.5 && left <= 22, qPrintable(where));
    QVERIFY2(top >= 29.5 && top <= 32, qPrintable(where));
    QVERIFY2(page->mm(page->ink.height()) >= 3 && page->mm(page->ink.height()) <= 6, qPrintable(where));
    QVERIFY2(page->mm(page->ink.width()) >= 60 && page->mm(page->ink.width()) <= 72, qPrintable(where));
}

void TestCupsPrint::pictureFromThePapersCorner_data() {
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QSizeF>("card");
    QTest::addColumn<QRectF>("ink"); // on the paper as it arrives, in millimetres
    // The card's top-left quarter: turned a quarter to the left, the card's top-left
    // corner is the paper's bottom-left one.
    QTest::newRow("landscape 240 x 170") << true << QSizeF(240, 170) << QRectF(0, 120, 85, 120);
    QTest::newRow("portrait 170 x 240") << false << QSizeF(170, 240) << QRectF(0, 0, 85, 120);
}

// A picture drawn over the card from the paper's corner (the printable area's
// origin less the job's margins, none on the test printer) arrives at the card's
// size and turned with it: its top-left quarter is the card's.
void TestCupsPrint::pictureFromThePapersCorner() {
    QFETCH(bool, landscape);
    QFETCH(QSizeF, card);
    QFETCH(QRectF, ink);
    std::optional<CupsTestQueue> queue = CupsTestQueue::fromEnvironment();
    if (!queue)
        QSKIP(CupsTestQueue::SkipReason);
    CupsPrinter printer;
    selectQueue(printer, queue->name());
    printer.SetTitle(uniqueTitle());
    printer.SetOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.SetPaperSize(card);
    QImage picture(400, 400, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            picture.setPixelColor(x, y, Qt::black);
    const QStringList before = queue->arrived();
    try {
        printer.BeginDoc();
        printer.DrawPicture(QRect(-printer.PhysicalOffsetX(), -printer.PhysicalOffsetY(),
                                  qRound(card.width() / 25.4 * printer.ResolutionX()),
                                  qRound(card.height() / 25.4 * printer.ResolutionY())),
                            picture);
        printer.EndDoc();
    } catch (const PrintError& error) {
        QFAIL(error.what());
    }
    const QStringList files = queue->waitForNew(before, 1);
    QCOMPARE(files.size(), 1);
    const std::optional<RasterPage> page = readRasterFile(files.first());
    QVERIFY2(page, "the arrived job is not an Apple raster page");
    const QString where = describe(*page);
    const QRectF inked(page->mm(page->ink.left()), page->mm(page->ink.top()), page->mm(page->ink.width()),
                       page->mm(page->ink.height()));
    for (const auto& [got, wanted] :
         {std::pair{inked.left(), ink.left()}, std::pair{inked.top(), ink.top()},
          std::pair{inked.width(), ink.width()}, std::pair{inked.height(), ink.height()}})
        QVERIFY2(qAbs(got - wanted) < 1, qPrintable(where));
}

void TestCupsPrint::cardsArriveInOrderOnTheirPaper_data() {
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QSizeF>("card");
    QTest::addColumn<int>("unfinished"); // jobs the batch lets wait at a time; 0: as the program does
    // A landscape card of 240 x 170 goes on paper of 170 x 240, turned; so does a
    // portrait card of 170 x 240, upright.
    QTest::newRow("landscape 240 x 170") << true << QSizeF(240, 170) << 0;
    QTest::newRow("portrait 170 x 240") << false << QSizeF(170, 240) << 0;
    // Each card waits until the one before it is printed.
    QTest::newRow("one job at a time") << true << QSizeF(240, 170) << 1;
}

// Three cards, each a job of its own, arrive in order, each on paper of the card's
// size, the text where the card has it.
void TestCupsPrint::cardsArriveInOrderOnTheirPaper() {
    QFETCH(bool, landscape);
    QFETCH(QSizeF, card);
    QFETCH(int, unfinished);
    std::optional<CupsTestQueue> queue = CupsTestQueue::fromEnvironment();
    if (!queue)
        QSKIP(CupsTestQueue::SkipReason);
    CupsPrinter printer;
    selectQueue(printer, queue->name());
    printer.SetOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.SetPaperSize(card);
    if (unfinished > 0)
        printer.SetMaxUnfinishedJobs(unfinished);
    const QStringList before = queue->arrived();
    const QStringList texts{"甲", "乙乙", "丙丙丙"};
    // The room a batch waits for before each card: the jobs the printer finished, as ConfirmJobs() sees.
    const auto hasRoom = [&printer] {
        printer.ConfirmJobs();
        return printer.HasRoom();
    };
    try {
        printer.CheckReady();
        for (const QString& text : texts) {
            QTRY_VERIFY_WITH_TIMEOUT(hasRoom(), 30000);
            printer.SetTitle(uniqueTitle());
            printCard(printer, text);
        }
        // Every job is followed until the printer has finished it.
        QTRY_COMPARE_WITH_TIMEOUT((printer.ConfirmJobs(), printer.CompletedCount()), 3, 30000);
    } catch (const PrintError& error) {
        QFAIL(error.what());
    }
    QCOMPARE(printer.SentJobs().size(), 3);
    QCOMPARE(printer.TakeCompleted(), QList<int>({0, 1, 2}));
    QVERIFY(printer.TakeCompleted().isEmpty());
    const QStringList files = queue->waitForNew(before, 3);
    QCOMPARE(files.size(), 3);

    double previousLength = 0;
    for (const QString& file : files) {
        const std::optional<RasterPage> page = readRasterFile(file);
        QVERIFY2(page && !page->ink.isNull(), qPrintable(file));
        const QString where = describe(*page);
        QVERIFY2(qAbs(page->mm(page->width) - 170) < 0.5 && qAbs(page->mm(page->height) - 240) < 0.5,
                 qPrintable(where));
        // The text runs across the card: down the paper from (20, 30) when upright; turned a quarter
        // to the left, it starts 30 mm from the paper's left edge and runs up from 20 mm above its
        // bottom edge.
        const QRect& ink = page->ink;
        const double length = page->mm(landscape ? ink.height() : ink.width());
        const double across = landscape ? page->mm(ink.left()) : page->mm(ink.top());
        const double along = landscape ? 240 - page->mm(ink.bottom() + 1) : page->mm(ink.left());
        QVERIFY2(across >= 29.5 && across <= 32, qPrintable(where));
        QVERIFY2(along >= 19.5 && along <= 22, qPrintable(where));
        // One, two, three characters: the jobs arrived in the order they were sent.
        QVERIFY2(length > previousLength + 3, qPrintable(where));
        previousLength = length;
    }
}

void TestCupsPrint::aQueueThatCannotTakeJobs_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("beforeTheBatch");
    QTest::newRow("rejecting before the batch") << "cupsreject" << true;
    QTest::newRow("stopped before the batch") << "cupsdisable" << true;
    QTest::newRow("rejecting after the first card") << "cupsreject" << false;
    QTest::newRow("stopped after the first card") << "cupsdisable" << false;
}

// A queue that refuses jobs or is stopped: before a batch it is not ready; during
// one, the card sent after the change fails, and nothing of it is left waiting.
void TestCupsPrint::aQueueThatCannotTakeJobs() {
    QFETCH(QString, command);
    QFETCH(bool, beforeTheBatch);
    std::optional<CupsTestQueue> queue = CupsTestQueue::fromEnvironment();
    if (!queue)
        QSKIP(CupsTestQueue::SkipReason);
    CupsPrinter printer;
    selectQueue(printer, queue->name());
    printer.SetPaperSize(QSizeF(170, 240));
    printer.SetTitle(uniqueTitle());

    if (beforeTheBatch) {
        QVERIFY(queue->admin(command));
        try {
            printer.CheckReady();
            QFAIL("the queue was taken as ready");
        } catch (const PrintError& error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(!message.contains(QStringLiteral("Paused")) && !message.contains(QStringLiteral("Idle")),
                     qPrintable(message));
        }
        QVERIFY(printer.SentJobs().isEmpty());
        return;
    }
    const QStringList before = queue->arrived();
    try {
        printer.CheckReady();
        printCard(printer, QStringLiteral("甲"));
    } catch (const PrintError& error) {
        QFAIL(error.what());
    }
    QCOMPARE(queue->waitForNew(before, 1).size(), 1);
    printer.ConfirmJobs();

    QVERIFY(queue->admin(command));
    try {
        printCard(printer, QStringLiteral("乙"));
        printer.ConfirmJobs();
        QFAIL("the second card was taken as printed");
    } catch (const JobFailed& failed) {
        QCOMPARE(failed.job, 1);
        // Refused, or held by the stopped queue: it never started, so it is not one to look for.
        QCOMPARE(failed.started, QList<int>());
        qInfo("%s", failed.what());
        // The queue's state in the user's words, not CUPS's English.
        const QString message = QString::fromUtf8(failed.what());
        if (command == QLatin1String("cupsdisable"))
            QVERIFY2(message.contains(QStringLiteral("（已暂停）")), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("Paused")), qPrintable(message));
    }
    QVERIFY(!printer.Printing());
    // A job held by the stopped queue was cancelled: enabling it prints nothing more.
    QVERIFY(queue->admin(QStringLiteral("cupsenable")));
    QVERIFY(queue->admin(QStringLiteral("cupsaccept")));
    // Waits until the queue is idle: a job left behind would have arrived by then.
    QCOMPARE(queue->waitForNew(before, 1).size(), 1);
}

void TestCupsPrint::aCardInFlightIsNeverCancelled_data() {
    QTest::addColumn<bool>("cancelled"); // by the user, else the queue stopped
    QTest::newRow("the queue stopped") << false;
    QTest::newRow("the user cancelled") << true;
}

// The printer stops taking data while CUPS sends it the first card: that card may be on paper, so the
// batch names it, and never cancels it while the printer has it; the cards behind it, which never
// started, are cancelled. A stopped queue puts the started card back to wait, to send it once more when
// the queue is enabled: that is cancelled, so that nothing is printed twice.
void TestCupsPrint::aCardInFlightIsNeverCancelled() {
    QFETCH(bool, cancelled);
    std::optional<CupsTestQueue> queue = CupsTestQueue::fromEnvironment();
    if (!queue)
        QSKIP(CupsTestQueue::SkipReason);
    CupsPrinter printer;
    selectQueue(printer, queue->name());
    printer.SetPaperSize(QSizeF(170, 240));
    printer.SetTitle(uniqueTitle());
    const QStringList before = queue->arrived();
    QVERIFY(queue->pausePrinter(true));
    try {
        printer.CheckReady();
        for (const char* text : {"甲", "乙", "丙"})
            printCard(printer, QString::fromUtf8(text));
    } catch (const PrintError& error) {
        QFAIL(error.what());
    }
    const QList<int> jobs = printer.SentJobs();
    QCOMPARE(jobs.size(), 3);
    QVERIFY(queue->waitForJobState(jobs.at(0), QStringLiteral("processing")));
    QCOMPARE(queue->jobState(jobs.at(1)), QStringLiteral("pending"));
    QCOMPARE(printer.CompletedCount(), 0);

    try {
        if (cancelled) {
            printer.CancelBatch();
        } else {
            QVERIFY(queue->admin(QStringLiteral("cupsdisable")));
            printer.ConfirmJobs();
        }
        QFAIL("the batch went on");
    } catch (const JobFailed& failed) {
        qInfo("%s", failed.what());
        QCOMPARE(failed.cancelled, cancelled);
        QCOMPARE(failed.job, 0);
        QCOMPARE(failed.started, QList<int>{0});
    }
    const QString first = queue->jobState(jobs.at(0));
    qInfo("the first card's job: %s", qPrintable(first));
    if (cancelled)
        QVERIFY(first != QStringLiteral("canceled"));
    else
        QVERIFY2(first == QStringLiteral("canceled") || first == QStringLiteral("processing"),
                 qPrintable(first));
    QCOMPARE(queue->jobState(jobs.at(1)), QStringLiteral("canceled"));
    QCOMPARE(queue->jobState(jobs.at(2)), QStringLiteral("canceled"));

    QVERIFY(queue->pausePrinter(false));
    QVERIFY(queue->admin(QStringLiteral("cupsenable")));
    // At most the card the printer had, once.
    QVERIFY(queue->waitForNew(before, 1).size() <= 1);
    QTest::qWait(2000);
    QVERIFY(queue->arrived().size() <= before.size() + 1);
}

// A queue deleted while the batch's cards wait on it: only the card seen started may be on paper; the
// cards seen waiting every time never reached the printer.
void TestCupsPrint::aQueueDeletedUnderTheBatch() {
    std::optional<CupsTestQueue> queue = CupsTestQueue::fromEnvironment();
    if (!queue)
        QSKIP(CupsTestQueue::SkipReason);
    const QString doomed = queue->name() + QStringLiteral("_doomed");
    QVERIFY(addQueue(*queue, doomed));
    const ExtraQueue remove{doomed};
    CupsPrinter printer;
    selectQueue(printer, doomed);
    printer.SetPaperSize(QSizeF(170, 240));
    printer.SetTitle(uniqueTitle());
    QVERIFY(queue->pausePrinter(true));
    try {
        printer.CheckReady();
        for (const char* text : {"甲", "乙", "丙"})
            printCard(printer, QString::fromUtf8(text));
    } catch (const PrintError& error) {
        QFAIL(error.what());
    }
    const QList<int> jobs = printer.SentJobs();
    QVERIFY(queue->waitForJobState(jobs.at(0), QStringLiteral("processing")));
    printer.ConfirmJobs(); // sees the first started, the others waiting

    QVERIFY(QProcess::execute(QStringLiteral("lpadmin"), {"-x", doomed}) == 0);
    try {
        printer.ConfirmJobs();
        QFAIL("the batch went on");
    } catch (const JobFailed& failed) {
        qInfo("%s", failed.what());
        QCOMPARE(failed.job, 0);
        QCOMPARE(failed.started, QList<int>{0});
    }
    QVERIFY(queue->pausePrinter(false));
}

// A printer added while the program runs can be chosen without a restart, and one removed goes from the
// list; the printer chosen stays chosen.
void TestCupsPrint::aQueueAddedWhileTheProgramRuns() {
    std::optional<CupsTestQueue> queue = CupsTestQueue::fromEnvironment();
    if (!queue)
        QSKIP(CupsTestQueue::SkipReason);
    CupsPrinter printer;
    selectQueue(printer, queue->name());
    const QString later = queue->name() + QStringLiteral("_later");
    QVERIFY(!printer.Printers().contains(later));
    QVERIFY(addQueue(*queue, later));
    const ExtraQueue remove{later};
    QTRY_VERIFY_WITH_TIMEOUT(printer.Printers().contains(later), 3 * CupsPrinter::QueueListMaxAgeMs);
    QCOMPARE(printer.Printers().value(printer.PrinterIndex()), queue->name());
    QVERIFY(QProcess::execute(QStringLiteral("lpadmin"), {"-x", later}) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(!printer.Printers().contains(later), 3 * CupsPrinter::QueueListMaxAgeMs);
    QCOMPARE(printer.Printers().value(printer.PrinterIndex()), queue->name());
}

// With several queues and no default destination, no queue is current: nothing can print until the
// user chooses, and the message names the queues.
void TestCupsPrint::noPrinterChosenAmongSeveralQueues() {
    std::optional<CupsTestQueue> queue = CupsTestQueue::fromEnvironment();
    if (!queue)
        QSKIP(CupsTestQueue::SkipReason);
    const QString second = queue->name() + QStringLiteral("_second");
    QVERIFY(addQueue(*queue, second));
    const ExtraQueue remove{second};

    CupsPrinter printer;
    QVERIFY(printer.Printers().contains(second));
    if (printer.PrinterIndex() >= 0)
        QSKIP("this machine has a default print queue");
    const QStringList before = queue->arrived();
    for (const auto& attempt : {std::function<void()>([&] { printer.CheckReady(); }),
                                std::function<void()>([&] { printer.BeginDoc(); })}) {
        try {
            attempt();
            QFAIL("printed with no printer chosen");
        } catch (const PrintError& error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.startsWith(QStringLiteral("请先选择打印机")) &&
                         message.contains(queue->name()) && message.contains(second),
                     qPrintable(message));
        }
    }
    QVERIFY(!printer.Printing());
    QCOMPARE(queue->arrived(), before);
}

void TestCupsPrint::rejectsUnknownPrinterIndex_data() {
    QTest::addColumn<bool>("pastEnd"); // counted from the end of the list
    QTest::addColumn<int>("value");
    QTest::newRow("one past the end") << true << 0;
    QTest::newRow("far past the end") << true << 1000;
    QTest::newRow("negative") << false << -1;
}

void TestCupsPrint::rejectsUnknownPrinterIndex() {
    QFETCH(bool, pastEnd);
    QFETCH(int, value);
    CupsPrinter printer;
    const int before = printer.PrinterIndex();
    const int index = pastEnd ? int(printer.Printers().size()) + value : value;
    QVERIFY_THROWS_EXCEPTION(PrintError, printer.SetPrinterIndex(index));
    QCOMPARE(printer.PrinterIndex(), before);
}

void TestCupsPrint::paperThePrinterTakes_data() {
    QTest::addColumn<bool>("a4Only"); // the printer of A4 and Letter only, else the card printer
    QTest::addColumn<QSizeF>("card");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("problem"); // what the problem names; empty: the paper fits
    QTest::addColumn<bool>("sendable");       // a page can be made when the user says to send it anyway
    // The card printer lists the card, either way round, and takes custom sizes.
    QTest::newRow("card printer, its card")
        << false << QSizeF(170, 240) << false << "" << QStringList() << true;
    QTest::newRow("card printer, its card turned")
        << false << QSizeF(240, 170) << true << "" << QStringList() << true;
    QTest::newRow("card printer, a custom size")
        << false << QSizeF(100, 150) << false << "" << QStringList() << true;
    const QStringList a4Only{"qj_test_a4only", "A4", "Letter"};
    QTest::newRow("A4 printer, the card") << true << QSizeF(170, 240) << false << ""
                                          << a4Only + QStringList{"170×240 毫米", "不能使用"} << true;
    QTest::newRow("A4 printer, the card on A4")
        << true << QSizeF(170, 240) << false << "A4" << QStringList() << true;
    QTest::newRow("A4 printer, the card on iso_a4_210x297mm")
        << true << QSizeF(170, 240) << false << "iso_a4_210x297mm" << QStringList() << true;
    QTest::newRow("A4 printer, a landscape card on letter")
        << true << QSizeF(240, 170) << true << "letter" << QStringList() << true;
    QTest::newRow("A4 printer, a card too wide for A4")
        << true << QSizeF(240, 170) << false << "A4"
        << QStringList{"qj_test_a4only", "240×170 毫米", "放不进"} << true;
    QTest::newRow("A4 printer, A5") << true << QSizeF(140, 200) << false << "iso_a5_148x210mm"
                                    << a4Only + QStringList{"A5"} << true;
    QTest::newRow("A4 printer, a paper nobody knows")
        << true << QSizeF(140, 200) << false << "napkin" << a4Only + QStringList{"napkin"} << false;
}

// Whether a printer takes the paper of the next cards, asked before the first: a size it lists (either
// way round), a custom size within its range, or a standard sheet it lists that holds the card. Paper it
// does not take is never printed on unless the user says to send it anyway.
void TestCupsPrint::paperThePrinterTakes() {
    QFETCH(bool, a4Only);
    QFETCH(QSizeF, card);
    QFETCH(bool, landscape);
    QFETCH(QString, sheet);
    QFETCH(QStringList, problem);
    QFETCH(bool, sendable);
    std::optional<CupsTestQueue> queue =
        a4Only ? CupsTestQueue::a4OnlyFromEnvironment() : CupsTestQueue::fromEnvironment();
    if (!queue)
        QSKIP(a4Only ? CupsTestQueue::PaperSkipReason : CupsTestQueue::SkipReason);
    CupsPrinter printer;
    selectQueue(printer, queue->name());
    printer.SetOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.SetPaperSize(card);
    printer.SetSheet(sheet);
    const PaperFit fit = printer.CheckPaper();
    QCOMPARE(fit.fits, problem.isEmpty());
    for (const QString& word : problem)
        QVERIFY2(fit.problem.contains(word), qPrintable(fit.problem + " lacks " + word));
    if (a4Only)
        QCOMPARE(fit.offered, QStringList({"A4", "Letter"}));
    if (fit.fits)
        return;
    // Refused before anything is sent, with the same words; sent when the user says so.
    QVERIFY_THROWS_EXCEPTION(PrintError, printer.BeginDoc());
    QVERIFY(!printer.Printing());
    printer.SetSendUnlistedPaper(true);
    if (sendable) {
        printer.BeginDoc();
        QVERIFY(printer.Printing());
        printer.Abort();
    } else {
        QVERIFY_THROWS_EXCEPTION(PrintError, printer.BeginDoc());
    }
    QVERIFY(printer.SentJobs().isEmpty());
}

QTEST_MAIN(TestCupsPrint)
#include "test_cupsprint.moc"
