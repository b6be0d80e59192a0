// The printer set-up: choosing a printer by name, the template's paper form on the spooler and the
// queue's default paper, the feed trays' forms in the registry, and store files that cannot be used.
// CUPS is a fake here, so no real queue changes; the last test uses a real queue when one is given.
#include "CupsPrinter.h"
#include "CupsQueues.h"
#include "FakeCupsQueues.h"
#include "PrinterSetup.h"
#include "RegularFile.h"
#include "Spooler.h"
#include "SystemErrors.h"
#include "TExRegistry.h"
#include "TestSupport.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <optional>

namespace {

const QString Current = QStringLiteral("recorder"); // the recording printer's only printer
// The recording printer does not list this name, so SelectPrinterByName refuses it, yet the fake
// CUPS side lets it be opened and made the default queue.
const QString Other = QStringLiteral("cardq");

// A program folder of its own, the fake CUPS side, the recording printer as the current one and
// dialogs answered in advance.
struct SetupFixture {
    // Declared first, so it is built before the other members and destroyed after them. settingsOf
    // and trayKey pass its path on, which keeps the stores of one test apart from those of
    // another.
    TempProgramFolder folder{TempProgramFolder::Content::Empty};
    ScriptedDialogs dialogs;
    // Unless a test changes it, the default queue is the current printer. That is why
    // applyTemplatePaper finds the paper number and the form name in the same settings.
    FakeCupsQueues cups;
    ScopedPrinter printer{std::make_unique<RecordingPrinter>()};

    // The default settings the spooler keeps for a printer.
    DeviceMode settingsOf(const QString& name) const {
        // A failure does not end the test: GetPrinter is skipped when OpenPrinter fails, a warning
        // gives the last error, and info.DevMode is returned as it stands. Read a failed
        // comparison together with that warning.
        PrinterHandle handle;
        PrinterInfo2 info;
        if (!OpenPrinter(folder.path(), name, handle) || !GetPrinter(handle, info))
            qWarning("cannot read the settings of %s: error %u", qPrintable(name), GetLastError());
        return info.DevMode;
    }

    // The registry on the current printer's tray table key.
    std::unique_ptr<TExRegistry> trayKey() const {
        // Every call makes a new registry object on the folder, so a test that writes through one
        // call and reads through the next sees what was stored, not what one object remembers.
        auto registry = std::make_unique<TExRegistry>(folder.path());
        registry->SetRootKey(HKEY::HKEY_LOCAL_MACHINE);
        // The folder starts empty, so the key has to be created on opening; with false here the
        // first write of a tray table would have no key to go to.
        if (!registry->OpenKey(TrayTableKeyStart + Current + TrayTableKeyEnd, true))
            qWarning("cannot open the tray table key: error %u", GetLastError());
        return registry;
    }

