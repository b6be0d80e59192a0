/*
 * Stores one error code and reason per thread and maps the known codes to fixed English texts. A
 * failing layer calls SetLastError(), and its caller reads both parts back on the same thread.
 * Reading does not clear them, so they describe a failure only when read before another call sets
 * them.
 */
#include "SystemErrors.h"

namespace {

struct LastError {
    quint32 code = ERROR_SUCCESS;
    QString reason;
};

// Each thread has its own copy, so no lock is needed, and an error set on one thread is not
// visible on another.
thread_local LastError lastError;

} // namespace

quint32 GetLastError() {
    return lastError.code;
}

void SetLastError(quint32 code, const QString& reason) {
    // Both parts are replaced together, so an old reason cannot remain beside a new code.
    lastError = {code, reason};
}

QString LastErrorReason() {
    return lastError.reason;
}

QString SystemErrorText(quint32 code) {
    switch (code) {
    case ERROR_SUCCESS:
        return QStringLiteral("The operation completed successfully.");
    case ERROR_FILE_NOT_FOUND:
        return QStringLiteral("The system cannot find the file specified.");
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("Access is denied.");
    case ERROR_INVALID_HANDLE:
        return QStringLiteral("The handle is invalid.");
    case ERROR_INVALID_DATA:
        return QStringLiteral("The data is invalid.");
    case ERROR_WRITE_FAULT:
        return QStringLiteral("The system cannot write to the specified device.");
    case ERROR_READ_FAULT:
        return QStringLiteral("The system cannot read from the specified device.");
    case ERROR_FILE_EXISTS:
        return QStringLiteral("The file exists.");
    case ERROR_INVALID_PARAMETER:
        return QStringLiteral("The parameter is incorrect.");
    case ERROR_BADDB:
        return QStringLiteral("The configuration registry database is corrupt.");
    case ERROR_BADKEY:
        return QStringLiteral("The configuration registry key is invalid.");
    case ERROR_CANTREAD:
        return QStringLiteral("The configuration registry key could not be read.");
    case ERROR_CANTWRITE:
        return QStringLiteral("The configuration registry key could not be written.");
    case ERROR_INVALID_PRINTER_NAME:
        return QStringLiteral("The printer name is invalid.");
    case ERROR_INVALID_FORM_NAME:
        return QStringLiteral("The specified form name is invalid.");
    case ERROR_INVALID_FORM_SIZE:
        return QStringLiteral("The specified form size is invalid.");
    default:
        // An empty text tells the caller that the code is unknown, so it can fall back to the bare
        // number.
        return QString();
    }
}
