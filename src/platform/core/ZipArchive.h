#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

class ZipPart;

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
    // The part of that name, to be read as it unzips (a large sheet is never held whole); one part
    // of an archive at a time, and the archive outlives it. nullptr, and state the reason as read()
    // gives it, when the part cannot be opened.
    std::unique_ptr<ZipPart> open(const QString& name, qint64 limit, Part& state) const;

private:
    void* zip = nullptr;
    QString why;
    QString twice;
};

// A part of a zip archive as a sequential read-only device, unzipped as it is read. A read fails once
// more than the archive's limit has come out or the content turns out broken; state() then says which.
// At its end the part's checksum has been checked.
class ZipPart final : public QIODevice {
public:
    ZipPart(void* opened, qint64 size);
    ~ZipPart() override;
    ZipPart(const ZipPart&) = delete;
    ZipPart& operator=(const ZipPart&) = delete;

    bool isSequential() const override { return true; }
    // Read while all is well so far; TooLarge or Broken once a read has failed.
    ZipArchive::Part state() const { return partState; }
    // The unzipped size that the archive's directory gives; a hint only, what comes out may differ.
    qint64 sizeInDirectory() const { return directorySize; }
    // Reads the rest of the part (what follows the end of a document), then tells its state.
    ZipArchive::Part finish();

protected:
    qint64 readData(char* data, qint64 size) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void* part;
    qint64 directorySize;
    ZipArchive::Part partState = ZipArchive::Part::Read;
};
