// The module entry. Linux: the host calls ModuleEntry after loading the shared
// library and ModuleExit before unloading it. Windows: the loader's DllMain
// records the module's instance handle and folder; the host calls InitDll after
// loading the DLL and ExitDll before unloading it. Either way entries and exits
// are counted (ModuleUsage) and the module supplies the two hooks.
#pragma once

#include "pluginterfaces/base/fplatform.h"

extern "C" {
#if SMTG_OS_WINDOWS
SMTG_EXPORT_SYMBOL bool InitDll ();
SMTG_EXPORT_SYMBOL bool ExitDll ();
#else
SMTG_EXPORT_SYMBOL bool ModuleEntry (void* sharedLibraryHandle);
SMTG_EXPORT_SYMBOL bool ModuleExit ();
#endif
}

/** The module's start hook, called by the first entry. */
bool moduleInit ();
/** The module's end hook, called by the last balanced exit. */
bool moduleExit ();

namespace Steinberg {

/** Linux: the handle the host passed to the first ModuleEntry (null outside an
    entry). Windows: the module's instance handle (HINSTANCE), from its load on. */
void* moduleHandle ();
/** The folder that holds the module file, with a trailing separator ('/' on
    Linux, '\\' on Windows), in UTF-8, or "" when unknown. */
const char* moduleFolder ();

} // namespace Steinberg