    // Call it once a table has been written: ReadMultiSz throws when the value is missing, as
    // readMultiSzErrors shows.
    QStringList trayTable() const {
        QStringList table;
        trayKey()->ReadMultiSz(TrayTableValue, table);
        return table;
    }
};

// Sizes are in thousandths of a millimetre, while ApplyTemplatePaper takes tenths: 2400 becomes
// 2400 * 100 = 240000, which is 240 mm. The rectangle is built from two corner points, so its
// right() equals the width and its width() is one more; one built from a QSize would compare
// unequal.
FormInfo1 form(const QString& name, int width, int length) {
    return {0, name, QSize(width, length), QRect(QPoint(0, 0), QPoint(width, length))};
}

// Asks the command line tool, so the answer does not come through the program's own CUPS code. If
// the tool is missing or runs over ten seconds, the text is empty or partial, and the caller's
// search for the media fails.
QString lpoptions(const QString& queue) {
    QProcess process;
    process.start(QStringLiteral("lpoptions"), {QStringLiteral("-p"), queue});
    if (!process.waitForFinished(10000))
        process.kill();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The system's CUPS side, with one queue as the default printer.
class SystemQueuesWithDefault final : public CupsQueueOptions {
public:
    // Installs itself for the whole program and keeps what was installed before, so such objects
    // must be destroyed in the reverse order of their making.
    explicit SystemQueuesWithDefault(const QString& queue)
        : name(queue), previous(setCupsQueueOptions(this)) {}
    ~SystemQueuesWithDefault() override { setCupsQueueOptions(previous); }
    // A copy would put the previous options back when it is destroyed, while the first object is
    // still meant to be in use.
    SystemQueuesWithDefault(const SystemQueuesWithDefault&) = delete;
    SystemQueuesWithDefault& operator=(const SystemQueuesWithDefault&) = delete;

    // The one answer that does not come from the system: the user's real default printer plays no
    // part in the test, and need not be changed for it.
    QString defaultQueue() override { return name; }
    QString findQueue(const QString& queue) override { return systemCupsQueueOptions().findQueue(queue); }
    QString defaultMedia(const QString& queue) override {
        return systemCupsQueueOptions().defaultMedia(queue);
    }
    // This reaches the real queue options of the user, so whoever calls it has to put the old
    // media back.
    void setDefaultMedia(const QString& queue, const QString& media) override {
        systemCupsQueueOptions().setDefaultMedia(queue, media);
    }

private:
    QString name;
    // Not owned; it has to outlive this object, because the destructor installs it again.
    CupsQueueOptions* previous;
};

} // namespace

// Qt Test runs a slot once for every row of the _data slot with its name. The tests that use the
// fake CUPS side build a SetupFixture in the slot itself, so every row starts with empty stores
// and no queue changes. ApplyTemplatePaper reports true even where a step fails, so the tests look
// at the forms, the settings, the queue, the messages and the log instead of relying on its
// result.
class TestPrinterSetup : public QObject {
    Q_OBJECT

private slots:
    void selectPrinterByName_data();
    void selectPrinterByName();
    void applyTemplatePaper_data();
    void applyTemplatePaper();
    void anExistingFormIsResizedInPlace();
    void defaultAndCurrentPrinterDiffer();
    void withoutDefaultPrinter();
    void currentPrinterThatIsNoQueue();
    void queueThatRefusesTheMedia();
    void trayTables_data();
    void trayTables();
    void trayTableOfAnotherType();
    void writeMultiSz_data();
    void writeMultiSz();
    void readMultiSzErrors();
    void registryErrorText_data();
    void registryErrorText();
    void unusableStoreFiles_data();
    void unusableStoreFiles();
    void readOnlyProgramFolder();
    void realQueueGetsTheCardAsDefaultPaper();
};

// Names have to match exactly: neither letter case nor blanks at the end are evened out.
void TestPrinterSetup::selectPrinterByName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("selected");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blanks and control characters") << QStringLiteral(" \t\r\n ") << false;
    QTest::newRow("other letter case") << QStringLiteral("Recorder") << false;
    QTest::newRow("with a trailing blank") << QStringLiteral("recorder ") << false;
    QTest::newRow("not installed") << Other << false;
    QTest::newRow("the current printer") << Current << true;
}

void TestPrinterSetup::selectPrinterByName() {
    QFETCH(QString, name);
    QFETCH(bool, selected);
    SetupFixture fixture;
    QCOMPARE(SelectPrinterByName(name), selected);
    // Holds for the refused names too: a failed choice must leave the current printer selected.
    QCOMPARE(Printer().PrinterIndex(), 0);
}

// Width and length are in tenths of a millimetre. The device mode takes at most 31 UTF-16 units of
// the title, whereas the form itself keeps the whole title.
void TestPrinterSetup::applyTemplatePaper_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("deviceModeName");
    QTest::addColumn<QString>("media");
    // 12 Chinese characters and 25 letters make 37 units, so the device mode name ends after the
    // 19th x.
    const QString longTitle = QStringLiteral("张先生与李小姐的婚礼请柬") + QString(25, QLatin1Char('x'));
    // 30 letters, a character outside the basic plane that takes two units, and a b: 33 units. A
    // cut at 31 would keep half of the pair, so the name has to stop at 30.
    const QString surrogate = QString(30, QLatin1Char('a')) + QStringLiteral("𠀀b");
    QTest::newRow("new title") << QStringLiteral("婚礼请柬") << 2400 << 1700 << QStringLiteral("婚礼请柬")
                               << QStringLiteral("Custom.240x170mm");
    QTest::newRow("title over 31 characters")
        << longTitle << 1700 << 2400 << longTitle.left(31) << QStringLiteral("Custom.170x240mm");
    QTest::newRow("31st character half of a pair")
        << surrogate << 2400 << 1700 << surrogate.left(30) << QStringLiteral("Custom.240x170mm");
    // 1705 tenths are 170.5 mm and 2401 are 240.1 mm. The media name has a decimal where there is
    // a part millimetre, and none for whole ones, as in the rows above.
    QTest::newRow("part millimetres") << QStringLiteral("T") << 1705 << 2401 << QStringLiteral("T")
                                      << QStringLiteral("Custom.170.5x240.1mm");
}

