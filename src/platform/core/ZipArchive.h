#pragma once

#include <QByteArray>
#include <QString>

// A zip archive held in memory (an Excel workbook), read part by part. QuaZip does the
// reading in a library of its own, libqj_zip.so, opened the first time an archive is
// read: most runs read none, and QuaZip brings Qt Core5Compat and libbz2 along.
class ZipArchive {
public:
    // Opens the archive in bytes, which must outlive it. When the library cannot be
    // loaded, or bytes is no zip archive, the archive is not open and problem() says
    // why (empty for a file that is no archive).
    explicit ZipArchive(const QByteArray& bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool isOpen() const { return zip != nullptr; }
    const QString& problem() const { return why; }
    // A name (letter case ignored) that two parts of the archive have, so that reading it would take
    // one of them at random; empty when every name is held once.
    const QString& nameHeldTwice() const { return twice; }

    enum class Part { Read, Missing, TooLarge, Broken };
    // The whole unzipped content of the part of that name (letter case ignored), into
    // content: Missing when there is none, TooLarge when more than limit bytes come
    // out (whatever the archive's directory says), Broken when it cannot be unzipped.
    Part read(const QString& name, qint64 limit, QByteArray& content) const;

private:
    void* zip = nullptr;
    QString why;
    QString twice;
};
