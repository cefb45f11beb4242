// The AAX module: the entry points come from the platform layer, which calls the
// plug-in's describeEffects at registration. Naming it here links the description
// in ahead of the layer.
#include "aax_layer/AAX_Layer.h"

namespace {
__attribute__((used)) int32_t (*const kDescribe)(AAX_ICollection*) = &describeEffects;
} // namespace
