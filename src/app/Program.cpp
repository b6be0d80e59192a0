#include "Program.h"

#include "AppState.h"
#include "CalibrateCommand.h"
#include "CupsPrinter.h"
#include "DatabaseCommand.h"
#include "Dialogs.h"
#include "FontAliases.h"
#include "PrintCommand.h"
#include "ProgramFolderSetup.h"
#include "TDM.h"
#include "TfrmMain.h"
#include "WidgetDialogs.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLockFile>
#include <QTranslator>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// The program folder is needed before the application object exists: the font
// aliases in it have to be loaded first. nullopt when no --home is given.
std::optional<QString> homeFromArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc)
            return QString::fromLocal8Bit(argv[i + 1]);
        if (std::strncmp(argv[i], "--home=", 7) == 0)
            return QString::fromLocal8Bit(argv[i] + 7);
    }
    return std::nullopt;
}

// Why DIR cannot be the program folder; empty when it can. A folder that does not
// exist yet is the window's to make, but the print command only reads.
QString homeProblem(const QString& home, bool mustExist) {
    if (home.isEmpty())
        return QStringLiteral("--home needs a folder");
    const QFileInfo info(home);
    if (info.exists() && !info.isDir())
        return QStringLiteral("--home %1: not a folder").arg(home);
    if (mustExist && !info.exists())
        return QStringLiteral("--home %1: no such folder").arg(home);
    return QString();
}

// Without --home or QINGJIAN_HOME: the executable's folder, or for an installed
// program the user's folder, filled from the installed samples. Answers why the
// user's folder could not be filled; empty when all is well.
QString setUpProgramFolder() {
    QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (!executable.endsWith(u'/'))
        executable += u'/';
    const ProgramFolderPlaces places{
        executable, ::access(QFile::encodeName(executable).constData(), W_OK) == 0,
        QDir::cleanPath(executable + QStringLiteral(QJ_SAMPLES_FROM_BIN)) + u'/', userProgramFolder()};
    const QString folder = chooseProgramFolder(places);
    if (folder == executable)
        return QString();
    setProgramFolderOverride(folder);
    return fillProgramFolder(places.samplesFolder, folder);
}

} // namespace

QingjianApplication::QingjianApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QingjianApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        Dialogs::message(MessageKind::Error, QString::fromUtf8(error.what()));
    } catch (...) {
        Dialogs::message(MessageKind::Error, QStringLiteral("未知错误"));
    }
    return false;
}

