#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>
#include <stdexcept>

class QSaveFile;

// Size limits for the files the program reads, far above any real one. A larger file is refused instead
// of being read into memory (a link to /dev/zero would otherwise be read until memory runs out).
inline constexpr qint64 DataFileLimit = 16 * 1024 * 1024; // settings, product configuration, guest lists
inline constexpr qint64 ConfigFileLimit = 1024 * 1024;    // font configuration

// A file could not be read. what() names the file and the reason; reason() is the reason alone.
class FileReadError : public std::runtime_error {
public:
    enum class Problem {
        Missing,    // nothing at the path (or a dangling symbolic link)
        NotRegular, // a directory, FIFO, device or socket
        TooLarge,   // more bytes than the limit
        Unreadable, // no permission, an I/O error
        BadText,    // read, but its text does not decode
    };

    FileReadError(Problem problem, const QString& path, const QString& reason);

    Problem problem() const { return kind; }
    QString reason() const { return why; }

private:
    Problem kind;
    QString why;
};

// A file could not be written; what() names the file and the reason. The file is as it was.
class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole content of the regular file at path (symbolic links followed), at most maxBytes long.
// Anything else is refused before it is opened, and the opened file is checked again, so a FIFO or a
// device put there meanwhile cannot block the call. Throws FileReadError.
QByteArray readRegularFile(const QString& path, qint64 maxBytes);

// Throws FileWriteError when something other than a regular file (a directory, FIFO, device or socket)
// is at path: replacing it would destroy it. A missing path is fine.
void checkWritableTarget(const QString& path);

// A file written whole or not at all. The bytes go to a temporary file beside the target; commit()
// replaces the target with it once every byte is written and on the disk. Every write is checked: a
// full disk or a file size limit makes commit() throw, and the target stays as it was. Destroyed without
// a commit, the target is untouched. Usable as the device of a streaming writer such as QPdfWriter.
class AtomicFileWriter final : public QIODevice {
public:
    explicit AtomicFileWriter(const QString& path);
    ~AtomicFileWriter() override;

    // Opens the temporary file. Throws FileWriteError when the target is not a regular file or the
    // temporary file cannot be made.
    void openFile();
    // Replaces the target. Throws FileWriteError with the first failure (a write, the sync or the rename).
    void commit();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool drain();
    [[noreturn]] void fail(const QString& reason);

    QString target;
    std::unique_ptr<QSaveFile> file;
    QByteArray pending; // written bytes not yet handed to the system
    QString failure;    // the first write failure
};

// Replaces the file at path with bytes, whole or not at all. Throws FileWriteError.
void writeFileAtomically(const QString& path, const QByteArray& bytes);
