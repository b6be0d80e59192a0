/*
 * Fills a table of libcups function pointers at run time and hands it out in two ways: on failure
 * loadCupsLibrary gives nullptr, while cupsLibrary throws CupsError.
 */
#include "CupsLibrary.h"

#include "CupsQueues.h"
#include "RuntimeLibrary.h"

#include <memory>

namespace {

std::unique_ptr<CupsLibrary> openCups() {
    RuntimeLibrary library("libcups.so.2");
    auto functions = std::make_unique<CupsLibrary>();
    bool complete = library.loaded();
// Once complete is false, && skips the remaining lookups, so one missing function discards the
// whole table.
#define QJ_CUPS_RESOLVE(name) complete = complete && library.resolve(functions->name, #name);
    QJ_CUPS_FUNCTIONS(QJ_CUPS_RESOLVE)
#undef QJ_CUPS_RESOLVE
    if (complete)
        return functions;
    qWarning("%s: %s", qPrintable(cupsLibraryMissingText()), qPrintable(library.problem()));
    return nullptr;
}

} // namespace

const CupsLibrary* loadCupsLibrary() {
    // A failed attempt is kept too and not repeated.
    static const std::unique_ptr<CupsLibrary> library = openCups();
    return library.get();
}

const CupsLibrary& cupsLibrary() {
    if (const CupsLibrary* library = loadCupsLibrary())
        return *library;
    throw CupsError(cupsLibraryMissingText().toStdString());
}

QString cupsLibraryMissingText() {
    return QStringLiteral(
        "the CUPS library libcups.so.2 (package libcups2) cannot be loaded, so there are no "
        "printers");
}
