/*
 * Reads and writes settings as text in a profile file and turns stored text into numbers and
 * booleans. ReadSetting() picks the path and asks storedValue(), which goes to the file on each
 * call or, inside a SettingsReadOnlyScope, to a kept snapshot. A read failure travels up as
 * FileReadError and ends in ReadSetting(), which answers with the default. The read-only flag and
 * the snapshot are shared by all callers in the process.
 */
#include "Settings.h"

#include "AppState.h"
#include "ProfileFile.h"
#include "RegularFile.h"

namespace {

bool settingsReadOnly = false;

// While the settings are only read, the file is read once: every setting comes from the same state of it,
// and a print's start-up reads it once instead of some twenty times. A failure to read it is kept too.
struct Snapshot {
    QString path;
    std::optional<ProfileFile> file;
    std::optional<FileReadError> error;
};
// Holds one file at a time and is empty outside a SettingsReadOnlyScope. A read of another path
// replaces it.
std::optional<Snapshot> snapshot;

std::optional<QString> storedValue(const QString& path, const QString& section, const QString& key) {
    if (!settingsReadOnly)
        return ProfileFile::readValueOrThrow(path, section, key);
    if (!snapshot || snapshot->path != path) {
        snapshot = Snapshot{path, std::nullopt, std::nullopt};
        try {
            snapshot->file = ProfileFile::read(path);
        } catch (const FileReadError& error) {
            snapshot->error = error;
        }
    }
    // The kept error is thrown again for each setting, so ReadSetting() takes the same path to its
    // default as for a fresh failure. Past this check the file is set, since the read either
    // filled it or left an error.
    if (snapshot->error)
        throw *snapshot->error;
    return snapshot->file->value(section, key);
}

QString settingsPath(const QString& fileName) {
    return fileName.isEmpty() ? SystemInfomation.AppPath + SettingFileName : fileName;
}

// Booleans are spelled out here because QVariant's own text for them is lower-case "true" and
// "false".
QString variantText(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

} // namespace

QVariant ReadSetting(const QString& FileName, const QString& Section, const QString& Key,
                     const QVariant& Default) {
    if (SystemInfomation.AppPath.isEmpty())
        SystemInfomation.AppPath = programFolder();
    if (Section.isEmpty() || Key.isEmpty())
        return Default;
    const QString path = settingsPath(FileName);
    try {
        const std::optional<QString> stored = storedValue(path, Section, Key);
        return stored ? QVariant(*stored) : QVariant(variantText(Default));
    } catch (const FileReadError& error) {
        // Reading never fails: the default stands in. A missing file is the normal
        // first start; any other reason is logged once.
        static QString lastLogged;
        if (error.problem() != FileReadError::Problem::Missing &&
            lastLogged != QString::fromUtf8(error.what())) {
            // Only the last message is remembered, so the same failure met by twenty settings in a
            // row gives one line.
            lastLogged = QString::fromUtf8(error.what());
            qWarning("The settings keep their defaults: %s", error.what());
        }
        return Default;
    }
}

QString SettingsFileProblem() {
    if (SystemInfomation.AppPath.isEmpty())
        SystemInfomation.AppPath = programFolder();
    try {
        // The contents are dropped; the read is made for the failure it may throw.
        readRegularFile(settingsPath(QString()), DataFileLimit);
    } catch (const FileReadError& error) {
        if (error.problem() != FileReadError::Problem::Missing)
            return QString::fromUtf8(error.what());
    }
    return QString();
}

bool WriteSetting(const QString& FileName, const QString& Section, const QString& Key,
                  const QVariant& Value) {
    if (Section.isEmpty() || Key.isEmpty() || settingsReadOnly)
        return false;
    ProfileFile::writeValue(settingsPath(FileName), Section, Key, variantText(Value));
    return true;
}

SettingsReadOnlyScope::SettingsReadOnlyScope() : previous(settingsReadOnly) {
    settingsReadOnly = true;
}

SettingsReadOnlyScope::~SettingsReadOnlyScope() {
    settingsReadOnly = previous;
    // An inner scope ends with the flag still true, so the snapshot lasts until the outermost
    // scope closes.
    if (!settingsReadOnly)
        snapshot.reset();
}

// Text must be a whole number once trimmed: " 12 " gives 12, while "12.5" or empty text gives the
// fallback.
int settingToInt(const QVariant& value, int fallback) {
    if (value.typeId() == QMetaType::Int)
        return value.toInt();
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : fallback;
}

bool settingToBool(const QVariant& value, bool fallback) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Numbers count as well: "0" is false, "2" is true, and a word such as "yes" gives the
    // fallback.
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? number != 0 : fallback;
}
