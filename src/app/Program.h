#pragma once

#include "ProgramFiles.h"

#include <QString>

class QCoreApplication;
class QLockFile;

// The program entry: options, the program folder and fonts, then a command (print,
// calibrate, db) on Qt Gui alone, or the window from its own library.
int qingjianMain(int argc, char** argv);

// What the window is told of the start before it: why the program folder could not
// be filled (empty when it was), and whether the font aliases failed to load.
struct WindowStart {
    QString folderProblem;
    bool fontsBroken = false;
    QString fontAliases; // the aliases' file
};

// The window's entry in its library (libqj_app.so): the application object, the data
// module and the main window, until the window closes.
using WindowMain = int(int& argc, char** argv, const WindowStart& start);
inline constexpr char WindowLibrary[] = "libqj_app.so";
inline constexpr char WindowMainName[] = "qingjianWindowMain";

// Installs Qt's own Chinese translations on app, so that the standard buttons and
// dialogs speak Chinese. False, with a warning in the log, when they are not there.
bool loadQtTranslations(QCoreApplication& app);

inline const QString ApplicationTitle = QStringLiteral("结婚请柬打印软件");

inline const QString AlreadyRunningText =
    QStringLiteral("结婚请柬打印软件已经打开，不能重复运行！\r请使用已经打开的窗口。");

// Takes the program folder for this window through lock (on the file
// InstanceLockFileName in it). When another living window holds it, tells the
// user and answers false; so too, naming the cause, when a lock left by one that
// died cannot be removed or replaced, or no lock can be written (a full disk). A
// folder that cannot be written at all is not refused: nothing in it can be overwritten.
bool lockProgramFolder(QLockFile& lock);
// %1 the lock file, %2 why it cannot be removed or replaced.
inline const QString StaleLockText =
    QStringLiteral("上次运行留下的锁文件 %1 无法删除或替换（打开它的程序已经退出）：%2。\r程序无法运行。");
// %1 the lock file, %2 why it cannot be written.
inline const QString LockNotWrittenText = QStringLiteral("无法写入锁文件 %1：%2。\r程序无法运行。");
inline const QString ProgramFolderNotFilledText =
    QStringLiteral("无法在程序文件夹 %1 中放入示例模板和数据，程序无法运行。\r%2");
inline const QString FontAliasesBrokenText =
    QStringLiteral("对不起，字体配置文件无法加载，打印位置可能不准确!\r");
