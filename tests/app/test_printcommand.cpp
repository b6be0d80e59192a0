// "qingjian print" end to end: the real executable prints the sample card into a
// PDF, and poppler reads back the pages, the texts and where they stand.
#include "Clock.h"
#include "CupsTestQueue.h"
#include "FontAliases.h"
#include "PrintCommand.h"
#include "TestSupport.h"
#include "XlsxFiles.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// The environment qingjian runs in: no display.
QProcessEnvironment commandEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the command must cope without a display itself
    static QTemporaryDir runtime;                          // keeps Qt quiet about a missing runtime folder
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    return environment;
}

// Runs qingjian with arguments as they are.
Result runQingjian(const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(commandEnvironment());
    process.start(QStringLiteral(QJ_QINGJIAN_EXE), arguments);
    if (!process.waitForFinished(120000))
        process.kill();
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// Runs script with /bin/sh in folder, $Q being qingjian and $H the program folder home: a command line
// can so hold the bytes of a file name that is no UTF-8, which QProcess cannot pass.
Result runInShell(const QString& script, const QString& folder, const QString& home) {
    QProcess process;
    QProcessEnvironment environment = commandEnvironment();
    environment.insert(QStringLiteral("Q"), QStringLiteral(QJ_QINGJIAN_EXE));
    environment.insert(QStringLiteral("H"), home);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    if (!process.waitForFinished(120000))
        process.kill();
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// The names in folder as the file system holds them (bytes, shown escaped), sorted.
QStringList namesOnDisk(const QString& folder) {
    QStringList names;
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    while (const dirent* entry = listing ? ::readdir(listing) : nullptr) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << escapedName(name);
    }
    if (listing)
        ::closedir(listing);
    names.sort();
    return names;
}

// Runs "qingjian print --home home" with arguments.
Result run(const QStringList& arguments, const QString& home) {
    return runQingjian(QStringList{QStringLiteral("print"), QStringLiteral("--home"), home} + arguments);
}

QString tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pageText(const QString& pdf, int page) {
    const QString number = QString::number(page);
    return tool(QStringLiteral("pdftotext"), {"-f", number, "-l", number, "-layout", pdf, "-"});
}

// Changes the database of a program folder behind the program's back.
void changeDatabase(const TempProgramFolder& folder, const QStringList& statements) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(folder.file("Tolvane.dll"));
        QVERIFY(db.open());
        for (const QString& statement : statements) {
            QSqlQuery query(db);
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the process writes on stderr while it lives, for a command run in-process.
class StderrCapture {
public:
    StderrCapture() {
        QVERIFY(file.open());
        std::fflush(stderr);
        saved = ::dup(2);
        ::dup2(file.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    QString text() {
        restore();
        file.seek(0);
        return QString::fromLocal8Bit(file.readAll());
    }

private:
    void restore() {
        if (saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        saved = -1;
    }

    QTemporaryFile file;
    int saved = -1;
};

} // namespace

class TestPrintCommand : public QObject {
    Q_OBJECT
private slots:
    void batchOfThreeGuests();
    void textsStandWhereTheFormulaPutsThem();
    void laterCardsAsTheFirst();
    void guestFiles_data();
    void guestFiles();
    void guestTablesCellsLeftOut();
    void guestTables_data();
    void guestTables();
    void wrongCommands_data();
    void wrongCommands();
    void guestFilesThatCannotBeRead_data();
    void guestFilesThatCannotBeRead();
    void programFilesThatCannotBeRead_data();
    void programFilesThatCannotBeRead();
    void databaseThatCannotBeOpened_data();
    void databaseThatCannotBeOpened();
    void valuesThatCannotBePrinted_data();
    void valuesThatCannotBePrinted();
    void checkAndNumberItems();
    void outputsThatAreNotToBeReplaced_data();
    void outputsThatAreNotToBeReplaced();
    void programsOwnFilesAreNeverOutputs_data();
    void programsOwnFilesAreNeverOutputs();
    void programsOwnLinksLeadNoOutput();
    void homeThatCannotBeTheProgramFolder_data();
    void homeThatCannotBeTheProgramFolder();
    void fileNamesThatAreNotUtf8_data();
    void fileNamesThatAreNotUtf8();
    void textsThatWouldNotBeOnTheCard_data();
    void textsThatWouldNotBeOnTheCard();
    void noGuests_data();
    void noGuests();
    void charactersNoFontHas_data();
    void charactersNoFontHas();
    void weddingDate_data();
    void weddingDate();
    void dateItemValues_data();
    void dateItemValues();
    void lunarItemsBlankOutsideTheCalendar();
    void settingsAreReadNeverWritten();
    void readOnlyProgramFolder();
    void printsToARealQueue_data();
    void printsToARealQueue();
    void proof_data();
    void proof();
    void proofWithoutItsPicture();
    void proofOnARealQueue();
    void waitsForThePrintersVerdict_data();
    void waitsForThePrintersVerdict();
    void paperThePrinterCannotTake();
    void sameInkWhateverTheQueue_data();
    void sameInkWhateverTheQueue();
};

void TestPrintCommand::batchOfThreeGuests() {
    TempProgramFolder folder;
    const QString pdf = folder.file("cards.pdf");
    const Result result = run({"--guest", "张三先生", "--guest", "李四女士", "--guest", "王五", "--set",
                               "XL=王小明", "--set", "xn=李小红", "--pdf", pdf},
                              folder.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const QString info = tool("pdfinfo", {pdf});
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+3\\n")), qPrintable(info));
    QVERIFY2(info.contains("680 x 482 pts"), qPrintable(info)); // 240 × 170 mm, landscape
    const QStringList names{"张三先生", "李四女士", "王五"};
    for (int page = 1; page <= 3; ++page) {
        const QString text = pageText(pdf, page);
        QVERIFY2(text.contains(names[page - 1]), qPrintable(text));
        QVERIFY(text.contains("王小明") && text.contains("李小红"));
        for (int other = 0; other < 3; ++other)
            QCOMPARE(text.contains(names[other]), other == page - 1);
    }

    // The portrait template, and one card without guests.
    const Result portrait = run({"--template", "竖式请柬 170×240", "--pdf", pdf}, folder.path());
    QVERIFY2(portrait.exitCode == 0, qPrintable(portrait.err));
    const QString portraitInfo = tool("pdfinfo", {pdf});
    QVERIFY(portraitInfo.contains(QRegularExpression("Pages:\\s+1\\n")));
    QVERIFY2(portraitInfo.contains("482 x 680 pts"), qPrintable(portraitInfo));
}

void TestPrintCommand::textsStandWhereTheFormulaPutsThem() {
    TempProgramFolder folder;
    const QString pdf = folder.file("card.pdf");
    const Result result = run({"--set", "XL=王小明", "--set", "ADDR1=金茂大厦", "--pdf", pdf}, folder.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));

    // W: the average width of 宋体 14 pt on the page, measured as the printer does.
    QPdfWriter probe(folder.file("probe.pdf"));
    probe.setResolution(1200);
    QPainter painter(&probe);
    QFont song(QStringLiteral("宋体"));
    song.setPointSize(14);
    painter.setFont(song);
    const int W = painter.fontMetrics().averageCharWidth();
    painter.end();
    QVERIFY2(W > 100 && W < 130, qPrintable(QString::number(W))); // half an em of 14 pt at 1200 dpi

    // The sample template's items at Zoom 6, no offsets, no unprintable margin, on a
    // 1200 dpi page seen from a 96 dpi screen (RX = 12.5), worked by hand:
    // XL at x1 318: 318 × 12.5 × 10000 / 31.4 = 1265923.57 → 1265924; / 1000 → 1266;
    //    at y1 939: 939 × 12.5 × 10000 / 31.4 = 3738057.32 → 3738057; / 1000 → 3738;
    // ADDR1 at x1 418: 1664012.74 → 1664013 → 1664; at y1 1256: 5000000 → 5000.
    const struct {
        QString word;
        int x; // dots, before 2 × W
        int y;
    } items[] = {{"王小明", 1266, 3738}, {"金茂大厦", 1664, 5000}};
    for (const auto& item : items) {
        const std::optional<QPointF> found = pdfWordPosition(pdf, item.word);
        QVERIFY2(found, qPrintable(item.word));
        const double x = (item.x + 2 * W) * 72.0 / 1200.0;
        const double y = item.y * 72.0 / 1200.0;
        QVERIFY2(std::abs(found->x() - x) < 0.5 && std::abs(found->y() - y) < 0.5,
                 qPrintable(QStringLiteral("%1 at %2,%3, expected %4,%5")
                                .arg(item.word)
                                .arg(found->x())
                                .arg(found->y())
                                .arg(x)
                                .arg(y)));
    }
}

// A batch draws the texts that every card has in the same glyphs at the same places on
// every card, in the same fonts, and a reader finds them as words on each.
void TestPrintCommand::laterCardsAsTheFirst() {
    TempProgramFolder folder;
    const QStringList guests{"张三先生", "李四女士", "王五"};
    const QStringList wording{"--set", "XL=王小明", "--set", "xn=Anna Lee", "--set", "ADDR1=金茂大厦 Hall 5"};
    const QString pdf = folder.file("cards.pdf");
    QStringList batch = wording;
    for (const QString& guest : guests)
        batch << "--guest" << guest;
    const Result result = run(batch << "--pdf" << pdf, folder.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const QString first = folder.file("first.pdf");
    const Result one = run(QStringList(wording) << "--guest" << guests[0] << "--pdf" << first, folder.path());
    QVERIFY2(one.exitCode == 0, qPrintable(one.err));

    const auto fonts = [](const QString& file) {
        QStringList names;
        for (const QString& line : tool("pdffonts", {file}).split('\n').mid(2))
            if (!line.isEmpty())
                names << line.section(' ', 0, 0);
        names.sort();
        return names;
    };
    QCOMPARE(fonts(pdf), fonts(first));
    QCOMPARE(fonts(first).size(), 1); // 宋体's UMing, which has every character here

    const QList<PdfWord> firstWords = pdfWords(pdf, 1);
    QVERIFY(firstWords.size() > 10);
    QCOMPARE(firstWords.first().text, guests[0]);
    for (const QString word : {"王小明", "Anna", "Lee", "金茂大厦", "Hall", "5"})
        QVERIFY2(std::any_of(firstWords.begin(), firstWords.end(),
                             [&](const PdfWord& w) { return w.text == word; }),
                 qPrintable(word));
    for (int page = 2; page <= 3; ++page) {
        const QList<PdfWord> words = pdfWords(pdf, page);
        QCOMPARE(words.size(), firstWords.size());
        for (qsizetype i = 0; i < words.size(); ++i) {
            const QString expected = firstWords[i].text == guests[0] ? guests[page - 1] : firstWords[i].text;
            QCOMPARE(words[i].text, expected);
            const QPointF shift = words[i].position - firstWords[i].position;
            QVERIFY2(std::abs(shift.x()) < 0.01 && std::abs(shift.y()) < 0.01,
                     qPrintable(QStringLiteral("page %1: %2 moved by %3,%4 pt")
                                    .arg(page)
                                    .arg(words[i].text)
                                    .arg(shift.x())
                                    .arg(shift.y())));
        }
    }
}

void TestPrintCommand::guestFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("GBK, CRLF") << QByteArray::fromHex("d5c5c8fd0d0a0d0ac0eecbc40d0a"); // 张三, blank, 李四
    QTest::newRow("UTF-8") << QByteArray("张三\n\n李四\n");
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF张三\r\n李四");
    QTest::newRow("UTF-16 LE with BOM")
        << QByteArray::fromHex("fffe205f094e0d000a004e67db56"); // 张三 CRLF 李四
    QTest::newRow("UTF-16 BE with BOM") << QByteArray::fromHex("feff5f204e09000a674e56db");
    QTest::newRow("GBK, CR only (old Mac)")
        << QByteArray::fromHex("d5c5c8fd0d0dc0eecbc40d"); // 张三 CR CR 李四 CR
    QTest::newRow("UTF-8, CR only, no final line end") << QByteArray("张三\r李四");
}

void TestPrintCommand::guestFiles() {
    QFETCH(QByteArray, content);
    TempProgramFolder folder;
    folder.writeFile("guests.txt", content);
    const QString pdf = folder.file("cards.pdf");
    const Result result = run({"--guests", folder.file("guests.txt"), "--pdf", pdf}, folder.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY(pageText(pdf, 1).contains("张三"));
    QVERIFY(pageText(pdf, 2).contains("李四"));
    QVERIFY(tool("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+2\\n")));
}

// Error values and formulas saved without their result give no card, and the command says how many.
void TestPrintCommand::guestTablesCellsLeftOut() {
    TempProgramFolder folder;
    const QString pdf = folder.file("cards.pdf");
    folder.writeFile("g.xlsx", makeXlsx({{"名单", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                                  "<row r=\"2\"><c r=\"A2\" t=\"e\"><v>#N/A</v></c></row>"
                                                  "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c></row>"
                                                  "<row r=\"4\"><c r=\"A4\"><f>B4</f></c></row>"}},
                                        {"姓名", "张三"}));
    const Result result = run({"--guests", folder.file("g.xlsx"), "--pdf", pdf}, folder.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY2(
        result.err.contains("left out of column 1 of the guests file: 1 error value(s) (#N/A, #REF!, ...) "
                            "and 1 formula(s) saved without their result"),
        qPrintable(result.err));
    QVERIFY(tool("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+1\\n")));
}

void TestPrintCommand::guestTables_data() {
    QTest::addColumn<QString>("file"); // empty: no --guests
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("names"); // empty: the command is wrong
    const QByteArray csv("\xEF\xBB\xBF序号,姓名,称谓\r\n1,张三,先生\r\n2,,女士\r\n3,\"李四, 王芳\",夫妇\r\n");
    const QByteArray xlsx = makeXlsx({{"名单", "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c></row>"
                                               "<row r=\"3\"><c r=\"B3\" t=\"s\"><v>1</v></c></row>"
                                               "<row r=\"5\"><c r=\"A5\"><v>7</v></c>"
                                               "<c r=\"B5\" t=\"inlineStr\"><is><t>王五</t></is></c></row>"}},
                                     {"宾客", "赵六"});
    QTest::newRow("CSV, the 姓名 column")
        << "g.csv" << csv << QStringList{} << QStringList{"张三", "李四, 王芳"};
    QTest::newRow("CSV, column 3") << "g.csv" << csv << QStringList{"--guest-column", "3"}
                                   << QStringList{"先生", "女士", "夫妇"};
    QTest::newRow("CSV, column 称谓")
        << "g.csv" << csv << QStringList{"--guest-column", "称谓"} << QStringList{"先生", "女士", "夫妇"};
    QTest::newRow("XLSX, the 宾客 column after an empty row")
        << "g.xlsx" << xlsx << QStringList{} << QStringList{"赵六", "王五"};
    QTest::newRow("XLSX, column 1") << "g.xlsx" << xlsx << QStringList{"--guest-column", "1"}
                                    << QStringList{"7"};
    QTest::newRow("text, column 1") << "g.txt" << QByteArray("姓名\n张三\n")
                                    << QStringList{"--guest-column", "1"} << QStringList{"张三"};
    QTest::newRow("column 0") << "g.csv" << csv << QStringList{"--guest-column", "0"} << QStringList{};
    QTest::newRow("column 4 of 3") << "g.csv" << csv << QStringList{"--guest-column", "4"} << QStringList{};
    QTest::newRow("no such header") << "g.csv" << csv << QStringList{"--guest-column", "电话"}
                                    << QStringList{};
    QTest::newRow("a column of nothing")
        << "g.csv" << QByteArray("姓名,桌号\n,1\n") << QStringList{} << QStringList{};
    QTest::newRow("a broken workbook")
        << "g.xlsx" << QByteArray("PK\x03\x04 not really") << QStringList{} << QStringList{};
    QTest::newRow("a column without guests")
        << "" << QByteArray() << QStringList{"--guest-column", "1"} << QStringList{};
}

// A table of guests prints one card per name of the column that --guest-column gives, by number or
// header, else of the column under a name header; the header row and empty cells print nothing. A
// column that is not there is a wrong command: exit 2, one line, nothing printed.
void TestPrintCommand::guestTables() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, names);
    TempProgramFolder folder;
    const QString pdf = folder.file("cards.pdf");
    if (!file.isEmpty()) {
        folder.writeFile(file, content);
        arguments << "--guests" << folder.file(file);
    }
    const Result result = run(arguments + QStringList{"--pdf", pdf}, folder.path());
    if (names.isEmpty()) {
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.err.trimmed().count('\n'), 0);
        QVERIFY2(result.err.startsWith("qingjian print: "), qPrintable(result.err));
        QVERIFY(!QFile::exists(pdf));
        return;
    }
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    for (int page = 1; page <= names.size(); ++page)
        QVERIFY2(pageText(pdf, page).contains(names.at(page - 1)), qPrintable(pageText(pdf, page)));
    QVERIFY(
        tool("pdfinfo", {pdf}).contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(names.size()))));
}

