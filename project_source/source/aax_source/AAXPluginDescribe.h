// The AAX description of the plug-in: one effect, one component per channel
// layout, the render procedure and the object factories; the stem table and the
// rule that names the AAX parameter of a kernel parameter.
#pragma once

#include "aax_layer/AAX_Description.h"

#include <cstdint>

class PluginCore;

// Identifying values of the components (four-character codes).
namespace aaxTypeId {
uint32_t constexpr fourCC(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}
// Property 13, by input stem.
constexpr uint32_t monoToStereo = fourCC("TvMS");
constexpr uint32_t mono = fourCC("TvMM");
constexpr uint32_t stereo = fourCC("TvSS");
constexpr uint32_t lcr = fourCC("TvL3");
constexpr uint32_t lcrs = fourCC("TvL4");
constexpr uint32_t quad = fourCC("TvQ4");
constexpr uint32_t surround50 = fourCC("Tv50");
constexpr uint32_t surround51 = fourCC("Tv51");
constexpr uint32_t surround60 = fourCC("Tv60");
constexpr uint32_t surround61 = fourCC("Tv61");
constexpr uint32_t surround70Sdds = fourCC("Tv7s");
constexpr uint32_t surround71Sdds = fourCC("Tv8s");
constexpr uint32_t surround70Dts = fourCC("Tv7d");
constexpr uint32_t surround71Dts = fourCC("Tv8d");
constexpr uint32_t surround712 = fourCC("Tv72");
// Property 14 of the first three rows.
constexpr uint32_t monoToStereoCode = fourCC("TcMS");
constexpr uint32_t monoCode = fourCC("TcMM");
constexpr uint32_t stereoCode = fourCC("TcSS");
} // namespace aaxTypeId

// Property ids used by the description.
namespace aaxProperty {
constexpr uint32_t manufacturerId = 11;
constexpr uint32_t productId = 12;
constexpr uint32_t pluginId = 13;
constexpr uint32_t productIdAlternate = 14;
constexpr uint32_t inputStem = 51;
constexpr uint32_t outputStem = 52;
constexpr uint32_t canBypass = 60;
constexpr uint32_t usesHostGui = 151;
constexpr uint32_t openPropertyId = 306;
} // namespace aaxProperty

constexpr uint32_t kAAXStemNone = 0xFF9C0000u;

int32_t describeEffect(AAX_IEffectDescriptor* descriptor, PluginCore& core);
// False when the component got no property map (it is then not to be added).
bool describeComponent(uint32_t inputStem, AAX_IComponentDescriptor* component, uint32_t outputStem,
                       PluginCore& core);
uint32_t stemFormatFromChannelFormat(uint32_t code);
uint32_t channelFormatFromStemFormat(uint32_t stem);

// The identifier of the AAX parameter that stands for a control ID or editor tag:
// the decimal text of id + 1, formed in 64 bits. No allocation.
struct AAXParameterIdText {
    char text[24];
    const char* c_str() const { return text; }
};
AAXParameterIdText aaxParameterId(int64_t controlId);
// The way back: the identifier's leading decimal digits (after blanks and a sign,
// else 0, saturating instead of overflowing) minus 1.
int64_t controlIdFromAAXParameterId(const char* identifier);
