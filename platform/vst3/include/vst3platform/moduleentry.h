// Linux module entry: the host calls ModuleEntry after loading the shared
// library and ModuleExit before unloading it. The module supplies the two hooks.
#pragma once

#include "pluginterfaces/base/fplatform.h"

extern "C" {
SMTG_EXPORT_SYMBOL bool ModuleEntry (void* sharedLibraryHandle);
SMTG_EXPORT_SYMBOL bool ModuleExit ();
}

/** The module's start hook, called by the first ModuleEntry. */
bool moduleInit ();
/** The module's end hook, called by the last balanced ModuleExit. */
bool moduleExit ();

namespace Steinberg {

/** The handle the host passed to the first ModuleEntry (null outside an entry). */
void* moduleHandle ();
/** The folder that holds the module file, with a trailing '/', or "" when unknown. */
const char* moduleFolder ();

} // namespace Steinberg