void TestPrintCommand::wrongCommands_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("toPdf");
    QTest::newRow("unknown template") << QStringList{"--template", "没有这个"} << true;
    QTest::newRow("unknown item code") << QStringList{"--set", "NOPE=1"} << true;
    QTest::newRow("item of another template") << QStringList{"--set", "DIAN=点"} << true;
    QTest::newRow("--set without =") << QStringList{"--set", "XL"} << true;
    QTest::newRow("unreadable guests file") << QStringList{"--guests", "/nonexistent/guests.txt"} << true;
    QTest::newRow("guests file not a file") << QStringList{"--guests", "/"} << true;
    QTest::newRow("unknown printer") << QStringList{"--printer", "no-such-printer"} << false;
    QTest::newRow("no output") << QStringList{} << false;
    QTest::newRow("two outputs") << QStringList{"--printer", "p"} << true;
    QTest::newRow("stray argument") << QStringList{"extra"} << true;
    QTest::newRow("a proof for two guests")
        << QStringList{"--proof", "--guest", "张三", "--guest", "李四"} << true;
    QTest::newRow("output in a folder that does not exist")
        << QStringList{"--pdf", "/nonexistent/dir/x.pdf"} << false;
    QTest::newRow("output in a file as a folder") << QStringList{"--pdf", "/etc/passwd/x.pdf"} << false;
}

