/*
 * Starts the windowed program and turns exceptions from event handlers into error messages. The
 * entry function parses the command line, publishes the data module through DM, and installs the
 * dialog responder before anything can show a message. It then takes the folder lock, and builds
 * the window and runs the event loop only if it gets it. Teardown goes in reverse, so the window
 * is gone before the responder and DM are cleared.
 */
#include "WindowMain.h"

#include "AppState.h"
#include "CalibrateCommand.h"
#include "DatabaseCommand.h"
#include "Dialogs.h"
#include "PrintCommand.h"
#include "ProgramFiles.h"
#include "TDM.h"
#include "TfrmMain.h"
#include "WidgetDialogs.h"

#include <QCommandLineParser>
#include <QLockFile>
#include <memory>

QingjianApplication::QingjianApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QingjianApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        Dialogs::message(MessageKind::Error, QString::fromUtf8(error.what()));
    } catch (...) {
        Dialogs::message(MessageKind::Error, QStringLiteral("未知错误"));
    }
    // The event whose handler threw counts as not handled, and the event loop goes on with the
    // next one.
    return false;
}

int qingjianWindowMain(int& argc, char** argv, const WindowStart& start) {
    QingjianApplication app(argc, argv);
    const QString& folderProblem = start.folderProblem;
    const bool fontsBroken = start.fontsBroken;
    const QString& fontAliases = start.fontAliases;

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
    // Ends the process itself for --help or an unknown option. The value of --home is not read
    // here; the option is declared so that it is accepted and listed in the help.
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
        // The window lives in this block so that its destructor still finds DM, the responder and
        // the lock.
        TfrmMain window;
        dialogs.setParentWindow(&window);
        window.show();
        if (fontsBroken)
            DM->ShowMessageBox(FontAliasesBrokenText + fontAliases, 0);
        // A termination requested before the loop runs would not end exec(), so it is checked
        // first.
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