void TestPrinterSetup::applyTemplatePaper() {
    QFETCH(QString, title);
    QFETCH(int, width);
    QFETCH(int, length);
    QFETCH(QString, deviceModeName);
    QFETCH(QString, media);
    SetupFixture fixture;
    QVERIFY(ApplyTemplatePaper(width, length, title));

    QCOMPARE(PaperForms(), QList<PaperFormInfo>{form(title, width * 100, length * 100)});
    QCOMPARE(PrinterDefaultFormName(Current), deviceModeName);
    const DeviceMode settings = fixture.settingsOf(Current);
    // The paper number is stored as well, but the fields name the form name alone, so a reader
    // that goes by dmFields does not learn of the number.
    QCOMPARE(settings.dmFields, DM_FORMNAME);
    // The number is the form's place in the forms list, counted from 1.
    QCOMPARE(settings.dmPaperSize, qint16(1));
    QCOMPARE(fixture.cups.media.value(Current), media);
    QVERIFY2(fixture.dialogs.shown.isEmpty(), qPrintable(fixture.dialogs.texts().join('|')));
}

// Set up again with another size, the form keeps its place and its number; no second form of the name.
void TestPrinterSetup::anExistingFormIsResizedInPlace() {
    SetupFixture fixture;
    ApplyTemplatePaper(2400, 1700, QStringLiteral("甲"));
    ApplyTemplatePaper(2000, 1500, QStringLiteral("乙"));
    // The second title made a second form, so the number went from 1 to 2. The next call must
    // bring it back to 1 instead of adding a third form.
    QCOMPARE(fixture.settingsOf(Current).dmPaperSize, qint16(2));
    ApplyTemplatePaper(1000, 800, QStringLiteral("甲"));

    // The extra parentheses are needed: the preprocessor splits macro arguments at commas inside
    // braces, though not at those inside parentheses.
    QCOMPARE(PaperForms(), (QList<PaperFormInfo>{form(QStringLiteral("甲"), 100000, 80000),
                                                 form(QStringLiteral("乙"), 200000, 150000)}));
    QCOMPARE(fixture.settingsOf(Current).dmPaperSize, qint16(1));
    QCOMPARE(PrinterDefaultFormName(Current), QStringLiteral("甲"));
    QCOMPARE(fixture.cups.media.value(Current), QStringLiteral("Custom.100x80mm"));
}

// The paper number goes to the default printer; the form name and the queue's paper to the current one.
void TestPrinterSetup::defaultAndCurrentPrinterDiffer() {
    SetupFixture fixture;
    fixture.cups.defaultName = Other;
    ApplyTemplatePaper(2400, 1700, QStringLiteral("T"));

    const DeviceMode other = fixture.settingsOf(Other);
    QCOMPARE(other.dmPaperSize, qint16(1));
    // The number is written without any field being marked, so the default printer's settings
    // still count as having no form name.
    QCOMPARE(other.dmFields, 0u);
    QCOMPARE(PrinterDefaultFormName(Other), QString());
    QCOMPARE(PrinterDefaultFormName(Current), QStringLiteral("T"));
    // The fake notes each change as queue=media. Comparing the whole list shows that the current
    // queue was changed once and the default queue was left alone.
    QCOMPARE(fixture.cups.changes, QStringList{Current + QStringLiteral("=Custom.240x170mm")});
}

