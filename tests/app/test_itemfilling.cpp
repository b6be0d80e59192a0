// The wording on the main window: date lists and defaults at fixed dates, the
// date switch, and the wording remembered between runs.
#include "Clock.h"
#include "ItemScrollBox.h"
#include "MainWindowFixture.h"
#include "Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// A code without a control gives the marker "<no item>" and not an empty string, so a check for an
// empty text also fails when the item does not exist.
QString text(const TfrmMain& window, const QString& code) {
    QWidget* control = window.item(code);
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    return QStringLiteral("<no item>");
}

// Works like typing: the combo box gets a new edit text while its list stays as it is. A missing
// item or another kind of control is passed over silently, so a mistyped code shows only when the
// text is read back.
void setText(const TfrmMain& window, const QString& code, const QString& value) {
    QWidget* control = window.item(code);
    if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setEditText(value);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(value);
}

// The entries of the drop-down list, independent of the text shown. The result is empty both for
// an empty list and for an item that is no combo box.
QStringList list(const TfrmMain& window, const QString& code) {
    QStringList entries;
    if (auto* combo = qobject_cast<QComboBox*>(window.item(code))) {
        for (int i = 0; i < combo->count(); ++i)
            entries << combo->itemText(i);
    }
    return entries;
}

// Both ends are included and nothing is padded: range(1, 12) gives "1" to "12", with "3" and not
// "03".
QStringList range(int from, int to) {
    QStringList entries;
    for (int i = from; i <= to; ++i)
        entries << QString::number(i);
    return entries;
}

} // namespace

class TestItemFilling : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void defaultsAtFixedDates_data();
    void defaultsAtFixedDates();
    void switchOnGivesUpperCaseLists();
    void firstRunDefaults();
    void whenEmptyAndAlwaysRules();
    void theWeddingDateIsKept();
    void switchRoundTripKeepsTexts();
    void wordingSurvivesRestart();
    void wordingIsWrittenSoonAfterAChange();

private:
    void startAt(TfrmMain& window, const QDate& date, bool bigDate);
    std::unique_ptr<MainWindowFixture> fixture;
};

// Qt Test calls this before each test function and before each data row, so every row of
// defaultsAtFixedDates starts from a new fixture.
void TestItemFilling::init() {
    fixture = std::make_unique<MainWindowFixture>();
}

void TestItemFilling::cleanup() {
    // The fixed time is global and outlives the fixture, so it is taken back here; otherwise the
    // next test would run at this test's date.
    Clock::setFixed(std::nullopt);
    fixture.reset();
}

// The clock and the switch have to be set before start(), because the lists and default texts made
// there depend on both. The window is already constructed at this point. The time of day is the
// same in all tests that come through here, only the date differs.
void TestItemFilling::startAt(TfrmMain& window, const QDate& date, bool bigDate) {
    Clock::setFixed(QDateTime(date, QTime(10, 30, 15, 250)));
    WriteSetting(QString(), "Main", "日期大写", bigDate);
    MainWindowFixture::start(window);
}

void TestItemFilling::defaultsAtFixedDates_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("expected"); // YEAR GMOON GDAY NMOON NDAY XQ YEAR0 MOON0 DAY0
    QTest::newRow("2011-10-25, a Tuesday")
        << QDate(2011, 10, 25) << QStringList{"2011", "10", "25", "九月", "廿九", "贰", "2011", "10", "25"};
    // Month and day defaults are padded to two digits ("03", "05"), although the drop-down lists
    // hold "3" and "5". A Saturday is 陆, the sixth day of a week that starts on Monday.
    QTest::newRow("leading zeros") << QDate(2011, 3, 5) << QStringList{"2011", "03",   "05", "二月", "初一",
                                                                       "陆",   "2011", "03", "05"};
    // Sunday is written 日, not as a seventh number. The lunar month has changed since the row for
    // the 25th: from 九月 廿九 to 十月 初四 in five days.
    QTest::newRow("a Sunday") << QDate(2011, 10, 30)
                              << QStringList{"2011", "10", "30", "十月", "初四", "日", "2011", "10", "30"};
    QTest::newRow("a Monday") << QDate(2011, 10, 31)
                              << QStringList{"2011", "10", "31", "十月", "初五", "壹", "2011", "10", "31"};
    // In a leap month the text becomes 闰四 in place of 四月; 2020-05-23 is the first day of the
    // repeated fourth month.
    QTest::newRow("leap month") << QDate(2020, 5, 23)
                                << QStringList{"2020", "05", "23", "闰四", "初一", "陆", "2020", "05", "23"};
}

