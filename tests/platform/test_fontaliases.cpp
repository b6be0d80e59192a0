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

// Supplies the XML declaration and the root element, so a row gives only what stands inside
// <fontconfig>. A body that does not close its own elements makes the whole file malformed.
QByteArray config(const QString& body) {
    return "<?xml version=\"1.0\"?>\n<fontconfig>\n" + body.toUtf8() + "\n</fontconfig>\n";
}

const QString alias = QStringLiteral("<alias><family>宋体</family><prefer><family>AR PL UMing CN</family>"
                                     "</prefer></alias>");

} // namespace

// Qt Test calls each _data slot once, then runs the slot of the same name for each row it made.
// QFETCH finds a column by its name and type, so both must stay the same in the two slots.
class TestFontAliases : public QObject {
    Q_OBJECT
private slots:
    void checksIncludes_data();
    void checksIncludes();
    void installedFamilies_data();
    void installedFamilies();
};

void TestFontAliases::checksIncludes_data() {
    // Nodes made beside fonts.conf: "fifo", "dir", "link:TARGET" or "file:BODY". %DIR% is that folder.
    QTest::addColumn<QString>("body");
    // The nodes are made in list order, so a folder has to come before the files in it:
    // "conf.d=dir" stands before "conf.d/10-a.conf=...".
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
    // 10-a.conf is a good file by itself, so the refusal has to come from the FIFO next to it: one
    // bad file in a folder refuses the whole configuration.
    QTest::newRow("folder with a FIFO")
        << QStringLiteral("<include>%DIR%/conf.d</include>")
        << QStringList{"conf.d=dir", "conf.d/10-a.conf=file:" + alias, "conf.d/20-b.conf=fifo"} << false;
    QTest::newRow("folder of good files, other names not read")
        << QStringLiteral("<include>%DIR%/conf.d</include>")
        << QStringList{"conf.d=dir", "conf.d/10-a.conf=file:" + alias, "conf.d/README=fifo"} << true;
    // inner.conf is written through config() and expand() as well, so it is a complete file and
    // the %DIR% in its own include is filled in too.
    QTest::newRow("FIFO included by an included file")
        << QStringLiteral("<include>%DIR%/inner.conf</include>")
        << QStringList{"inner.conf=file:" + fifoInclude, "pipe.conf=fifo"} << false;
    // fonts.conf is the name checksIncludes() gives the main file, which makes this a cycle; the
    // check has to end with a refusal instead of following it forever.
    QTest::newRow("includes itself") << QStringLiteral("<include>%DIR%/fonts.conf</include>") << QStringList{}
                                     << false;
    // The 1048576 letters alone fill 1 MiB, and the alias, comment marks and root element around
    // them push the file over it.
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
    // The folder's name is known only at run time, so the rows hold a placeholder. The text is
    // taken by value because replace() changes it in place.
    const auto expand = [&dir](QString text) { return text.replace(QStringLiteral("%DIR%"), dir.path()); };
    for (const QString& node : std::as_const(nodes)) {
        // Split at the first "=" only, so a body may hold more of them. "zero.conf=link:/dev/zero"
        // gives the path zero.conf and the kind "link:/dev/zero"; sliced(5) then drops "link:",
        // and "file:" is just as long.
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
    // Closing writes out the buffered bytes; without it installFontAliases() could read an empty
    // or cut-off file.
    file.close();

    // This has to be set before the call that warns. A message announced here that never comes
    // fails the test, so refused rows check the warning as well as the result.
    if (!loaded)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The font aliases are not loaded: "));
    QCOMPARE(installFontAliases(conf), loaded);
}

// The rows need AR PL UMing CN and DejaVu Sans installed on the machine that runs them.
void TestFontAliases::installedFamilies_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("installed");
    const QString uming = QStringLiteral("AR PL UMing CN");
    QTest::newRow("alias") << QStringLiteral("宋体") << uming;
    // The file written by installedFamilies() spells this alias "SimSun", so the row passes only
    // if letter case is ignored.
    QTest::newRow("alias, other letter case") << QStringLiteral("simsun") << uming;
    QTest::newRow("installed") << uming << uming;
    QTest::newRow("installed, with aliases of its own")
        << QStringLiteral("DejaVu Sans") << QStringLiteral("DejaVu Sans");
    QTest::newRow("unknown") << QStringLiteral("无此字体") << QStringLiteral("无此字体");
    QTest::newRow("alias of a font not installed") << QStringLiteral("某字体") << QStringLiteral("某字体");
    QTest::newRow("empty") << QString() << QString();
}

// A card's font name stands for the installed family its alias prefers; a name Qt knows, or
// one that no alias leads to an installed family, stays as it is.
void TestFontAliases::installedFamilies() {
    QFETCH(QString, family);
    QFETCH(QString, installed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath("fonts.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(config(
        alias + "<alias><family>SimSun</family><prefer><family>AR PL UMing CN</family></prefer></alias>"
                "<alias><family>某字体</family><prefer><family>No Such Face</family></prefer></alias>"));
    file.close();
    // The aliases have to be in place before installedFamily() is asked. This runs again for each
    // row, in the same process.
    QVERIFY(installFontAliases(file.fileName()));
    QCOMPARE(installedFamily(family), installed);
}

// Asking for installed fonts needs a GUI application object, which QTEST_MAIN creates.
QTEST_MAIN(TestFontAliases)
#include "test_fontaliases.moc"