// Without a default printer its settings cannot be read: the user is told, and the form and the
// current printer are set up all the same.
void TestPrinterSetup::withoutDefaultPrinter() {
    SetupFixture fixture;
    fixture.cups.defaultName.clear();
    QVERIFY(ApplyTemplatePaper(2400, 1700, QStringLiteral("T")));

    QVERIFY(!fixture.dialogs.shown.isEmpty());
    // The number of messages is left open; each one shown has to carry both the failure and its
    // consequence.
    for (const ScriptedDialogs::Shown& shown : fixture.dialogs.shown) {
        QCOMPARE(shown.kind, MessageKind::Information);
        QVERIFY2(shown.text.startsWith(GetPrinterFailedText + QLatin1Char('\r')), qPrintable(shown.text));
        QVERIFY2(shown.text.endsWith(PaperNotSetText), qPrintable(shown.text));
    }
    QCOMPARE(PaperForms(), QList<PaperFormInfo>{form(QStringLiteral("T"), 240000, 170000)});
    QCOMPARE(PrinterDefaultFormName(Current), QStringLiteral("T"));
    QCOMPARE(fixture.cups.media.value(Current), QStringLiteral("Custom.240x170mm"));
}

// The recording printer stays selected, but CUPS knows just the other queue, so opening the
// current one fails with 1801. SetPrinterFormName throws that error, while ApplyTemplatePaper
// turns it into a logged warning and goes on.
void TestPrinterSetup::currentPrinterThatIsNoQueue() {
    SetupFixture fixture;
    fixture.cups.queues = {Other};
    fixture.cups.defaultName = Other;
    try {
        SetPrinterFormName(QStringLiteral("T"));
        QFAIL("no error for a printer that cannot be opened");
    } catch (const PrinterSetupError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), PrinterOpenFailedText + QStringLiteral("1801"));
    }
    // Has to be announced before the call. Qt Test also fails the test if the warning never comes,
    // so this is a check and not just a way to keep the log quiet.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("paper set-up of \"T\": .*1801")));
    QVERIFY(ApplyTemplatePaper(2400, 1700, QStringLiteral("T")));
    // The queue's paper must not change when the printer's settings could not be opened.
    QVERIFY(fixture.cups.changes.isEmpty());
}

// A queue that does not take the paper: the printer's settings stay as they were, and it is logged.
void TestPrinterSetup::queueThatRefusesTheMedia() {
    SetupFixture fixture;
    fixture.cups.refuse = true;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("recorder.*error 29.*refused")));
    QVERIFY(ApplyTemplatePaper(2400, 1700, QStringLiteral("T")));
    // The form name and the queue's paper go together: when the queue refuses the media, the
    // settings must not claim the form.
    QCOMPARE(PrinterDefaultFormName(Current), QString());
    QCOMPARE(fixture.settingsOf(Current).dmFields, 0u);
}

// A table alternates tray names and form names. The entry after a handled tray name is replaced by
// the title; 上纸盒 is not a handled tray, so its form stays.
void TestPrinterSetup::trayTables_data() {
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<QStringList>("expected");
    const QString T = QStringLiteral("T");
    QTest::newRow("two trays") << QStringList{"滚动进纸器", "A4", "手动进纸", "B5"}
                               << QStringList{"滚动进纸器", T, "手动进纸", T};
    // The last entry is a tray with nothing after it: the table must not grow, nor be read past
    // its end.
    QTest::newRow("tray name last") << QStringList{"滚动进纸", "A4", "上纸盒", "B5", "手动进纸"}
                                    << QStringList{"滚动进纸", T, "上纸盒", "B5", "手动进纸"};
    // The second entry is overwritten as the form of the first. It is then no longer a tray name,
    // so A4 after it stays.
    QTest::newRow("tray after tray") << QStringList{"手动进纸", "滚动进纸器", "A4"}
                                     << QStringList{"手动进纸", T, "A4"};
    QTest::newRow("no handled tray") << QStringList{"上纸盒", "A4"} << QStringList{"上纸盒", "A4"};
    QTest::newRow("empty") << QStringList() << QStringList();
}

void TestPrinterSetup::trayTables() {
    QFETCH(QStringList, table);
    QFETCH(QStringList, expected);
    SetupFixture fixture;
    fixture.trayKey()->WriteMultiSz(TrayTableValue, table);
    QVERIFY(ApplyTemplatePaper(2400, 1700, QStringLiteral("T")));
    QCOMPARE(fixture.trayTable(), expected);
}

