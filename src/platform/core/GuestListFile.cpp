#include "GuestListFile.h"

#include "AnsiText.h"
#include "RegularFile.h"

#include <QStringDecoder>
#include <QtEndian>

#include <optional>

namespace {

// The line (from 1) holding the unit at offset: one more than the line ends before it, a line ending at
// CR LF, CR or LF.
template <typename Unit> int lineAt(const Unit* text, qsizetype size, qsizetype offset) {
    int line = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        // A CR before a NUL is half of a UTF-16 line end read as bytes: its LF ends the line.
        if (text[i] == '\n' ||
            (text[i] == '\r' && (i + 1 >= size || (text[i + 1] != '\n' && text[i + 1] != 0))))
            ++line;
    }
    return line;
}

int lineAt(QStringView text, qsizetype offset) {
    return lineAt(text.utf16(), text.size(), offset);
}

int byteLineAt(const QByteArray& bytes, qsizetype offset) {
    return lineAt(bytes.constData(), bytes.size(), offset);
}

[[noreturn]] void refuse(int line, const QString& reason) {
    throw TextDecodeError(line, reason);
}

QString decodeUtf16(QByteArrayView bytes, bool bigEndian) {
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = bigEndian ? qFromBigEndian<char16_t>(bytes.data() + i)
                                        : qFromLittleEndian<char16_t>(bytes.data() + i);
        text.append(QChar(unit));
    }
    if (bytes.size() % 2 != 0)
        refuse(lineAt(QStringView(text), text.size()), QStringLiteral("UTF-16 文本在半个字符处结束"));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            refuse(lineAt(QStringView(text), i), QStringLiteral("不是有效的 UTF-16 文本"));
    }
    return text;
}

// Valid UTF-8, or nullopt with the line where it stops being so.
std::optional<QString> decodeUtf8(QByteArrayView bytes, int* badLine) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (!decoder.hasError())
        return text;
    // Find the line: no byte of a multi-byte UTF-8 sequence is a CR or LF, so lines decode apart.
    int line = 1;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        QStringDecoder lineDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = lineDecoder(bytes.sliced(start, end - start)); // decodes only when converted
        if (lineDecoder.hasError() || end == bytes.size())
            break;
        start = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
        ++line;
    }
    *badLine = line;
    return std::nullopt;
}

} // namespace

QString decodeGuestText(const QByteArray& bytes) {
    const QByteArrayView view(bytes);
    if (hasUtf8Bom(bytes)) {
        int line = 0;
        std::optional<QString> text = decodeUtf8(view.sliced(3), &line);
        if (!text)
            refuse(line, QStringLiteral("文件以 UTF-8 开头，但这里不是有效的 UTF-8 文本"));
        return *text;
    }
    if (view.startsWith("\xFF\xFE"))
        return decodeUtf16(view.sliced(2), false);
    if (view.startsWith("\xFE\xFF"))
        return decodeUtf16(view.sliced(2), true);

    if (const qsizetype nul = view.indexOf('\0'); nul >= 0)
        refuse(byteLineAt(bytes, nul), QStringLiteral("其中有 NUL 字节（也许是不带 BOM 的 UTF-16 文本？）"));
    int utf8Line = 0;
    if (std::optional<QString> text = decodeUtf8(view, &utf8Line))
        return *text;
    qsizetype invalidAt = -1;
    if (std::optional<QString> text = decodeAnsiTextStrict(bytes, &invalidAt))
        return *text;
    refuse(byteLineAt(bytes, invalidAt), QStringLiteral("既不是 UTF-8 文本，也不是 GBK 文本"));
}

TextDecodeError::TextDecodeError(int line, const QString& reason)
    : std::runtime_error(QStringLiteral("第 %1 行：%2").arg(line).arg(reason).toStdString()), number(line),
      why(reason) {}

QStringList decodeGuestListText(const QByteArray& bytes) {
    const QString text = decodeGuestText(bytes);
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        refuse(lineAt(QStringView(text), nul), QStringLiteral("其中有 NUL 字符"));
    // Lines end at CR LF (Windows), LF (Unix) or a lone CR (old Mac OS), as text editors read them.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(text.sliced(start));
    if (lines.last().isEmpty())
        lines.removeLast(); // the line ending of the last line, or no text at all
    return lines;
}

QStringList readGuestListFile(const QString& path) {
    const QByteArray bytes = readRegularFile(path, DataFileLimit);
    try {
        return decodeGuestListText(bytes);
    } catch (const TextDecodeError& error) {
        throw FileReadError(FileReadError::Problem::BadText, path, QString::fromUtf8(error.what()));
    }
}

void writeGuestListFile(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += encodeAnsiText(line) + "\r\n";
    writeFileAtomically(path, bytes);
}