// A wrong command says so in one line, exits with 2 and prints nothing.
void TestPrintCommand::wrongCommands() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, toPdf);
    TempProgramFolder folder;
    const QString pdf = folder.file("cards.pdf");
    if (toPdf)
        arguments << "--pdf" << pdf;
    const Result result = run(arguments, folder.path());
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.err.trimmed().count('\n'), 0);
    QVERIFY2(result.err.startsWith("qingjian print: "), qPrintable(result.err));
    QVERIFY(!QFile::exists(pdf));
}

void TestPrintCommand::guestFilesThatCannotBeRead_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line"); // the line named
    QTest::newRow("UTF-16 without BOM") << QByteArray::fromHex("205f094e0d000a004e67db56") << 1;
    QTest::newRow("not GBK") << QByteArray("\xD5\xC5\xC8\xFD\r\n\x81\x20\xFF\r\n") << 2;
    QTest::newRow("UTF-8, then a GBK line") << QByteArray("张三\r\n王五\r\n\xC0\xEE\xCB\xC4\r\n") << 3;
}

// A guests file whose names would come out as garbage is refused, naming the line.
void TestPrintCommand::guestFilesThatCannotBeRead() {
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    TempProgramFolder folder;
    folder.writeFile("guests.txt", content);
    const QString pdf = folder.file("cards.pdf");
    const Result result = run({"--guests", folder.file("guests.txt"), "--pdf", pdf}, folder.path());
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains("guests.txt") && result.err.contains(QString("第 %1 行").arg(line)),
             qPrintable(result.err));
    QVERIFY(!QFile::exists(pdf));
}

void TestPrintCommand::programFilesThatCannotBeRead_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("named");
    QTest::newRow("settings a FIFO") << "Setting.ini"
                                     << "Setting.ini";
    QTest::newRow("settings a folder") << "Setting.ini/"
                                       << "Setting.ini";
    QTest::newRow("fonts.conf including a FIFO") << "fonts/fonts.conf"
                                                 << "fonts.conf";
}

// Cards printed without the remembered wording, or measured with other fonts,
// would be wasted: such a program folder is refused at once, never waited on.
void TestPrintCommand::programFilesThatCannotBeRead() {
    QFETCH(QString, file);
    QFETCH(QString, named);
    TempProgramFolder folder;
    const QByteArray fifo = QFile::encodeName(folder.file("fifo"));
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    if (file == "Setting.ini")
        QVERIFY(QFile::rename(folder.file("fifo"), folder.file(file)));
    else if (file.endsWith('/'))
        QVERIFY(QDir().mkpath(folder.file(file)));
    else
        folder.writeFile(file, "<?xml version=\"1.0\"?>\n<fontconfig><include>" + fifo +
                                   "</include></fontconfig>\n");
    const QString pdf = folder.file("cards.pdf");
    const Result result = run({"--pdf", pdf}, folder.path());
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains("qingjian print: ") && result.err.contains(named), qPrintable(result.err));
    QVERIFY(!QFile::exists(pdf));
}

void TestPrintCommand::databaseThatCannotBeOpened_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a database") << "junk"
                                    << "文件不是数据库";
    QTest::newRow("a damaged page of the items") << "page"
                                                 << "损坏";
    QTest::newRow("a newer schema") << "newer"
                                    << "高于本程序支持的版本";
}

// The start-up's notice with the path and the reason, a failing status, the file
// left alone, nothing printed.
void TestPrintCommand::databaseThatCannotBeOpened() {
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    TempProgramFolder folder;
    if (damage == "junk")
        folder.writeFile("Tolvane.dll", QByteArray(4096, 'x'));
    else if (damage == "page")
        damageTablePage(folder.file("Tolvane.dll"), "ModItems");
    else
        changeDatabase(folder, {"PRAGMA user_version = 99"});
    const QByteArray before = folder.readFile("Tolvane.dll");
    const QString pdf = folder.file("cards.pdf");
    const Result result = run({"--guest", "张三", "--guest", "李四", "--pdf", pdf}, folder.path());
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("数据库连接失败，请检查数据库设置是否正确！") &&
                 result.err.contains(folder.file("Tolvane.dll")) && result.err.contains(reason),
             qPrintable(result.err));
    QVERIFY(folder.readFile("Tolvane.dll") == before);
    QVERIFY(!QFile::exists(pdf));
}

void TestPrintCommand::valuesThatCannotBePrinted_data() {
    QTest::addColumn<QStringList>("change"); // SQL run on the sample database first
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named"); // what the message must name
    const auto row = [](const QString& assignment) {
        return QStringList{QStringLiteral("update ModList set %1 where TabID=1").arg(assignment)};
    };
    QTest::newRow("zoom -25.4") << row("Zoom=-25.4") << QStringList{} << "-25.4";
    QTest::newRow("zoom 1e308") << row("Zoom=1e308") << QStringList{} << "Zoom";
    QTest::newRow("zoom -1e308") << row("Zoom=-1e308") << QStringList{} << "Zoom";
    QTest::newRow("zoom a word") << row("Zoom='abc'") << QStringList{} << "abc";
    QTest::newRow("width 0.001 mm") << row("Width=0.001") << QStringList{} << "0.001";
    QTest::newRow("height 1e9 mm") << row("Height=1e9") << QStringList{} << "Height";
    QTest::newRow("width 100000 mm") << row("Width=100000") << QStringList{} << "100000";
    QTest::newRow("left offset 1e12") << row("Left=1e12") << QStringList{} << "Left";
    QTest::newRow("guests, no guest item") << QStringList{"delete from ModItems where TabID=1 and Note='YQR'"}
                                           << QStringList{"--guest", "张三"} << "YQR";
    QTest::newRow("guests, guest item hidden") << QStringList{"update ModItems set hidden=1 where Note='YQR'"}
                                               << QStringList{"--guest", "张三"} << "YQR";
    QTest::newRow("guests, guest item an edit")
        << QStringList{"update ModItems set iContrlType=0 where Note='YQR'"} << QStringList{"--guest", "张三"}
        << "YQR";
}

// A value no card can be printed with is named in one line; exit 2, no file.
void TestPrintCommand::valuesThatCannotBePrinted() {
    QFETCH(QStringList, change);
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    TempProgramFolder folder;
    changeDatabase(folder, change);
    const QString pdf = folder.file("cards.pdf");
    const Result result = run(arguments + QStringList{"--pdf", pdf}, folder.path());
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.startsWith("qingjian print: ") && result.err.contains(named), qPrintable(result.err));
    QVERIFY(!QFile::exists(pdf));
}

// A check item prints "√" only when the value says yes; a number item takes whole
// numbers only. Anything else is refused before the first card.
void TestPrintCommand::checkAndNumberItems() {
    TempProgramFolder folder;
    changeDatabase(folder,
                   {"insert into ModItems (TabID, Note, iContrlType, x1, y1, x2, y2, Width, Height, hidden, "
                    "FontName, FontSize) values (1, 'CHK', 3, 300, 300, 10, 10, 20, 20, 0, '宋体', 12), "
                    "(1, 'NUM', 4, 300, 600, 10, 40, 60, 20, 0, '宋体', 12)"});
    const QString pdf = folder.file("card.pdf");
    struct Case {
        QStringList sets;
        int exitCode;
        bool tick;
        QString number;
    };
    const Case cases[] = {
        {{"CHK=1", "NUM=-42"}, 0, true, "-42"},
        {{"CHK=yes", "NUM=7"}, 0, true, "7"},
        {{"CHK=no", "NUM=0"}, 0, false, "0"},
        {{"CHK=false"}, 0, false, {}},
        {{"CHK=0"}, 0, false, {}},
        {{"CHK=maybe"}, 2, false, {}},
        {{"NUM=abc"}, 2, false, {}},
        {{"NUM=99999999999"}, 2, false, {}},
        {{"NUM=1.5"}, 2, false, {}},
    };
    for (const Case& item : cases) {
        QFile::remove(pdf);
        QStringList arguments;
        for (const QString& set : item.sets)
            arguments << "--set" << set;
        const Result result = run(arguments + QStringList{"--pdf", pdf}, folder.path());
        const QString what = item.sets.join(' ') + ": " + result.err;
        QVERIFY2(result.exitCode == item.exitCode, qPrintable(what));
        if (item.exitCode != 0) {
            QVERIFY2(!QFile::exists(pdf), qPrintable(what));
            continue;
        }
        const QString text = pageText(pdf, 1);
        QVERIFY2(text.contains("√") == item.tick, qPrintable(what + text));
        if (!item.number.isEmpty())
            QVERIFY2(text.contains(item.number), qPrintable(what + text));
    }
}

