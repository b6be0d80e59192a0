#include "ProgramFolderSetup.h"

#include "RawPath.h"
#include "TDM.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The files under folder, relative to it, sorted.
QStringList filesUnder(const QString& folder) {
    QStringList files;
    if (!QFileInfo(folder).isDir())
        return files;
    const QDir base(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << base.relativeFilePath(it.next());
    files.sort();
    return files;
}

QString systemError(const QString& path) {
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Copies source to target whole: written under a temporary name beside target and
// then renamed, never over a file that is there. The copy is the user's own
// (read and write for the owner only). Answers why it failed; empty on success.
QString copyWhole(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(source, in.errorString());
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("%1: cannot make the folder").arg(folder);
    QTemporaryFile out(folder + QStringLiteral("/.qingjian-XXXXXX.part"));
    if (!out.open())
        return QStringLiteral("%1: %2").arg(folder, out.errorString());
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return QStringLiteral("%1: %2").arg(source, in.errorString());
        if (out.write(chunk) != chunk.size())
            return QStringLiteral("%1: %2").arg(target, out.errorString());
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return QStringLiteral("%1: %2").arg(target, out.errorString());
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!out.rename(target)) {
        // Another start of the program put it there meanwhile: it stays.
        if (QFileInfo::exists(target))
            return QString();
        return QStringLiteral("%1: %2").arg(target, out.errorString());
    }
    // Renamed, it is no temporary file any more.
    out.setAutoRemove(false);
    return QString();
}

// Renames the folder from to the name to, unless something is there already;
// errno tells why it failed.
bool renameFolderNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system that cannot refuse by itself: the check just before is the best there is.
    if (errno == EINVAL && !QFileInfo::exists(to))
        return ::rename(source.constData(), target.constData()) == 0;
    return false;
}

} // namespace

QString chooseProgramFolder(const ProgramFolderPlaces& places) {
    if (QFileInfo::exists(places.executableFolder + TDM::DatabaseFileName))
        return places.executableFolder;
    const bool installed = QFileInfo::exists(places.samplesFolder + TDM::DatabaseFileName);
    if (places.executableFolderWritable && !installed)
        return places.executableFolder;
    return places.userFolder;
}

UserProgramFolder userProgramFolderFrom(const QByteArray& dataHome, const QByteArray& home,
                                        const QByteArray& accountHome) {
    QByteArray base;
    QString from;
    if (dataHome.startsWith('/')) {
        base = dataHome;
        from = QStringLiteral("XDG_DATA_HOME");
    } else if (home.startsWith('/')) {
        base = home + "/.local/share";
        from = QStringLiteral("HOME");
    } else if (accountHome.startsWith('/')) {
        base = accountHome + "/.local/share";
        from = QStringLiteral("用户账户的主目录");
    } else {
        return {QString(),
                QStringLiteral("找不到用户的主目录：HOME、XDG_DATA_HOME 和用户账户都没有给出绝对路径")};
    }
    if (const QString problem = nameBytesProblem(base); !problem.isEmpty())
        return {QString(), from + QLatin1Char(' ') + problem};
    return {withSlash(QDir::cleanPath(QFile::decodeName(base) + QStringLiteral("/qingjian"))), QString()};
}

UserProgramFolder userProgramFolder() {
    const passwd* account = ::getpwuid(::getuid());
    return userProgramFolderFrom(qgetenv("XDG_DATA_HOME"), qgetenv("HOME"),
                                 account && account->pw_dir ? QByteArray(account->pw_dir) : QByteArray());
}

QString fillProgramFolder(const QString& samples, const QString& folder) {
    const QString source = withSlash(samples);
    const QString target = QDir::cleanPath(folder);
    const QStringList files = filesUnder(source);

    if (!QFileInfo::exists(target)) {
        const QString parent = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(parent))
            return QStringLiteral("%1: cannot make the folder").arg(parent);
        // Filled beside it and renamed into place whole.
        QTemporaryDir staging(parent + QStringLiteral("/.qingjian-XXXXXX"));
        if (!staging.isValid())
            return QStringLiteral("%1: %2").arg(parent, staging.errorString());
        for (const QString& file : files) {
            if (const QString problem = copyWhole(source + file, staging.filePath(file)); !problem.isEmpty())
                return problem;
        }
        if (renameFolderNoReplace(staging.path(), target)) {
            staging.setAutoRemove(false);
            return QString();
        }
        // Unless another start of the program made it meanwhile; then what it lacks is added below.
        const QString problem = systemError(target);
        if (!QFileInfo(target).isDir())
            return problem;
    }
    if (!QFileInfo(target).isDir())
        return QStringLiteral("%1: not a folder").arg(target);
    const QString into = withSlash(target);
    for (const QString& file : files) {
        if (QFileInfo::exists(into + file))
            continue;
        if (const QString problem = copyWhole(source + file, into + file); !problem.isEmpty())
            return problem;
    }
    return QString();
}
