#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The "ANSI" text of Windows installations: code page 936 (GBK). Characters GBK cannot hold are written as
// GB18030 four-byte sequences, so a rare character in a guest's name survives instead of turning into '?'.

// Encodes text as CP936 bytes (no BOM); characters outside CP936 become GB18030 four-byte sequences.
QByteArray encodeAnsiText(const QString& text);

// Decodes CP936/GB18030 bytes, or UTF-8 when the bytes start with a UTF-8 BOM. Malformed bytes become U+FFFD.
QString decodeAnsiText(const QByteArray& bytes);

// True when the bytes start with the UTF-8 byte order mark EF BB BF.
bool hasUtf8Bom(const QByteArray& bytes);

// Decodes CP936/GB18030 bytes (no BOM) strictly: nullopt when some bytes are no code of it. Then
// *invalidAt, when given, is the offset of the first such byte; otherwise it is -1.
std::optional<QString> decodeAnsiTextStrict(const QByteArray& bytes, qsizetype* invalidAt = nullptr);
