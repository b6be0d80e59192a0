#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 writeChunk = 64 * 1024;

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The program's own reasons are in its own words; the system's text (strerror) follows them as a detail.
QString nodeKind(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("一个文件夹");
    if (S_ISFIFO(mode))
        return QStringLiteral("一个 FIFO（命名管道）");
    if (S_ISCHR(mode))
        return QStringLiteral("一个字符设备");
    if (S_ISBLK(mode))
        return QStringLiteral("一个块设备");
    if (S_ISSOCK(mode))
        return QStringLiteral("一个套接字");
    return QStringLiteral("一个特殊文件");
}

QString notRegular(mode_t mode) {
    return QStringLiteral("是%1，不是普通文件").arg(nodeKind(mode));
}

QString tooLarge(qint64 maxBytes) {
    return QStringLiteral("文件太大，超过 %1 字节").arg(maxBytes);
}

// What the system said when a file could not be opened or read, after the program's own words.
QString readFailure(int error) {
    QString reason;
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        reason = QStringLiteral("文件不存在");
        break;
    case EACCES:
    case EPERM:
        reason = QStringLiteral("没有读取权限");
        break;
    default:
        reason = QStringLiteral("读取出错");
        break;
    }
    return reason + QStringLiteral("（%1）").arg(qt_error_string(error));
}

// A write failure in the program's words, the system's text after them.
QString writeFailure(const QString& reason, const QString& system) {
    return system.isEmpty() ? reason : reason + QStringLiteral("（%1）").arg(system);
}

class Descriptor {
public:
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

// Makes the folder's entries durable: after a rename the new name is on the disk only once its folder is.
// The file itself is whole under one name or the other whatever happens; a folder that cannot be synced
// (a file system without it) is said in the log.
void syncFolderOf(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    const Descriptor directory(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (directory.get() < 0 || ::fsync(directory.get()) != 0)
        qWarning("cannot sync the folder %s: %s", qPrintable(shown(folder)),
                 qPrintable(qt_error_string(errno)));
}

} // namespace

FileReadError::FileReadError(Problem problem, const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("无法读取“%1”：%2").arg(shown(path), reason).toStdString()),
      kind(problem), why(reason) {}

QByteArray readRegularFile(const QString& path, qint64 maxBytes) {
    using Problem = FileReadError::Problem;
    const QByteArray name = QFile::encodeName(path);
    const auto systemError = [&path](int error) {
        const Problem problem = error == ENOENT || error == ENOTDIR ? Problem::Missing : Problem::Unreadable;
        return FileReadError(problem, path, readFailure(error));
    };
    if (path.isEmpty())
        throw FileReadError(Problem::Missing, path, QStringLiteral("没有文件名"));

    struct stat status {};
    if (::stat(name.constData(), &status) != 0)
        throw systemError(errno);
    if (!S_ISREG(status.st_mode))
        throw FileReadError(Problem::NotRegular, path, notRegular(status.st_mode));
    if (status.st_size > maxBytes)
        throw FileReadError(Problem::TooLarge, path, tooLarge(maxBytes));

    // Non-blocking, so that a FIFO that replaced the file since the check cannot hold the open.
    const Descriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        throw systemError(errno);
    if (::fstat(file.get(), &status) != 0)
        throw systemError(errno);
    if (!S_ISREG(status.st_mode))
        throw FileReadError(Problem::NotRegular, path, notRegular(status.st_mode));

    // The file may grow while it is read: read to its end, but never past the limit.
    QByteArray bytes;
    bytes.resize(qMin<qint64>(status.st_size, maxBytes) + 1);
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > maxBytes)
                throw FileReadError(Problem::TooLarge, path, tooLarge(maxBytes));
            bytes.resize(qMin<qint64>(total * 2, maxBytes + 1));
        }
        const ssize_t n = ::read(file.get(), bytes.data() + total, static_cast<size_t>(bytes.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw systemError(errno);
        if (n == 0)
            break;
        total += n;
    }
    if (total > maxBytes)
        throw FileReadError(Problem::TooLarge, path, tooLarge(maxBytes));
    bytes.truncate(total);
    return bytes;
}

void checkWritableTarget(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode))
        throw FileWriteError(QStringLiteral("无法写入“%1”：%2；它保持原样")
                                 .arg(shown(path), notRegular(status.st_mode))
                                 .toStdString());
}

// ---------------------------------------------------------------------------

AtomicFileWriter::AtomicFileWriter(const QString& path) : target(path) {}

AtomicFileWriter::~AtomicFileWriter() {
    if (file)
        file->cancelWriting(); // the temporary file goes with it
}

void AtomicFileWriter::fail(const QString& reason) {
    if (file)
        file->cancelWriting();
    file.reset();
    QIODevice::close();
    throw FileWriteError(QStringLiteral("无法写入“%1”：%2").arg(shown(target), reason).toStdString());
}

void AtomicFileWriter::openFile() {
    if (file)
        fail(QStringLiteral("文件已经打开"));
    checkWritableTarget(target);
    file = std::make_unique<QSaveFile>(target);
    // Unbuffered: QSaveFile keeps a failure of its own buffer's last flush to itself and commits the
    // cut-off file anyway. This device does its own buffering and sees every system write.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(writeFailure(QStringLiteral("无法建立临时文件"), file->errorString()));
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    failure.clear();
    pending.clear();
}

qint64 AtomicFileWriter::readData(char*, qint64) {
    return -1;
}

qint64 AtomicFileWriter::writeData(const char* data, qint64 size) {
    if (!file || !failure.isEmpty())
        return -1;
    pending.append(data, size);
    if (pending.size() >= writeChunk && !drain())
        return -1;
    return size;
}

// Hands the pending bytes to the system. A short write is retried, so that its reason (a full disk, the
// file size limit) comes out of the next one.
bool AtomicFileWriter::drain() {
    qint64 done = 0;
    while (done < pending.size()) {
        const qint64 n = file->write(pending.constData() + done, pending.size() - done);
        if (n <= 0) {
            failure = n < 0 ? writeFailure(QStringLiteral("写入出错"), file->errorString())
                            : QStringLiteral("系统没有写入任何内容");
            pending.clear();
            return false;
        }
        done += n;
    }
    pending.clear();
    return true;
}

void AtomicFileWriter::commit() {
    if (!file)
        fail(QStringLiteral("文件没有打开"));
    if (failure.isEmpty())
        drain();
    if (!failure.isEmpty())
        fail(failure);
    // The one sync of the file. Some file systems report a lack of space only when the data reaches the
    // disk, and QSaveFile::commit() ignores what its own sync (fdatasync) says: this one is checked. A full
    // fsync, so that Qt's fdatasync after it finds nothing left to write; after an fdatasync of ours the
    // file's times would still be dirty and Qt's would wait for the disk a second time.
    if (::fsync(file->handle()) != 0)
        fail(writeFailure(QStringLiteral("无法把文件写到磁盘上"), qt_error_string(errno)));
    // A FIFO or device put in the target's place meanwhile (a long print run) is not replaced either.
    try {
        checkWritableTarget(target);
    } catch (const FileWriteError&) {
        file->cancelWriting();
        file.reset();
        QIODevice::close();
        throw;
    }
    QIODevice::close();
    if (!file->commit())
        fail(writeFailure(QStringLiteral("无法替换原文件"), file->errorString()));
    file.reset();
    syncFolderOf(target);
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    AtomicFileWriter writer(path);
    writer.openFile();
    writer.write(bytes);
    writer.commit();
}
