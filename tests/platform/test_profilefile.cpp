/*
 * Checks the conversion of text to and from GBK, GB18030 four-byte codes and UTF-8 with a BOM, and
 * the reading and writing of single INI values in those encodings. The codec tests compare exact
 * bytes and text, with ICU as reference for the two-byte codes. The value tests lay down a file in
 * a fresh temporary folder, call ProfileFile and compare the value or the whole file. Writes that
 * cannot succeed must throw ProfileWriteError and leave what was there unchanged.
 */
#include "AnsiText.h"
#include "ProfileFile.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// GBK bytes from ICU's CP936 converter, independent of the code under test.
QByteArray gbk(const QString& text) {
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(text);
    // The encoder puts a substitute for a character it cannot encode and only records the error.
    // Without this check a fixture would silently hold the substitute.
    if (encoder.hasError())
        qFatal("test text not in GBK");
    return bytes;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// QVERIFY and QCOMPARE return only from this helper: the failure is recorded, but the calling test
// goes on with its next line.
void store(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

const QByteArray bom("\xEF\xBB\xBF");
// One character, but two UTF-16 units in memory and four bytes in the file, so rows that use it
// cover both the surrogate pair and the long code.
const QString rare = QString::fromUcs4(U"\U00020000"); // 𠀀, beyond GBK
const QByteArray rareBytes = QByteArray::fromHex("95328236");

} // namespace

class TestProfileFile : public QObject {
    Q_OBJECT

private slots:
    void encodesAndDecodes_data();
    void encodesAndDecodes();
    void decodesUnusualBytes_data();
    void decodesUnusualBytes();
    void readsEveryTwoByteCodeAsCp936();
    void roundTripsEveryCharacter();

    void readValue_data();
    void readValue();
    void readValueWithoutReadableFile();
    void writeValue_data();
    void writeValue();
    void writeValueRejectsBadNames_data();
    void writeValueRejectsBadNames();
    void failedWriteLeavesNoFile();
    void onlyRegularFiles_data();
    void onlyRegularFiles();
};

void TestProfileFile::encodesAndDecodes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("诚邀") << QStringLiteral("诚邀") << QByteArray::fromHex("b3cfd1fb");
    QTest::newRow("厅/包厢") << QStringLiteral("厅/包厢") << QByteArray::fromHex("ccfc2fb0fccfe1");
    QTest::newRow("euro is CP936's single byte") << QStringLiteral("€") << QByteArray::fromHex("80");
    QTest::newRow("堃") << QStringLiteral("堃") << QByteArray::fromHex("88d2");
    QTest::newRow("mixed ASCII") << QStringLiteral("ID=3; 牡丹厅")
                                 << QByteArray::fromHex("49443d333b20c4b5b5a4ccfc");
    QTest::newRow("U+20000 as GB18030") << rare << rareBytes;
    // The single byte 80 is already the euro sign, so U+0080 has to take a four-byte code to come
    // back unchanged.
    QTest::newRow("C1 control as GB18030") << QString(QChar(0x80)) << QByteArray::fromHex("81308130");
    // A8BC is U+E7C7 in CP936 but U+1E3F in GB18030; the CP936 reading wins, and U+1E3F takes the
    // four-byte code that GB18030 gives U+E7C7.
    QTest::newRow("CP936 private-use A8BC") << QString(QChar(0xE7C7)) << QByteArray::fromHex("a8bc");
    QTest::newRow("U+1E3F without a GBK code") << QString(QChar(0x1E3F)) << QByteArray::fromHex("8135f437");
}

void TestProfileFile::encodesAndDecodes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeAnsiText(text), bytes);
    QCOMPARE(decodeAnsiText(bytes), text);
}

