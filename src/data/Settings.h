#pragma once

#include <QString>
#include <QVariant>

// "Setting.ini" beside the program: a Windows profile file in the Chinese code page.
inline const QString SettingFileName = QStringLiteral("Setting.ini");

// The text stored under Section/Key of FileName (empty: the program's "Setting.ini").
// When the file exists and the key does not, Default converted to text; when the
// file is missing, Section or Key is empty, or reading fails, Default unchanged.
QVariant ReadSetting(const QString& FileName, const QString& Section, const QString& Key,
                     const QVariant& Default);

// Stores Value as text (a boolean as "True"/"False", a number in decimal). False
// when Section or Key is empty. Throws ProfileWriteError when the file cannot be written.
bool WriteSetting(const QString& FileName, const QString& Section, const QString& Key, const QVariant& Value);

// Why the program's "Setting.ini" cannot be read (not a regular file, too large,
// unreadable), in a line that names the file; empty when it can, or is missing.
// Every setting then keeps its default, so a run should say so once.
QString SettingsFileProblem();

// While one exists, the settings are only read, and read once: WriteSetting stores
// nothing and answers false, and ReadSetting answers from the file as it was first
// read in the scope. A print command runs the window's start-up this way, so that it
// never changes what the window remembers and works in a folder it cannot write.
class SettingsReadOnlyScope {
public:
    SettingsReadOnlyScope();
    ~SettingsReadOnlyScope();
    SettingsReadOnlyScope(const SettingsReadOnlyScope&) = delete;
    SettingsReadOnlyScope& operator=(const SettingsReadOnlyScope&) = delete;

private:
    bool previous;
};

// A stored value as the caller's type. A word that does not convert gives the fallback.
int settingToInt(const QVariant& value, int fallback);
bool settingToBool(const QVariant& value, bool fallback);
