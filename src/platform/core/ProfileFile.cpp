/*
 * Reads and changes INI text line by line without disturbing the rest of the file. The bytes are
 * split into lines that keep both their raw bytes and a parsed form; lookups use the parsed form,
 * and saving joins the raw bytes again. Reading goes from file to lines to a section header and
 * then to a key below it. Writing takes the same path, then replaces or inserts lines and hands
 * the whole text to the atomic file writer. Encoding and line end are settled from the start of
 * the file before any line is decoded or added.
 */
#include "ProfileFile.h"

#include "AnsiText.h"
#include "RegularFile.h"

#include <QDir>
#include <QStringDecoder>

#include <vector>

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Strips spaces and tabs only. QString::trimmed() would also take other white space, such as the
// ideographic space U+3000, which may be part of a name or value. Text of blanks alone gives an
// empty string, since the first loop moves begin up to end.
QString trimBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

// Windows compares these names without case; folding ASCII letters covers the names this program uses,
// and Chinese names have no case.
bool sameName(const QString& a, const QString& b) {
    // Folding never changes a length, so different sizes cannot match. "Server" equals "SERVER",
    // while accented letters that differ in case stay different.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return false;
    }
    return true;
}

// One line as lookups see it. Other covers lines that are neither blank, comment, section nor key;
// they are kept in the file but never matched.
struct ParsedLine {
    enum class Kind { Blank, Comment, Section, Key, Other };
    Kind kind = Kind::Other;
    QString name;  // section or key name, trimmed
    QString value; // key value, trimmed, without its quotes
};

// The first character is tested before '=' is looked for, so ";a=1" is a comment and "[a=1"
// without a bracket to close it is Other, not a key.
ParsedLine parseLine(const QString& text) {
    ParsedLine parsed;
    const QString trimmed = trimBlanks(text);
    if (trimmed.isEmpty()) {
        parsed.kind = ParsedLine::Kind::Blank;
    } else if (trimmed.startsWith(u';')) {
        parsed.kind = ParsedLine::Kind::Comment;
    } else if (trimmed.startsWith(u'[')) {
        // The last ']' closes the name and anything after it is ignored: in "[A] x" close is 2,
        // and the one character from index 1 gives "A".
        const qsizetype close = trimmed.lastIndexOf(u']');
        if (close > 0) {
            parsed.kind = ParsedLine::Kind::Section;
            parsed.name = trimBlanks(QStringView(trimmed).sliced(1, close - 1));
        }
    } else if (const qsizetype equals = trimmed.indexOf(u'='); equals >= 0) {
        parsed.kind = ParsedLine::Kind::Key;
        parsed.name = trimBlanks(QStringView(trimmed).first(equals));
        parsed.value = trimBlanks(QStringView(trimmed).sliced(equals + 1));
        const qsizetype n = parsed.value.size();
        // One matching pair of quotes is removed, after the trimming, so blanks inside them
        // survive: " a " in quotes gives the value with both blanks. The size check keeps a lone
        // quote from being taken as both ends.
        if (n >= 2 && (parsed.value[0] == u'"' || parsed.value[0] == u'\'') &&
            parsed.value[n - 1] == parsed.value[0])
            parsed.value = parsed.value.sliced(1, n - 2);
    }
    return parsed;
}

// The file as raw lines. Lines the write does not change go back byte for byte, so even bytes that do not
// decode survive; only the changed and added lines are encoded again.
class ProfileText {
public:
    // Splits bytes into lines. The BOM must be handled first, because m_utf8 decides how each line
    // is decoded and the BOM would otherwise become part of the first line.
    static ProfileText fromBytes(QByteArray bytes) {
        ProfileText text;
        if (bytes.startsWith(utf8Bom)) {
            text.m_utf8 = true;
            bytes.remove(0, utf8Bom.size());
        }
        // The first line end decides what added lines get: "a\n" selects LF, and text without any
        // newline keeps CRLF. Testing for 0 first avoids reading the byte before the start.
        const qsizetype firstNewline = bytes.indexOf('\n');
        if (firstNewline >= 0 && (firstNewline == 0 || bytes[firstNewline - 1] != '\r'))
            text.m_newline = "\n";
        qsizetype start = 0;
        while (start < bytes.size()) {
            const qsizetype newline = bytes.indexOf('\n', start);
            Line line;
            if (newline < 0) {
                line.raw = bytes.sliced(start);
                start = bytes.size();
            } else {
                qsizetype end = newline;
                // For "A\r\nB" the first line has raw "A" and end "\r\n"; the second has raw "B"
                // and an empty end. The line end is stored per line, so a file with mixed ends is
                // written back unchanged.
                if (end > start && bytes[end - 1] == '\r')
                    --end;
                line.raw = bytes.sliced(start, end - start);
                line.end = bytes.sliced(end, newline + 1 - end);
                start = newline + 1;
            }
            // Splitting by bytes works because neither GBK nor UTF-8 has a newline byte inside a
            // longer character. Parsing needs the decoded text, as the second byte of a GBK
            // character can equal ']' (0x5D).
            line.parsed = parseLine(text.decode(line.raw));
            text.m_lines.push_back(std::move(line));
        }
        return text;
    }

