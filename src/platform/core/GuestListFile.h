#pragma once

#include "RegularFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

// The text of a guest list ("受邀亲友资料列表.txt" or a file to import) does not decode. what() names the
// line (from 1) where decoding fails and the reason; reason() is the text without the line.
class TextDecodeError : public std::runtime_error {
public:
    TextDecodeError(int line, const QString& reason);

    int line() const { return number; }
    QString reason() const { return why; }

private:
    int number;
    QString why;
};

// The text of a guest list or a table of guests (CSV), decoded as decodeGuestListText below decodes it.
// Throws TextDecodeError.
QString decodeGuestText(const QByteArray& bytes);

// The lines of a guest list text, one name per line. Accepted: UTF-8 with a BOM; UTF-16 (little or big
// endian) with a BOM, as Windows Notepad saves "Unicode"; without a BOM, valid UTF-8, or else GBK/GB18030
// without a single invalid sequence. Anything else - NUL bytes without a UTF-16 BOM, bytes that are
// neither UTF-8 nor GBK - throws TextDecodeError, so no garbled name is ever printed. Lines end at CR LF,
// LF or a lone CR; a line ending at the very end adds no line; empty lines are kept.
QStringList decodeGuestListText(const QByteArray& bytes);

// The lines of the guest list file at path, as decodeGuestListText gives them. Throws FileReadError:
// missing, not a regular file, larger than DataFileLimit, unreadable, or BadText (the reason names the
// line).
QStringList readGuestListFile(const QString& path);

// Replaces the guest list file at path with lines, each in GBK (GB18030 for what GBK lacks) followed by
// CR LF, whole or not at all. Throws FileWriteError; the file is then as it was.
void writeGuestListFile(const QString& path, const QStringList& lines);
