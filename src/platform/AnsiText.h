#pragma once

#include <QByteArray>
#include <QString>

// The "ANSI" text of Windows installations: code page 936 (GBK). Characters GBK cannot hold are written as
// GB18030 four-byte sequences, so a rare character in a guest's name survives instead of turning into '?'.

// Encodes text as CP936 bytes (no BOM); characters outside CP936 become GB18030 four-byte sequences.
QByteArray encodeAnsiText(const QString& text);

// Decodes CP936/GB18030 bytes, or UTF-8 when the bytes start with a UTF-8 BOM. Malformed bytes become U+FFFD.
QString decodeAnsiText(const QByteArray& bytes);

// True when the bytes start with the UTF-8 byte order mark EF BB BF.
bool hasUtf8Bom(const QByteArray& bytes);

// Text brought in from elsewhere (a guest list made on another computer): UTF-8, with or without a BOM,
// when the bytes are valid UTF-8; otherwise the ANSI code page.
QString decodeImportedText(const QByteArray& bytes);
