#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// File names as the system keeps them: bytes. Qt holds a name as a QString, decoding its bytes as
// UTF-8 (QFile::decodeName) and encoding it back when it opens the file (QFile::encodeName). A byte
// that is no UTF-8 (a GBK name unzipped from a Windows archive, say) becomes U+FFFD on the way in
// and cannot come back: the QString then names another file, or none. The program takes a name
// only where it comes back as the bytes it was, and refuses every other.

// Whether the name comes back from its QString as the same bytes.
bool keepsItsBytes(const QByteArray& name);

// The name for a message: its text, each byte that is no UTF-8 (and each control character)
// written as \xHH, a backslash as \\. So "x\xff.pdf" for the bytes 'x', 0xFF, ".pdf".
QString escapedName(const QByteArray& name);

// Why a file name of these bytes cannot be used, after the name (escaped); empty when it can.
QString nameBytesProblem(const QByteArray& name);

// Whether a file name known only as a QString (a file dialog's answer, say) may have lost bytes:
// it holds U+FFFD, which every byte that was no UTF-8 turned into. Such a name cannot be trusted.
bool mayHaveLostBytes(const QString& name);

// The command line as the system gave it, argv's bytes, before Qt decoded them. A command that
// parses the decoded arguments finds here the bytes of a file name an option was given.
class ArgumentBytes {
public:
    ArgumentBytes() = default; // bytes unknown: a name holding U+FFFD is refused
    ArgumentBytes(int argc, const char* const* argv);

    // Why value, which the option (its name without dashes) was given on the command line, cannot
    // name a file: the bytes it was given as do not come back from it. Empty when it can.
    QString fileNameProblem(const QString& option, const QString& value) const;

private:
    // The bytes the option was given as whose decoding is value: "--option value",
    // "--option=value", and the same with one dash.
    QList<QByteArray> givenAs(const QString& option, const QString& value) const;

    QList<QByteArray> arguments;
};
