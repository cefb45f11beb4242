#include "vst3platform/moduleentry.h"

#include <dlfcn.h>

#include <cstring>

namespace {

int entryCount = 0;
void* handle = nullptr;
char folder[4096] = {};

void recordFolder ()
{
    folder[0] = 0;
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&ModuleEntry), &info) == 0 || !info.dli_fname)
        return;
    const char* path = info.dli_fname;
    const char* slash = std::strrchr (path, '/');
    if (!slash)
        return;
    size_t length = static_cast<size_t> (slash - path) + 1;
    if (length >= sizeof (folder))
        return;
    std::memcpy (folder, path, length);
    folder[length] = 0;
}

} // namespace

extern "C" {

SMTG_EXPORT_SYMBOL bool ModuleEntry (void* sharedLibraryHandle)
{
    if (++entryCount > 1)
        return true;
    handle = sharedLibraryHandle;
    recordFolder ();
    if (moduleInit ())
        return true;
    entryCount = 0;
    handle = nullptr;
    return false;
}

SMTG_EXPORT_SYMBOL bool ModuleExit ()
{
    if (entryCount <= 0)
        return false;
    if (--entryCount > 0)
        return true;
    handle = nullptr;
    return moduleExit ();
}

} // extern "C"

namespace Steinberg {

void* moduleHandle ()
{
    return handle;
}

const char* moduleFolder ()
{
    return folder;
}

} // namespace Steinberg
