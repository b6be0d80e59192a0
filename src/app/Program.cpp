#include "Program.h"

#include "AppState.h"
#include "Dialogs.h"
#include "FontAliases.h"
#include "TDM.h"
#include "TfrmMain.h"

#include <QCommandLineParser>
#include <cstring>
#include <memory>

namespace {

// The program folder is needed before the application object exists: the font
// aliases in it have to be loaded first.
QString homeFromArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc)
            return QString::fromLocal8Bit(argv[i + 1]);
        if (std::strncmp(argv[i], "--home=", 7) == 0)
            return QString::fromLocal8Bit(argv[i] + 7);
    }
    return QString();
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

int qingjianMain(int argc, char** argv) {
    setProgramFolderOverride(homeFromArguments(argc, argv));
    installFontAliases(programFolder() + QStringLiteral("fonts/fonts.conf"));

    QingjianApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qingjian"));
    QApplication::setApplicationDisplayName(ApplicationTitle);

    QCommandLineParser parser;
    parser.setApplicationDescription(ApplicationTitle);
    parser.addHelpOption();
    parser.addOption({QStringLiteral("home"),
                      QStringLiteral("Use DIR as the program folder (database, pictures, settings). "
                                     "The environment variable QINGJIAN_HOME does the same."),
                      QStringLiteral("DIR")});
    parser.process(app);

    auto dataModule = std::make_unique<TDM>();
    DM = dataModule.get();
    int status = 0;
    {
        TfrmMain window;
        Dialogs::setParentWindow(&window);
        window.show();
        if (!DM->TerminateRequested())
            status = QApplication::exec();
        else
            status = 1;
        Dialogs::setParentWindow(nullptr);
    }
    DM = nullptr;
    return status;
}
