/*
 * Loads libpq at run time and looks up the functions the program calls directly. The outcome is
 * kept for the whole run.
 */
#include "PostgresLibrary.h"

#include "RuntimeLibrary.h"

#include <memory>

namespace {

std::unique_ptr<PostgresLibrary> openPostgres() {
    RuntimeLibrary library("libpq.so.5");
    auto functions = std::make_unique<PostgresLibrary>();
    // All or nothing: one missing function gives nullptr, so a caller holding the table need not
    // test single pointers.
    if (library.loaded() && library.resolve(functions->PQstatus, "PQstatus") &&
        library.resolve(functions->PQtransactionStatus, "PQtransactionStatus") &&
        library.resolve(functions->PQsocket, "PQsocket") &&
        library.resolve(functions->PQgetCancel, "PQgetCancel") &&
        library.resolve(functions->PQcancel, "PQcancel") &&
        library.resolve(functions->PQfreeCancel, "PQfreeCancel"))
        return functions;
    qWarning("the PostgreSQL client library libpq.so.5 cannot be loaded: %s", qPrintable(library.problem()));
    return nullptr;
}

} // namespace

const PostgresLibrary* loadPostgresLibrary() {
    // Initialised once, even with several threads calling; a failure is kept too and not tried
    // again.
    static const std::unique_ptr<PostgresLibrary> library = openPostgres();
    return library.get();
}

QString postgresLibraryMissingText() {
    return QStringLiteral("缺少 PostgreSQL 客户端库 libpq（软件包 libpq5）");
}
