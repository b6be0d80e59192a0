/*
 * Forwards archive and part operations to functions looked up at run time in the zip library.
 * ZipArchive holds the handle of the open archive, and open() wraps a part's handle in a ZipPart,
 * which reads through the same function table and closes the handle when destroyed.
 */
#include "ZipArchive.h"

#include "RuntimeLibrary.h"
#include "ZipLibrary.h"

namespace {

// The library and its functions, opened once for the process.
struct ZipFunctions {
    RuntimeLibrary library{ZipLibraryName};
    decltype(&qjZipOpen) open = nullptr;
    decltype(&qjZipClose) close = nullptr;
    decltype(&qjZipOpenPart) openPart = nullptr;
    decltype(&qjZipReadPart) readPart = nullptr;
    decltype(&qjZipClosePart) closePart = nullptr;
    decltype(&qjZipNameHeldTwice) heldTwice = nullptr;
    // Must stay the last member: members are initialised in order, so the pointers are null before
    // resolve() fills them, and a later initialiser would wipe them again.
    bool ready = library.loaded() && library.resolve(open, "qjZipOpen") &&
                 library.resolve(close, "qjZipClose") && library.resolve(openPart, "qjZipOpenPart") &&
                 library.resolve(readPart, "qjZipReadPart") && library.resolve(closePart, "qjZipClosePart") &&
                 library.resolve(heldTwice, "qjZipNameHeldTwice");
};

const ZipFunctions& functions() {
    // Built on first use. A failed load is remembered too and not tried again.
    static const ZipFunctions loaded;
    return loaded;
}

} // namespace

ZipArchive::ZipArchive(const QByteArray& bytes) {
    const ZipFunctions& zipLibrary = functions();
    if (!zipLibrary.ready) {
        why = zipLibrary.library.problem();
        return;
    }
    zip = zipLibrary.open(&bytes);
    if (zip)
        zipLibrary.heldTwice(zip, &twice);
}

ZipArchive::~ZipArchive() {
    if (zip)
        functions().close(zip);
}

std::unique_ptr<ZipPart> ZipArchive::open(const QString& name, qint64 limit, Part& state) const {
    state = Part::Broken;
    if (!zip)
        return nullptr;
    int opened = int(Part::Broken);
    qint64 size = 0;
    void* part = functions().openPart(zip, &name, limit, &opened, &size);
    state = static_cast<Part>(opened);
    if (!part)
        return nullptr;
    return std::make_unique<ZipPart>(part, size);
}

ZipArchive::Part ZipArchive::read(const QString& name, qint64 limit, QByteArray& content) const {
    Part state = Part::Broken;
    const std::unique_ptr<ZipPart> part = open(name, limit, state);
    if (!part)
        return state;
    // May be incomplete when the part fails midway, so callers must go by the returned state.
    content = part->readAll();
    return part->finish();
}

ZipPart::ZipPart(void* opened, qint64 size) : part(opened), directorySize(size) {
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

ZipPart::~ZipPart() {
    functions().closePart(part);
}

ZipArchive::Part ZipPart::finish() {
    // The checksum is checked by the read that finds the end, so the rest is read and discarded to
    // get there.
    char rest[4096];
    while (partState == ZipArchive::Part::Read && read(rest, sizeof rest) > 0) {
    }
    return partState;
}

qint64 ZipPart::readData(char* data, qint64 size) {
    int state = int(ZipArchive::Part::Read);
    const qint64 got = functions().readPart(part, data, size, &state);
    partState = static_cast<ZipArchive::Part>(state);
    return got;
}
