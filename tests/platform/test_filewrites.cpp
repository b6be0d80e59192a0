// Files are read only when they are regular files within a limit, and every file the program writes is
// replaced whole or left exactly as it was: a full disk or the file size limit gives an error, never a
// cut-off file.
#include "Printer.h"
#include "ProfileFile.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The test binary starts itself again with this option first, followed by what to write and the
// path. main looks for it before Qt Test sees the arguments.
constexpr char childOption[] = "--write-in-child";
// Counted in bytes, as setrlimit takes it. Both payloads of writeInChild have to come out longer
// than this, or the limited runs would succeed.
constexpr qint64 writeLimit = 2048; // what `ulimit -f 2` allows
const QString settingFile = QStringLiteral("Setting.ini");
const QString pdfFile = QStringLiteral("out.pdf");

// In a child process: one write of the program. Exit status 0 when it reported success, 3 when it threw.
int writeInChild(const QString& what, const QString& path) {
    try {
        if (what == u"profile") {
            // The 3000 characters of the value alone exceed writeLimit (2048), so the limit is hit
            // whatever else the file holds.
            ProfileFile::writeValue(path, QStringLiteral("QJDATA"), QStringLiteral("其他1"),
                                    QString(3000, u'x'));
        } else {
            PdfFilePrinter pdf(path, QSizeF(100, 150), 600);
            pdf.BeginDoc();
            pdf.SetFont({QStringLiteral("Sans"), 12});
            pdf.TextOut(100, 100, QStringLiteral("张三先生"));
            pdf.EndDoc();
            pdf.Finish();
        }
        return 0;
    } catch (const std::exception& error) {
        // The parent reads this text back as ChildResult::err and searches it for the path and the
        // system's reason, so it has to reach stderr unshortened.
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    }
}

struct ChildResult {
    // A real exit status is never negative, so -1 cannot be confused with the 0 or 3 of
    // writeInChild.
    int exitCode = -1;
    QString err;
};

// Runs writeInChild in a child process, with a file size limit when fileSizeLimit > 0 (SIGXFSZ ignored,
// so that a write past the limit fails with EFBIG instead of killing the process).
ChildResult runChild(const QString& what, const QString& path, qint64 fileSizeLimit) {
    // A process of its own is needed because the size limit and the signal setting hold for a
    // whole process. Set in the test itself, they would also hit the writes of later rows.
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QString::fromLatin1(childOption), what, path});
    // The modifier runs in the new process between fork and exec, so the test process keeps its
    // own settings. Both an ignored signal and a resource limit survive exec, so they are in force
    // when main starts there.
    child.setChildProcessModifier([fileSizeLimit] {
        if (fileSizeLimit > 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
    });
    child.start();
    if (!child.waitForFinished(60000))
        child.kill();
    // exitCode() has a meaning only after a normal exit. An exception that writeInChild does not
    // catch ends the child by abort, which arrives here as -1 and not as a status of its own.
    return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1,
            QString::fromLocal8Bit(child.readAllStandardError())};
}

