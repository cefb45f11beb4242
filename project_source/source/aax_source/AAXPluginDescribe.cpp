/*
 * Builds the AAX description of the plug-in from a temporary PluginCore. describeEffects creates
 * the core and one effect descriptor, and describeEffect names it and adds one component per
 * channel-format pair of the core. describeComponent fills each component's property map and
 * render procedure. The stem table converts between the core's channel-format codes and stems in
 * both directions, and aaxParameterId with its inverse ties control IDs to AAX parameter
 * identifiers. Failures along the way are reported through AAX_ReportAssertion under this file's
 * name.
 */
#include "AAXPluginDescribe.h"

#include "AAXPluginGUI.h"
#include "AAXPluginParameters.h"
#include "plugincore.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <new>

namespace {

constexpr const char* kFile = "AAXPluginDescribe.cpp";
constexpr int32_t kLineProperties = 49;
constexpr int32_t kLineComponentAdd = 252;
constexpr int32_t kLineParametersProc = 257;
constexpr int32_t kLineGuiProc = 262;
constexpr int32_t kInstrumentKind = 1;
constexpr uint32_t kInstrumentCategory = 0x800;

struct StemRow {
    uint32_t code;
    uint32_t stem;
};
// Every code has one stem and every stem one code, so the two lookups below are inverses over this
// table.
constexpr StemRow kStemTable[] = {
    {1, 0x1},      {2, 0x10002},  {3, 0x20003},  {4, 0x30004},  {5, 0x40004},
    {6, 0x50005},  {7, 0x60006},  {8, 0x70006},  {9, 0x80007},  {10, 0x90007},
    {11, 0xB0007}, {12, 0xA0008}, {13, 0xC0008}, {14, 0xD000A},
};

struct TypeRow {
    uint32_t inputStem;
    uint32_t typeId;
    uint32_t ownCode; // 0: the product code stays
    int32_t line;
};
// Rows after the two mono rows, by input stem.
constexpr TypeRow kTypeRows[] = {
    {0x10002, aaxTypeId::stereo, aaxTypeId::stereoCode, 95},
    {0x20003, aaxTypeId::lcr, 0, 103},
    {0x30004, aaxTypeId::lcrs, 0, 111},
    {0x40004, aaxTypeId::quad, 0, 119},
    {0x50005, aaxTypeId::surround50, 0, 127},
    {0x60006, aaxTypeId::surround51, 0, 135},
    {0x70006, aaxTypeId::surround60, 0, 143},
    {0x80007, aaxTypeId::surround61, 0, 151},
    {0x90007, aaxTypeId::surround70Sdds, 0, 159},
    {0xA0008, aaxTypeId::surround71Sdds, 0, 167},
    {0xB0007, aaxTypeId::surround70Dts, 0, 175},
    {0xC0008, aaxTypeId::surround71Dts, 0, 183},
    {0xD000A, aaxTypeId::surround712, 0, 191},
};

// The editor's factory (proc id 1), registered when the core brings its own editor.
constexpr AAX_CreateObjectProc kEditorFactory = createEffectGUI;

} // namespace

uint32_t stemFormatFromChannelFormat(uint32_t code)
{
    for (const StemRow& row : kStemTable)
        if (row.code == code)
            return row.stem;
    // An unknown code gives kAAXStemNone, which no row holds, so channelFormatFromStemFormat turns
    // it back into 0.
    return kAAXStemNone;
}

uint32_t channelFormatFromStemFormat(uint32_t stem)
{
    for (const StemRow& row : kStemTable)
        if (row.stem == stem)
            return row.code;
    return 0;
}

AAXParameterIdText aaxParameterId(int64_t controlId)
{
    AAXParameterIdText out{};
    // One above the control ID; INT64_MAX stays (no identifier has that many digits).
    const int64_t id = controlId < INT64_MAX ? controlId + 1 : controlId;
    std::snprintf(out.text, sizeof(out.text), "%lld", static_cast<long long>(id));
    return out;
}

int64_t controlIdFromAAXParameterId(const char* identifier)
{
    if (!identifier)
        return -1;
    const char* c = identifier;
    while (std::isspace(static_cast<unsigned char>(*c)))
        ++c;
    bool negative = false;
    if (*c == '+' || *c == '-')
        negative = *c++ == '-';
    int64_t value = 0;
    // Once the running value passes this limit, each further digit pins it at INT64_MAX / 2, so
    // very long digit strings end at INT64_MAX / 2 - 1.
    constexpr int64_t limit = INT64_MAX / 10 - 1;
    for (; *c >= '0' && *c <= '9'; ++c)
        value = value > limit ? INT64_MAX / 2 : value * 10 + (*c - '0');
    // For example, "6" gives 5 and " -3" gives -4. Text with no digits gives -1, the same as a
    // null identifier.
    return (negative ? -value : value) - 1;
}

