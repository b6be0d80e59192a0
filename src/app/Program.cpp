#include "Program.h"

#include "AppState.h"
#include "CalibrateCommand.h"
#include "CupsPrinter.h"
#include "DatabaseCommand.h"
#include "Dialogs.h"
#include "FontAliases.h"
#include "PrintCommand.h"
#include "ProgramFolderSetup.h"
#include "RawPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTranslator>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// The program folder is needed before the application object exists: the font
// aliases in it have to be loaded first. The bytes given; nullopt when no --home is given.
std::optional<QByteArray> homeFromArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc)
            return QByteArray(argv[i + 1]);
        if (std::strncmp(argv[i], "--home=", 7) == 0)
            return QByteArray(argv[i] + 7);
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
// program folder cannot be used, or the user's folder could not be found or filled;
// empty when all is well.
QString setUpProgramFolder() {
    // Its name as the system keeps it: a folder whose name is no UTF-8 cannot be reached through Qt.
    char link[4096];
    const ssize_t length = ::readlink("/proc/self/exe", link, sizeof link);
    if (length > 0 && length < qsizetype(sizeof link)) {
        if (const QString problem = nameBytesProblem(QByteArray(link, length)); !problem.isEmpty())
            return QStringLiteral("程序所在的文件夹 ") + problem;
    }
    QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (!executable.endsWith(u'/'))
        executable += u'/';
    const UserProgramFolder user = userProgramFolder();
    const ProgramFolderPlaces places{
        executable, ::access(QFile::encodeName(executable).constData(), W_OK) == 0,
        QDir::cleanPath(executable + QStringLiteral(QJ_SAMPLES_FROM_BIN)) + u'/', user.folder};
    const QString folder = chooseProgramFolder(places);
    if (folder == executable)
        return QString();
    if (folder.isEmpty())
        return user.problem;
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

// Whether the window (or command) that wrote the lock file still runs, as QLockFile tells it: on
// this computer, a process of that number lives under the name it wrote. A lock of another
// computer, and one that names nobody (being written, say), counts as living.
bool lockHolderLives(const QLockFile& lock) {
    qint64 pid = 0;
    QString host;
    QString name;
    if (!lock.getLockInfo(&pid, &host, &name))
        return true;
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    // The number may have passed to another program since.
    QString executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (executable.endsWith(QStringLiteral(" (deleted)")))
        executable.chop(10);
    return executable.isEmpty() || QFileInfo(executable).fileName() == name;
}

// The system's error when a small file is written in folder (made, written, synced, removed); 0 when
// it can be.
int writeError(const QString& folder) {
    QByteArray path = QFile::encodeName(folder) + "/.qingjian-lock-XXXXXX";
    const int file = ::mkstemp(path.data());
    if (file < 0)
        return errno;
    const QByteArray bytes(256, '\n');
    int error = 0;
    errno = 0;
    if (::write(file, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fsync(file) != 0)
        error = errno != 0 ? errno : ENOSPC;
    ::close(file);
    ::unlink(path.constData());
    return error;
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
    if (lock.tryLock(0) || lock.error() == QLockFile::PermissionError)
        return true; // a folder that cannot be written cannot be overwritten either
    const bool stale = lock.error() == QLockFile::LockFailedError && !lockHolderLives(lock);
    if (lock.error() == QLockFile::LockFailedError && !stale) {
        Dialogs::message(MessageKind::Information, AlreadyRunningText);
        return false;
    }
    // A lock that died with its window and cannot be removed or replaced, or a lock that cannot be
    // written: a file written beside it tells why.
    const int error = writeError(QFileInfo(lock.fileName()).absolutePath());
    if (error == EACCES || error == EPERM || error == EROFS)
        return true; // the folder cannot be written
    const QString why = error == ENOSPC || error == EDQUOT
                            ? QStringLiteral("磁盘已满（%1），请腾出磁盘空间后再打开")
                                  .arg(QString::fromLocal8Bit(std::strerror(error)))
                        : error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                     : QStringLiteral("原因不明");
    Dialogs::message(MessageKind::Error,
                     (stale ? StaleLockText : LockNotWrittenText).arg(lock.fileName(), why));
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
    // The command line's bytes: Qt's arguments are decoded, and a file name that is no UTF-8 lost
    // bytes there.
    const ArgumentBytes argumentBytes(argc, argv);
    const char* command = printCommand       ? "qingjian print"
                          : calibrateCommand ? "qingjian calibrate"
                          : databaseCommand  ? "qingjian db"
                                             : "qingjian";
    const std::optional<QByteArray> home = homeFromArguments(argc, argv);
    if (home) {
        QString problem = nameBytesProblem(*home);
        problem = problem.isEmpty() ? homeProblem(QFile::decodeName(*home), printCommand || calibrateCommand)
                                    : QStringLiteral("--home ") + problem;
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", command, problem.toLocal8Bit().constData());
            return 2;
        }
        setProgramFolderOverride(QFile::decodeName(*home));
    } else if (const QString problem = nameBytesProblem(qgetenv("QINGJIAN_HOME")); !problem.isEmpty()) {
        std::fprintf(stderr, "%s: QINGJIAN_HOME %s\n", command, problem.toLocal8Bit().constData());
        return 2;
    }
    QString folderProblem;
    // Help alone makes no folder.
    if (!home && !helpOnly && qEnvironmentVariableIsEmpty("QINGJIAN_HOME")) {
        folderProblem = setUpProgramFolder();
        if (!folderProblem.isEmpty()) {
            std::fprintf(stderr, "qingjian: the program folder cannot be set up: %s\n",
                         folderProblem.toLocal8Bit().constData());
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
        return runDatabaseCommand(arguments, argumentBytes);
    if (fontsBroken) {
        std::fprintf(stderr, "%s: the font aliases %s cannot be loaded\n",
                     printCommand ? "qingjian print" : "qingjian calibrate", qPrintable(fontAliases));
        return 2;
    }
    if (!printCommand)
        return runCalibrateCommand(arguments, argumentBytes);
    const int code = runPrintCommand(arguments, argumentBytes);
    // The print has closed everything it opened (its output, the database, the printer)
    // and wrote nothing else. Taking Qt down, the libraries' destructors and the exit
    // handlers would only cost the user another 2 ms: the process ends here.
    std::fflush(nullptr);
    ::_exit(code);
}