void TestProfileFile::decodesUnusualBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bom");
    const QString invitation = QStringLiteral("诚邀 ok");
    QTest::newRow("UTF-8 with BOM") << bom + invitation.toUtf8() << invitation << true;
    QTest::newRow("BOM only") << bom << QString() << true;
    QTest::newRow("lone lead byte at the end") << QByteArray("ab\x81") << QStringLiteral("ab\uFFFD") << false;
    // The literal is split because a hex escape takes in all hex digits that follow it, and a, b
    // and c are such digits.
    QTest::newRow("0xFF") << QByteArray("\xFF") + "abc" << QStringLiteral("\uFFFDabc") << false;
    // A blank cannot be a second byte, so only the lead is replaced and the blank stays in the
    // text.
    QTest::newRow("lead before a blank") << QByteArray("\x81 x") << QStringLiteral("\uFFFD x") << false;
    // 81 30 could begin a four-byte code, but the letter a cannot be its third byte. Only 81 is
    // given up; the 30 is read again as the digit 0.
    QTest::newRow("cut-off four-byte code")
        << QByteArray("\x81\x30") + "ab" << QStringLiteral("\uFFFD0ab") << false;
    // Well formed but without a character, so all four bytes together become a single U+FFFD,
    // unlike the cut-off code above.
    QTest::newRow("unassigned four-byte code")
        << QByteArray("\x84\x31\xA5\x30") + "a" << QStringLiteral("\uFFFDa") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xE3\x32\x9A\x36") << QStringLiteral("\uFFFD") << false;
    QTest::newRow("last code point") << QByteArray("\xE3\x32\x9A\x35") << QString::fromUcs4(U"\U0010FFFF")
                                     << false;
    QTest::newRow("UTF-8 without BOM is read as GBK")
        << QByteArray("\xEF\xBB") << QStringLiteral("锘") << false;
}

void TestProfileFile::decodesUnusualBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, bom);
    QCOMPARE(hasUtf8Bom(bytes), bom);
    QCOMPARE(decodeAnsiText(bytes), text);
}

// Tries 126 lead bytes with 190 second bytes, 23940 codes. Each must decode as ICU does and encode
// back to the same two bytes, which also means that no two codes may share a character.
void TestProfileFile::readsEveryTwoByteCodeAsCp936() {
    QStringList wrong;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            QByteArray code;
            code.append(static_cast<char>(lead)).append(static_cast<char>(trail));
            QStringDecoder cp936("GBK");
            const QString expected = cp936.decode(code);
            const QString decoded = decodeAnsiText(code);
            // Collects the failures instead of stopping at the first, so that one run shows a
            // pattern; the message is cut to 20 codes.
            if (decoded != expected || encodeAnsiText(decoded) != code)
                wrong << QString::fromLatin1(code.toHex());
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 20).join(u' ')));
}

void TestProfileFile::roundTripsEveryCharacter() {
    QString all;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are halves of a UTF-16 pair, not characters of their own. Leaving out these
        // 2048 values leaves 1112064 characters.
        if (!QChar::isSurrogate(c))
            all += QString::fromUcs4(&c, 1);
    }
    // In one long string the codes stand directly next to each other, so a code of the wrong
    // length shows as well as a wrong value.
    const QString back = decodeAnsiText(encodeAnsiText(all));
    qsizetype i = 0;
    while (i < all.size() && i < back.size() && all[i] == back[i])
        ++i;
    QVERIFY2(back == all,
             qPrintable(QStringLiteral("first difference at U+%1")
                            .arg(i < all.size() ? all[i].unicode() : 0, 4, 16, QLatin1Char('0'))));
}