// A tray table that is no string list is left as it is; that is logged.
void TestPrinterSetup::trayTableOfAnotherType() {
    SetupFixture fixture;
    fixture.trayKey()->WriteString(TrayTableValue, QStringLiteral("滚动进纸器"));
    // Taken raw, with type and bytes, since ReadMultiSz would throw on this type.
    const std::optional<RegistryValue> before = fixture.trayKey()->ReadRawValue(TrayTableValue);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("String list expected")));
    QVERIFY(ApplyTemplatePaper(2400, 1700, QStringLiteral("T")));
    const std::optional<RegistryValue> after = fixture.trayKey()->ReadRawValue(TrayTableValue);
    // Both must hold a value before the comparisons below look into them.
    QVERIFY(before && after);
    QCOMPARE(after->type, REG_SZ);
    QCOMPARE(after->data, before->data);
}

void TestPrinterSetup::writeMultiSz_data() {
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QByteArray>("bytes");
    // No strings, so just the byte that ends the list.
    QTest::newRow("empty list") << QStringList() << QByteArray(1, '\0');
    // Every string ends with a zero byte and the list with one more: 2 + 3 + 1 = 6. The length is
    // given because QByteArray would otherwise stop at the first zero.
    QTest::newRow("a, bc") << QStringList{"a", "bc"} << QByteArray("a\0bc\0\0", 6);
    // Strings are stored in GBK: four characters of two bytes, one zero for the string and one for
    // the list make 10.
    QTest::newRow("GBK") << QStringList{"手动进纸"} << QByteArray("\xca\xd6\xb6\xaf\xbd\xf8\xd6\xbd\0\0", 10);
}

void TestPrinterSetup::writeMultiSz() {
    QFETCH(QStringList, list);
    QFETCH(QByteArray, bytes);
    SetupFixture fixture;
    std::unique_ptr<TExRegistry> key = fixture.trayKey();
    key->WriteMultiSz(QStringLiteral("List"), list);
    const std::optional<RegistryValue> value = key->ReadRawValue(QStringLiteral("List"));
    QVERIFY(value);
    QCOMPARE(value->type, REG_MULTI_SZ);
    QCOMPARE(value->data, bytes);
    // Filled beforehand to show that reading replaces the list and does not add to it; the row
    // with the empty list depends on this.
    QStringList read{QStringLiteral("left over")};
    TExRegistry reader(fixture.folder.path());
    reader.SetRootKey(HKEY::HKEY_LOCAL_MACHINE);
    // With false nothing is created, so success means that the key written under other letter case
    // was found. The value name below differs in case too.
    QVERIFY(reader.OpenKey(key->CurrentPath().toUpper(), false)); // key names ignore letter case
    reader.ReadMultiSz(QStringLiteral("list"), read);
    QCOMPARE(read, list);
}

void TestPrinterSetup::readMultiSzErrors() {
    SetupFixture fixture;
    std::unique_ptr<TExRegistry> key = fixture.trayKey();
    key->WriteString(QStringLiteral("Text"), QStringLiteral("滚动进纸器"));
    QStringList list{QStringLiteral("left over")};
    try {
        key->ReadMultiSz(QStringLiteral("Text"), list);
        QFAIL("a string value read as a list");
    } catch (const EExRegistryException& error) {
        QFAIL(error.what());
    } catch (const ERegistryException& error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("String list expected"));
    }
    // The old content is gone even though the read threw, so a caller that catches the error
    // cannot go on with stale entries.
    QVERIFY(list.isEmpty());

    // Cleared so that the code checked below must come from this read and not from an earlier
    // call.
    SetLastError(ERROR_SUCCESS);
    try {
        key->ReadMultiSz(QStringLiteral("Missing"), list);
        QFAIL("a missing value read");
    } catch (const EExRegistryException& error) {
        QCOMPARE(error.ErrorCode(), ERROR_FILE_NOT_FOUND);
        QCOMPARE(GetLastError(), ERROR_FILE_NOT_FOUND);
        QVERIFY2(QString::fromUtf8(error.what()).endsWith(QStringLiteral(":Unable read MULTI_SZ value")),
                 error.what());
    }
}

// A known code gives number, system text and message; a code without a text leaves out the middle
// part along with its blanks.
void TestPrinterSetup::registryErrorText_data() {
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("known code") << ERROR_FILE_NOT_FOUND
                                << QStringLiteral("Error 2 : The system cannot find the file specified.:m");
    QTest::newRow("code without text") << 77u << QStringLiteral("Error 77:m");
}