void TestItemFilling::defaultsAtFixedDates() {
    QFETCH(QDate, date);
    QFETCH(QStringList, expected);
    TfrmMain window;
    startAt(window, date, false);
    QStringList shown;
    // The order of the codes has to match the order of the strings in each data row, since the two
    // lists are compared position by position.
    for (const char* code : {"YEAR", "GMOON", "GDAY", "NMOON", "NDAY", "XQ", "YEAR0", "MOON0", "DAY0"})
        shown << text(window, code);
    QCOMPARE(shown, expected);
    // Thirteen entries, the current year and the twelve after it: 2011 gives 2011 to 2023. The
    // lists below do not depend on the date.
    QCOMPARE(list(window, "YEAR"), range(date.year(), date.year() + 12));
    QCOMPARE(list(window, "GMOON"), range(1, 12));
    QCOMPARE(list(window, "GDAY"), range(1, 31));
    // A lunar month has at most 30 days. The list holds digits while the default text is a word
    // such as 廿九, so the text shown need not be one of the entries.
    QCOMPARE(list(window, "NDAY"), range(1, 30));
    // Hours run from 1 to 24, minutes from 0 to 59.
    QCOMPARE(list(window, "HOUR"), range(1, 24));
    QCOMPARE(list(window, "MINUTE"), range(0, 59));
    QCOMPARE(list(window, "XQ"), QStringList({"壹", "贰", "叁", "肆", "伍", "陆", "日"}));
    QCOMPARE(list(window, "SD"), QStringList({"凌晨", "上午", "中午", "下午", "晚上"}));
}

void TestItemFilling::switchOnGivesUpperCaseLists() {
    TfrmMain window;
    startAt(window, QDate(2011, 10, 25), true);
    QVERIFY(part<QCheckBox>(window, "chkBigDate")->isChecked());
    QCOMPARE(list(window, "YEAR").first(), QString("贰零壹壹"));
    // The last year is 2011 + 12 = 2023, written digit by digit.
    QCOMPARE(list(window, "YEAR").last(), QString("贰零贰叁"));
    // Index 9 is the tenth month. Numbers are spelled by digit, so 10 is 壹零 and not 拾; in the same
    // way index 17 of the hours is 18, 壹捌.
    QCOMPARE(list(window, "GMOON").at(9), QString("壹零"));
    QCOMPARE(list(window, "HOUR").at(17), QString("壹捌"));
    QCOMPARE(list(window, "MINUTE").first(), QString("零"));
    QCOMPARE(list(window, "MINUTE").last(), QString("伍玖"));
    // The default texts stay in digits.
    QCOMPARE(text(window, "YEAR"), QString("2011"));
    QCOMPARE(text(window, "GMOON"), QString("10"));
    QCOMPARE(text(window, "DAY0"), QString("25"));
}