void TestProfileFile::readValue_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<std::optional<QString>>("value");

    // Holds a case for each of the rows over this text: padded names and values, quotes in several
    // forms, repeated keys, and two sections whose names differ only in case and blanks.
    const QByteArray settings = "orphan=before any section\r\n"
                                "; Name=commented out\r\n"
                                "[ Main ]\r\n"
                                " Name = Zhang San \t\r\n"
                                "Empty=\r\n"
                                "Double=\" two  \"\r\n"
                                "Single='x'\r\n"
                                "Lone=\"\r\n"
                                "Mixed=\"x'\r\n"
                                "Dup=first\r\n"
                                "dup=second\r\n"
                                "  ;Hidden=1\r\n"
                                "just some text\r\n"
                                "\r\n"
                                "[Other]\r\n"
                                "Key=other\r\n"
                                "[MAIN]\r\n"
                                "Later=in the second Main\r\n"
                                "Name=second\r\n";
    const auto fileRow = [](const char* name, const QByteArray& file, const QString& section,
                            const QString& key, std::optional<QString> value) {
        QTest::newRow(name) << file << section << key << value;
    };
    const auto row = [&](const char* name, const QString& section, const QString& key,
                         std::optional<QString> value) { fileRow(name, settings, section, key, value); };
    row("plain", "Main", "Name", "Zhang San");
    row("letter case", "main", "NAME", "Zhang San");
    row("blanks around the asked names", " Main\t", " Name ", "Zhang San");
    // A key that is present without a value gives an empty string; nullopt is kept for what is not
    // found.
    row("empty value", "Main", "Empty", "");
    row("double quotes removed", "Main", "Double", " two  ");
    row("single quotes removed", "Main", "Single", "x");
    row("lone quote kept", "Main", "Lone", "\"");
    row("different quotes kept", "Main", "Mixed", "\"x'");
    row("first of duplicate keys", "MAIN", "DUP", "first");
    // Only the first section of a name is searched: Later stands in the second one and is not
    // found.
    row("duplicate section not searched", "Main", "Later", std::nullopt);
    row("comment line", "Main", "Hidden", std::nullopt);
    row("text line", "Main", "just some text", std::nullopt);
    row("key before any section", "Main", "orphan", std::nullopt);
    row("key before any section, empty section name", "", "orphan", std::nullopt);
    row("other section", "other", "key", "other");
    row("key of another section", "Main", "Key", std::nullopt);
    row("missing section", "Nope", "Name", std::nullopt);
    row("missing key", "Main", "Nope", std::nullopt);

    // rareBytes is added raw, because gbk() ends the run for a character outside GBK.
    const QByteArray chinese = gbk(QStringLiteral("[Main]\r\n"
                                                  " 默认模板ID =3\r\n"
                                                  "[QJDATA]\r\n"
                                                  "厅/包厢=牡丹厅\r\n"
                                                  "来宾=")) +
                               rareBytes + "\r\n";
    fileRow("GBK key", chinese, "main", "默认模板ID", "3");
    fileRow("GBK value", chinese, "QJDATA", "厅/包厢", "牡丹厅");
    fileRow("GB18030 value", chinese, "qjdata", "来宾", rare);
    fileRow("Chinese names compare exactly", chinese, "QJDATA", "厅/包", std::nullopt);
    // 乚 is 81 5D in GBK: its second byte is ']' and must not end the section name.
    fileRow("GBK byte 5D in a section name", gbk(QStringLiteral("[乚]\r\n[乚x]\r\nk=v\r\n")), "乚x", "k",
            "v");
    fileRow("UTF-8 with BOM, LF", bom + QStringLiteral("[Main]\n默认模板ID=5\n").toUtf8(), "Main",
            "默认模板ID", "5");
    fileRow("no final newline", "[A]\r\nk=end", "A", "k", "end");
}

void TestProfileFile::readValue() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(std::optional<QString>, value);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Setting.ini");
    store(path, file);
    QCOMPARE(ProfileFile::readValue(path, section, key), value);
}

void TestProfileFile::readValueWithoutReadableFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    store(dir.filePath("plain"), "[Main]\r\nk=v\r\n");
    QCOMPARE(ProfileFile::readValue(dir.filePath("missing.ini"), "Main", "k"), std::nullopt);
    // The parent here is a regular file, so opening fails for another reason than a missing name.
    // Both cases must give nullopt.
    QCOMPARE(ProfileFile::readValue(dir.filePath("plain/Setting.ini"), "Main", "k"), std::nullopt);
    // Must come before the call, and makes the test fail if the warning does not appear. The
    // pattern fixes only the end of the message, after the path.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("是一个文件夹，不是普通文件$"));
    QCOMPARE(ProfileFile::readValue(dir.path(), "Main", "k"), std::nullopt);
}

