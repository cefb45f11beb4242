/*
 * Hands out the module's one ModuleUsage, built on the first call.
 */
#include "vst3platform/moduleusage.h"

namespace Steinberg {

ModuleUsage& moduleUsage ()
{
    static ModuleUsage usage;
    return usage;
}

} // namespace Steinberg