void TestItemFilling::firstRunDefaults() {
    // Only the clock is set. startAt is not used because it would write the date switch, and a
    // first run has no such setting.
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    TfrmMain window;
    MainWindowFixture::start(window);
    // These items have no default wording. A code that had no control at all would fail here too,
    // since text() then returns its marker.
    for (const char* code : {"YQR", "ADDR1", "ADDR1QY", "XL", "XN", "SD", "HOUR", "MINUTE", "QT1"})
        QVERIFY2(text(window, code).isEmpty(), code);
    QCOMPARE(text(window, "ZXYS"), QString("举行"));
    QCOMPARE(text(window, "XIE"), QString("携"));
    part<QComboBox>(window, "edtModList")->setCurrentIndex(1); // the portrait card has 点 and 分 blanks
    QCOMPARE(text(window, "DIAN"), QString("点"));
    QCOMPARE(text(window, "FEN"), QString("分"));
    // Showing the defaults and changing the template are not changes of the wording, so no section
    // for it has been written.
    QCOMPARE(fixture->folder.readFile(SettingFileName).contains("QJDATA"), false);
}

void TestItemFilling::whenEmptyAndAlwaysRules() {
    // Stored before the window starts, so this is the value that filling has to bring back for SD.
    WriteSetting(QString(), "QJDATA", "时段", QString("晚上"));
    TfrmMain window;
    startAt(window, QDate(2011, 10, 25), false);
    QCOMPARE(text(window, "SD"), QString("晚上"));
    setText(window, "YEAR", "2012");
    setText(window, "GMOON", "12");
    setText(window, "GDAY", " "); // blanks are not empty
    setText(window, "SD", "上午");
    setText(window, "XL", "张三");
    setText(window, "ZXYS", "举办");
    setText(window, "MOON0", "01");

    // Two rules meet in this refill. Most items take a default only when they are empty, so the
    // typed texts stay. SD and MOON0 are set each time: SD goes back to the stored 晚上, MOON0 to
    // 10, the month of the fixed date.
    window.OpenTemplate(1); // fill again
    QCOMPARE(text(window, "YEAR"), QString("2012"));
    QCOMPARE(text(window, "GMOON"), QString("12")); // a typed date stays whole
    QCOMPARE(text(window, "GDAY"), QString(" "));
    QCOMPARE(text(window, "SD"), QString("晚上"));
    QCOMPARE(text(window, "XL"), QString("张三"));
    QCOMPARE(text(window, "ZXYS"), QString("举办"));
    QCOMPARE(text(window, "MOON0"), QString("10"));
    // Still the 13 entries from 2011 to 2023; a list that was added to and not rebuilt would have
    // 26.
    QCOMPARE(list(window, "YEAR").size(), 13); // refilling never doubles a list
    QCOMPARE(list(window, "SD").size(), 5);
}

// The date items are remembered like the rest of the wording: the next start shows the date that was
// there, in the form it had, and the twelfth lunar month as 腊月 also where an earlier run wrote 蜡月.
void TestItemFilling::theWeddingDateIsKept() {
    const QStringList codes{"YEAR", "GMOON", "GDAY", "NMOON", "NDAY", "XQ"};
    QStringList chosen;
    {
        // The block ends the first window's life before the second one starts, as in two runs of
        // the program.
        TfrmMain window;
        startAt(window, QDate(2026, 12, 16), true);
        window.SetWeddingDate(QDate(2027, 1, 20)); // a Wednesday in the twelfth lunar month
        for (const QString& code : codes)
            chosen << text(window, code);
        window.close();
    }
    QCOMPARE(chosen.at(3), QString("腊月"));
    // The third day of a week that begins on Monday, hence 叁 for a Wednesday.
    QCOMPARE(chosen.at(5), QString("叁"));
    QVERIFY(chosen.at(0) != QString("2027")); // in upper case, as the date switch asks
    // Replaces the stored month after the window has closed. The comparison at the end expects 腊月,
    // so the second start has to convert the old spelling as it reads it.
    WriteSetting(QString(), "QJDATA", "婚期农历月", QString("蜡月"));
    TfrmMain again;
    // One day later than the first run. Defaults made from this date would show the year 2026 and
    // a Thursday, so the comparison passes only when the stored date is used.
    startAt(again, QDate(2026, 12, 17), true);
    QStringList shown;
    for (const QString& code : codes)
        shown << text(again, code);
    QCOMPARE(shown, chosen);
}