void TestProfileFile::writeValue_data() {
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    const QString head = QStringLiteral("; settings\r\n"
                                        "[Main]\r\n"
                                        "Name=old\r\n");
    // The blanks around name and value matter: a replaced line is written anew without them, while
    // an untouched one must keep them.
    const QString defaultId = QStringLiteral(" 默认模板ID = 3 \r\n");
    const QString tail = QStringLiteral("\r\n"
                                        "[QJDATA]\r\n"
                                        "bad=");
    const QString rest = QStringLiteral("\r\n"
                                        "厅/包厢=牡丹厅\r\n"
                                        "\r\n"
                                        "[main]\r\n"
                                        "Name=duplicate\r\n");
    // The FF and the lone 81 after "bad=" do not decode; a write must still keep them.
    const auto settings = [&](const QString& mainLines) {
        // FF and 81 are put in as raw bytes, since gbk() takes only text it can encode. After 81
        // comes a CR, which cannot complete a pair.
        return gbk(head + mainLines + tail) + "\xFF\x81" + gbk(rest);
    };
    const QByteArray base = settings(defaultId);
    const auto row = [](const char* name, const QByteArray& before, const QString& section,
                        const QString& key, const QString& value, const QByteArray& after) {
        QTest::newRow(name) << before << section << key << value << after;
    };

    // The key is found without regard to case and keeps the spelling of the file. The Name in the
    // second [main] must stay as it is.
    row("replace keeps the rest byte for byte", base, "MAIN", "name", "new",
        gbk(QStringLiteral("; settings\r\n[Main]\r\nName=new\r\n") + defaultId + tail) + "\xFF\x81" +
            gbk(rest));
    row("replace keeps the key's spelling", base, "Main", "默认模板ID", "7",
        settings(QStringLiteral("默认模板ID=7\r\n")));
    row("new key at the end of its section", base, "Main", "Added", "1",
        settings(defaultId + QStringLiteral("Added=1\r\n")));
    // A blank line goes in front of the new header. If the file already ends with one, as in a row
    // further down, no second is added.
    row("new section at the end", base, "New", "k", "v", base + "\r\n[New]\r\nk=v\r\n");
    // The new line goes behind the last line of the section that is not blank, and a comment
    // counts as such a line.
    row("new key after a comment, before the blank lines", "[A]\r\nx=1\r\n;note\r\n\r\n\r\n[B]\r\n", "a", "y",
        "2", "[A]\r\nx=1\r\n;note\r\ny=2\r\n\r\n\r\n[B]\r\n");
    row("new key in an empty last section", "[A]\r\n", "A", "k", "v", "[A]\r\nk=v\r\n");
    // The line ending follows the file, LF here, and a file without a final newline does not gain
    // one.
    row("LF file without final newline, new key", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2");
    row("LF file without final newline, new section", "[A]\nx=1", "B", "y", "2", "[A]\nx=1\n\n[B]\ny=2");
    row("new section after a blank last line", "[A]\r\nx=1\r\n\r\n", "B", "y", "2",
        "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    row("new file is GBK with CRLF", QByteArray(), "Main", "默认模板ID", "牡丹厅",
        gbk(QStringLiteral("[Main]\r\n默认模板ID=牡丹厅\r\n")));
    row("empty file", "", " Main ", " k ", "v", "[Main]\r\nk=v\r\n");
    row("rare character as GB18030", QByteArray(), "Guest", "Name", rare,
        "[Guest]\r\nName=" + rareBytes + "\r\n");
    // Each break character becomes one blank, so CR LF leaves two. A real break would end the
    // value there and start another line in the file.
    row("line breaks become spaces", "[A]\r\nk=1\r\n", "A", "k", "a\r\nb\nc", "[A]\r\nk=a  b c\r\n");
    // The BOM decides the encoding of what is written: GBK bytes behind it would not decode as
    // UTF-8.
    row("BOM file stays UTF-8", bom + QStringLiteral("[Main]\r\nk=旧\r\n").toUtf8(), "main", "k", "新",
        bom + QStringLiteral("[Main]\r\nk=新\r\n").toUtf8());
}

void TestProfileFile::writeValue() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Setting.ini");
    if (!before.isNull())
        store(path, before);

    ProfileFile::writeValue(path, section, key, value);

    QCOMPARE(contents(path), after);
    // The value must be found again under the same names. The replacement repeats what the writer
    // does to line breaks.
    QCOMPARE(ProfileFile::readValue(path, section, key), value.replace(u'\r', u' ').replace(u'\n', u' '));
    // Hidden files are listed too, so a temporary file left over from the write would fail here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Setting.ini"});
}

// Names that would not be read back as given: a ']' would end the section name early, k=v would be
// split at the '=', and a leading ';' would turn the line into a comment.
void TestProfileFile::writeValueRejectsBadNames_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    const auto row = [](const char* name, const QString& section, const QString& key) {
        QTest::newRow(name) << section << key;
    };
    row("']' in section", "a]b", "k");
    row("line break in section", "a\nb", "k");
    row("'=' in key", "Main", "k=v");
    row("line break in key", "Main", "k\r");
    row("empty key", "Main", " ");
    row("key read as a comment", "Main", ";k");
}

