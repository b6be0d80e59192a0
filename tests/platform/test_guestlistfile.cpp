// Guest list texts: the encodings a user's file may have are read right, and anything that would print
// as garbage is refused with the line where decoding fails.
#include "GuestListFile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The encoder writes no byte order mark by itself, so rows that want one put U+FEFF before the
// text, and rows without one test just that. encode() does its work only when its result becomes a
// QByteArray, which the return does while the encoder still exists.
QByteArray encoded(QStringEncoder::Encoding encoding, const QString& text) {
    QStringEncoder encoder(encoding, QStringEncoder::Flag::Stateless);
    return encoder.encode(text);
}

// GB18030 bytes from ICU, independent of the code under test; the same as GBK for GBK's characters.
QByteArray gbk(const QString& text) {
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

const QString rare = QString::fromUcs4(U"\U00020000"); // beyond GBK: GB18030 four bytes, UTF-16 a pair

} // namespace

class TestGuestListFile : public QObject {
    Q_OBJECT
private slots:
    void decodes_data();
    void decodes();
    void refuses_data();
    void refuses();
    void readsOnlyRegularFiles();
};

void TestGuestListFile::decodes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // Four lines: the blank one in the middle counts, the blank inside a name stays, and the last
    // CRLF ends line four without starting a fifth.
    const QString names = QStringLiteral("张三先生\r\n\r\n李四 女士\r\n") + rare + QStringLiteral("\r\n");
    const QStringList expected{"张三先生", "", "李四 女士", rare};
    QTest::newRow("GBK with GB18030") << gbk(names) << expected;
    QTest::newRow("UTF-8") << names.toUtf8() << expected;
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + names.toUtf8() << expected;
    // The mark is encoded along with the text, so it comes out as FF FE here and as FE FF in the
    // big-endian row. It must not show up in the first line.
    QTest::newRow("UTF-16 LE with BOM") << encoded(QStringEncoder::Utf16LE, u'\uFEFF' + names) << expected;
    QTest::newRow("UTF-16 BE with BOM") << encoded(QStringEncoder::Utf16BE, u'\uFEFF' + names) << expected;
    QTest::newRow("LF, no final line end, blank lines kept")
        << QByteArray("a\n\n b \nlast") << QStringList{"a", "", " b ", "last"};
    QTest::newRow("CR only (old Mac), blank line kept")
        << gbk(QStringLiteral("张三\r\r李四\r王五\r")) << QStringList{"张三", "", "李四", "王五"};
    QTest::newRow("CR, LF and CRLF mixed") << QByteArray("a\rb\r\nc\nd") << QStringList{"a", "b", "c", "d"};
    // The first CR ends "a"; the second belongs to the CRLF and ends a blank line. Taking "\r\r\n"
    // as one line end would lose that line.
    QTest::newRow("CR before CRLF") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
    // In this encoding a CR is the two bytes 0D 00, so line ends have to be found in whole
    // characters, not in single bytes.
    QTest::newRow("UTF-16 LE, CR only")
        << encoded(QStringEncoder::Utf16LE, u'\uFEFF' + QStringLiteral("张三\r李四"))
        << QStringList{"张三", "李四"};
    // No bytes give no lines, while a lone line end in the next row gives one empty line.
    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("only a line end") << QByteArray("\r\n") << QStringList{""};
    // U+FFFD is also what decoders put in place of bytes they cannot read. Here the text really
    // holds it, so finding it in the result is not enough to call the decoding failed.
    QTest::newRow("U+FFFD written in GB18030")
        << QByteArray("\xB0\xA1\x84\x31\xA4\x37") << QStringList{QStringLiteral("啊\uFFFD")};
}

void TestGuestListFile::decodes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(decodeGuestListText(bytes), lines);
}