void TestPrintCommand::outputsThatAreNotToBeReplaced_data() {
    QTest::addColumn<QString>("output"); // in the program folder
    QTest::newRow("the database") << "Tolvane.dll";
    QTest::newRow("the settings") << "Setting.ini";
    QTest::newRow("the guest list") << "受邀亲友资料列表.txt";
    QTest::newRow("the printer forms") << "Spooler.json";
    QTest::newRow("the guests being printed") << "guests.txt";
    QTest::newRow("a card picture") << "Img/card_landscape.jpg";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a character device") << "null";
    QTest::newRow("a folder") << "Img";
}

// An output onto the program's own files, the guests being read, or a file that is
// not a regular one, is refused; the file stays as it was.
void TestPrintCommand::outputsThatAreNotToBeReplaced() {
    QFETCH(QString, output);
    TempProgramFolder folder;
    folder.writeFile("Setting.ini", "[Main]\r\n默认模板ID=0\r\n");
    folder.writeFile("受邀亲友资料列表.txt", "张三\r\n");
    folder.writeFile("guests.txt", "李四\r\n");
    QVERIFY(::mkfifo(QFile::encodeName(folder.file("fifo")).constData(), 0600) == 0);
    if (output == "null") {
        // A device of the test's own, so that no fault can ever reach the real /dev/null.
        if (::geteuid() != 0)
            QSKIP("making a device node needs root");
        QVERIFY(::mknod(QFile::encodeName(folder.file("null")).constData(), S_IFCHR | 0666, makedev(1, 3)) ==
                0);
    }
    const QString path = folder.file(output);
    const QFileInfo before(path);
    const QByteArray bytes = before.isFile() ? fileBytes(path) : QByteArray();
    const Result result = run({"--guests", folder.file("guests.txt"), "--pdf", path}, folder.path());
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.startsWith("qingjian print: --pdf"), qPrintable(result.err));
    const QFileInfo after(path);
    QCOMPARE(after.isFile(), before.isFile());
    QCOMPARE(after.isDir(), before.isDir());
    if (before.isFile())
        QCOMPARE(fileBytes(path), bytes);
    QVERIFY(QFileInfo(folder.file("fifo")).isFile() == false);
}

void TestPrintCommand::programsOwnFilesAreNeverOutputs_data() {
    QTest::addColumn<QString>("entry");    // in the program folder
    QTest::addColumn<QString>("form");     // how the output names it
    QTest::addColumn<bool>("present");     // whether the file exists before
    QTest::addColumn<QByteArray>("bytes"); // what it holds then
    const struct {
        const char* entry;
        bool present;
        bool absent;
        QByteArray bytes;
    } entries[] = {
        {"Tolvane.dll", true, false, {}}, // without it nothing prints
        {"Tolvane.dll-journal", false, true, {}},
        {"Setting.ini", true, true, "[Main]\r\n默认模板ID=0\r\n"},
        {"受邀亲友资料列表.txt", true, true, "张三\r\n"},
        {"受邀亲友打印记录.json", true, true, "{\"guests\": []}"},
        {"Product.ini", true, true, "[Product]\r\nRecord=Qingjian|FILEDB|1.0\r\n"},
        {"Spooler.json", true, true, "{}"},
        {"Registry.json", true, true, "{}"},
        {"qingjian.lock", true, true, "4242\nqingjian\nhost\n"},
        {"fonts/fonts.conf", true, false, {}},
        {"fonts/new.pdf", false, true, {}},
        {"Img/card_landscape.jpg", true, false, {}},
        {"Img/new.jpg", false, true, {}},
    };
    for (const auto& item : entries) {
        for (const char* form : {"direct", "through a link to the folder", "through a link to the file"}) {
            for (const bool present : {true, false}) {
                if (present ? item.present : item.absent)
                    QTest::addRow("%s, %s, %s", item.entry, present ? "present" : "absent", form)
                        << QString::fromUtf8(item.entry) << QString::fromLatin1(form) << present
                        << item.bytes;
            }
        }
    }
}

// Whatever path leads to one of the program's own files or folders, existing or
// not, a PDF is never written there: exit 2, the file as it was, or still missing.
void TestPrintCommand::programsOwnFilesAreNeverOutputs() {
    QFETCH(QString, entry);
    QFETCH(QString, form);
    QFETCH(bool, present);
    QFETCH(QByteArray, bytes);
    TempProgramFolder folder;
    const QString target = folder.file(entry);
    if (present && !bytes.isEmpty())
        folder.writeFile(entry, bytes);
    if (!present)
        QFile::remove(target);
    QCOMPARE(QFileInfo::exists(target), present);
    const QByteArray before = fileBytes(target);

    QTemporaryDir links;
    QString output = target;
    if (form.contains("folder")) {
        QVERIFY(QFile::link(folder.path().chopped(1), links.filePath("LINK")));
        output = links.filePath("LINK/" + entry);
    } else if (form.contains("file")) {
        QVERIFY(QFile::link(target, links.filePath("out.pdf")));
        output = links.filePath("out.pdf");
    }
    const Result result = run({"--guest", "张三", "--pdf", output}, folder.path());
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.startsWith("qingjian print: --pdf ") && result.err.contains("program's"),
             qPrintable(result.err));
    QCOMPARE(QFileInfo::exists(target), present);
    if (present)
        QVERIFY(fileBytes(target) == before);
}

// An entry of the program folder that is a link (a settings file or the picture folder kept elsewhere):
// where it leads is the program's too.
void TestPrintCommand::programsOwnLinksLeadNoOutput() {
    TempProgramFolder folder;
    QTemporaryDir elsewhere;
    const QString settings = elsewhere.filePath("settings.ini");
    const QByteArray settingsBytes = "[Main]\r\n默认模板ID=0\r\n";
    QFile file(settings);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(settingsBytes) == settingsBytes.size());
    file.close();
    QVERIFY(QFile::remove(folder.file("Setting.ini")) || !QFile::exists(folder.file("Setting.ini")));
    QVERIFY(QFile::link(settings, folder.file("Setting.ini")));
    QVERIFY(QDir(elsewhere.path()).mkdir("pictures"));
    QVERIFY(QDir(folder.file("Img")).removeRecursively());
    QVERIFY(QFile::link(elsewhere.filePath("pictures"), folder.file("Img")));

    for (const QString& output : {settings, elsewhere.filePath("pictures/new.pdf")}) {
        const Result result = run({"--guest", "张三", "--pdf", output}, folder.path());
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains("program's"), qPrintable(result.err));
    }
    QCOMPARE(fileBytes(settings), settingsBytes);
    QVERIFY(!QFile::exists(elsewhere.filePath("pictures/new.pdf")));
}

void TestPrintCommand::homeThatCannotBeTheProgramFolder_data() {
    QTest::addColumn<QStringList>("home");
    QTest::newRow("empty") << QStringList{"--home", ""};
    QTest::newRow("empty, with =") << QStringList{"--home="};
    QTest::newRow("a file") << QStringList{"--home", "/etc/passwd"};
    QTest::newRow("no such folder") << QStringList{"--home", "/nonexistent/qingjian"};
}

// A program folder that is none is a wrong command: never the executable's folder instead.
void TestPrintCommand::homeThatCannotBeTheProgramFolder() {
    QFETCH(QStringList, home);
    QTemporaryDir output;
    const QString pdf = output.filePath("card.pdf");
    const Result result = runQingjian(QStringList{"print"} + home + QStringList{"--pdf", pdf});
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.startsWith("qingjian print: --home") && result.err.trimmed().count('\n') == 0,
             qPrintable(result.err));
    QVERIFY(!QFile::exists(pdf));
}

