#pragma once

#include <QString>

// A system library the program opens only when a run needs it (the CUPS library for printers, the
// PostgreSQL client library for the template server), so that a run that needs neither does not pay
// for loading them and all they bring along. The library stays loaded until the process ends.
class RuntimeLibrary {
public:
    // Opens the library by its shared object name, such as "libcups.so.2".
    explicit RuntimeLibrary(const char* soname);

    bool loaded() const { return handle != nullptr; }
    // Why it could not be opened, or why the last symbol() found nothing; empty otherwise.
    const QString& problem() const { return why; }

    // Sets function to the library's function of that name; false (and a problem) when it has none.
    template <typename Function> bool resolve(Function*& function, const char* name) {
        function = reinterpret_cast<Function*>(symbol(name));
        return function != nullptr;
    }

private:
    void* symbol(const char* name);

    void* handle = nullptr;
    QString why;
};