    QByteArray toBytes() const {
        QByteArray bytes = m_utf8 ? utf8Bom : QByteArray();
        for (const Line& line : m_lines)
            bytes += line.raw + line.end;
        return bytes;
    }

    // Index of the first section header with this name, or -1.
    qsizetype findSection(const QString& section) const {
        for (qsizetype i = 0; i < size(); ++i) {
            if (kind(i) == ParsedLine::Kind::Section && sameName(parsed(i).name, section))
                return i;
        }
        return -1;
    }

    // One past the last line of the section whose header is at `header`.
    qsizetype sectionEnd(qsizetype header) const {
        qsizetype i = header + 1;
        while (i < size() && kind(i) != ParsedLine::Kind::Section)
            ++i;
        return i;
    }

    // Looks only below the given header, up to the next one. Keys above the first section are
    // therefore never found, nor are keys in a later section that repeats the name.
    qsizetype findKey(qsizetype header, const QString& key) const {
        const qsizetype end = sectionEnd(header);
        for (qsizetype i = header + 1; i < end; ++i) {
            if (kind(i) == ParsedLine::Kind::Key && sameName(parsed(i).name, key))
                return i;
        }
        return -1;
    }

    const ParsedLine& parsed(qsizetype i) const { return m_lines[static_cast<std::size_t>(i)].parsed; }

    // Keeps the line's own end, and parses the new text again so that raw and parsed stay in step
    // for later lookups.
    void replaceLine(qsizetype i, const QString& text) {
        Line& line = m_lines[static_cast<std::size_t>(i)];
        line.raw = encode(text);
        line.parsed = parseLine(text);
    }

    // Inserts a line after line `after` (-1: at the start). A new line at the very end inherits a missing
    // final newline, so the file keeps ending the way it did.
    void insertLine(qsizetype after, const QString& text) {
        Line line;
        line.raw = encode(text);
        line.parsed = parseLine(text);
        line.end = m_newline;
        // Only the last line can have an empty end. Adding "y=2" after a final "x=1" without
        // newline gives x=1 the newline and leaves y=2 without one; otherwise the two would run
        // together.
        if (after >= 0 && m_lines[static_cast<std::size_t>(after)].end.isEmpty()) {
            m_lines[static_cast<std::size_t>(after)].end = m_newline;
            line.end.clear();
        }
        m_lines.insert(m_lines.begin() + after + 1, std::move(line));
    }

    qsizetype size() const { return static_cast<qsizetype>(m_lines.size()); }
    ParsedLine::Kind kind(qsizetype i) const { return parsed(i).kind; }

private:
    struct Line {
        QByteArray raw; // without the line end
        QByteArray end; // "\r\n", "\n", or empty on a last line without one
        ParsedLine parsed;
    };

    QString decode(const QByteArray& raw) const {
        return m_utf8 ? QString::fromUtf8(raw) : decodeAnsiText(raw);
    }
    QByteArray encode(const QString& text) const { return m_utf8 ? text.toUtf8() : encodeAnsiText(text); }

    bool m_utf8 = false;
    QByteArray m_newline = "\r\n"; // what Windows writes; a file that uses LF keeps LF
    std::vector<Line> m_lines;
};

QString describe(const QString& path) {
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void fail(const QString& message) {
    throw ProfileWriteError(message.toStdString());
}

// Names must read back as they were written: a key "a=b" with value v would come back as key "a"
// with value "b=v", and a line break would start another line. Called before the file is read, so
// a bad name costs no file access.
void checkName(const QString& path, const QString& what, const QString& name) {
    for (const QChar c : name) {
        if (c == u']' || c == u'=' || c == u'\r' || c == u'\n')
            fail(QStringLiteral("无法写入“%1”：%2名“%3”中含有“%4”")
                     .arg(describe(path), what, name,
                          c == u'\r'   ? QStringLiteral("\\r")
                          : c == u'\n' ? QStringLiteral("\\n")
                                       : QString(c)));
    }
}

// The reason why bytes are no text of a profile file, or empty when they are.
QString textProblem(const QByteArray& bytes) {
    std::optional<QString> text;
    if (bytes.startsWith(utf8Bom)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoding takes place in this conversion to QString, so hasError() is meaningful only
        // after it. Stateless makes a sequence cut off at the end an error instead of a wait for
        // more bytes.
        text = decoder.decode(QByteArrayView(bytes).sliced(utf8Bom.size()));
        if (decoder.hasError())
            return QStringLiteral("文件以 UTF-8 开头，但其中有不是 UTF-8 的字节");
    } else {
        text = decodeAnsiTextStrict(bytes);
        if (!text)
            return QStringLiteral("文件的文字既不是 GBK，也不是带 BOM 的 UTF-8");
    }
    // NUL is a valid character in UTF-8, so the decoder does not object to it and it needs a check
    // of its own.
    if (text->contains(QChar(0)))
        return QStringLiteral("文件中有 NUL 字符（像 UTF-16 文本那样），请另存为 GBK 或 UTF-8");
    return QString();
}

// A key with nothing after '=' gives an empty string; nullopt is kept for a missing section or
// key. The names are trimmed as the names in the file were.
std::optional<QString> valueIn(const ProfileText& text, const QString& section, const QString& key) {
    const qsizetype header = text.findSection(trimBlanks(section));
    if (header < 0)
        return std::nullopt;
    const qsizetype line = text.findKey(header, trimBlanks(key));
    if (line < 0)
        return std::nullopt;
    return text.parsed(line).value;
}

} // namespace