void TestPrinterSetup::registryErrorText() {
    QFETCH(quint32, code);
    QFETCH(QString, message);
    // The exception takes its code from the last error when it is constructed, so nothing that may
    // set that error can stand between these two lines.
    SetLastError(code);
    const EExRegistryException error(QStringLiteral("m"));
    QCOMPARE(error.ErrorCode(), code);
    QCOMPARE(QString::fromUtf8(error.what()), message);
}

void TestPrinterSetup::unusableStoreFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("warning");
    // Two files with four problems each make eight rows. The %1 in the warning is filled with the
    // error code for that row.
    for (const QString& file : {SpoolerFileName, RegistryFileName}) {
        const QString warning = file == SpoolerFileName
                                    ? QStringLiteral("cannot read the forms list: error %1")
                                    : QStringLiteral("tray table .*: error %1");
        // The two stores report the same problem with different codes: a file that cannot be read
        // gives 30 or 1012, one with unusable content 13 or 1009.
        const auto code = [&file](quint32 spooler, quint32 registry) {
            return QString::number(file == SpoolerFileName ? spooler : registry);
        };
        const QByteArray name = file.toUtf8();
        QTest::addRow("%s a folder", name.constData()) << file << "folder" << warning.arg(code(30, 1012));
        QTest::addRow("%s too large", name.constData()) << file << "large" << warning.arg(code(30, 1012));
        QTest::addRow("%s no JSON", name.constData()) << file << "json" << warning.arg(code(13, 1009));
        QTest::addRow("%s other shape", name.constData()) << file << "shape" << warning.arg(code(13, 1009));
    }
}

// A store file that cannot be read is never replaced, and nothing that needs it counts as done.
void TestPrinterSetup::unusableStoreFiles() {
    QFETCH(QString, file);
    QFETCH(QString, problem);
    QFETCH(QString, warning);
    SetupFixture fixture;
    const QString path = fixture.folder.file(file);
    QByteArray content;
    if (problem == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    } else if (problem == QLatin1String("large")) {
        QFile large(path);
        // One byte over the limit is enough; resize sets the length without the test having to
        // write the data.
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(DataFileLimit + 1));
    } else {
        // The first text breaks off inside the list; the second is valid JSON in which forms is an
        // object and not a list.
        content =
            problem == QLatin1String("json") ? QByteArray("{\"forms\": [") : QByteArray("{\"forms\": {}}");
        // The registry gets valid JSON of its own that it must still refuse, with the same code as
        // the broken text.
        if (file == RegistryFileName && problem == QLatin1String("shape"))
            content = "{\"HKEY_LOCAL_MACHINE\": {\"k\": {\"v\": {\"type\": \"REG_SZ\", \"data\": \"x\"}}}}";
        fixture.folder.writeFile(file, content);
    }
    const QFileInfo before(path);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QVERIFY(ApplyTemplatePaper(2400, 1700, QStringLiteral("T")));

    const QFileInfo after(path);
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.size(), before.size());
    // For the folder and the large file content stays empty, so the bytes are compared in the two
    // JSON cases.
    if (!content.isEmpty())
        QCOMPARE(fixture.folder.readFile(file), content);
    // Without the forms list nothing may reach the queue. An unusable registry stops just the
    // trays: the form name is still set.
    if (file == SpoolerFileName) {
        QVERIFY_THROWS_EXCEPTION(PrinterSetupError, PaperForms());
        QVERIFY_THROWS_EXCEPTION(PrinterSetupError, PrinterDefaultFormName(Current));
        QVERIFY(fixture.cups.changes.isEmpty());
        // The message names the file and says what was left undone.
        const QString message = fixture.dialogs.texts().value(0);
        QVERIFY2(message.startsWith(GetPrinterFailedText + QLatin1Char('\r')) && message.contains(path) &&
                     message.endsWith(PaperNotSetText),
                 qPrintable(message));
    } else {
        QCOMPARE(PrinterDefaultFormName(Current), QStringLiteral("T"));
        // value(0) gives an empty string when no message was shown, so the check below fails
        // instead of reading past the end of the list.
        const QString message = fixture.dialogs.texts().value(0);
        QVERIFY2(message.startsWith(TrayTableUnreadableText) && message.contains(path), qPrintable(message));
        QVERIFY(!AssignFormToTrays(QStringLiteral("T")));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, fixture.trayKey()->ReadRawValue(TrayTableValue));
    }
}