bool describeComponent(uint32_t inputStem, AAX_IComponentDescriptor* component, uint32_t outputStem,
                       PluginCore& core)
{
    AAX_IPropertyMap* properties = component->NewPropertyMap();
    if (!properties) {
        AAX_ReportAssertion(kFile, kLineProperties, "properties", 1);
        return false;
    }
    properties->AddProperty(aaxProperty::manufacturerId, core.apiIds.aaxVendorCode);
    properties->AddProperty(aaxProperty::productId, core.apiIds.aaxProductCode);
    properties->AddProperty(aaxProperty::productIdAlternate, core.apiIds.aaxProductCode);
    properties->AddProperty(aaxProperty::inputStem, inputStem);
    properties->AddProperty(aaxProperty::outputStem, outputStem);
    properties->AddProperty(aaxProperty::canBypass, 1);
    if (!core.hasOwnEditor)
        properties->AddProperty(aaxProperty::usesHostGui, 1);

    // These defaults stay when no row matches the input stem: the stereo type id, no own code and
    // a default report line.
    uint32_t typeId = aaxTypeId::stereo;
    uint32_t ownCode = 0;
    int32_t line = 199;
    if (inputStem == 0x1) {
        // Input stem 0x1 takes the mono-to-stereo type only when the output stem is 0x10002, and
        // the mono type for any other output.
        const bool toStereo = outputStem == 0x10002;
        typeId = toStereo ? aaxTypeId::monoToStereo : aaxTypeId::mono;
        ownCode = toStereo ? aaxTypeId::monoToStereoCode : aaxTypeId::monoCode;
        line = toStereo ? 74 : 86;
    } else {
        for (const TypeRow& row : kTypeRows)
            if (row.inputStem == inputStem) {
                typeId = row.typeId;
                ownCode = row.ownCode;
                line = row.line;
            }
    }
    properties->AddProperty(aaxProperty::pluginId, typeId);
    // When a row has its own code, productIdAlternate is added a second time with it, after the
    // product code added above.
    if (ownCode)
        properties->AddProperty(aaxProperty::productIdAlternate, ownCode);

    component->AddProcessProc_Native(renderCallback, properties);
    // A failure of describeComponentFields is only reported, and the component is still treated as
    // usable.
    if (describeComponentFields(component) != AAX_SUCCESS)
        AAX_ReportAssertion(kFile, line, "err == AAX_SUCCESS", 1);
    return true;
}

int32_t describeEffect(AAX_IEffectDescriptor* descriptor, PluginCore& core)
{
    if (!descriptor)
        return AAX_ERROR_NULL_OBJECT;
    AAX_IComponentDescriptor* component = descriptor->NewComponentDescriptor();
    if (!component)
        return AAX_ERROR_NULL_OBJECT;
    // Prepared and handed to no component.
    if (AAX_IPropertyMap* open = component->NewPropertyMap())
        open->AddProperty(aaxProperty::openPropertyId, 1);

    descriptor->AddName(PluginCore::queryPluginName());
    descriptor->AddName(PluginCore::queryShortName());
    const bool instrument = PluginCore::queryPluginKind() == kInstrumentKind;
    descriptor->AddCategory(instrument ? kInstrumentCategory : core.apiIds.aaxCategory);

    int32_t componentsAdded = 0;
    for (uint32_t i = 0; i < core.channelFormatCount; ++i) {
        const ChannelFormatPair& pair = core.channelFormats[i];
        // An instrument takes its input stem from the output format, so its components use the
        // output layout on both sides.
        const uint32_t inputStem = stemFormatFromChannelFormat(instrument ? pair.outputFormat : pair.inputFormat);
        const uint32_t outputStem = stemFormatFromChannelFormat(pair.outputFormat);
        // The one component descriptor is reused for every pair and cleared before each is
        // described.
        component->Clear();
        if (!describeComponent(inputStem, component, outputStem, core))
            continue; // a component without properties cannot be used
        if (descriptor->AddComponent(component) != AAX_SUCCESS)
            AAX_ReportAssertion(kFile, kLineComponentAdd, "err == AAX_SUCCESS", 1);
        else
            ++componentsAdded;
    }

    const int32_t parametersProc = descriptor->AddProcPtr(createEffectParameters, 0);
    if (parametersProc != AAX_SUCCESS)
        AAX_ReportAssertion(kFile, kLineParametersProc, "err == AAX_SUCCESS", 1);
    if (core.hasOwnEditor) {
        if (descriptor->AddProcPtr(kEditorFactory, 1) != AAX_SUCCESS)
            AAX_ReportAssertion(kFile, kLineGuiProc, "err == AAX_SUCCESS", 1);
    }
    // The editor factory is optional: its failure is reported, but only a missing component or a
    // failed parameters factory fails the effect.
    if (componentsAdded == 0 || parametersProc != AAX_SUCCESS)
        return AAX_ERROR_NULL_OBJECT;
    return AAX_SUCCESS;
}

int32_t describeEffects(AAX_ICollection* collection)
{
    if (!collection)
        return AAX_ERROR_NULL_OBJECT;
    try {
        // The core exists only to be described and is destroyed when this returns.
        std::unique_ptr<PluginCore> core(new (std::nothrow) PluginCore);
        if (!core)
            return AAX_ERROR_NULL_OBJECT;
        int32_t result = AAX_ERROR_NULL_OBJECT;
        if (AAX_IEffectDescriptor* descriptor = collection->NewDescriptor()) {
            result = describeEffect(descriptor, *core);
            if (result == AAX_SUCCESS)
                result = collection->AddEffect(core->apiIds.aaxEffectKey.c_str(), descriptor);
        }
        collection->SetManufacturerName(PluginCore::queryDeveloperName());
        collection->AddPackageName(PluginCore::queryPluginName());
        collection->AddPackageName(PluginCore::queryShortName());
        collection->SetPackageVersion(1);
        return result;
    } catch (...) {
        // The core could not be built (out of memory).
        return AAX_ERROR_NULL_OBJECT;
    }
}
