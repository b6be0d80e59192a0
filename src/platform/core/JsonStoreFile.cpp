/*
 * Keeps one JSON object per file, read and replaced as a whole, and turns the errors of the plain
 * file functions into JsonStoreError. A missing file reads as an empty object, so a first write
 * needs no file beforehand. Damage is only reported; the reading path writes nothing.
 */
#include "JsonStoreFile.h"

#include "RegularFile.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonParseError>

JsonStoreError::JsonStoreError(Problem problem, const QString& message)
    : std::runtime_error(message.toStdString()), kind(problem) {}

QJsonObject readJsonStore(const QString& path) {
    QByteArray bytes;
    try {
        bytes = readRegularFile(path, DataFileLimit);
    } catch (const FileReadError& error) {
        // Only Missing counts as an empty store. Were other failures treated so, a caller that
        // adds to the result and writes it back would erase what the file holds.
        if (error.problem() == FileReadError::Problem::Missing)
            return QJsonObject();
        throw JsonStoreError(JsonStoreError::Problem::Unreadable, QString::fromStdString(error.what()));
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError)
        throwDamagedStore(
            path, QStringLiteral("第 %1 字节处有错（%2）").arg(parse.offset).arg(parse.errorString()));
    // An array such as [1] parses without error, and object() would quietly turn it into an empty
    // object.
    if (!document.isObject())
        throwDamagedStore(path, QStringLiteral("其中没有 JSON 对象"));
    return document.object();
}

void writeJsonStore(const QString& path, const QJsonObject& store) {
    try {
        writeFileAtomically(path, QJsonDocument(store).toJson(QJsonDocument::Indented));
    } catch (const FileWriteError& error) {
        throw JsonStoreError(JsonStoreError::Problem::Unwritable, QString::fromStdString(error.what()));
    }
}

void throwDamagedStore(const QString& path, const QString& what) {
    throw JsonStoreError(
        JsonStoreError::Problem::Damaged,
        QStringLiteral("无法读取“%1”：文件已损坏，%2；它保持原样").arg(QDir::toNativeSeparators(path), what));
}
