// Factory helpers of the module (the class identifier and the maker texts).
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

namespace Steinberg {
namespace Vst {
namespace Zelvo {

const char* factoryDeveloperName ();
const char* factoryDeveloperUrl ();
const char* factoryDeveloperEmail ();
/** Makes the process-wide SDK objects the instances share (the update handler),
    once, before the first instance; safe from any thread. False when one is missing. */
bool makeSharedObjects ();
/** True for 38 characters of braced, hyphen-grouped (8-4-4-4-12) hexadecimal text. */
bool isBracedGuidText (const char* text);
/** The class identifier bytes for braced text; false (nothing written) when it does not parse. */
bool buildClassId (const char* text, TUID out);

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory ();
