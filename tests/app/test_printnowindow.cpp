// The print command on an application that has no widgets at all: any window or
// control it made would end the program ("Cannot create a QWidget without
// QApplication"), so a run that prints proves that it builds none.
#include "FontAliases.h"
#include "PrintCommand.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

namespace {

// The text of each page of a PDF file, as pdftotext reads it.
QStringList pageTexts(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace

class TestPrintNoWindow : public QObject {
    Q_OBJECT
private slots:
    void printsWithoutWidgets_data();
    void printsWithoutWidgets();
};

void TestPrintNoWindow::printsWithoutWidgets_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<QStringList>>("pages"); // words each page holds
    QTest::newRow("a batch with a wedding date")
        << QStringList{"--template", "竖式请柬 170×240", "--guest",   "张三", "--guest",
                       "李四",       "--date",           "2030-05-01"}
        << QList<QStringList>{{"张三", "廿九"}, {"李四", "廿九"}};
    QTest::newRow("a text set on the other template")
        << QStringList{"--template", "横式请柬 240×170", "--set", "XL=郭靖", "--guest", "王五"}
        << QList<QStringList>{{"王五", "郭靖"}};
    QTest::newRow("a proof") << QStringList{"--proof", "--guest", "赵六"} << QList<QStringList>{{"赵六"}};
}

void TestPrintNoWindow::printsWithoutWidgets() {
    QFETCH(QStringList, arguments);
    QFETCH(QList<QStringList>, pages);
    QVERIFY(!QCoreApplication::instance()->inherits("QApplication"));
    TempProgramFolder folder;
    const QString pdf = folder.file("cards.pdf");

    QCOMPARE(runPrintCommand(QStringList{"qingjian"} + arguments + QStringList{"--pdf", pdf}), 0);

    const QStringList printed = pageTexts(pdf);
    QCOMPARE(printed.size(), pages.size());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        for (const QString& word : pages.at(i))
            QVERIFY2(printed.at(i).contains(word), qPrintable(word + ": " + printed.at(i)));
    }
}

int main(int argc, char** argv) {
    // Fonts are measured the way the program measures them: with its aliases for Windows names.
    installFontAliases(QStringLiteral(QJ_FONTS_DIR "/fonts.conf"));
    QGuiApplication app(argc, argv);
    TestPrintNoWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_printnowindow.moc"
