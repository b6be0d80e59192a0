/*
 * Keeps registry keys and values in one JSON file on top of readJsonStore() and writeJsonStore().
 * Each operation loads and checks the whole file through a short-lived RegistryFile, changes the
 * copy in memory and saves it, so no file content is held between calls. A TRegistry object
 * remembers just the file's path, the root and the path of the current key. OpenKey() has to
 * succeed before values can be read or written. QueryValue() and SetValue() report failures as
 * results, which ReadRawValue() and WriteString() turn into exceptions.
 */
#include "TRegistry.h"

#include "AnsiText.h"
#include "JsonStoreFile.h"
#include "SystemErrors.h"

#include <QJsonObject>

#include <algorithm>
#include <cctype>

namespace {

const QChar KeySeparator = QLatin1Char('\\');

struct NamedRoot {
    HKEY key;
    const char* name;
};
constexpr NamedRoot roots[] = {
    {HKEY::HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY::HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY::HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {HKEY::HKEY_USERS, "HKEY_USERS"},
};

struct NamedType {
    quint32 type;
    const char* name;
};
// Serves both directions, type to name when storing and name to type when loading. A type without
// an entry here cannot be stored, and a file that names such a type counts as damaged.
constexpr NamedType types[] = {
    {REG_NONE, "REG_NONE"},     {REG_SZ, "REG_SZ"},       {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {REG_BINARY, "REG_BINARY"}, {REG_DWORD, "REG_DWORD"}, {REG_MULTI_SZ, "REG_MULTI_SZ"},
};

QString rootName(HKEY key) {
    for (const NamedRoot& root : roots)
        if (root.key == key)
            return QLatin1String(root.name);
    return QString();
}

// The comparison is exact, unlike that of key and value names: "reg_sz" gives nullopt.
std::optional<quint32> typeOfName(const QString& name) {
    for (const NamedType& type : types)
        if (name == QLatin1String(type.name))
            return type.type;
    return std::nullopt;
}

QString nameOfType(quint32 type) {
    for (const NamedType& named : types)
        if (named.type == type)
            return QLatin1String(named.name);
    return QString();
}

// A key path with its separators tidied: no empty parts, no leading or trailing '\'.
QString tidyPath(const QString& path) {
    // "\A\\B\" becomes "A\B". A path of separators alone becomes empty, which stands for the root
    // itself.
    return path.split(KeySeparator, Qt::SkipEmptyParts).join(KeySeparator);
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The name in object equal to name without letter case; nullopt when there is none.
std::optional<QString> findName(const QJsonObject& object, const QString& name) {
    // A scan is needed because QJsonObject looks names up with regard to letter case. The first
    // match wins.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (sameName(it.key(), name))
            return it.key();
    return std::nullopt;
}

// The registry file, read whole for one operation and written back whole after a change.
class RegistryFile {
public:
    explicit RegistryFile(const QString& storePath) : path(storePath) {}

    // Reads the file: ERROR_CANTREAD when it cannot be read, ERROR_BADDB when it is damaged.
    RegistryResult load() {
        try {
            store = readJsonStore(path);
            // Checked inside the try, so that damage found here becomes a result just like damage
            // found while reading. The other methods rely on this check and do not test the shape
            // of the store again.
            check();
        } catch (const JsonStoreError& error) {
            const bool damaged = error.problem() == JsonStoreError::Problem::Damaged;
            return {damaged ? ERROR_BADDB : ERROR_CANTREAD, QString::fromStdString(error.what())};
        }
        return {};
    }

    // ERROR_CANTWRITE when the file cannot be replaced; it is then as it was.
    RegistryResult save() const {
        try {
            writeJsonStore(path, store);
        } catch (const JsonStoreError& error) {
            return {ERROR_CANTWRITE, QString::fromStdString(error.what())};
        }
        return {};
    }

    // True when the key is kept, or is the parent of a key that is kept.
    bool keyExists(HKEY root, const QString& key) const {
        // The root itself exists even when the store holds nothing for it, so opening it neither
        // fails nor creates an entry.
        if (key.isEmpty())
            return true;
        const QJsonObject keys = store.value(rootName(root)).toObject();
        // The separator is part of the prefix, so that only whole path parts match: with
        // "SYSTEM\Printers" kept, "system" exists but "SYS" does not.
        for (auto it = keys.begin(); it != keys.end(); ++it)
            if (sameName(it.key(), key) || it.key().startsWith(key + KeySeparator, Qt::CaseInsensitive))
                return true;
        return false;
    }

    // Stores the full path with no values; parents need no entry of their own, since keyExists()
    // finds them by prefix. On a key that is already kept this would drop its values, so it must
    // follow a failed keyExists().
    void addKey(HKEY root, const QString& key) { setValues(root, key, QJsonObject()); }

    // The result is empty for a key without values, for one that exists merely as a parent, and
    // for one that is not there at all.
    QJsonObject values(HKEY root, const QString& key) const {
        const QJsonObject keys = store.value(rootName(root)).toObject();
        const std::optional<QString> stored = findName(keys, key);
        return stored ? keys.value(*stored).toObject() : QJsonObject();
    }

    void setValues(HKEY root, const QString& key, const QJsonObject& values) {
        // toObject() gives a copy, so the changed keys have to be inserted into the store again
        // below. Nothing reaches the disk until save().
        QJsonObject keys = store.value(rootName(root)).toObject();
        // An existing key keeps its stored spelling. Inserting under the caller's spelling could
        // leave two entries that differ in letter case alone.
        keys.insert(findName(keys, key).value_or(key), values);
        store.insert(rootName(root), keys);
    }

private:
    // Every root, key and value must have the shape described in the header.
    void check() const {
        for (auto root = store.begin(); root != store.end(); ++root) {
            const bool known = std::any_of(std::begin(roots), std::end(roots), [&root](const NamedRoot& r) {
                return root.key() == QLatin1String(r.name);
            });
            if (!known || !root.value().isObject())
                throwDamagedStore(path, QStringLiteral("“%1”不是根键").arg(root.key()));
            const QJsonObject keys = root.value().toObject();
            for (auto key = keys.begin(); key != keys.end(); ++key) {
                if (!key.value().isObject())
                    throwDamagedStore(path, QStringLiteral("键“%1”不是对象").arg(key.key()));
                const QJsonObject values = key.value().toObject();
                for (auto value = values.begin(); value != values.end(); ++value)
                    checkValue(key.key(), value.key(), value.value());
            }
        }
    }

    void checkValue(const QString& key, const QString& name, const QJsonValue& value) const {
        // Anything but an object turns into an empty object here, so the fields can be fetched
        // first and the shape judged in one condition below.
        const QJsonObject object = value.toObject();
        const QByteArray hex = object.value(QStringLiteral("data")).toString().toLatin1();
        // QByteArray::fromHex() skips characters that are not hex digits, so bad data would
        // otherwise be read as different bytes without an error. "4100" passes as two bytes, "410"
        // fails for its odd length, and empty data passes as a value of no bytes.
        const bool hexDigits = hex.size() % 2 == 0 && std::all_of(hex.begin(), hex.end(), [](char c) {
                                   // The cast matters because std::isxdigit() is undefined for
                                   // negative values, which a plain char may have.
                                   return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                               });
        if (!value.isObject() || !typeOfName(object.value(QStringLiteral("type")).toString()) ||
            !object.value(QStringLiteral("data")).isString() || !hexDigits)
            throwDamagedStore(path, QStringLiteral("键“%2”的值“%1”已损坏").arg(name, key));
    }

    QString path;
    QJsonObject store;
};

// What went wrong, for a message: the reason when there is one, otherwise the system's text for the code.
QString failureText(const RegistryResult& result) {
    // Results made with an empty reason, such as those for a missing key or value, depend on this
    // fallback for their text.
    return result.reason.isEmpty() ? SystemErrorText(result.code) : result.reason;
}

} // namespace

ERegistryException::ERegistryException(const QString& message) : std::runtime_error(message.toStdString()) {}

// The two are joined without a separator, so folder must end with one.
TRegistry::TRegistry(const QString& folder) : storePath(folder + RegistryFileName) {}

void TRegistry::SetRootKey(HKEY key) {
    root = key;
    // The current path is relative to the root, so it would point at a different key under the new
    // one.
    current.reset();
}

bool TRegistry::OpenKey(const QString& key, bool canCreate) {
    const bool relative = current && !key.startsWith(KeySeparator);
    // With "SYSTEM\Printers" open, "cardq" leads to "SYSTEM\Printers\cardq", but "\cardq" leads to
    // "cardq" below the root. Tidying also removes the leading separator left when the current key
    // is the root itself.
    const QString path = tidyPath(relative ? *current + KeySeparator + key : key);
    RegistryFile file(storePath);
    RegistryResult result = file.load();
    // The file is written only when a key has to be created; opening an existing key leaves it
    // untouched.
    if (result.code == 0 && !file.keyExists(root, path)) {
        if (canCreate) {
            file.addKey(root, path);
            result = file.save();
        } else {
            result = {ERROR_FILE_NOT_FOUND, QString()};
        }
    }
    if (result.code != 0) {
        SetLastError(result.code, result.reason);
        return false;
    }
    // Set only after everything has worked, so a failed call leaves the previous current key open.
    current = path;
    return true;
}

RegistryResult TRegistry::QueryValue(const QString& name, RegistryValue& value) const {
    if (!current)
        return {ERROR_INVALID_HANDLE, QStringLiteral("没有打开的注册表键")};
    RegistryFile file(storePath);
    // On this and the other failures value is left as the caller passed it.
    if (const RegistryResult result = file.load(); result.code != 0)
        return result;
    const QJsonObject values = file.values(root, *current);
    const std::optional<QString> stored = findName(values, name);
    // A current key that has since gone from the file also ends here, because values() then gives
    // an empty object.
    if (!stored)
        return {ERROR_FILE_NOT_FOUND, QString()};
    const QJsonObject object = values.value(*stored).toObject();
    // load() has already refused unknown type names, so the fallback to REG_NONE just satisfies
    // the optional.
    value.type = typeOfName(object.value(QStringLiteral("type")).toString()).value_or(REG_NONE);
    value.data = QByteArray::fromHex(object.value(QStringLiteral("data")).toString().toLatin1());
    return {};
}

RegistryResult TRegistry::SetValue(const QString& name, const RegistryValue& value) {
    if (!current)
        return {ERROR_INVALID_HANDLE, QStringLiteral("没有打开的注册表键")};
    // Settled before the file is read, since a type without a name could not be written in a form
    // that check() accepts.
    const QString typeName = nameOfType(value.type);
    if (typeName.isEmpty())
        return {ERROR_INVALID_PARAMETER, QStringLiteral("不保存类型为 %1 的值").arg(value.type)};
    RegistryFile file(storePath);
    if (const RegistryResult result = file.load(); result.code != 0)
        return result;
    QJsonObject values = file.values(root, *current);
    // Replaces the type together with the data, so a value may change its type. The stored
    // spelling of its name is kept, as for keys.
    values.insert(findName(values, name).value_or(name),
                  QJsonObject{{QStringLiteral("type"), typeName},
                              {QStringLiteral("data"), QString::fromLatin1(value.data.toHex())}});
    // If the current key has vanished from the file since it was opened, this creates it again.
    file.setValues(root, *current, values);
    return file.save();
}

void TRegistry::WriteString(const QString& name, const QString& value) {
    // The closing zero is part of the stored data: "A" is kept as the bytes 41 00, and an empty
    // string as the single byte 00.
    const RegistryResult result = SetValue(name, {REG_SZ, encodeAnsiText(value) + '\0'});
    if (result.code != 0)
        throw ERegistryException(QStringLiteral("无法写入注册表值“%1”：%2").arg(name, failureText(result)));
}

std::optional<RegistryValue> TRegistry::ReadRawValue(const QString& name) const {
    RegistryValue value;
    const RegistryResult result = QueryValue(name, value);
    // Only a missing value gives nullopt. Having no open key is a different code,
    // ERROR_INVALID_HANDLE, and throws below.
    if (result.code == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    if (result.code != 0)
        throw ERegistryException(QStringLiteral("无法读取注册表值“%1”：%2").arg(name, failureText(result)));
    return value;
}