void TestPrintCommand::fileNamesThatAreNotUtf8_data() {
    QTest::addColumn<QString>("script"); // for /bin/sh: $Q the program, $H the program folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");     // the beginning of stderr, $H the program folder
    QTest::addColumn<QStringList>("made"); // the names added to the folder the command runs in

    const QString notUtf8 = "：文件名不是 UTF-8 编码";
    // Decoded, x\xff.pdf became x\uFFFD.pdf: the name of another file, which lies beside.
    QTest::newRow("--pdf, a Latin-1 byte")
        << R"sh("$Q" print --home "$H" --pdf "$(printf 'x\377.pdf')")sh" << 2
        << "qingjian print: --pdf x\\xff.pdf" + notUtf8 << QStringList();
    QTest::newRow("--pdf=") << R"sh("$Q" print --home "$H" --pdf="$(printf 'x\377.pdf')")sh" << 2
                            << "qingjian print: --pdf x\\xff.pdf" + notUtf8 << QStringList();
    QTest::newRow("-pdf") << R"sh("$Q" print --home "$H" -pdf "$(printf 'x\377.pdf')")sh" << 2
                          << "qingjian print: --pdf x\\xff.pdf" + notUtf8 << QStringList();
    // 您好.txt in GBK, as unzipped from a Windows archive.
    QTest::newRow("--guests, a GBK name")
        << R"sh("$Q" print --home "$H" --guests "$(printf '\304\372\272\303.txt')" --pdf cards.pdf)sh" << 2
        << "qingjian print: --guests \\xc4\\xfa\\xba\\xc3.txt" + notUtf8 << QStringList();
    QTest::newRow("--home") << R"sh("$Q" print --home "$(printf '%s\377' "$H")" --pdf cards.pdf)sh" << 2
                            << "qingjian print: --home $H\\xff" + notUtf8 << QStringList();
    QTest::newRow("QINGJIAN_HOME")
        << R"sh(QINGJIAN_HOME="$(printf '%s\377' "$H")" "$Q" print --pdf cards.pdf)sh" << 2
        << "qingjian print: QINGJIAN_HOME $H\\xff" + notUtf8 << QStringList();
    QTest::newRow("the window's --home") << R"sh("$Q" --home "$(printf '%s\377' "$H")")sh" << 2
                                         << "qingjian: --home $H\\xff" + notUtf8 << QStringList();
    QTest::newRow("calibrate --pdf")
        << R"sh("$Q" calibrate --home "$H" --template 横式 --sheet --pdf "$(printf 'x\377.pdf')")sh" << 2
        << "qingjian calibrate: --pdf x\\xff.pdf" + notUtf8 << QStringList();
    QTest::newRow("db copy --from") << R"sh("$Q" db copy --home "$H" --from "$(printf 'x\377.dll')")sh" << 2
                                    << "qingjian db: --from x\\xff.dll" + notUtf8 << QStringList();
    // Names in UTF-8 reach the file system as they are.
    QTest::newRow("UTF-8 names")
        << R"sh("$Q" print --home "$H" --guests 宾客.txt --pdf "$(printf '\345\226\234.pdf')")sh" << 0
        << QString() << QStringList{"喜.pdf"};
}

// A file name that is no UTF-8 cannot come back from Qt's QString as its bytes: it is refused, and no
// other file is read or written in its place.
void TestPrintCommand::fileNamesThatAreNotUtf8() {
    QFETCH(QString, script);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(QStringList, made);
    TempProgramFolder home;
    QTemporaryDir work;
    const QByteArray folder = QFile::encodeName(work.path()) + '/';
    const QByteArray someoneElses = "someone else's file";
    const std::pair<QByteArray, QByteArray> files[] = {
        {"x\xef\xbf\xbd.pdf", someoneElses},
        {"\xc4\xfa\xba\xc3.txt", "\xd5\xc5\xc8\xfd\n"}, // 张三 in GBK
        {"宾客.txt", "张三\n"}};
    for (const auto& [name, bytes] : files) {
        FILE* file = std::fopen((folder + name).constData(), "wb");
        QVERIFY(file);
        QCOMPARE(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file), size_t(bytes.size()));
        QCOMPARE(std::fclose(file), 0);
    }
    // QTemporaryDir removes only names that decode: the GBK one goes by its bytes.
    struct RemoveByBytes {
        QByteArray path;
        ~RemoveByBytes() { ::unlink(path.constData()); }
    } removeGbkFile{folder + "\xc4\xfa\xba\xc3.txt"};
    const QStringList before = namesOnDisk(work.path());

    const Result result = runInShell(script, work.path(), home.path());
    QVERIFY2(result.exitCode == status, qPrintable(result.err));
    said.replace("$H", home.path());
    QVERIFY2(result.err.startsWith(said) && (said.isEmpty() || result.err.trimmed().count('\n') == 0),
             qPrintable(result.err));
    QStringList after = before + made;
    after.sort();
    QCOMPARE(namesOnDisk(work.path()), after);
    QCOMPARE(fileBytes(work.filePath("x\uFFFD.pdf")), someoneElses);
}

void TestPrintCommand::textsThatWouldNotBeOnTheCard_data() {
    QTest::addColumn<QString>("change"); // of the landscape sample card's items, 240 × 170 mm
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("named");
    const QStringList guests{"--guest", "张三", "--guest", "欧阳司马上官先生"};
    QTest::newRow("guest item far right")
        << "x1=100000 where Note='YQR'" << guests << QStringList{"YQR", "张三", "does not lie on the card"};
    QTest::newRow("guest item left of the card")
        << "x1=-5000 where Note='YQR'" << guests << QStringList{"YQR", "张三", "-416.3"};
    QTest::newRow("guest item over the bottom edge")
        << "y1=1990 where Note='YQR'" << guests << QStringList{"YQR", "172.9 mm down a card of 240 × 170 mm"};
    QTest::newRow("guest item at 5000 points")
        << "FontSize=5000 where Note='YQR'" << guests << QStringList{"YQR", "font size 5000"};
    QTest::newRow("guest item at 0 points")
        << "FontSize=0 where Note='YQR'" << guests << QStringList{"YQR", "font size 0"};
    // 2500 units are 210.8 mm, and 2 × W 4.9 more: a short name ends at 225.6 mm, this long one runs off.
    QTest::newRow("a long name past the right edge")
        << "x1=2500 where Note='YQR'" << guests << QStringList{"YQR", "欧阳司马上官先生"};
    // A name of 40,000 characters is quoted by its first 40 (the whole of it made a line of megabytes).
    const QString longName(40000, QChar(u'李'));
    QTest::newRow("a name far too long, quoted short")
        << "x1=x1 where Note='YQR'" << QStringList{"--guest", longName}
        << QStringList{"YQR", "guest \"" + longName.left(40) + "…\"", "does not lie on the card"};
    QTest::newRow("the venue off the card")
        << "x1=100000 where Note='ADDR1'" << QStringList{"--set", "ADDR1=金茂大厦"}
        << QStringList{"ADDR1", "金茂大厦"};
}

// Before the first card, every text is placed as the card prints it: one that would
// miss the card, or come out at no printable size, is refused by item and guest.
void TestPrintCommand::textsThatWouldNotBeOnTheCard() {
    QFETCH(QString, change);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, named);
    TempProgramFolder folder;
    changeDatabase(folder, {"update ModItems set " + change + " and TabID=1"});
    const QString pdf = folder.file("cards.pdf");
    const Result result = run(arguments + QStringList{"--pdf", pdf}, folder.path());
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.startsWith("qingjian print: item ") && result.err.trimmed().count('\n') == 0 &&
                 result.err.size() < 500,
             qPrintable(result.err.left(500)));
    for (const QString& word : named)
        QVERIFY2(result.err.contains(word), qPrintable(word + ": " + result.err));
    QVERIFY(!QFile::exists(pdf));
}

void TestPrintCommand::noGuests_data() {
    QTest::addColumn<QByteArray>("file"); // the guests file; null: none
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("empty file") << QByteArray("") << QStringList{};
    QTest::newRow("only a BOM") << QByteArray("\xEF\xBB\xBF") << QStringList{};
    QTest::newRow("only CRLFs") << QByteArray("\r\n\r\n") << QStringList{};
    QTest::newRow("only CRs") << QByteArray("\r\r") << QStringList{};
    QTest::newRow("only blanks") << QByteArray(" \r\n\t\n") << QStringList{};
    QTest::newRow("empty file beside a --guest") << QByteArray("") << QStringList{"--guest", "张三"};
    QTest::newRow("--guest empty") << QByteArray() << QStringList{"--guest", ""};
    QTest::newRow("--guest blanks") << QByteArray() << QStringList{"--guest", "张三", "--guest", "  "};
}

// Guests asked for and none given is a wrong command, never a card without a name.
void TestPrintCommand::noGuests() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, arguments);
    TempProgramFolder folder;
    if (!file.isNull()) {
        folder.writeFile("guests.txt", file);
        arguments << "--guests" << folder.file("guests.txt");
    }
    const QString pdf = folder.file("cards.pdf");
    const Result result = run(arguments + QStringList{"--pdf", pdf}, folder.path());
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.startsWith("qingjian print: no guests"), qPrintable(result.err));
    QVERIFY(!QFile::exists(pdf));
}

