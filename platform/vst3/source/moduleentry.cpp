#include "vst3platform/moduleentry.h"
#include "vst3platform/moduleusage.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

std::atomic<void*> handle {nullptr};
char folder[4096] = {};
std::once_flag folderRecorded;

// The module file does not move while it is loaded: its folder is looked up once.
void recordFolder ()
{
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
    return Steinberg::moduleUsage ().enter ([sharedLibraryHandle] {
        handle.store (sharedLibraryHandle);
        std::call_once (folderRecorded, recordFolder);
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
    // Written once, before the first entry returns; callers come after it.
    return folder;
}

} // namespace Steinberg