bool loadQtTranslations(QCoreApplication& app) {
    // Qt's own texts (the standard buttons, the file dialog) in Chinese, from Qt's
    // translations on this computer (package qt6-translations-l10n).
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        qWarning("Qt's Chinese translations are not in %s: Qt's own dialogs speak English",
                 qPrintable(folder));
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

bool lockProgramFolder(QLockFile& lock) {
    // A lock left by a window that died is taken over; only a living one counts.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0) || lock.error() != QLockFile::LockFailedError)
        return true; // a folder that cannot be written cannot be overwritten either
    DM->ShowMessageBox(AlreadyRunningText, 0);
    return false;
}

int qingjianMain(int argc, char** argv) {
    const bool printCommand = argc > 1 && std::strcmp(argv[1], "print") == 0;
    const bool databaseCommand = argc > 1 && std::strcmp(argv[1], "db") == 0;
    const bool calibrateCommand = argc > 1 && std::strcmp(argv[1], "calibrate") == 0;
    bool helpOnly = false;
    for (int i = 1; i < argc; ++i)
        helpOnly = helpOnly || std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
    // Printing, calibrating, the database command and help need no display: without one, draw off screen.
    if ((printCommand || calibrateCommand || databaseCommand || helpOnly) &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::optional<QString> home = homeFromArguments(argc, argv);
    if (home) {
        if (const QString problem = homeProblem(*home, printCommand || calibrateCommand);
            !problem.isEmpty()) {
            const char* command = printCommand       ? "qingjian print"
                                  : calibrateCommand ? "qingjian calibrate"
                                  : databaseCommand  ? "qingjian db"
                                                     : "qingjian";
            std::fprintf(stderr, "%s: %s\n", command, problem.toLocal8Bit().constData());
            return 2;
        }
        setProgramFolderOverride(*home);
    }
    QString folderProblem;
    // Help alone makes no folder.
    if (!home && !helpOnly && qEnvironmentVariableIsEmpty("QINGJIAN_HOME")) {
        folderProblem = setUpProgramFolder();
        if (!folderProblem.isEmpty()) {
            std::fprintf(stderr, "qingjian: the program folder %s cannot be filled: %s\n",
                         qPrintable(programFolder()), qPrintable(folderProblem));
            if (printCommand || calibrateCommand || databaseCommand)
                return 2;
        }
    }
    // Without the aliases a card would be measured with other fonts than it was
    // designed with: the print command refuses, the window says so once it shows.
    const QString fontAliases = programFolder() + QStringLiteral("fonts/fonts.conf");
    const bool fontsBroken = !installFontAliases(fontAliases) && QFileInfo::exists(fontAliases);

    QingjianApplication app(argc, argv);
    // The system's printer is a CUPS queue, for the window and the print command alike.
    SetSystemPrinter([] { return std::make_unique<CupsPrinter>(); });
    // No display name: the platform would append it to every dialog's title.
    QApplication::setApplicationName(QStringLiteral("qingjian"));

    if (databaseCommand) {
        QStringList arguments = QCoreApplication::arguments();
        arguments.removeAt(1);
        return runDatabaseCommand(arguments);
    }
    if (printCommand) {
        if (fontsBroken) {
            std::fprintf(stderr, "qingjian print: the font aliases %s cannot be loaded\n",
                         qPrintable(fontAliases));
            return 2;
        }
        QStringList arguments = QCoreApplication::arguments();
        arguments.removeAt(1);
        return runPrintCommand(arguments);
    }
    if (calibrateCommand) {
        if (fontsBroken) {
            std::fprintf(stderr, "qingjian calibrate: the font aliases %s cannot be loaded\n",
                         qPrintable(fontAliases));
            return 2;
        }
        QStringList arguments = QCoreApplication::arguments();
        arguments.removeAt(1);
        return runCalibrateCommand(arguments);
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(ApplicationTitle +
                                     QStringLiteral("\n\nqingjian [--home DIR]\n"
                                                    "  Starts the program.\n\n") +
                                     printCommandUsage() + QStringLiteral("\n\n") + calibrateCommandUsage() +
                                     QStringLiteral("\n\n") + databaseCommandUsage());
    parser.addHelpOption();
    parser.addOption({QStringLiteral("home"),
                      QStringLiteral("Use DIR as the program folder (database, pictures, settings). "
                                     "The environment variable QINGJIAN_HOME does the same."),
                      QStringLiteral("DIR")});
    parser.process(app);
    loadQtTranslations(app);

    auto dataModule = std::make_unique<TDM>();
    DM = dataModule.get();
    WidgetDialogs dialogs;
    Dialogs::setResponder(&dialogs);
    if (!folderProblem.isEmpty()) {
        DM->ShowMessageBox(ProgramFolderNotFilledText.arg(programFolder(), folderProblem), 0);
        Dialogs::setResponder(nullptr);
        DM = nullptr;
        return 1;
    }
    int status = 0;
    // One window per program folder: a second one would overwrite the first one's
    // wording and guests when it closes. The print command never writes the
    // settings, so it may run beside a window.
    QLockFile lock(programFolder() + InstanceLockFileName);
    if (!lockProgramFolder(lock)) {
        status = 1;
    } else {
        TfrmMain window;
        dialogs.setParentWindow(&window);
        window.show();
        if (fontsBroken)
            DM->ShowMessageBox(FontAliasesBrokenText + fontAliases, 0);
        if (!DM->TerminateRequested())
            status = QApplication::exec();
        else
            status = 1;
        dialogs.setParentWindow(nullptr);
    }
    Dialogs::setResponder(nullptr);
    DM = nullptr;
    return status;
}
