// The module's own translation unit; the exports live in the shell library and
// are kept by the linker options of the module target.
#include "vst3factory.h"