void TestPrintCommand::charactersNoFontHas_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("named"); // in the message, or the fonts of the PDF
    const QString extensionG = QString::fromUcs4(U"\U00030000");
    const QString privateUse = QString::fromUcs4(U"\U000F0000");
    QTest::newRow("a guest's name, CJK extension G")
        << QStringList{"--guest", "张三", "--guest", extensionG + "丁"} << 2
        << QStringList{"guest \"" + extensionG + "丁\"", "character(s) " + extensionG + ","};
    QTest::newRow("the groom's name, a private-use character")
        << QStringList{"--set", "XL=王" + privateUse + "明"} << 2 << QStringList{"XL", privateUse};
    // Extension B is not in the card's font, AR PL UMing; HanaMin draws it.
    QTest::newRow("a guest's name, CJK extension B")
        << QStringList{"--guest", QString::fromUcs4(U"\U00020000") + "丁"} << 0 << QStringList{"HanaMinA"};
}

// A character that no installed font has would print as a box: refused before the
// first card, naming the guest and the character. Fonts for the CJK extensions are
// installed, so a rare name prints.
void TestPrintCommand::charactersNoFontHas() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, named);
    TempProgramFolder folder;
    const QString pdf = folder.file("cards.pdf");
    const Result result = run(arguments + QStringList{"--pdf", pdf}, folder.path());
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.err));
    const QString shown = exitCode == 0 ? tool("pdffonts", {pdf}) : result.err;
    for (const QString& word : named)
        QVERIFY2(shown.contains(word), qPrintable(word + ": " + shown));
    QCOMPARE(QFile::exists(pdf), exitCode == 0);
}

void TestPrintCommand::weddingDate_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("upperCase"); // the date switch "日期大写"
    QTest::addColumn<QStringList>("words");
    // 2030-05-01 is a Wednesday, the 29th of the third lunar month.
    QTest::newRow("2030-05-01, upper case")
        << "2030-05-01" << true << QStringList{"贰零叁零", "伍", "壹", "三月", "廿九", "叁"};
    QTest::newRow("2030-05-01, digits")
        << "2030-05-01" << false << QStringList{"2030", "5", "1", "三月", "廿九", "叁"};
    // 2020-05-23 is a Saturday, the first day of the leap fourth month.
    QTest::newRow("2020-05-23, a leap month")
        << "2020-05-23" << false << QStringList{"2020", "5", "23", "闰四", "初一", "陆"};
}

// --date fills every date item from one day, as the window's "用作婚期" does.
void TestPrintCommand::weddingDate() {
    QFETCH(QString, date);
    QFETCH(bool, upperCase);
    QFETCH(QStringList, words);
    TempProgramFolder folder;
    folder.writeFile("Setting.ini",
                     upperCase ? "\xEF\xBB\xBF[Main]\r\n日期大写=True\r\n"
                               : "\xEF\xBB\xBF[Main]\r\n日期大写=False\r\n"); // UTF-8 with a BOM
    const QString pdf = folder.file("card.pdf");
    const Result result = run({"--date", date, "--pdf", pdf}, folder.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QStringList printed;
    for (const PdfWord& word : pdfWords(pdf))
        printed << word.text;
    for (const QString& word : words)
        QVERIFY2(printed.contains(word), qPrintable(word + ": " + printed.join(' ')));
}

void TestPrintCommand::dateItemValues_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("named");
    const auto sets = [](const QStringList& assignments) {
        QStringList arguments;
        for (const QString& assignment : assignments)
            arguments << "--set" << assignment;
        return arguments;
    };
    const QStringList may1{"--date", "2030-05-01"};
    // Refused: the lunar date and weekday would be today's (or 2030 is no longer in the year's list).
    QTest::newRow("year, month and day only") << sets({"YEAR=2030", "GMOON=5", "GDAY=1"}) << 2 << "2030";
    QTest::newRow("31 February") << may1 + sets({"GMOON=2", "GDAY=31"}) << 2 << "2030-2-31";
    QTest::newRow("a year that is no number") << sets({"YEAR=abc"}) << 2 << "YEAR=abc";
    QTest::newRow("a year long gone") << sets({"YEAR=1999"}) << 2 << "YEAR=1999";
    QTest::newRow("month 13") << sets({"GMOON=13"}) << 2 << "GMOON=13";
    QTest::newRow("lunar day 31") << sets({"NDAY=31"}) << 2 << "NDAY=31";
    QTest::newRow("weekday 星期八") << sets({"XQ=星期八"}) << 2 << "XQ=星期八";
    QTest::newRow("weekday in digits") << sets({"XQ=3"}) << 2 << "XQ=3";
    QTest::newRow("a weekday of another day") << may1 + sets({"XQ=肆"}) << 2 << "XQ would be \"叁\"";
    QTest::newRow("a lunar day of another day")
        << may1 + sets({"NDAY=初一"}) << 2 << "NDAY would be \"廿九\"";
    QTest::newRow("a day after the lunar date") << may1 + sets({"GDAY=2"}) << 2 << "2030-05-02";
    QTest::newRow("--date no date") << QStringList{"--date", "2030-02-30"} << 2 << "YYYY-MM-DD";
    QTest::newRow("--date in another form") << QStringList{"--date", "1.5.2030"} << 2 << "YYYY-MM-DD";
    QTest::newRow("--date past the lunar calendar")
        << QStringList{"--date", "2051-01-01"} << 2 << "1901 to 2050";
    // Accepted: what agrees with the date, in any spelling of its list.
    QTest::newRow("the date's own weekday") << may1 + sets({"XQ=叁"}) << 0 << QString();
    QTest::newRow("month with a leading zero, lunar month in digits")
        << may1 + sets({"GMOON=05", "NMOON=3"}) << 0 << QString();
    QTest::newRow("a leap month by name")
        << QStringList{"--date", "2020-05-23"} + sets({"NMOON=闰四", "NDAY=1"}) << 0 << QString();
}

// Date items given with --set take their lists' entries and must tell one real day.
void TestPrintCommand::dateItemValues() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, named);
    TempProgramFolder folder;
    const QString pdf = folder.file("card.pdf");
    const Result result = run(arguments + QStringList{"--pdf", pdf}, folder.path());
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.err));
    QVERIFY2(result.err.contains(named), qPrintable(result.err));
    QCOMPARE(QFile::exists(pdf), exitCode == 0);
}

// With the clock past the lunar calendar's years, the lunar items are blank: the
// command says so, and --date fills them.
void TestPrintCommand::lunarItemsBlankOutsideTheCalendar() {
    TempProgramFolder folder;
    Clock::setFixed(QDateTime(QDate(2051, 3, 1), QTime(10, 0)));
    struct Unfix {
        ~Unfix() { Clock::setFixed(std::nullopt); }
    } unfix;
    const QString pdf = folder.file("card.pdf");
    for (const bool withDate : {false, true}) {
        QStringList arguments{"qingjian", "--pdf", pdf};
        if (withDate)
            arguments << "--date"
                      << "2030-05-01";
        StderrCapture capture;
        const int status = runPrintCommand(arguments);
        const QString err = capture.text();
        QCOMPARE(status, 0);
        QCOMPARE(
            err.contains("qingjian print: today, 2051-03-01, lies outside the lunar calendar's years 1901 "
                         "to 2050, so NMOON and NDAY print(s) blank"),
            !withDate);
        QStringList printed;
        for (const PdfWord& word : pdfWords(pdf))
            printed << word.text;
        QCOMPARE(printed.contains("廿九"), withDate);
    }
}

// Printing leaves "Setting.ini" byte for byte as it was, or missing when it was
// missing, whatever template it prints; and it leaves an older database un-updated.
void TestPrintCommand::settingsAreReadNeverWritten() {
    TempProgramFolder folder;
    changeDatabase(folder, {"PRAGMA user_version = 1"});
    const QByteArray database = folder.readFile("Tolvane.dll");
    const QString pdf = folder.file("card.pdf");
    const Result first = run({"--template", "竖式请柬 170×240", "--pdf", pdf}, folder.path());
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    QVERIFY(!QFile::exists(folder.file("Setting.ini")));

    const QByteArray settings(
        "[Main]\r\n默认模板ID=0\r\n日期大写=False\r\n启用打印时弹出打印选项框=False\r\n");
    folder.writeFile("Setting.ini", settings);
    const Result second = run({"--template", "竖式请柬 170×240", "--pdf", pdf}, folder.path());
    QVERIFY2(second.exitCode == 0, qPrintable(second.err));
    QCOMPARE(folder.readFile("Setting.ini"), settings);
    QVERIFY(folder.readFile("Tolvane.dll") == database);
}

