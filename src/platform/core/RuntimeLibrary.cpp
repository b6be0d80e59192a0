/*
 * Wraps the dynamic loader; dlerror() is read right after each failure, since reading clears it
 * and later loader calls replace its text.
 */
#include "RuntimeLibrary.h"

#include <dlfcn.h>

RuntimeLibrary::RuntimeLibrary(const char* soname) {
    handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        why = QString::fromLocal8Bit(::dlerror());
}

void* RuntimeLibrary::symbol(const char* name) {
    if (!handle)
        return nullptr;
    ::dlerror();
    void* found = ::dlsym(handle, name);
    if (!found)
        why = QString::fromLocal8Bit(::dlerror());
    return found;
}
