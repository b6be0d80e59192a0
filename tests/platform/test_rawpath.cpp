// File names that are no UTF-8: how a message shows them, and a file dialog's answer that lost
// bytes on its way in.
#include "Dialogs.h"
#include "RawPath.h"

#include <QTest>

namespace {

// Answers every file choice with one name and keeps the messages shown.
class ChoosingResponder final : public DialogResponder {
public:
    explicit ChoosingResponder(const QString& chosen) : name(chosen) {}
    bool message(MessageKind, const QString&, const QString& text) override {
        shown << text;
        return true;
    }
    std::optional<QString> inputText(const QString&, const QString&, const QString&) override { return {}; }
    QString openFileName(const QString&, const QString&) override { return name; }
    std::optional<ColumnChoice> chooseColumn(const ColumnQuestion&) override { return {}; }
    std::optional<QList<double>> inputNumbers(const QString&, const QString&,
                                              const QList<NumberField>&) override {
        return {};
    }

    QString name;
    QStringList shown;
};

} // namespace

class TestRawPath : public QObject {
    Q_OBJECT
private slots:
    void namesInMessages_data();
    void namesInMessages();
    void chosenFiles_data();
    void chosenFiles();
};

void TestRawPath::namesInMessages_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("kept"); // comes back from its QString as the same bytes
    QTest::addColumn<QString>("shown");
    QTest::newRow("ASCII") << QByteArray("cards.pdf") << true << "cards.pdf";
    QTest::newRow("Chinese in UTF-8") << QByteArray("宾客名单.txt") << true << "宾客名单.txt";
    QTest::newRow("U+FFFD in UTF-8 is a name like any")
        << QByteArray("x\xef\xbf\xbd.pdf") << true << "x\uFFFD.pdf";
    QTest::newRow("a Latin-1 byte") << QByteArray("x\xff.pdf") << false << "x\\xff.pdf";
    QTest::newRow("GBK, from a Windows archive")
        << QByteArray("\xc4\xfa\xba\xc3.txt") << false << "\\xc4\\xfa\\xba\\xc3.txt";
    QTest::newRow("UTF-8 and a stray byte") << QByteArray("喜\xa0.pdf") << false << "喜\\xa0.pdf";
    QTest::newRow("a sequence cut short") << QByteArray("\xe5\x96.pdf") << false << "\\xe5\\x96.pdf";
    QTest::newRow("an encoded surrogate") << QByteArray("\xed\xa0\x80") << false << "\\xed\\xa0\\x80";
    QTest::newRow("an overlong slash") << QByteArray("a\xc0\xaf") << false << "a\\xc0\\xaf";
    // One line, whatever the name holds.
    QTest::newRow("a line break and a backslash") << QByteArray("a\nb\\c") << true << "a\\x0ab\\\\c";
}

void TestRawPath::namesInMessages() {
    QFETCH(QByteArray, name);
    QFETCH(bool, kept);
    QFETCH(QString, shown);
    QCOMPARE(keepsItsBytes(name), kept);
    QCOMPARE(escapedName(name), shown);
    const QString problem = nameBytesProblem(name);
    QCOMPARE(problem.isEmpty(), kept);
    if (!kept)
        QVERIFY2(problem.startsWith(shown + "：文件名不是 UTF-8 编码"), qPrintable(problem));
}

void TestRawPath::chosenFiles_data() {
    QTest::addColumn<QString>("chosen"); // what the file dialog answers
    QTest::addColumn<QString>("opened"); // what the program goes on with
    QTest::addColumn<bool>("told");
    QTest::newRow("a Chinese name") << "/home/xinlang/宾客名单.xlsx"
                                    << "/home/xinlang/宾客名单.xlsx" << false;
    QTest::newRow("cancelled") << QString() << QString() << false;
    // The dialog lists a GBK name with U+FFFD where its bytes were: that name is another file, or none.
    QTest::newRow("a GBK name as the dialog shows it")
        << "/home/xinlang/\uFFFD\uFFFD.xlsx" << QString() << true;
}

void TestRawPath::chosenFiles() {
    QFETCH(QString, chosen);
    QFETCH(QString, opened);
    QFETCH(bool, told);
    ChoosingResponder responder(chosen);
    const ScopedResponder answering(&responder);
    QCOMPARE(Dialogs::openFileName(QStringLiteral("导入"), QStringLiteral("*.xlsx")), opened);
    QCOMPARE(responder.shown.size(), told ? 1 : 0);
    if (told)
        QVERIFY2(responder.shown.first().contains(chosen) && responder.shown.first().contains("UTF-8"),
                 qPrintable(responder.shown.first()));
}

QTEST_GUILESS_MAIN(TestRawPath)
#include "test_rawpath.moc"
