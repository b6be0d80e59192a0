#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

// A profile file could not be written; what() names the file and the reason.
class ProfileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Windows profile (INI) files such as Setting.ini, read and written with the rules of
// GetPrivateProfileString / WritePrivateProfileString: names compare without ASCII case after trimming,
// the first of duplicate sections and keys counts, and a write changes only the one line it must.
// The text is GBK (CP936), or UTF-8 when the file starts with a BOM; a write keeps the file's encoding.
// Only a regular file of at most DataFileLimit bytes is read or replaced.
class ProfileFile {
public:
    // The value stored under section/key, or nullopt when the section or the key is missing. Throws
    // FileReadError when the file cannot be read (missing, not a regular file, too large, unreadable).
    static std::optional<QString> readValueOrThrow(const QString& path, const QString& section,
                                                   const QString& key);

    // The profile file at path, read once and decoded as readValueOrThrow decodes it, for many values
    // read from one state of the file. Throws FileReadError as readValueOrThrow does.
    static ProfileFile read(const QString& path);

    // The profile file at path, read once and decoded strictly, for a file that decides something and
    // must be understood whole or not at all. Throws FileReadError: missing, not a regular file, larger
    // than DataFileLimit, unreadable, or BadText when its text does not decode (bytes that are no GBK, or
    // no UTF-8 after a UTF-8 BOM; a NUL character, as in UTF-16 text).
    static ProfileFile readWhole(const QString& path);
    // The value stored under section/key in the file read by readWhole, or nullopt when the section or
    // the key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;

    // The value stored under section/key, or nullopt when the file, the section or the key is missing or
    // the file cannot be read; a file that is there but cannot be read is logged. Never throws.
    static std::optional<QString> readValue(const QString& path, const QString& section, const QString& key);

    // Stores value under section/key, creating the file and the section when missing. Line breaks in the
    // value become spaces. Throws ProfileWriteError when the file cannot be read or written (a full disk
    // included), when something other than a regular file is at path, or when a name holds ']', '=' or a
    // line break; the file is replaced atomically, so a failure leaves it as it was.
    static void writeValue(const QString& path, const QString& section, const QString& key,
                           const QString& value);

private:
    struct Parsed; // the file's lines, parsed once
    explicit ProfileFile(const QByteArray& content);
    std::shared_ptr<const Parsed> parsed;
};