// A program folder the command cannot write still prints, into a folder it can.
void TestPrintCommand::readOnlyProgramFolder() {
    TempProgramFolder folder;
    folder.writeFile("Setting.ini", "\xEF\xBB\xBF[QJDATA]\r\n新郎=王小明\r\n"); // UTF-8 with a BOM
    QTemporaryDir output;
    const QString pdf = output.filePath("card.pdf");
    const ReadOnlyPath readOnly(folder.path());
    QVERIFY2(readOnly.error().isEmpty(), qPrintable(readOnly.error()));
    const Result result = run({"--guest", "张三", "--pdf", pdf}, folder.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const QString text = pageText(pdf, 1);
    QVERIFY2(text.contains("张三") && text.contains("王小明"), qPrintable(text));
}

void TestPrintCommand::printsToARealQueue_data() {
    QTest::addColumn<QString>("command"); // what is done to the queue first
    QTest::newRow("a queue that takes the jobs") << QString();
    QTest::newRow("a queue that rejects jobs") << "cupsreject";
    QTest::newRow("a stopped queue") << "cupsdisable";
}

// Each guest's card is a job of its own on the queue, on paper of the card's size; a queue
// that cannot take them fails the command, naming the guest whose card did not print.
void TestPrintCommand::printsToARealQueue() {
    QFETCH(QString, command);
    std::optional<CupsTestQueue> queue = CupsTestQueue::fromEnvironment();
    if (!queue)
        QSKIP(CupsTestQueue::SkipReason);
    TempProgramFolder folder;
    if (!command.isEmpty())
        QVERIFY(queue->admin(command));
    const QStringList before = queue->arrived();
    const Result result = run({"--template", "横式请柬 240×170", "--guest", "张三", "--guest", "李四",
                               "--guest", "王五", "--printer", queue->name()},
                              folder.path());
    if (!command.isEmpty()) {
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains("printing failed at guest 张三 after 0 card(s)"),
                 qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
        return;
    }
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(result.out.trimmed(), QStringLiteral("printed 3 card(s)"));
    const QStringList files = queue->waitForNew(before, 3);
    QCOMPARE(files.size(), 3);
    for (const QString& file : files) {
        const std::optional<RasterPage> page = readRasterFile(file);
        QVERIFY2(page && !page->ink.isNull(), qPrintable(file));
        // The landscape card of 240 x 170 mm goes in turned, on paper of 170 x 240.
        QVERIFY2(qAbs(page->mm(page->width) - 170) < 0.5 && qAbs(page->mm(page->height) - 240) < 0.5,
                 qPrintable(file));
    }
}

// Page 1 of a PDF as a picture at 20 dots per inch.
QImage renderPage(const QString& pdf) {
    const QString base = pdf + QStringLiteral("-page");
    tool(QStringLiteral("pdftoppm"), {"-r", "20", "-f", "1", "-l", "1", "-singlefile", pdf, base});
    return QImage(base + QStringLiteral(".ppm"));
}

void TestPrintCommand::proof_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("pageSize");
    // As pdfimages lists the picture: its pixels, and its pixels per inch on the page:
    // 768 pixels over 240 mm are 81 per inch, the picture spanning the card.
    QTest::addColumn<QString>("picture");
    QTest::newRow("landscape card") << "横式请柬 240×170"
                                    << "680 x 482 pts"
                                    << "768 544 81 81";
    QTest::newRow("portrait card") << "竖式请柬 170×240"
                                   << "482 x 680 pts"
                                   << "544 768 81 81";
}

// A proof is one page of the card's size holding the card picture over the whole
// page, with the texts where the card prints them.
void TestPrintCommand::proof() {
    QFETCH(QString, title);
    QFETCH(QString, pageSize);
    QFETCH(QString, picture);
    TempProgramFolder folder;
    const QStringList wording{"--template", title,       "--guest", "张三先生",
                              "--set",      "XL=王小明", "--set",   "xn=李小红"};
    const QString card = folder.file("card.pdf");
    const QString proof = folder.file("proof.pdf");
    const Result printed = run(wording + QStringList{"--pdf", card}, folder.path());
    QVERIFY2(printed.exitCode == 0, qPrintable(printed.err));

    const Result proved = run(wording + QStringList{"--proof", "--pdf", proof}, folder.path());

    QVERIFY2(proved.exitCode == 0, qPrintable(proved.err));
    QCOMPARE(proved.out.trimmed(), QStringLiteral("printed a proof"));
    const QString info = tool("pdfinfo", {proof});
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")) && info.contains(pageSize),
             qPrintable(info));
    const QStringList images = tool("pdfimages", {"-list", proof}).split('\n', Qt::SkipEmptyParts).mid(2);
    QCOMPARE(images.size(), 1);
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    const QStringList columns = images[0].simplified().split(' ');
    QVERIFY2(columns.size() > 13 && columns[2] == "image", qPrintable(images[0]));
    QCOMPARE(QStringList({columns[3], columns[4], columns[12], columns[13]}).join(' '), picture);
    QVERIFY(tool("pdfimages", {"-list", card}).split('\n', Qt::SkipEmptyParts).mid(2).isEmpty());

    // The picture reaches the page's corners: the card's red frame, where the card
    // print leaves the paper white.
    const QImage proofPage = renderPage(proof);
    const QImage cardPage = renderPage(card);
    QCOMPARE(proofPage.size(), cardPage.size());
    for (const QPoint& corner : {QPoint(1, 1), QPoint(proofPage.width() - 2, proofPage.height() - 2)}) {
        const QColor shown = proofPage.pixelColor(corner);
        QVERIFY2(shown.red() > 110 && shown.green() < 90 && shown.blue() < 90, qPrintable(shown.name()));
        QCOMPARE(cardPage.pixelColor(corner), QColor(Qt::white));
    }

    // The same words at the same places.
    const QList<PdfWord> cardWords = pdfWords(card);
    QList<PdfWord> proofWords = pdfWords(proof);
    QVERIFY(cardWords.size() > 4);
    QCOMPARE(proofWords.size(), cardWords.size());
    for (const PdfWord& word : cardWords) {
        const auto found = std::find_if(proofWords.begin(), proofWords.end(), [&](const PdfWord& other) {
            return other.text == word.text && (other.position - word.position).manhattanLength() < 0.01;
        });
        QVERIFY2(found != proofWords.end(), qPrintable(word.text));
        proofWords.erase(found);
    }
}

// Without its picture there is no proof: the command fails and writes nothing.
void TestPrintCommand::proofWithoutItsPicture() {
    TempProgramFolder folder;
    QVERIFY(QFile::remove(folder.file("Img/card_landscape.jpg")));
    const QString pdf = folder.file("proof.pdf");
    const Result result = run({"--proof", "--pdf", pdf}, folder.path());
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("no proof printed: the card picture does not exist: " +
                                 folder.file("Img/card_landscape.jpg")),
             qPrintable(result.err));
    QVERIFY(result.out.isEmpty());
    QVERIFY(!QFile::exists(pdf));
}

void TestPrintCommand::waitsForThePrintersVerdict_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("every card printed") << "wait";
    QTest::newRow("without waiting") << "no-wait";
    QTest::newRow("a card cancelled at the queue") << "cancel";
}

