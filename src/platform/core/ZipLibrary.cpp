/*
 * Unzips archives from memory with QuaZip behind plain C functions. The handles passed out are
 * OpenZip and OpenPart objects that the caller owns and must return to the matching close
 * function, the part before its archive. Between reads an OpenPart keeps its byte count and state,
 * so a failure is final.
 */
#include "ZipLibrary.h"
#include "ZipArchive.h"

#include <QBuffer>
#include <QSet>
#include <memory>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

namespace {

using Part = ZipArchive::Part;

// The buffer must be declared before zip, which is given its address. The const_cast is there
// because QBuffer takes a non-const pointer; the archive is opened for unzipping only.
struct OpenZip {
    explicit OpenZip(const QByteArray& bytes) : buffer(const_cast<QByteArray*>(&bytes)), zip(&buffer) {}
    QBuffer buffer; // read only
    QuaZip zip;
};

// A part being unzipped, and what has come out of it so far.
struct OpenPart {
    OpenPart(QuaZip& archive, qint64 most) : file(&archive), limit(most) {}
    QuaZipFile file;
    qint64 limit;
    qint64 count = 0;
    Part state = Part::Read;
    bool ended = false; // all read, the checksum checked
};

} // namespace

void* qjZipOpen(const QByteArray* bytes) {
    auto open = std::make_unique<OpenZip>(*bytes);
    if (!open->zip.open(QuaZip::mdUnzip))
        return nullptr;
    return open.release();
}

void qjZipNameHeldTwice(void* zip, QString* name) {
    QSet<QString> seen;
    for (const QString& entry : static_cast<OpenZip*>(zip)->zip.getFileNameList()) {
        // With "A.xml" followed by "a.XML", the second is reported.
        const QString folded = entry.toCaseFolded();
        if (seen.contains(folded)) {
            *name = entry;
            return;
        }
        seen.insert(folded);
    }
}

void qjZipClose(void* zip) {
    delete static_cast<OpenZip*>(zip);
}

void* qjZipOpenPart(void* zip, const QString* name, qint64 limit, int* part, qint64* size) {
    QuaZip& archive = static_cast<OpenZip*>(zip)->zip;
    *part = int(Part::Missing);
    if (!archive.setCurrentFile(*name, QuaZip::csInsensitive))
        return nullptr;
    *part = int(Part::Broken);
    QuaZipFileInfo64 info;
    if (!archive.getCurrentFileInfo(&info))
        return nullptr;
    // Refuses early by the declared size; qjZipReadPart() still counts what really comes out.
    if (info.uncompressedSize > quint64(limit)) {
        *part = int(Part::TooLarge);
        return nullptr;
    }
    auto open = std::make_unique<OpenPart>(archive, limit);
    if (!open->file.open(QIODevice::ReadOnly))
        return nullptr;
    *part = int(Part::Read);
    *size = qint64(info.uncompressedSize);
    return open.release();
}

qint64 qjZipReadPart(void* part, char* data, qint64 size, int* state) {
    OpenPart& open = *static_cast<OpenPart*>(part);
    // The file is closed by now, so further reads at the end must not touch it.
    if (open.state == Part::Read && open.ended)
        return 0;
    if (open.state == Part::Read) {
        const qint64 got = open.file.read(data, size);
        // The size in the zip's directory may lie: the count of what comes out is what holds.
        if (got > 0 && open.count + got > open.limit) {
            // With a limit of 100 and 90 bytes out so far, a read of 20 makes 110 and fails. The
            // bytes are already in data, but the caller gets -1.
            open.state = Part::TooLarge;
        } else if (got < 0 || open.file.getZipError() != UNZ_OK) {
            open.state = Part::Broken;
        } else if (got == 0) {
            open.ended = true;
            open.file.close(); // checks the part's checksum
            if (open.file.getZipError() != UNZ_OK)
                open.state = Part::Broken;
        }
        open.count += qMax(got, qint64(0));
        if (open.state == Part::Read) {
            *state = int(Part::Read);
            return got;
        }
    }
    *state = int(open.state);
    // Later calls come straight here, because the state no longer is Read.
    return -1;
}

void qjZipClosePart(void* part) {
    delete static_cast<OpenPart*>(part);
}
