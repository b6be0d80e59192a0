// The fontconfig file beside the program is checked, with everything it includes, before fontconfig
// reads it: fontconfig would read a FIFO or /dev/zero without end.
#include "FontAliases.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

QByteArray config(const QString& body) {
    return "<?xml version=\"1.0\"?>\n<fontconfig>\n" + body.toUtf8() + "\n</fontconfig>\n";
}

const QString alias = QStringLiteral("<alias><family>宋体</family><prefer><family>AR PL UMing CN</family>"
                                     "</prefer></alias>");

} // namespace

class TestFontAliases : public QObject {
    Q_OBJECT
private slots:
    void checksIncludes_data();
    void checksIncludes();
};

void TestFontAliases::checksIncludes_data() {
    // Nodes made beside fonts.conf: "fifo", "dir", "link:TARGET" or "file:BODY". %DIR% is that folder.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<bool>("loaded");
    const QString fifoInclude = QStringLiteral("<include>%DIR%/pipe.conf</include>");

    QTest::newRow("aliases only") << alias << QStringList{} << true;
    QTest::newRow("missing include, ignore_missing")
        << alias + "<include ignore_missing=\"yes\">%DIR%/nope.conf</include>" << QStringList{} << true;
    QTest::newRow("missing include") << alias + "<include>%DIR%/nope.conf</include>" << QStringList{}
                                     << false;
    QTest::newRow("FIFO") << alias + fifoInclude << QStringList{"pipe.conf=fifo"} << false;
    QTest::newRow("/dev/zero") << alias + "<include ignore_missing=\"yes\">/dev/zero</include>"
                               << QStringList{} << false;
    QTest::newRow("relative link to /dev/zero")
        << QStringLiteral("<include>zero.conf</include>") << QStringList{"zero.conf=link:/dev/zero"} << false;
    QTest::newRow("folder with a FIFO")
        << QStringLiteral("<include>%DIR%/conf.d</include>")
        << QStringList{"conf.d=dir", "conf.d/10-a.conf=file:" + alias, "conf.d/20-b.conf=fifo"} << false;
    QTest::newRow("folder of good files, other names not read")
        << QStringLiteral("<include>%DIR%/conf.d</include>")
        << QStringList{"conf.d=dir", "conf.d/10-a.conf=file:" + alias, "conf.d/README=fifo"} << true;
    QTest::newRow("FIFO included by an included file")
        << QStringLiteral("<include>%DIR%/inner.conf</include>")
        << QStringList{"inner.conf=file:" + fifoInclude, "pipe.conf=fifo"} << false;
    QTest::newRow("includes itself") << QStringLiteral("<include>%DIR%/fonts.conf</include>") << QStringList{}
                                     << false;
    QTest::newRow("larger than 1 MiB")
        << alias + "<!--" + QString(1024 * 1024, u'x') + "-->" << QStringList{} << false;
    QTest::newRow("not XML") << QStringLiteral("<alias>") << QStringList{} << false;
}

void TestFontAliases::checksIncludes() {
    QFETCH(QString, body);
    QFETCH(QStringList, nodes);
    QFETCH(bool, loaded);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto expand = [&dir](QString text) { return text.replace(QStringLiteral("%DIR%"), dir.path()); };
    for (const QString& node : std::as_const(nodes)) {
        const QString path = dir.filePath(node.section(u'=', 0, 0));
        const QString what = node.section(u'=', 1);
        if (what == u"fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (what == u"dir") {
            QVERIFY(QDir().mkpath(path));
        } else if (what.startsWith(u"link:")) {
            QVERIFY(QFile::link(what.sliced(5), path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(config(expand(what.sliced(5))));
        }
    }
    const QString conf = dir.filePath("fonts.conf");
    QFile file(conf);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(config(expand(body)));
    file.close();

    if (!loaded)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The font aliases are not loaded: "));
    QCOMPARE(installFontAliases(conf), loaded);
}

QTEST_GUILESS_MAIN(TestFontAliases)
#include "test_fontaliases.moc"
