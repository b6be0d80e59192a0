/*
 * Tells whether a file name survives the trip from bytes to QString and back, and words the
 * refusal when it does not. The round trip is the one test behind all of it: escapedName() applies
 * it to single characters, nameBytesProblem() to whole names. ArgumentBytes finds the original
 * bytes of an option's value in argv and puts them to the same test.
 */
#include "RawPath.h"

#include <QFile>

namespace {

// The length of the UTF-8 sequence that lead begins; 0 when no sequence begins with it.
int sequenceLength(unsigned char lead) {
    // 0xC0 and 0xC1 could begin only overlong forms, and 0xF5 upwards only code points beyond
    // U+10FFFF. Continuation bytes also give 0.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

QString hexByte(unsigned char byte) {
    return QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
}

} // namespace

bool keepsItsBytes(const QByteArray& name) {
    // A bad byte such as 0xFF decodes to U+FFFD, which encodes as EF BF BD and so differs.
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

QString escapedName(const QByteArray& name) {
    QString text;
    for (qsizetype i = 0; i < name.size();) {
        const auto byte = static_cast<unsigned char>(name.at(i));
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F)
                text += hexByte(byte);
            else if (byte == '\\')
                text += QStringLiteral("\\\\");
            else
                text += QLatin1Char(char(byte));
            ++i;
            continue;
        }
        const int length = sequenceLength(byte);
        const QByteArray sequence = name.mid(i, length);
        // The lead byte only promises a length; the rest may be cut off or wrong. For the bytes D6
        // D0 the pair fails, so D6 is written as \xd6 and the scan goes on at D0, one byte later.
        if (length > 0 && sequence.size() == length && keepsItsBytes(sequence)) {
            text += QFile::decodeName(sequence);
            i += length;
        } else {
            text += hexByte(byte);
            ++i;
        }
    }
    return text;
}

QString nameBytesProblem(const QByteArray& name) {
    if (keepsItsBytes(name))
        return QString();
    return QStringLiteral("%1：文件名不是 UTF-8 编码，本软件无法原样使用它；请改用 UTF-8 的名字"
                          "（convmv -f gbk -t utf-8 --notest 可以改名 GBK 的名字）")
        .arg(escapedName(name));
}

bool mayHaveLostBytes(const QString& name) {
    return name.contains(QChar::ReplacementCharacter);
}

ArgumentBytes::ArgumentBytes(int argc, const char* const* argv) {
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
}

QList<QByteArray> ArgumentBytes::givenAs(const QString& option, const QString& value) const {
    const QByteArray name = QFile::encodeName(option);
    QList<QByteArray> given;
    // Index 0 is the program's name, and after "--" nothing is an option any more.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments.at(i);
        if (argument == "--")
            break;
        for (const QByteArray& dashes : {QByteArray("--"), QByteArray("-")}) {
            const QByteArray spelled = dashes + name;
            // Compared after decoding, since value was decoded too. Different bytes can give the
            // same text, so every match is collected and one bad one is enough to refuse.
            if (argument == spelled && i + 1 < arguments.size() &&
                QFile::decodeName(arguments.at(i + 1)) == value)
                given << arguments.at(i + 1);
            if (argument.startsWith(spelled + '=') &&
                QFile::decodeName(argument.mid(spelled.size() + 1)) == value)
                given << argument.mid(spelled.size() + 1);
        }
    }
    return given;
}

QString ArgumentBytes::fileNameProblem(const QString& option, const QString& value) const {
    const QList<QByteArray> given = givenAs(option, value);
    for (const QByteArray& bytes : given) {
        if (const QString problem = nameBytesProblem(bytes); !problem.isEmpty())
            return QStringLiteral("--%1 %2").arg(option, problem);
    }
    // A name that really contains U+FFFD was found among the arguments and passed above. Without
    // matching bytes the two cases cannot be told apart, so the name is refused.
    if (given.isEmpty() && mayHaveLostBytes(value))
        return QStringLiteral("--%1 %2: a file name with U+FFFD in it, which stands for bytes that were no "
                              "UTF-8 and are lost; give a UTF-8 name")
            .arg(option, value);
    return QString();
}
