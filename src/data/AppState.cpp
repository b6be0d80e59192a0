/*
 * Finds the program folder and resets the process-wide values the windows share. The override wins
 * over QINGJIAN_HOME, which wins over the executable's folder.
 */
#include "AppState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString folderOverride;

// Adds the slash only where it is missing, so the root folder stays "/".
QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

QString programFolder() {
    if (!folderOverride.isEmpty())
        return folderOverride;
    const QString fromEnv = qEnvironmentVariable("QINGJIAN_HOME");
    if (!fromEnv.isEmpty())
        return withSlash(QDir(fromEnv).absolutePath());
    // Before the application object exists its folder is read from the process.
    if (!QCoreApplication::instance())
        return withSlash(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
    return withSlash(QCoreApplication::applicationDirPath());
}

void setProgramFolderOverride(const QString& folder) {
    // An empty folder withdraws the override.
    folderOverride = folder.isEmpty() ? QString() : withSlash(QDir(folder).absolutePath());
}

// The folder override is not among these values and survives the reset.
void resetSharedState() {
    SystemInfomation = {};
    SqlServerMode = false;
    ActiveTemplate = {};
    ItemBackColor = 0;
    SavingTemplate = false;
}