void TestGuestListFile::refuses_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Lines count from 1, as in the message shown to the user.
    QTest::addColumn<int>("line");
    const QByteArray twoLines = gbk(QStringLiteral("张三\r\n李四\r\n"));
    QTest::newRow("UTF-16 LE without BOM")
        << encoded(QStringEncoder::Utf16LE, QStringLiteral("张三\r\n")) << 1;
    // The high byte of each ASCII character is zero and comes first, so the very first byte is
    // already a NUL.
    QTest::newRow("UTF-16 BE without BOM, ASCII")
        << encoded(QStringEncoder::Utf16BE, QStringLiteral("Zhang\r\nLi\r\n")) << 1;
    // The length is given because the literal holds a NUL; without it the array would end after
    // "x" and the text would be good.
    QTest::newRow("NUL byte") << twoLines + QByteArray("x\0y", 3) << 3;
    QTest::newRow("byte FF") << twoLines + "\xFF" << 3;
    // 81 opens a two-byte code, but a blank cannot be its second byte.
    QTest::newRow("lead byte before a blank") << QByteArray("ok\n\x81 x\n") << 2;
    QTest::newRow("byte FF after CR-only lines") << QByteArray("a\rb\r\n\xFF\r") << 3;
    // The literal is split after the mark because a hex escape takes in all hex digits that
    // follow: "\xBFa" would be read as one escape.
    QTest::newRow("not UTF-8 after CR-only lines") << QByteArray("\xEF\xBB\xBF"
                                                                 "a\rb\r\xC3(\r")
                                                   << 3;
    QTest::newRow("lead byte at the end") << twoLines + "a\xB0" << 3;
    QTest::newRow("cut-off four-byte code") << twoLines + "\x81\x30" << 3;
    // The bytes have the form of a four-byte code, so only looking up the character shows that
    // there is none.
    QTest::newRow("unassigned four-byte code") << QByteArray("\x84\x31\xA5\x30") << 1;
    QTest::newRow("UTF-8 with BOM, bad byte on line 2") << QByteArray("\xEF\xBB\xBF"
                                                                      "a\r\n\xC3(\r\n")
                                                        << 2;
    // Ten bytes: the mark, "a", LF, the unit D800 and "x". D800 is the first half of a pair and
    // needs a second half after it, which "x" is not.
    QTest::newRow("UTF-16 LE, lone surrogate on line 2") << QByteArray("\xFF\xFE"
                                                                       "a\0\n\0\x00\xD8x\0",
                                                                       10)
                                                         << 2;
    QTest::newRow("UTF-16 LE, odd length") << QByteArray("\xFF\xFE"
                                                         "a\0\n\0b",
                                                         7)
                                           << 2;
    QTest::newRow("UTF-16 BE, NUL character") << QByteArray("\xFE\xFF\0a\0\n\0\0", 8) << 2;
}

void TestGuestListFile::refuses() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    try {
        const QStringList lines = decodeGuestListText(bytes);
        // Reached only if the bytes were wrongly accepted; the lines joined with "|" show what
        // they were taken for.
        QFAIL(qPrintable(QStringLiteral("decoded as: ") + lines.join(u'|')));
    } catch (const TextDecodeError& error) {
        QCOMPARE(error.line(), line);
        QVERIFY(QString::fromUtf8(error.what()).startsWith(QStringLiteral("第 %1 行：").arg(line)));
    }
}

// The file itself: regular, within the limit; a decoding failure names the file and the line.
void TestGuestListFile::readsOnlyRegularFiles() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath("fifo.txt");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(QFile::link("/dev/zero", dir.filePath("zero.txt")));
    QFile bad(dir.filePath("bad.txt"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("ok\r\n\xFF\r\n");
    bad.close();

    // Gives nothing when the file is read without an error, or when the error's text does not name
    // the path. Either way the comparisons below fail, so each of them checks the path too.
    const auto problem = [](const QString& path) -> std::optional<FileReadError::Problem> {
        try {
            readGuestListFile(path);
        } catch (const FileReadError& error) {
            if (!QString::fromUtf8(error.what()).contains(path))
                return std::nullopt;
            return error.problem();
        }
        return std::nullopt;
    };
    QCOMPARE(problem(fifo), FileReadError::Problem::NotRegular);
    QCOMPARE(problem(dir.filePath("zero.txt")), FileReadError::Problem::NotRegular);
    QCOMPARE(problem(dir.filePath("missing.txt")), FileReadError::Problem::Missing);
    QCOMPARE(problem(bad.fileName()), FileReadError::Problem::BadText);
    // The lambda passes on only the kind of problem, so the file is read again for the reason,
    // which starts with the line and not with the path. The comparison above has already shown
    // that this file throws.
    try {
        readGuestListFile(bad.fileName());
    } catch (const FileReadError& error) {
        QVERIFY2(error.reason().startsWith(QStringLiteral("第 2 行：")), qPrintable(error.reason()));
    }
}

// Only files and text are used here, so no GUI application and no display are needed.
QTEST_GUILESS_MAIN(TestGuestListFile)
#include "test_guestlistfile.moc"