void TestItemFilling::switchRoundTripKeepsTexts() {
    TfrmMain window;
    startAt(window, QDate(2011, 10, 25), false);
    // Taken before the first click, to compare with the list after the switch has been on and off
    // again.
    const QStringList digits = list(window, "HOUR");
    setText(window, "YEAR", "2012");
    part<QCheckBox>(window, "chkBigDate")->click();
    // The switch is stored the moment it is clicked, as the word "True" or "False", not as 1 or 0.
    QCOMPARE(ReadSetting(QString(), "Main", "日期大写", QString()).toString(), QString("True"));
    QCOMPARE(list(window, "HOUR").first(), QString("壹"));
    part<QCheckBox>(window, "chkBigDate")->click();
    QCOMPARE(ReadSetting(QString(), "Main", "日期大写", QString()).toString(), QString("False"));
    QCOMPARE(list(window, "HOUR"), digits);
    // Both clicks rebuilt the lists, yet the typed year is neither converted to upper case nor
    // replaced by the default 2011.
    QCOMPARE(text(window, "YEAR"), QString("2012"));
}

void TestItemFilling::wordingSurvivesRestart() {
    WriteSetting(QString(), "QJDATA", "新娘", QString("李四"));
    {
        TfrmMain window;
        startAt(window, QDate(2011, 10, 25), false);
        QCOMPARE(text(window, "XN"), QString("李四"));
        setText(window, "XN", "");     // an emptied item keeps what was stored
        setText(window, "XL", "张𠀀"); // a character GBK does not have
        setText(window, "ADDR1", "金茂大厦");
        setText(window, "HOUR", "壹捌");
        setText(window, "YQR", "王五先生");
        setText(window, "XIE", "与"); // joining words are not remembered
        window.close();
    }
    TfrmMain again;
    // Started without startAt, so the date switch written for the first window stays in the
    // settings and nothing is prepared anew.
    MainWindowFixture::start(again);
    QCOMPARE(text(again, "XN"), QString("李四"));
    QCOMPARE(text(again, "XL"), QString("张𠀀"));
    QCOMPARE(text(again, "ADDR1"), QString("金茂大厦"));
    // The text returns as it was typed, in upper case, although the date switch is off and the
    // list holds digits.
    QCOMPARE(text(again, "HOUR"), QString("壹捌"));
    QCOMPARE(text(again, "YQR"), QString("王五先生"));
    QCOMPARE(text(again, "XIE"), QString("携"));
}

// What is typed is in "Setting.ini" a moment later, with the window still open: a window that never
// closes (a crash, a power cut) loses none of it.
void TestItemFilling::wordingIsWrittenSoonAfterAChange() {
    {
        TfrmMain window;
        startAt(window, QDate(2011, 10, 25), false);
        setText(window, "ADDR1", "金茂大厦");
        setText(window, "HOUR", "壹捌");
        setText(window, "YQR", "王五先生");
        // The write comes with a delay, so this line lets the event loop run until the value is
        // there or the wait times out. The next two reads do not wait: the other texts must have
        // been written by the same moment.
        QTRY_COMPARE(ReadSetting(QString(), "QJDATA", "席设", QString()).toString(), QString("金茂大厦"));
        QCOMPARE(ReadSetting(QString(), "QJDATA", "整时", QString()).toString(), QString("壹捌"));
        QCOMPARE(ReadSetting(QString(), "QJDATA", "诚邀", QString()).toString(), QString("王五先生"));
        // The window goes without closing.
    }
    TfrmMain again;
    MainWindowFixture::start(again);
    QCOMPARE(text(again, "ADDR1"), QString("金茂大厦"));
    QCOMPARE(text(again, "HOUR"), QString("壹捌"));
    QCOMPARE(text(again, "YQR"), QString("王五先生"));
}

// The test class is defined in this .cpp file, so its moc output has to be included at the end for
// the test slots to be found.
QTEST_MAIN(TestItemFilling)
#include "test_itemfilling.moc"
