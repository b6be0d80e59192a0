#include "ZipArchive.h"

#include "RuntimeLibrary.h"
#include "ZipLibrary.h"

namespace {

// The library and its functions, opened once for the process.
struct ZipFunctions {
    RuntimeLibrary library{ZipLibraryName};
    decltype(&qjZipOpen) open = nullptr;
    decltype(&qjZipClose) close = nullptr;
    decltype(&qjZipRead) read = nullptr;
    decltype(&qjZipNameHeldTwice) heldTwice = nullptr;
    bool ready = library.loaded() && library.resolve(open, "qjZipOpen") &&
                 library.resolve(close, "qjZipClose") && library.resolve(read, "qjZipRead") &&
                 library.resolve(heldTwice, "qjZipNameHeldTwice");
};

const ZipFunctions& functions() {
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

ZipArchive::Part ZipArchive::read(const QString& name, qint64 limit, QByteArray& content) const {
    if (!zip)
        return Part::Broken;
    return static_cast<Part>(functions().read(zip, &name, limit, &content));
}
