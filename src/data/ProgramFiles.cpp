#include "ProgramFiles.h"

#include "AppState.h"
#include "CalibrationRecord.h"
#include "GuestRecordFile.h"
#include "ProductConfig.h"
#include "Schema.h"
#include "Settings.h"
#include "Spooler.h"
#include "TDM.h"
#include "TRegistry.h"

#include <QDir>
#include <QFileInfo>

QString pictureFolder() {
    return SystemInfomation.AppPath + PictureFolderName;
}

QStringList programOwnEntries() {
    const QString database = TDM::DatabaseFileName;
    return {database,
            // SQLite's own files beside the database: a PDF in their place would be read as a journal.
            database + QStringLiteral("-journal"), database + QStringLiteral("-wal"),
            database + QStringLiteral("-shm"), database + DamageCheckRecordSuffix,
            database + DamageCheckRecordSuffix + QStringLiteral(".part"), SettingFileName, GuestListFileName,
            GuestListKeptCopyName, GuestRecordFileName, ProductConfigFileName, SpoolerFileName,
            RegistryFileName, CalibrationRecordFileName, InstanceLockFileName, FontFolderName,
            PictureFolderName};
}

QString resolvedPath(const QString& path) {
    // Split by hand: Qt's absolute paths drop "..", where the system goes up from a link's target.
    QString current = path;
    for (int hops = 0; QFileInfo(current).isSymLink(); ++hops) {
        // A link is followed whether its target exists or not: a write would create the target.
        if (hops == 40)
            return QString();
        const QString target = QFile::symLinkTarget(current);
        if (target.isEmpty())
            return QString();
        current = target;
    }
    const qsizetype slash = current.lastIndexOf(u'/');
    const QString folder = slash < 0    ? QStringLiteral(".")
                           : slash == 0 ? QStringLiteral("/")
                                        : current.left(slash);
    const QString name = current.mid(slash + 1);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir())
        return QString();
    return canonical == QLatin1String("/") ? canonical + name : canonical + u'/' + name;
}

QString programOwnEntryAt(const QString& path, const QString& folder) {
    const QString target = resolvedPath(path);
    if (target.isEmpty())
        return QString();
    const QString base = QDir(folder).canonicalPath();
    if (base.isEmpty())
        return QString();
    for (const QString& entry : programOwnEntries()) {
        const bool isFolder = entry.endsWith(u'/');
        const QString name = isFolder ? entry.chopped(1) : entry;
        // The entry where it stands, and where it leads when it is a link itself. The base is canonical,
        // so an entry that is no link stands nowhere else.
        QStringList places{base + u'/' + name};
        if (QFileInfo(places.first()).isSymLink()) {
            if (const QString resolved = resolvedPath(places.first()); !resolved.isEmpty())
                places << resolved;
            if (isFolder) {
                if (const QString canonical = QDir(places.first()).canonicalPath(); !canonical.isEmpty())
                    places << canonical;
            }
        }
        for (const QString& place : std::as_const(places)) {
            if (target == place || (isFolder && target.startsWith(place + u'/')))
                return entry;
        }
    }
    return QString();
}
