/*
 * Loads the product configuration in steps that stop at the first problem: look for a directory
 * entry, read the file strictly, then copy its values into the struct. A failure is recorded in
 * problem and not thrown, so callers must ask unreadable() before they use the other fields, which
 * then still hold their defaults.
 */
#include "ProductConfig.h"

#include "ProfileFile.h"
#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {

// Whether anything at all is at path, a link to nothing included; a problem when that cannot be told.
bool somethingAt(const QString& path, QString& problem) {
    struct stat entry {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) == 0)
        return true;
    // ENOTDIR means that a parent in the path is no folder, so nothing can be there either.
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    problem = qt_error_string(errno);
    // Answering true with the problem set makes load() stop as unreadable and not pass for an
    // installation without the file.
    return true;
}

} // namespace

bool ProductConfig::asksForSqlServer() const {
    // The record "A|x|B" splits into three fields, and "x" is compared. The signature must not be
    // empty, or the blank field of "A||B" would match it.
    const QStringList fields = record.split(QLatin1Char('|'));
    const QString signature = sqlServerSignature.trimmed();
    return fields.size() >= 2 && !signature.isEmpty() &&
           fields.at(1).trimmed().compare(signature, Qt::CaseInsensitive) == 0;
}

ProductConfig ProductConfig::load(const QString& path) {
    ProductConfig config;
    config.path = path;
    config.present = somethingAt(path, config.problem);
    if (!config.present || config.unreadable())
        return config;
    std::optional<ProfileFile> profile;
    try {
        profile = ProfileFile::readWhole(path);
    } catch (const FileReadError& error) {
        const QFileInfo link(path);
        // lstat() found an entry, yet reading says Missing: usually a link whose target is gone. A
        // file removed between the two calls gets the plain reason.
        config.problem = error.problem() == FileReadError::Problem::Missing && link.isSymLink()
                             ? QStringLiteral("是指向“%1”的符号链接，而“%1”不存在").arg(link.symLinkTarget())
                             : error.reason();
        return config;
    }
    const auto database = [&profile](const char* key) {
        return profile->value(QStringLiteral("Database"), QString::fromLatin1(key)).value_or(QString());
    };
    config.record = profile->value(QStringLiteral("Product"), QStringLiteral("Record")).value_or(QString());
    config.sqlServerSignature =
        profile->value(QStringLiteral("Product"), QStringLiteral("SqlServerSignature")).value_or(QString());
    // Not trimmed like the others: blanks kept inside quotes in the file belong to the password.
    config.databasePassword = database("Password");
    config.server = database("Server").trimmed();
    config.userId = database("UserID").trimmed();
    config.catalog = database("Catalog").trimmed();
    if (const QString port = database("Port").trimmed(); !port.isEmpty()) {
        bool ok = false;
        const int number = port.toInt(&ok);
        // "70000" converts but is out of range, so port keeps DefaultPort and portInvalid is set.
        // An empty Port sets neither.
        if (ok && number > 0 && number <= 65535)
            config.port = number;
        else
            config.portInvalid = true;
    }
    // The mode bits alone (one stat call, no access checks).
    struct stat file {};
    // stat() follows a link, so the mode of the file itself counts: 0640 is exposed, 0600 is not.
    config.passwordExposed = !config.databasePassword.isEmpty() &&
                             ::stat(QFile::encodeName(path).constData(), &file) == 0 &&
                             (file.st_mode & (S_IRGRP | S_IROTH | S_IWGRP | S_IWOTH)) != 0;
    return config;
}
