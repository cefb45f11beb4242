#include "vst3platform/moduleentry.h"
#include "vst3platform/moduleusage.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<void*> handle {nullptr};

struct Folder
{
    char path[4096] = {};
};

// The folder of the module file, with a trailing '/', or "" when unknown.
Folder lookUpFolder ()
{
    Folder folder;
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&ModuleEntry), &info) == 0 || !info.dli_fname)
        return folder;
    const char* path = info.dli_fname;
    const char* slash = std::strrchr (path, '/');
    if (!slash)
        return folder;
    size_t length = static_cast<size_t> (slash - path) + 1;
    if (length >= sizeof (folder.path))
        return folder;
    std::memcpy (folder.path, path, length);
    folder.path[length] = 0;
    return folder;
}

// The module file does not move while it is loaded: its folder is looked up
// once, by the first caller.
const char* folderOfModule ()
{
    static const Folder folder = lookUpFolder ();
    return folder.path;
}

} // namespace

extern "C" {

SMTG_EXPORT_SYMBOL bool ModuleEntry (void* sharedLibraryHandle)
{
    return Steinberg::moduleUsage ().enter ([sharedLibraryHandle] {
        handle.store (sharedLibraryHandle);
        folderOfModule ();
        if (moduleInit ())
            return true;
        handle.store (nullptr);
        return false;
    });
}

SMTG_EXPORT_SYMBOL bool ModuleExit ()
{
    return Steinberg::moduleUsage ().leave ([] {
        handle.store (nullptr);
        return moduleExit ();
    });
}

} // extern "C"

namespace Steinberg {

void* moduleHandle ()
{
    return handle.load ();
}

const char* moduleFolder ()
{
    return folderOfModule ();
}

} // namespace Steinberg
