#pragma once

#include <QString>

// Error codes in the manner of the Windows system: the spooler and registry layers report a failure as
// a code, kept as the thread's last error, with its reason (the file and what went wrong) beside it.

inline constexpr quint32 ERROR_SUCCESS = 0;
inline constexpr quint32 ERROR_FILE_NOT_FOUND = 2;
inline constexpr quint32 ERROR_ACCESS_DENIED = 5;
inline constexpr quint32 ERROR_INVALID_HANDLE = 6;
inline constexpr quint32 ERROR_INVALID_DATA = 13;
inline constexpr quint32 ERROR_WRITE_FAULT = 29;
inline constexpr quint32 ERROR_READ_FAULT = 30;
inline constexpr quint32 ERROR_FILE_EXISTS = 80;
inline constexpr quint32 ERROR_INVALID_PARAMETER = 87;
inline constexpr quint32 ERROR_BADDB = 1009;
inline constexpr quint32 ERROR_BADKEY = 1010;
inline constexpr quint32 ERROR_CANTREAD = 1012;
inline constexpr quint32 ERROR_CANTWRITE = 1013;
inline constexpr quint32 ERROR_INVALID_PRINTER_NAME = 1801;
inline constexpr quint32 ERROR_INVALID_FORM_NAME = 1902;
inline constexpr quint32 ERROR_INVALID_FORM_SIZE = 1903;

// The calling thread's last error code (0 until one is set).
quint32 GetLastError();
// Sets the calling thread's last error and its reason (empty when there is nothing to add to the code).
void SetLastError(quint32 code, const QString& reason = QString());
// The reason given with the last error; empty when none was given.
QString LastErrorReason();

// The system's text for a code, such as "The system cannot find the file specified." for 2; empty for a
// code this program does not use.
QString SystemErrorText(quint32 code);
