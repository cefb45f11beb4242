// The Windows module entry: DllMain records the instance handle and the folder;
// InitDll and ExitDll count the host's entries like the Linux ModuleEntry.
#include "vst3platform/moduleentry.h"
#include "vst3platform/moduleusage.h"

#include <windows.h>

#include <atomic>
#include <string>

namespace {

std::atomic<HINSTANCE> instance {nullptr};
std::string folder;

// The module's file name cut after its last backslash, in UTF-8; "" when the
// name cannot be had. Long paths are read whole (no MAX_PATH cut-off, which
// would give the folder of a shortened name).
std::string folderOf (HINSTANCE module)
{
    std::wstring path (MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD length = GetModuleFileNameW (module, path.data (), static_cast<DWORD> (path.size ()));
        if (length == 0)
            return {};
        if (length < path.size ())
        {
            path.resize (length);
            break;
        }
        if (path.size () >= 32768)
            return {};
        path.resize (path.size () * 2);
    }
    const size_t slash = path.rfind (L'\\');
    if (slash == std::wstring::npos)
        return {};
    path.resize (slash + 1);
    const int bytes = WideCharToMultiByte (CP_UTF8, 0, path.data (), static_cast<int> (path.size ()), nullptr, 0,
                                           nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string utf8 (static_cast<size_t> (bytes), '\0');
    WideCharToMultiByte (CP_UTF8, 0, path.data (), static_cast<int> (path.size ()), utf8.data (), bytes, nullptr,
                         nullptr);
    return utf8;
}

} // namespace

extern "C" BOOL WINAPI DllMain (HINSTANCE module, DWORD reason, LPVOID /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH)
    {
        // Before any other thread can reach the module: no lock needed.
        try
        {
            folder = folderOf (module);
        }
        catch (...)
        {
            folder.clear ();
        }
        instance.store (module);
    }
    return TRUE;
}

extern "C" {

SMTG_EXPORT_SYMBOL bool InitDll ()
{
    return Steinberg::moduleUsage ().enter ([] { return moduleInit (); });
}

SMTG_EXPORT_SYMBOL bool ExitDll ()
{
    return Steinberg::moduleUsage ().leave ([] { return moduleExit (); });
}

} // extern "C"

namespace Steinberg {

void* moduleHandle ()
{
    return instance.load ();
}

const char* moduleFolder ()
{
    return folder.c_str ();
}

} // namespace Steinberg