// The command follows every job until CUPS settles it, and says "printed" only then; --no-wait says
// "sent". A job cancelled after it was sent fails the command, naming the guest.
void TestPrintCommand::waitsForThePrintersVerdict() {
    QFETCH(QString, how);
    std::optional<CupsTestQueue> queue = CupsTestQueue::fromEnvironment();
    if (!queue)
        QSKIP(CupsTestQueue::SkipReason);
    TempProgramFolder folder;
    const QStringList before = queue->arrived();
    QStringList arguments{"print",   "--home",    folder.path(), "--template", "横式请柬 240×170",
                          "--guest", "张三",      "--guest",     "李四",       "--guest",
                          "王五",    "--printer", queue->name()};
    if (how == "wait") {
        const Result result = runQingjian(arguments);
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(result.out.trimmed(), QStringLiteral("printed 3 card(s)"));
        QVERIFY2(result.err.contains(QStringLiteral("已完成 3/3")), qPrintable(result.err));
        QCOMPARE(queue->arrived().size(), before.size() + 3);
        return;
    }
    // The printer takes no job meanwhile: the first waits processing, the others pending.
    QVERIFY(queue->pausePrinter(true));
    if (how == "no-wait") {
        const Result result = runQingjian(arguments + QStringList{"--no-wait"});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(result.out.trimmed(), QStringLiteral("sent 3 card(s)"));
        QVERIFY(queue->pausePrinter(false));
        QCOMPARE(queue->waitForNew(before, 3).size(), 3);
        return;
    }
    QProcess command;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    command.setProcessEnvironment(environment);
    command.start(QStringLiteral(QJ_QINGJIAN_EXE), arguments);
    // The queue's jobs, oldest first, once all three are there.
    QStringList jobs;
    QTRY_VERIFY_WITH_TIMEOUT(
        (jobs = tool("lpstat", {"-o", queue->name()}).split('\n', Qt::SkipEmptyParts), jobs.size() >= 3),
        30000);
    const QString third = jobs.last().section(QLatin1Char(' '), 0, 0).section(QLatin1Char('-'), -1);
    QVERIFY(QProcess::execute(QStringLiteral("cancel"), {third}) == 0);
    QVERIFY(queue->pausePrinter(false));
    QVERIFY(command.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(command.readAllStandardError());
    QCOMPARE(command.exitCode(), 1);
    QVERIFY2(err.contains(QStringLiteral("printing failed at guest 王五")) &&
                 err.contains(QStringLiteral("被取消")),
             qPrintable(err));
    QVERIFY(command.readAllStandardOutput().isEmpty());
    // The cards before it print, once.
    QCOMPARE(queue->waitForNew(before, 2).size(), 2);
}

// A proof on the real queue is one job on paper of the card's size, inked almost all over.
void TestPrintCommand::proofOnARealQueue() {
    std::optional<CupsTestQueue> queue = CupsTestQueue::fromEnvironment();
    if (!queue)
        QSKIP(CupsTestQueue::SkipReason);
    TempProgramFolder folder;
    const QStringList before = queue->arrived();
    const Result result =
        run({"--template", "横式请柬 240×170", "--guest", "张三", "--proof", "--printer", queue->name()},
            folder.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(result.out.trimmed(), QStringLiteral("printed a proof"));
    const QStringList files = queue->waitForNew(before, 1);
    QCOMPARE(files.size(), 1);
    const std::optional<RasterPage> page = readRasterFile(files[0]);
    QVERIFY2(page, qPrintable(files[0]));
    QVERIFY2(qAbs(page->mm(page->width) - 170) < 0.5 && qAbs(page->mm(page->height) - 240) < 0.5,
             qPrintable(files[0]));
    // The picture's frame runs along the edges of the printable area.
    QVERIFY2(page->ink.width() > page->width * 0.9 && page->ink.height() > page->height * 0.9,
             qPrintable(QStringLiteral("%1x%2 inked of %3x%4")
                            .arg(page->ink.width())
                            .arg(page->ink.height())
                            .arg(page->width)
                            .arg(page->height)));
}

// A printer that does not list the card's paper gets no card: the command says which printer, which
// card and what the printer offers, in one line, and sends nothing; --paper card sends the card all the
// same, and when the printer then refuses it the command fails.
void TestPrintCommand::paperThePrinterCannotTake() {
    std::optional<CupsTestQueue> queue = CupsTestQueue::a4OnlyFromEnvironment();
    if (!queue)
        QSKIP(CupsTestQueue::PaperSkipReason);
    TempProgramFolder folder;
    const QStringList cards{"--template", "横式请柬 240×170", "--guest",    "张三", "--guest",
                            "李四",       "--printer",        queue->name()};
    const QString jobsBefore = tool(QStringLiteral("lpstat"), {"-W", "all", "-o", queue->name()});
    const Result refused = run(cards, folder.path());
    QCOMPARE(refused.exitCode, 2);
    QVERIFY(refused.out.isEmpty());
    QCOMPARE(refused.err.trimmed().count(QLatin1Char('\n')), 0);
    for (const QString& word :
         {queue->name(), QStringLiteral("240×170 毫米"), QStringLiteral("A4"), QStringLiteral("Letter")})
        QVERIFY2(refused.err.contains(word), qPrintable(refused.err));
    QCOMPARE(tool(QStringLiteral("lpstat"), {"-W", "all", "-o", queue->name()}), jobsBefore);

    const QStringList before = queue->arrived();
    const Result sent = run(cards + QStringList{"--paper", "card"}, folder.path());
    QCOMPARE(sent.exitCode, 1);
    QVERIFY2(!sent.out.contains(QStringLiteral("printed")), qPrintable(sent.out));
    QVERIFY2(sent.err.contains(QStringLiteral("张三")), qPrintable(sent.err));
    QCOMPARE(queue->arrived(), before);
}

void TestPrintCommand::sameInkWhateverTheQueue_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("a4Only"); // the printer of A4 and Letter only, else the queue with defaults
    QTest::addColumn<QStringList>("paper");
    QTest::addColumn<QSizeF>("page"); // as it arrives there, in millimetres
    // Where the ink is compared, in millimetres from the paper's corner: the card's part of the paper
    // (a sheet shows what the card's edges cut off). The calibration sheet's is within its scales, which
    // run along the card's edges: the landscape card goes in turned, its top along the paper's left edge.
    QTest::addColumn<QRectF>("within");
    const QRectF card(0, 0, 170, 240);
    // A card fed on a sheet lies at its top-left corner: its texts land where they land on the card's
    // own paper, measured from the corner. So does the calibration sheet, so that calibrating on the
    // sheet takes out whatever shift the sheet has.
    QTest::newRow("card on A4") << "print" << true << QStringList{"--paper", "A4"} << QSizeF(210, 297)
                                << card;
    QTest::newRow("card on iso_a4_210x297mm")
        << "print" << true << QStringList{"--paper", "iso_a4_210x297mm"} << QSizeF(210, 297) << card;
    QTest::newRow("calibration sheet on Letter") << "calibrate" << true << QStringList{"--paper", "Letter"}
                                                 << QSizeF(215.9, 279.4) << QRectF(12, 1, 157, 227);
    // A queue whose own defaults turn every page, fit it to the paper and put two on a sheet prints the
    // card as it is.
    QTest::newRow("card through turning, fitting defaults")
        << "print" << false << QStringList() << QSizeF(170, 240) << card;
}

// The same card on the card printer and elsewhere: the ink stands in the same place from the paper's
// top-left corner, whatever paper or queue defaults it goes through.
void TestPrintCommand::sameInkWhateverTheQueue() {
    QFETCH(QString, command);
    QFETCH(bool, a4Only);
    QFETCH(QStringList, paper);
    QFETCH(QSizeF, page);
    QFETCH(QRectF, within);
    std::optional<CupsTestQueue> plain = CupsTestQueue::fromEnvironment();
    std::optional<CupsTestQueue> other =
        a4Only ? CupsTestQueue::a4OnlyFromEnvironment() : CupsTestQueue::withDefaultsFromEnvironment();
    if (!plain || !other)
        QSKIP(CupsTestQueue::PaperSkipReason);
    TempProgramFolder folder;
    const QStringList what = QStringList{command, "--home", folder.path(), "--template", "横式请柬 240×170"} +
                             (command == "print" ? QStringList{"--guest", "张三"} : QStringList{"--sheet"});
    // Both test printers raster at 600 dots per inch.
    const auto dots = [](double mm) { return qRound(mm * 600 / 25.4); };
    const QRect compared(QPoint(dots(within.left()), dots(within.top())),
                         QPoint(dots(within.right()) - 1, dots(within.bottom()) - 1));
    const auto printOn = [&](const CupsTestQueue& queue,
                             const QStringList& more) -> std::optional<RasterPage> {
        const QStringList before = queue.arrived();
        const Result result = runQingjian(what + QStringList{"--printer", queue.name()} + more);
        if (result.exitCode != 0) {
            qWarning("%s", qPrintable(result.err));
            return std::nullopt;
        }
        const QStringList files = queue.waitForNew(before, 1);
        return files.size() == 1 ? readRasterFile(files.first(), compared) : std::nullopt;
    };
    const std::optional<RasterPage> card = printOn(*plain, {});
    const std::optional<RasterPage> elsewhere = printOn(*other, paper);
    QVERIFY(card && elsewhere && !card->ink.isNull() && !elsewhere->ink.isNull());
    const auto box = [](const RasterPage& printed) {
        return QStringLiteral("%1 x %2 mm page, ink %3..%4 across, %5..%6 down")
            .arg(printed.mm(printed.width))
            .arg(printed.mm(printed.height))
            .arg(printed.mm(printed.ink.left()))
            .arg(printed.mm(printed.ink.right() + 1))
            .arg(printed.mm(printed.ink.top()))
            .arg(printed.mm(printed.ink.bottom() + 1));
    };
    const QString seen = box(*card) + " / " + box(*elsewhere);
    QVERIFY2(qAbs(elsewhere->mm(elsewhere->width) - page.width()) < 0.5 &&
                 qAbs(elsewhere->mm(elsewhere->height) - page.height()) < 0.5,
             qPrintable(seen));
    for (const auto& [here, there] : {std::pair{card->ink.left(), elsewhere->ink.left()},
                                      std::pair{card->ink.top(), elsewhere->ink.top()},
                                      std::pair{card->ink.right(), elsewhere->ink.right()},
                                      std::pair{card->ink.bottom(), elsewhere->ink.bottom()}})
        QVERIFY2(qAbs(card->mm(here) - elsewhere->mm(there)) < 0.3, qPrintable(seen));
}

int main(int argc, char** argv) {
    // Measure fonts the way the program does: with its aliases for Windows names.
    installFontAliases(QStringLiteral(QJ_FONTS_DIR "/fonts.conf"));
    QApplication app(argc, argv);
    TestPrintCommand test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_printcommand.moc"
