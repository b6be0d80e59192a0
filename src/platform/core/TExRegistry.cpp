/*
 * Converts string lists to and from the registry's multi-string bytes and turns failed results
 * into exceptions. Each result is first copied to the thread's last error, because the exception's
 * one-argument constructor takes its code and reason from there.
 */
#include "TExRegistry.h"

#include "AnsiText.h"
#include "SystemErrors.h"

namespace {

QString errorTextFor(quint32 code) {
    const QString text = SystemErrorText(code);
    return text.isEmpty() ? QStringLiteral("Error %1").arg(code)
                          : QStringLiteral("Error %1 : %2").arg(code).arg(text);
}

} // namespace

EExRegistryException::EExRegistryException(const QString& message)
    : EExRegistryException(GetLastError(), LastErrorReason(), message) {}

// For code 2 the message starts "Error 2 : The system cannot find the file specified.:", followed
// by the caller's text.
EExRegistryException::EExRegistryException(quint32 errorCode, const QString& errorReason,
                                           const QString& message)
    : ERegistryException(errorTextFor(errorCode) + QLatin1Char(':') + message), code(errorCode),
      reason(errorReason) {}

QString EExRegistryException::ErrorText() const {
    return errorTextFor(code);
}

QString EExRegistryException::SystemErrorText(quint32 errorCode) {
    // The leading :: picks the global function; without it this method would call itself.
    return ::SystemErrorText(errorCode);
}

void TExRegistry::ReadMultiSz(const QString& name, QStringList& list) const {
    list.clear();
    RegistryValue value;
    const RegistryResult result = QueryValue(name, value);
    SetLastError(result.code, result.reason);
    if (result.code != 0)
        throw EExRegistryException(QStringLiteral("Unable read MULTI_SZ value"));
    if (value.type != REG_MULTI_SZ)
        throw ERegistryException(QStringLiteral("String list expected"));
    // The bytes "a", 0, "bc", 0, 0 give "a" and "bc"; the empty string at offset 5 ends the list.
    qsizetype start = 0;
    while (start < value.data.size()) {
        qsizetype end = value.data.indexOf('\0', start);
        if (end < 0)
            end = value.data.size(); // a last string without its zero
        if (end == start)
            break;
        list << decodeAnsiText(value.data.mid(start, end - start));
        start = end + 1;
    }
}

void TExRegistry::WriteMultiSz(const QString& name, const QStringList& list) {
    QByteArray data;
    for (const QString& entry : list)
        data += encodeAnsiText(entry) + '\0';
    // The extra zero ends the list, so an empty list is stored as a single zero byte.
    data += '\0';
    const RegistryResult result = SetValue(name, {REG_MULTI_SZ, data});
    SetLastError(result.code, result.reason);
    if (result.code != 0)
        throw EExRegistryException(QStringLiteral("Unable to write MULTI_SZ value"));
}