// Const behind a shared pointer: copies of a ProfileFile share one parse, and none can change what
// another sees.
struct ProfileFile::Parsed {
    ProfileText text;
};

ProfileFile::ProfileFile(const QByteArray& content)
    : parsed(std::make_shared<const Parsed>(Parsed{ProfileText::fromBytes(content)})) {}

ProfileFile ProfileFile::read(const QString& path) {
    return ProfileFile(readRegularFile(path, DataFileLimit));
}

// The bytes checked are the very bytes parsed. Reading the file a second time could parse content
// that was never checked.
ProfileFile ProfileFile::readWhole(const QString& path) {
    const QByteArray content = readRegularFile(path, DataFileLimit);
    if (const QString problem = textProblem(content); !problem.isEmpty())
        throw FileReadError(FileReadError::Problem::BadText, path, problem);
    return ProfileFile(content);
}

std::optional<QString> ProfileFile::value(const QString& section, const QString& key) const {
    return valueIn(parsed->text, section, key);
}

std::optional<QString> ProfileFile::readValueOrThrow(const QString& path, const QString& section,
                                                     const QString& key) {
    return read(path).value(section, key);
}

std::optional<QString> ProfileFile::readValue(const QString& path, const QString& section,
                                              const QString& key) {
    try {
        return readValueOrThrow(path, section, key);
    } catch (const FileReadError& error) {
        // A missing file is an ordinary case here and stays out of the log.
        if (error.problem() != FileReadError::Problem::Missing)
            qWarning("%s", error.what());
        return std::nullopt;
    }
}

// Changes one value in the file as it is now: check the names, read, edit the lines in memory,
// replace the file. Nothing is written until the last step. Two writers at once are not
// coordinated: the later replacement wins, with the lines it had read.
void ProfileFile::writeValue(const QString& path, const QString& section, const QString& key,
                             const QString& value) {
    const QString sectionName = trimBlanks(section);
    const QString keyName = trimBlanks(key);
    checkName(path, QStringLiteral("节"), sectionName);
    checkName(path, QStringLiteral("键"), keyName);
    // Such a key would read back as a comment, a broken section header or no key at all.
    if (keyName.isEmpty() || keyName.startsWith(u';') || keyName.startsWith(u'['))
        fail(QStringLiteral("无法写入“%1”：“%2”不能用作键名").arg(describe(path), keyName));
    // Each character is replaced by itself, so "\r\n" becomes two spaces. A break left in would
    // make the rest of the value a line of its own.
    QString storedValue = value;
    storedValue.replace(u'\r', u' ').replace(u'\n', u' ');

    QByteArray original;
    try {
        original = readRegularFile(path, DataFileLimit);
    } catch (const FileReadError& error) {
        // Missing leaves original empty, and the text starts without lines. Any other failure must
        // end here, or the file would be replaced by one holding just this key.
        if (error.problem() != FileReadError::Problem::Missing)
            fail(QStringLiteral("无法写入“%1”：%2").arg(describe(path), error.reason()));
    }

    ProfileText text = ProfileText::fromBytes(original);
    const qsizetype header = text.findSection(sectionName);
    // A new section goes to the end, after a blank line unless one is there already. With no lines
    // at all, size() - 1 is -1 and the header goes first, giving "[S]", then "K=V", both ended by
    // CRLF. size() is asked anew each time because every insertion moves the end.
    if (header < 0) {
        if (text.size() > 0 && text.kind(text.size() - 1) != ParsedLine::Kind::Blank)
            text.insertLine(text.size() - 1, QString());
        text.insertLine(text.size() - 1, QLatin1Char('[') + sectionName + QLatin1Char(']'));
        text.insertLine(text.size() - 1, keyName + QLatin1Char('=') + storedValue);
    } else if (const qsizetype line = text.findKey(header, keyName); line >= 0) {
        // The name keeps the spelling it has in the file, whatever case the caller used.
        text.replaceLine(line, text.parsed(line).name + QLatin1Char('=') + storedValue);
    } else {
        // Steps back over blank lines so that the key joins its section and the gap before the
        // next header stays. The header itself stops the search, so in an empty section the key
        // goes right below it.
        qsizetype last = text.sectionEnd(header) - 1;
        while (last > header && text.kind(last) == ParsedLine::Kind::Blank)
            --last;
        text.insertLine(last, keyName + QLatin1Char('=') + storedValue);
    }

    try {
        writeFileAtomically(path, text.toBytes());
    } catch (const FileWriteError& error) {
        throw ProfileWriteError(error.what());
    }
}
