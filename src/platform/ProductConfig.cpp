#include "ProductConfig.h"

#include "ProfileFile.h"

#include <QFileInfo>

bool ProductConfig::asksForSqlServer() const {
    const QStringList fields = record.split(QLatin1Char('|'));
    const QString signature = sqlServerSignature.trimmed();
    return fields.size() >= 2 && !signature.isEmpty() &&
           fields.at(1).trimmed().compare(signature, Qt::CaseInsensitive) == 0;
}

ProductConfig ProductConfig::load(const QString& path) {
    ProductConfig config;
    if (!QFileInfo(path).isFile())
        return config;
    config.present = true;
    config.record =
        ProfileFile::readValue(path, QStringLiteral("Product"), QStringLiteral("Record")).value_or(QString());
    config.sqlServerSignature =
        ProfileFile::readValue(path, QStringLiteral("Product"), QStringLiteral("SqlServerSignature"))
            .value_or(QString());
    config.databasePassword =
        ProfileFile::readValue(path, QStringLiteral("Database"), QStringLiteral("Password"))
            .value_or(QString());
    return config;
}
