#pragma once

#include <QByteArray>
#include <QtEndian>

// Phone photos for the tests: a JPEG with an Exif APP1 segment, built byte by byte as a phone writes it.

// The APP1 payload ("Exif\0\0" and a TIFF header in the byte order asked for) whose first directory, at
// `directory` bytes into the TIFF data, claims `entries` entries and holds one: the orientation.
inline QByteArray exifPayload(int orientation, bool littleEndian, quint32 directory = 8,
                              quint16 entries = 1) {
    QByteArray tiff;
    const auto put16 = [&](quint16 value) {
        char bytes[2];
        littleEndian ? qToLittleEndian(value, bytes) : qToBigEndian(value, bytes);
        tiff.append(bytes, 2);
    };
    const auto put32 = [&](quint32 value) {
        char bytes[4];
        littleEndian ? qToLittleEndian(value, bytes) : qToBigEndian(value, bytes);
        tiff.append(bytes, 4);
    };
    tiff.append(littleEndian ? "II" : "MM");
    put16(42);
    put32(directory);
    put16(entries);
    put16(0x0112); // orientation
    put16(3);      // SHORT
    put32(1);      // one value
    put16(quint16(orientation));
    put16(0);
    put32(0); // no next directory
    return QByteArray("Exif\0\0", 6) + tiff;
}

// The JPEG with an APP1 segment of `payload` right after its start of image.
inline QByteArray withApp1(const QByteArray& jpeg, const QByteArray& payload) {
    const auto length = quint16(payload.size() + 2);
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}