// In a folder that cannot be written nothing changes, on the spooler, the queue or the registry.
void TestPrinterSetup::readOnlyProgramFolder() {
    SetupFixture fixture;
    // The table and the form T are stored while the folder can still be written, so there is
    // something that the later calls could damage.
    fixture.trayKey()->WriteMultiSz(TrayTableValue, {QStringLiteral("手动进纸"), QStringLiteral("A4")});
    ApplyTemplatePaper(2400, 1700, QStringLiteral("T"));
    const QByteArray spooler = fixture.folder.readFile(SpoolerFileName);
    const QByteArray registry = fixture.folder.readFile(RegistryFileName);
    const QStringList changes = fixture.cups.changes;
    {
        // Lives in a block of its own, so the checks below and the removal of the folder come
        // after its destructor.
        const ReadOnlyPath readOnly(fixture.folder.path());
        QVERIFY2(readOnly.error().isEmpty(), qPrintable(readOnly.error()));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("size of the form \"T\".*error 29")));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Unable to write MULTI_SZ value")));
        // U would be a new form and T an existing one with a new size, so adding and resizing are
        // both tried against the locked folder.
        QVERIFY(ApplyTemplatePaper(1000, 800, QStringLiteral("U")));
        QVERIFY(ApplyTemplatePaper(1000, 800, QStringLiteral("T")));
    }
    QCOMPARE(fixture.folder.readFile(SpoolerFileName), spooler);
    QCOMPARE(fixture.folder.readFile(RegistryFileName), registry);
    QCOMPARE(fixture.cups.changes, changes);
    QCOMPARE(PaperForms(), QList<PaperFormInfo>{form(QStringLiteral("T"), 240000, 170000)});
    // Still T: the call for U could not write its title into the trays.
    QCOMPARE(fixture.trayTable(), (QStringList{QStringLiteral("手动进纸"), QStringLiteral("T")}));
}

// On a real queue, the card becomes the queue's default paper for this user, as lpoptions shows.
void TestPrinterSetup::realQueueGetsTheCardAsDefaultPaper() {
    const QString queue = qEnvironmentVariable("QJ_CUPS_QUEUE");
    if (queue.isEmpty())
        QSKIP("QJ_CUPS_QUEUE is not set; scripts/cups-test-queue start DIR makes a test queue");
    TempProgramFolder folder(TempProgramFolder::Content::Empty);
    ScriptedDialogs dialogs;
    // Installed before the printer is made and, as locals are destroyed in reverse, removed after
    // it is gone.
    const SystemQueuesWithDefault cups(queue);
    const ScopedPrinter printer(std::make_unique<CupsPrinter>());
    QVERIFY2(SelectPrinterByName(queue), qPrintable(Printer().Printers().join(' ')));
    const QString before = systemCupsQueueOptions().defaultMedia(queue);
    // If the queue already had this paper, the check of lpoptions below would pass without any
    // change having been made.
    QVERIFY2(!before.contains(QStringLiteral("240x170")), qPrintable(before));

    // Puts the queue's options back, whatever the checks below find.
    struct Restore {
        QString queue;
        QString media;
        // A failed QVERIFY returns from the test, and this still runs. The error is caught here
        // because an exception leaving a destructor ends the program. Declared after cups, restore
        // is destroyed while those options are still installed.
        ~Restore() {
            try {
                systemCupsQueueOptions().setDefaultMedia(queue, media);
            } catch (const CupsError& error) {
                qWarning("cannot put back the options of %s: %s", qPrintable(queue), error.what());
            }
        }
    } const restore{queue, before};

    QVERIFY(ApplyTemplatePaper(2400, 1700, QStringLiteral("请柬 test")));
    QVERIFY2(lpoptions(queue).contains(QStringLiteral("media=Custom.240x170mm")),
             qPrintable(lpoptions(queue)));
    QCOMPARE(PrinterDefaultFormName(queue), QStringLiteral("请柬 test"));
    QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.texts().join('|')));
}

// Unlike QTEST_GUILESS_MAIN, this can create a GUI application, which needs a usable Qt platform
// plugin even when no window is shown.
QTEST_MAIN(TestPrinterSetup)
#include "test_printersetup.moc"
