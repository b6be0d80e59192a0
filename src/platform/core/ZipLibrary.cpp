#include "ZipLibrary.h"
#include "ZipArchive.h"

#include <QBuffer>
#include <QSet>
#include <memory>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

namespace {

struct OpenZip {
    explicit OpenZip(const QByteArray& bytes) : buffer(const_cast<QByteArray*>(&bytes)), zip(&buffer) {}
    QBuffer buffer; // read only
    QuaZip zip;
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

int qjZipRead(void* zip, const QString* name, qint64 limit, QByteArray* content) {
    QuaZip& archive = static_cast<OpenZip*>(zip)->zip;
    using Part = ZipArchive::Part;
    if (!archive.setCurrentFile(*name, QuaZip::csInsensitive))
        return int(Part::Missing);
    QuaZipFileInfo64 info;
    if (!archive.getCurrentFileInfo(&info))
        return int(Part::Broken);
    if (info.uncompressedSize > quint64(limit))
        return int(Part::TooLarge);
    QuaZipFile file(&archive);
    if (!file.open(QIODevice::ReadOnly))
        return int(Part::Broken);
    content->clear();
    char buffer[64 * 1024];
    qint64 got = 0;
    // The size in the zip's directory may lie: the count of what comes out is what holds.
    while ((got = file.read(buffer, sizeof buffer)) > 0) {
        if (content->size() + got > limit)
            return int(Part::TooLarge);
        content->append(buffer, got);
    }
    file.close();
    if (got < 0 || file.getZipError() != UNZ_OK)
        return int(Part::Broken);
    return int(Part::Read);
}
