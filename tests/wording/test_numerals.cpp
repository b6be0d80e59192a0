/*
 * Checks that ToChineseUpperDigits replaces each ASCII digit with its formal Chinese numeral, in
 * order, and leaves out other characters. Each row pairs an input with its full expected output,
 * and one slot compares them.
 */
#include "numerals.h"

#include <QTest>

class TestNumerals : public QObject {
    Q_OBJECT

private slots:
    void convertsDigitByDigit_data();
    void convertsDigitByDigit();
};

void TestNumerals::convertsDigitByDigit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The numbers that fill a card: year, month, day, hour, minute.
    QTest::newRow("year") << QStringLiteral("2011") << QStringLiteral("贰零壹壹");
    // Digits are spelled one by one, without place words: 10 is 壹零, not 壹拾.
    QTest::newRow("10") << QStringLiteral("10") << QStringLiteral("壹零");
    QTest::newRow("25") << QStringLiteral("25") << QStringLiteral("贰伍");
    QTest::newRow("31") << QStringLiteral("31") << QStringLiteral("叁壹");
    QTest::newRow("18") << QStringLiteral("18") << QStringLiteral("壹捌");
    QTest::newRow("24") << QStringLiteral("24") << QStringLiteral("贰肆");
    QTest::newRow("30") << QStringLiteral("30") << QStringLiteral("叁零");
    QTest::newRow("5") << QStringLiteral("5") << QStringLiteral("伍");
    QTest::newRow("0") << QStringLiteral("0") << QStringLiteral("零");
    QTest::newRow("all digits") << QStringLiteral("0123456789") << QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    // The input is treated as text, not as a number, so the leading zero stays.
    QTest::newRow("leading zero") << QStringLiteral("05") << QStringLiteral("零伍");

    // Everything that is not an ASCII digit is dropped.
    QTest::newRow("empty") << QString() << QString();
    // With the hyphens gone the groups run together: eight digits in, eight numerals out.
    QTest::newRow("date") << QStringLiteral("2011-10-25") << QStringLiteral("贰零壹壹壹零贰伍");
    QTest::newRow("time") << QStringLiteral("18:30") << QStringLiteral("壹捌叁零");
    // Only 1, 5 and 3 remain; the sign, point and exponent have no effect on the result.
    QTest::newRow("signs and spaces") << QStringLiteral(" -1.5e+3 ") << QStringLiteral("壹伍叁");
    QTest::newRow("chinese text") << QStringLiteral("九月") << QString();
    QTest::newRow("full-width digits") << QStringLiteral("１２") << QString();
    // QChar::isDigit() accepts these digits and the full-width ones, so the conversion has to test
    // for '0' to '9' itself.
    QTest::newRow("arabic-indic digits") << QStringLiteral("١٢") << QString();
}

void TestNumerals::convertsDigitByDigit() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ToChineseUpperDigits(text), expected);
}

QTEST_GUILESS_MAIN(TestNumerals)
#include "test_numerals.moc"
