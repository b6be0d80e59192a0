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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLockFile>
#include <QTranslator>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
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

// The window and all it needs (Qt Widgets, the designer, the wizard) are a library of
// their own, opened only when no command is given: a print loads none of them.
int runWindow(int& argc, char** argv, const WindowStart& start) {
    void* library = ::dlopen(WindowLibrary, RTLD_LAZY | RTLD_GLOBAL);
    auto* windowMain = library ? reinterpret_cast<WindowMain*>(::dlsym(library, WindowMainName)) : nullptr;
    if (!windowMain) {
        const char* why = ::dlerror();
        std::fprintf(stderr, "qingjian: the window cannot be started: %s\n", why ? why : WindowLibrary);
        return 1;
    }
    return windowMain(argc, argv, start);
}

} // namespace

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

    // The system's printer is a CUPS queue, for the window and the print command alike.
    SetSystemPrinter([] { return std::make_unique<CupsPrinter>(); });
    // No display name: the platform would append it to every dialog's title.
    QCoreApplication::setApplicationName(QStringLiteral("qingjian"));
    if (!(printCommand || calibrateCommand || databaseCommand))
        return runWindow(argc, argv, WindowStart{folderProblem, fontsBroken, fontAliases});

    // The commands need no widgets: they run on Qt Gui alone.
    QGuiApplication app(argc, argv);

    // The command's own arguments: without the program and the command's name.
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeAt(1);
    if (databaseCommand)
        return runDatabaseCommand(arguments);
    if (fontsBroken) {
        std::fprintf(stderr, "%s: the font aliases %s cannot be loaded\n",
                     printCommand ? "qingjian print" : "qingjian calibrate", qPrintable(fontAliases));
        return 2;
    }
    if (!printCommand)
        return runCalibrateCommand(arguments);
    const int code = runPrintCommand(arguments);
    // The print has closed everything it opened (its output, the database, the printer)
    // and wrote nothing else. Taking Qt down, the libraries' destructors and the exit
    // handlers would only cost the user another 2 ms: the process ends here.
    std::fflush(nullptr);
    ::_exit(code);
}