// A 1 MiB tmpfs mounted on a folder, for its life.
class SmallDisk {
public:
    // A failed mount does not throw: mounted stays false and why keeps the system's text, taken
    // from errno before another call can change it. The caller has to check mounted before it
    // relies on the small size.
    explicit SmallDisk(const QString& folder) : path(QFile::encodeName(folder)) {
        if (::mount("tmpfs", path.constData(), "tmpfs", 0, "size=1m") == 0)
            mounted = true;
        else
            why = qt_error_string(errno);
    }
    // MNT_DETACH takes the mount out of the folder tree at once even if something still has a file
    // open there, so the temporary folder below can be removed afterwards.
    ~SmallDisk() {
        if (mounted)
            ::umount2(path.constData(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted = false;
    QString why;

    // Takes every byte that is left.
    void fill() const {
        // Unbuffered, so that each write goes straight to the system and a lack of room shows in
        // its return value instead of being hidden by QFile's buffer.
        QFile filler(QFile::decodeName(path) + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        // Blocks of 64 KiB fill the disk quickly: 1 MiB holds at most 16 of them. The first one
        // that does not fit whole ends that loop, and single bytes then use up what is too small
        // for a block.
        const QByteArray block(64 * 1024, '\0');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("x", 1) == 1) {
        }
    }

private:
    QByteArray path;
};

void makeFifo(const QString& path) {
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

// lstat does not follow a link, so for a link this describes the link itself and not its target.
// If nothing is at the path, the status stays all zero and cannot match that of a real node.
struct stat nodeStatus(const QString& path) {
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

// A file that cannot be opened looks like an empty one here. The caller compares with content that
// is not empty, so a lost file still fails the test.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs each private slot as a test, once for every row that the slot of the same name
// ending in _data has added.
class TestFileWrites : public QObject {
    Q_OBJECT
private slots:
    void readsOnlyRegularFiles_data();
    void readsOnlyRegularFiles();
    void failedWriteKeepsTheFile_data();
    void failedWriteKeepsTheFile();
    void pdfNeverReplacesWhatIsNoFile_data();
    void pdfNeverReplacesWhatIsNoFile();
};

void TestFileWrites::readsOnlyRegularFiles_data() {
    QTest::addColumn<QString>("node");   // what is made at the path
    QTest::addColumn<int>("problem");    // a FileReadError::Problem, or -1: read
    QTest::addColumn<QString>("reason"); // in the program's words; the system's text may follow in brackets
    const int read = -1;
    const auto problem = [](FileReadError::Problem p) { return static_cast<int>(p); };
    // The test reads with a limit of 4 bytes: "abcd" just fits, while "abcde" further down is
    // refused.
    QTest::newRow("file as long as the limit") << "file:abcd" << read << "";
    QTest::newRow("empty file") << "file:" << read << "";
    QTest::newRow("one byte over the limit")
        << "file:abcde" << problem(FileReadError::Problem::TooLarge) << "文件太大，超过 4 字节";
    // A reason that ends in the opening bracket is compared only as a beginning, because the
    // system's text follows it. The others have to match in full.
    QTest::newRow("missing") << "missing" << problem(FileReadError::Problem::Missing) << "文件不存在（";
    QTest::newRow("dangling link") << "link:nothing-here" << problem(FileReadError::Problem::Missing)
                                   << "文件不存在（";
    QTest::newRow("directory") << "dir" << problem(FileReadError::Problem::NotRegular)
                               << "是一个文件夹，不是普通文件";
    QTest::newRow("FIFO") << "fifo" << problem(FileReadError::Problem::NotRegular)
                          << "是一个 FIFO（命名管道），不是普通文件";
    QTest::newRow("socket") << "socket" << problem(FileReadError::Problem::NotRegular)
                            << "是一个套接字，不是普通文件";
    // The link is followed, so the message names the kind of its target. Reading this target would
    // never come to an end of file.
    QTest::newRow("link to /dev/zero")
        << "link:/dev/zero" << problem(FileReadError::Problem::NotRegular) << "是一个字符设备，不是普通文件";
    QTest::newRow("no permission") << "unreadable" << problem(FileReadError::Problem::Unreadable)
                                   << "没有读取权限（";
}

void TestFileWrites::readsOnlyRegularFiles() {
    QFETCH(QString, node);
    QFETCH(int, problem);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("file");
    int socketFd = -1;
    // Both "file:" and "link:" are 5 characters long, so sliced(5) leaves the content or the
    // target: "file:abcd" gives "abcd", and "file:" gives an empty file. "missing" matches no
    // branch, so nothing is made.
    if (node.startsWith(u"file:") || node == u"unreadable") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(node == u"unreadable" ? QByteArray("ab") : node.sliced(5).toUtf8());
        file.close();
        if (node == u"unreadable") {
            if (::geteuid() == 0)
                QSKIP("root reads a file without permission");
            // With write permission alone the owner can no longer open the file for reading, yet
            // it can still be deleted with its folder.
            QVERIFY(file.setPermissions(QFile::WriteOwner));
        }
    } else if (node.startsWith(u"link:")) {
        QVERIFY(QFile::link(node.sliced(5), path));
    } else if (node == u"dir") {
        QVERIFY(QDir().mkdir(path));
    } else if (node == u"fifo") {
        makeFifo(path);
    } else if (node == u"socket") {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // sun_path is a short fixed array. The strict comparison leaves room for the closing zero,
        // which is already there because address was zeroed.
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        // It is bind that creates the socket's node in the file system; socket() alone leaves
        // nothing at the path.
        QCOMPARE(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }

    try {
        const QByteArray bytes = readRegularFile(path, 4);
        // Reached only when nothing was thrown, so a row that expects a problem fails here.
        QCOMPARE(problem, -1);
        QCOMPARE(bytes, node.sliced(5).toUtf8());
    } catch (const FileReadError& error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.startsWith("无法读取“" + path + "”：") && message.endsWith(error.reason()),
                 qPrintable(message));
        QCOMPARE(static_cast<int>(error.problem()), problem);
        // The system's own text, when there is one, follows the program's words as a detail.
        QVERIFY2(reason.endsWith(u'（') ? error.reason().startsWith(reason) && error.reason().endsWith(u'）')
                                        : error.reason() == reason,
                 qPrintable(error.reason()));
    }
    if (socketFd >= 0)
        ::close(socketFd);
}

void TestFileWrites::failedWriteKeepsTheFile_data() {
    QTest::addColumn<QString>("what"); // "profile" or "pdf"
    QTest::addColumn<QString>("way");  // "room", "file size limit", "full disk"
    // Two kinds of file times three ways make six rows, with names such as "pdf, full disk".
    for (const char* what : {"profile", "pdf"}) {
        for (const char* way : {"room", "file size limit", "full disk"})
            QTest::addRow("%s, %s", what, way) << QString::fromLatin1(what) << QString::fromLatin1(way);
    }
}

void TestFileWrites::failedWriteKeepsTheFile() {
    QFETCH(QString, what);
    QFETCH(QString, way);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString folder = dir.path();
    // Declared after dir so that it is destroyed first: the disk is unmounted before QTemporaryDir
    // removes the folder it was mounted on.
    std::unique_ptr<SmallDisk> disk;
    if (way == u"full disk") {
        if (::geteuid() != 0)
            QSKIP("mounting a tmpfs to fill needs root");
        folder = dir.filePath("disk");
        QVERIFY(QDir().mkdir(folder));
        disk = std::make_unique<SmallDisk>(folder);
        if (!disk->mounted)
            QSKIP(qPrintable("cannot mount a tmpfs: " + disk->why));
    }
    const QString path = folder + u'/' + (what == u"profile" ? settingFile : pdfFile);
    // The old profile has 8 + 6 + 10 + 5 + 2000 + 2 = 2031 bytes, just under writeLimit, so it is
    // the new value that takes the file over the limit.
    const QByteArray before = what == u"profile"
                                  ? "[Main]\r\nID=2\r\n[QJDATA]\r\nname=" + QByteArray(2000, 'y') + "\r\n"
                                  : QByteArray("%PDF-1.4\n% the cards printed before\n");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
    }
    if (disk)
        disk->fill();
    // Listed after the disk was filled, so the filler counts as expected. Hidden and system
    // entries are included so that a temporary file left behind by the write would show up at the
    // end.
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);

    const ChildResult result = runChild(what, path, way == u"file size limit" ? writeLimit : 0);

    // The control case: the same write without an obstacle has to succeed and change the file,
    // otherwise the failures below would prove nothing.
    if (way == u"room") {
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        const QByteArray after = contents(path);
        QVERIFY(after.size() > writeLimit); // so the limit above cuts this very write short
        QVERIFY(after.startsWith(what == u"profile" ? "[Main]" : "%PDF-"));
        QVERIFY(after != before);
    } else {
        // Exactly 3 is required, so a false report of success (0) and a crash (-1) both fail the
        // test.
        QVERIFY2(result.exitCode == 3,
                 qPrintable(QStringLiteral("exit %1: %2").arg(result.exitCode).arg(result.err)));
        // The expected words are built from the error number, so they follow the system's own
        // text.
        const QString reason = qt_error_string(way == u"full disk" ? ENOSPC : EFBIG);
        QVERIFY2(result.err.contains(path) && result.err.contains(reason), qPrintable(result.err));
        QCOMPARE(contents(path), before);
    }
    // Checked for all three ways: neither a successful nor a failed write may leave an extra file
    // beside the target.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             entries);
}

void TestFileWrites::pdfNeverReplacesWhatIsNoFile_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("when"); // the node is made before the printer, after it, or during its job
    QTest::newRow("FIFO") << "fifo"
                          << "before";
    QTest::newRow("directory") << "dir"
                               << "before";
    QTest::newRow("link to a FIFO") << "link to fifo"
                                    << "before";
    QTest::newRow("character device") << "device"
                                      << "before";
    QTest::newRow("FIFO made after the printer") << "fifo"
                                                 << "after";
    // The path is still free when the printer is made and the text is drawn, so this row passes
    // only if the path is looked at again when the job ends.
    QTest::newRow("FIFO made during the job") << "fifo"
                                              << "during";
}

// Refused with PrintError before anything is written; the node stays, and nothing waits on a FIFO.
void TestFileWrites::pdfNeverReplacesWhatIsNoFile() {
    QFETCH(QString, node);
    QFETCH(QString, when);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(pdfFile);
    if (node == u"device" && ::geteuid() != 0)
        QSKIP("making a device node needs root");
    struct stat before {};
    // Captures by reference because it also records the node's status in before, at whichever of
    // the three moments it is called.
    const auto make = [&] {
        if (node == u"fifo") {
            makeFifo(path);
        } else if (node == u"dir") {
            QVERIFY(QDir().mkdir(path));
        } else if (node == u"device") {
            // A private null device: should the test ever fail, only this node is lost, not /dev/null.
            QCOMPARE(::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        } else {
            makeFifo(dir.filePath("fifo"));
            QVERIFY(QFile::link(dir.filePath("fifo"), path));
        }
        before = nodeStatus(path);
    };
    if (when == u"before")
        make();
    // Stays empty when no PrintError is thrown, and the check for the path then fails.
    QString message;
    try {
        PdfFilePrinter pdf(path, QSizeF(100, 150));
        if (when == u"after")
            make();
        pdf.BeginDoc();
        pdf.TextOut(10, 10, QStringLiteral("x"));
        if (when == u"during")
            make();
        pdf.EndDoc();
        pdf.Finish();
    } catch (const PrintError& error) {
        message = QString::fromUtf8(error.what());
    }
    QVERIFY2(message.contains(path) && message.contains(u"不是普通文件"), qPrintable(message));
    const struct stat after = nodeStatus(path);
    // The same inode number shows that no new file was renamed over the node. The mode also holds
    // the file type, so the node's kind is compared along with its permissions.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    // entryList sorts by name by default, so "fifo" comes before "out.pdf".
    const QStringList expected =
        node == u"link to fifo" ? QStringList{"fifo", pdfFile} : QStringList{pdfFile};
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        expected);
}

int main(int argc, char** argv) {
    // Four arguments are the program, the option, what to write and the path. This has to come
    // before qExec, which would reject the option as unknown.
    if (argc == 4 && std::strcmp(argv[1], childOption) == 0) {
        QGuiApplication app(argc, argv);
        return writeInChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QGuiApplication app(argc, argv);
    TestFileWrites test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_filewrites.moc"
