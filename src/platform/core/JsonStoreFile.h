#pragma once

#include <QJsonObject>
#include <QString>

#include <stdexcept>

// A store of our own in place of a system database (the registry, the spooler's forms and printer
// settings): one JSON object in a file of the program folder, read whole and replaced whole.

// A store file could not be read or written; what() names the file and the reason.
class JsonStoreError : public std::runtime_error {
public:
    enum class Problem {
        Unreadable, // not a regular file, too large, no permission, an I/O error
        Damaged,    // read, but not a JSON object of the expected shape
        Unwritable, // the new content could not replace the file; the file is as it was
    };

    JsonStoreError(Problem problem, const QString& message);
    Problem problem() const { return kind; }

private:
    Problem kind;
};

// The object in the store file at path; an empty object when there is no file yet. A file that is there
// but is not a regular file, cannot be read or holds no JSON object throws JsonStoreError.
QJsonObject readJsonStore(const QString& path);

// Replaces the store file at path with store, whole or not at all. Throws JsonStoreError (Unwritable).
void writeJsonStore(const QString& path, const QJsonObject& store);

// Throws JsonStoreError (Damaged) for the store at path, naming what is wrong in it.
[[noreturn]] void throwDamagedStore(const QString& path, const QString& what);
