// The CUPS and PostgreSQL client libraries are opened only by a run that needs them: a print into a PDF
// file loads neither, nor Qt Widgets and the window's libraries, and a run that needs a printer without
// a usable libcups says so and finds no printer.
#include "TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString err;
};

Run runPrint(const TempProgramFolder& folder, const QStringList& arguments,
             const QList<QPair<QString, QString>>& variables) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    static QTemporaryDir runtime; // keeps Qt quiet about a missing runtime folder
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    for (const auto& [name, value] : variables)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QJ_QINGJIAN_EXE),
                  QStringList{QStringLiteral("print"), QStringLiteral("--home"), folder.path()} + arguments);
    if (!process.waitForFinished(120000))
        process.kill();
    return {process.exitStatus(), process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace

class TestSystemLibraries : public QObject {
    Q_OBJECT

private slots:
    void pdfRunLoadsNeither();
    void printerRunWithoutLibcups();
    void librariesAreSoughtByFullPathsOnly();
};

void TestSystemLibraries::pdfRunLoadsNeither() {
    TempProgramFolder folder;
    const QString pdf = folder.file("card.pdf");
    // The dynamic linker names every library it loads, linked or opened later.
    const Run run = runPrint(folder, {"--set", "XL=王小明", "--pdf", pdf}, {{"LD_DEBUG", "files"}});
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(QFileInfo(pdf).size() > 0);
    QVERIFY2(run.err.contains(QRegularExpression("file=libQt6Core\\.so\\.6")), "LD_DEBUG shows nothing");
    // Nor the window (Qt Widgets and the window's libraries), nor QuaZip, which only an Excel
    // guest list needs.
    for (const char* library :
         {"libcups.so.2", "libpq.so.5", "libgnutls.so.30", "libkrb5.so.3", "libldap", "libQt6Widgets.so.6",
          "libqj_app.so", "libqj_designer.so", "libqj_printing_widgets.so", "libqj_template_widgets.so",
          "libqj_platform_widgets.so", "libqj_zip.so", "libquazip1-qt6.so.1", "libQt6Core5Compat.so.6"})
        QVERIFY2(!run.err.contains(QLatin1String(library)), library);
}

void TestSystemLibraries::printerRunWithoutLibcups() {
    TempProgramFolder folder;
    const Run run = runPrint(folder, {"--set", "XL=王小明", "--printer", "请柬打印机"},
                             {{"LD_LIBRARY_PATH", QStringLiteral(QJ_STUB_LIBCUPS_DIR)}});
    QCOMPARE(run.status, QProcess::NormalExit);
    QVERIFY2(run.exitCode != 0, qPrintable(run.err));
    QVERIFY2(run.err.contains("the CUPS library libcups.so.2 (package libcups2) cannot be loaded"),
             qPrintable(run.err));
    QVERIFY2(run.err.contains("unknown printer: 请柬打印机"), qPrintable(run.err));
}

// The program finds its libraries beside itself, never in the folder it was started from.
void TestSystemLibraries::librariesAreSoughtByFullPathsOnly() {
    TempProgramFolder folder;
    const Run run =
        runPrint(folder, {"--set", "XL=王小明", "--pdf", folder.file("card.pdf")}, {{"LD_DEBUG", "libs"}});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(QRegularExpression("trying file=/.*/libqj_commands\\.so")),
             "LD_DEBUG shows nothing");
    const QRegularExpressionMatch relative = QRegularExpression("trying file=[^/].*").match(run.err);
    QVERIFY2(!relative.hasMatch(), qPrintable(relative.captured()));
}

QTEST_GUILESS_MAIN(TestSystemLibraries)
#include "test_systemlibraries.moc"
