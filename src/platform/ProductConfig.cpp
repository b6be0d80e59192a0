/*
 * Reads the product file into a ProductConfig and tells from its record whether SQL Server is
 * wanted. A missing file leaves the defaults with present false, and a missing key reads as an
 * empty string. Doubtful values do not stop the load; they set flags for the caller to look at.
 */
#include "ProductConfig.h"

#include "ProfileFile.h"

#include <QFileInfo>

bool ProductConfig::asksForSqlServer() const {
    const QStringList fields = record.split(QLatin1Char('|'));
    const QString signature = sqlServerSignature.trimmed();
    // The record "A| sql |B" matches the signature "SQL"; a record without "|" has one field and
    // never matches.
    return fields.size() >= 2 && !signature.isEmpty() &&
           fields.at(1).trimmed().compare(signature, Qt::CaseInsensitive) == 0;
}

ProductConfig ProductConfig::load(const QString& path) {
    ProductConfig config;
    config.path = path;
    const QFileInfo file(path);
    if (!file.isFile())
        return config;
    config.present = true;
    const auto database = [&path](const char* key) {
        return ProfileFile::readValue(path, QStringLiteral("Database"), QString::fromLatin1(key))
            .value_or(QString());
    };
    config.record =
        ProfileFile::readValue(path, QStringLiteral("Product"), QStringLiteral("Record")).value_or(QString());
    config.sqlServerSignature =
        ProfileFile::readValue(path, QStringLiteral("Product"), QStringLiteral("SqlServerSignature"))
            .value_or(QString());
    config.databasePassword = database("Password");
    config.server = database("Server").trimmed();
    config.userId = database("UserID").trimmed();
    config.catalog = database("Catalog").trimmed();
    if (const QString port = database("Port").trimmed(); !port.isEmpty()) {
        bool ok = false;
        const int number = port.toInt(&ok);
        // "70000" parses but is out of range, so port stays 5432 and portInvalid is set; an empty
        // value keeps 5432 without the flag.
        if (ok && number > 0 && number <= 65535)
            config.port = number;
        else
            config.portInvalid = true;
    }
    // With a password present, mode 0644 sets this and 0600 does not.
    config.passwordExposed = !config.databasePassword.isEmpty() &&
                             (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                    QFileDevice::WriteGroup | QFileDevice::WriteOther)) != 0;
    return config;
}
