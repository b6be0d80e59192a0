#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

// The registry of this program: keys and typed values kept in "Registry.json" in the program folder, in
// place of the Windows registry. The file is one JSON object: each root key's name holds an object of
// keys, named by their full path below the root ("SYSTEM\\CurrentControlSet\\..."), and each key an
// object of values, a value being {"type": "REG_SZ" (or another type name), "data": the value's bytes
// in hexadecimal}. Text values are ANSI (GBK) bytes ending in a zero, as the system keeps them. Names
// of keys and values compare without letter case. Every change replaces the file atomically; a file
// that cannot be read or is damaged is reported as an error and never replaced.
//
//   {"HKEY_LOCAL_MACHINE": {"SYSTEM\\Printers\\cardq": {"Tray": {"type": "REG_SZ", "data": "4100"}}}}

enum class HKEY : quint32 {
    HKEY_CLASSES_ROOT = 0x80000000,
    HKEY_CURRENT_USER = 0x80000001,
    HKEY_LOCAL_MACHINE = 0x80000002,
    HKEY_USERS = 0x80000003,
};

// Value types.
inline constexpr quint32 REG_NONE = 0;
inline constexpr quint32 REG_SZ = 1;
inline constexpr quint32 REG_EXPAND_SZ = 2;
inline constexpr quint32 REG_BINARY = 3;
inline constexpr quint32 REG_DWORD = 4;
inline constexpr quint32 REG_MULTI_SZ = 7;

inline const QString RegistryFileName = QStringLiteral("Registry.json");

// A registry operation failed; what() is the message.
class ERegistryException : public std::runtime_error {
public:
    explicit ERegistryException(const QString& message);
};

// A value as the registry keeps it.
struct RegistryValue {
    quint32 type = REG_NONE;
    QByteArray data;
};

// The outcome of a registry call: a system error code (0 when it worked) and its reason.
struct RegistryResult {
    quint32 code = 0;
    QString reason;
};

// A registry object in the manner of the framework's: a root key, a current key opened below it, and
// values read and written on the current key.
class TRegistry {
public:
    // The registry kept in folder (the program folder), on the root HKEY_CURRENT_USER.
    explicit TRegistry(const QString& folder);

    HKEY RootKey() const { return root; }
    // Changes the root; closes the current key.
    void SetRootKey(HKEY key);
    // The path of the current key below the root; empty when none is open.
    QString CurrentPath() const { return current.value_or(QString()); }
    bool HasCurrentKey() const { return current.has_value(); }

    // Makes key the current key: a path below the root when it starts with '\' or no key is open,
    // otherwise below the current key. A missing key is created when canCreate is set. False when the
    // key is missing (error 2) or the registry cannot be read or written; the thread's last error then
    // holds the code and its reason.
    bool OpenKey(const QString& key, bool canCreate);
    void CloseKey() { current.reset(); }

    // Writes a REG_SZ value on the current key. Throws ERegistryException when it cannot.
    void WriteString(const QString& name, const QString& value);
    // The value of that name on the current key as it is kept, or nullopt when there is none.
    // Throws ERegistryException when no key is open or the registry cannot be read.
    std::optional<RegistryValue> ReadRawValue(const QString& name) const;

protected:
    // The value's type and bytes (the system's RegQueryValueEx). Error 2 when the value is missing.
    RegistryResult QueryValue(const QString& name, RegistryValue& value) const;
    // Stores a value (the system's RegSetValueEx).
    RegistryResult SetValue(const QString& name, const RegistryValue& value);

private:
    QString storePath;
    HKEY root = HKEY::HKEY_CURRENT_USER;
    std::optional<QString> current;
};
