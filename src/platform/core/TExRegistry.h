#pragma once

#include "TRegistry.h"

#include <QStringList>

// A registry failure with the system's error code: the thread's last error when it was made. The message
// is ErrorText() + ":" + the message given; Reason() tells what went wrong with the registry file, when
// that was the cause.
class EExRegistryException : public ERegistryException {
public:
    explicit EExRegistryException(const QString& message);

    quint32 ErrorCode() const { return code; }
    QString Reason() const { return reason; }
    // "Error 2 : The system cannot find the file specified.", or "Error 77" for a code without a text.
    QString ErrorText() const;
    // The system's text for a code; empty when there is none.
    static QString SystemErrorText(quint32 code);

private:
    EExRegistryException(quint32 errorCode, const QString& errorReason, const QString& message);

    quint32 code;
    QString reason;
};

// The registry object that also reads and writes string lists (REG_MULTI_SZ values).
class TExRegistry final : public TRegistry {
public:
    using TRegistry::TRegistry;

    // Fills list with the strings of the value on the current key, up to the first empty one. Throws
    // EExRegistryException ("Unable read MULTI_SZ value") when the value cannot be read or is missing
    // (code 2), and ERegistryException ("String list expected") when it is of another type.
    void ReadMultiSz(const QString& name, QStringList& list) const;
    // Writes list as a REG_MULTI_SZ value on the current key: each string and a zero byte, then a final
    // zero byte. Throws EExRegistryException ("Unable to write MULTI_SZ value") when it cannot.
    void WriteMultiSz(const QString& name, const QStringList& list);
};