void TestProfileFile::writeValueRejectsBadNames() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Setting.ini");
    const QByteArray before = "[Main]\r\nk=1\r\n";
    store(path, before);
    // The names have to be checked before the file is touched: after the exception it is compared
    // byte for byte.
    QVERIFY_THROWS_EXCEPTION(ProfileWriteError, ProfileFile::writeValue(path, section, key, "2"));
    QCOMPARE(contents(path), before);
}

void TestProfileFile::failedWriteLeavesNoFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A regular file as the parent folder stops even root, unlike a read-only folder.
    store(dir.filePath("plain"), "x");
    const QString path = dir.filePath("plain/Setting.ini");
    QString message;
    // Caught by hand because the text is needed. If nothing is thrown, message stays empty and the
    // check below fails.
    try {
        ProfileFile::writeValue(path, "Main", "k", "v");
    } catch (const ProfileWriteError& error) {
        message = QString::fromStdString(error.what());
    }
    QVERIFY2(message.contains(path) && message.contains(qt_error_string(ENOTDIR)), qPrintable(message));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"plain"});
    QCOMPARE(contents(dir.filePath("plain")), QByteArray("x"));
}

// The strings select the branch that creates the node. One that matches no condition ends in the
// last branch and makes a large file.
void TestProfileFile::onlyRegularFiles_data() {
    QTest::addColumn<QString>("node");
    // Opening a FIFO for reading normally waits for a writer, so a reader that opened it without
    // precaution would hang here and not just fail.
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("character device") << "zero";
    QTest::newRow("link to a FIFO") << "link to fifo";
    QTest::newRow("directory") << "dir";
    QTest::newRow("larger than 16 MiB") << "large";
}

// Reading gives the default at once, with a warning; a write fails and leaves the node as it was.
void TestProfileFile::onlyRegularFiles() {
    QFETCH(QString, node);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Setting.ini");
    if (node == "fifo" || node == "link to fifo") {
        // For the link, the FIFO gets a name of its own and Setting.ini points to it; otherwise
        // Setting.ini is the FIFO itself.
        const QString fifo = dir.filePath(node == "fifo" ? "Setting.ini" : "fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (fifo != path)
            QVERIFY(QFile::link(fifo, path));
    } else if (node == "zero") {
        if (::geteuid() != 0)
            QSKIP("making a device node needs root");
        // A private zero device: should a write ever replace it, /dev/zero stays.
        QCOMPARE(::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 5)), 0);
    } else if (node == "dir") {
        QVERIFY(QDir(dir.path()).mkdir("Setting.ini"));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The key is really there, at the start of the file. The nullopt expected below therefore
        // has to come from the size, 16777217 bytes, one more than 16 MiB.
        file.write("[Main]\r\nk=v\r\n");
        QVERIFY(file.resize(16 * 1024 * 1024 + 1)); // sparse
    }
    struct stat before {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);

    const QRegularExpression warning("无法读取“" + QRegularExpression::escape(path) + "”：");
    // One call covers one message, so it is repeated before the second read.
    QTest::ignoreMessage(QtWarningMsg, warning);
    QCOMPARE(ProfileFile::readValue(path, "Main", "k"), std::nullopt);
    QTest::ignoreMessage(QtWarningMsg, warning);
    // The default must come back with its own type, as an int and not as text.
    const QVariant setting = ReadSetting(path, "Main", "k", 7);
    QCOMPARE(setting.typeId(), QMetaType::Int);
    QCOMPARE(setting.toInt(), 7);

    QString message;
    try {
        WriteSetting(path, "Main", "k", "w");
    } catch (const ProfileWriteError& error) {
        message = QString::fromUtf8(error.what());
    }
    QVERIFY2(message.contains(path) && message.contains(node == "large" ? "文件太大" : "不是普通文件"),
             qPrintable(message));
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    // st_mode holds the kind of node besides its permissions. With lstat these are the values of
    // the link itself, so a write that put a regular file in its place would show.
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(after.st_ino, before.st_ino);
}

QTEST_GUILESS_MAIN(TestProfileFile)
#include "test_profilefile.moc"
