// The plug-in object both shells drive: descriptor, parameter registry, factory
// presets, channel formats, the frame loop and the smoothing/bound-variable passes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pluginparameter.h"
#include "pluginstructures.h"

// Host-API identifiers of the descriptor.
struct HostApiIdentifiers {
    uint32_t aaxVendorCode = 0;
    uint32_t aaxProductCode = 0;
    std::string aaxEffectKey;
    std::string aaxBundleText;
    uint32_t aaxCategory = 0x2000;
    uint32_t pluginCode = 0;
    std::string classIdText;
    bool sampleAccurateAutomation = false;
    uint32_t automationGranularity = 1;
    std::string vst3BundleText;
    std::string auBundleText;
    std::string spareText;
};

class PluginBase {
public:
    PluginBase() = default;
    PluginBase(const PluginBase&) = delete;
    PluginBase& operator=(const PluginBase&) = delete;

    // --- the fourteen virtual operations, in this order ---
    virtual ~PluginBase();
    virtual bool processFrame(FrameContext& frame) = 0;
    virtual bool setParameterActual(uint32_t controlID, double actual, UpdateFlags& flags) = 0;
    virtual bool setParameterNormalized(uint32_t controlID, double normalized, UpdateFlags& flags) = 0;
    virtual bool onParameterUpdated(uint32_t controlID, double actual, UpdateFlags& flags) = 0;
    virtual bool beginBuffer(BufferContext& buffer) = 0;
    virtual bool endBuffer(BufferContext& buffer) = 0;
    // Recomputes every parameter's smoother coefficients for the new rate. A rate
    // that is not finite or not above 0 is refused: nothing changes, false.
    virtual bool resetProcessing(ResetSettings& settings);
    virtual bool setModuleLocation(ModuleLocation& location);
    virtual bool processBuffer(BufferContext& buffer);
    virtual bool onEditorEdit(uint32_t controlID, double actual);
    virtual bool handleMessage(CoreMessage& message);
    virtual bool handleMidiEvent(MidiEventData& event);
    virtual bool reservedHook();

    // --- parameter registry ---
    // Takes ownership; sets up the smoother at the given rate; returns the list index.
    uint32_t registerParameter(PluginParameter* parameter, double atSampleRate);
    void buildParameterArrays();
    PluginParameter* parameterById(uint32_t controlID) const;
    PluginParameter* nextParameterOfKind(uint32_t& position, ValueKind kind) const;
    void setParameterValue(uint32_t controlID, double actual);
    double setParameterNormalizedById(uint32_t controlID, double normalized, bool useTaper);
    uint32_t setParameterExtraAttribute(uint32_t controlID, ExtraAttribute& attribute);
    // Copies of every parameter in list order; the caller owns the vector and the copies.
    std::vector<PluginParameter*>* cloneParameters(bool smoothingOff) const;

    // Value getters by control ID (0 for an unknown ID).
    double parameterValueDouble(uint32_t controlID) const;
    float parameterValueFloat(uint32_t controlID) const;
    int32_t parameterValueInt(uint32_t controlID) const;
    bool valueTextEquals(uint32_t controlID, const std::string& text) const;
    bool writeBoundVariableById(uint32_t controlID);
    bool hasAggregateMeter() const;
    double aggregateMeterAverage() const;

    // --- presets ---
    uint32_t addPreset(PresetInfo* preset);
    PresetInfo* presetAt(uint32_t index) const;
    const char* presetNameAt(uint32_t index) const;
    uint32_t presetCount() const { return static_cast<uint32_t>(presets.size()); }
    bool initPresetParameters(std::vector<PresetValue>& values) const;
    static bool setPresetParameter(std::vector<PresetValue>& values, uint32_t controlID, double value);
    void clearPresets();
    bool removePreset(uint32_t index);

    // --- channel formats ---
    uint32_t addChannelFormatPair(ChannelFormatPair pair);
    uint32_t addAuxChannelFormatPair(ChannelFormatPair pair);
    bool supportsInputFormat(uint32_t format) const;
    bool supportsOutputFormat(uint32_t format) const;
    // Channel counts of the main pair at the index; false when out of range.
    bool channelCountsAt(uint32_t index, uint32_t& inputChannels, uint32_t& outputChannels) const;

    // --- smoothing and bound variables (audio thread) ---
    // One pass over smoothableParameters: a sample-accurate value from the host
    // when enabled and queued, otherwise one smoother step; every update writes the
    // bound variable and is reported to onParameterUpdated.
    void updateSmoothedParameters() { smoothParameters(*this); }
    // The same pass, reporting to owner.onParameterUpdated: a derived class whose
    // overrider is final passes itself and pays no virtual call per update. True
    // when some parameter took a new value.
    template <class Owner>
    bool smoothParameters(Owner& owner);
    void writeAllBoundVariables();
    // Puts a smoothed parameter at its target at once (state, last output, value and
    // bound variable), so a restored value does not glide. Other parameters: nothing.
    static void snapSmoother(PluginParameter& parameter);
    // The same for every smoothed parameter.
    void snapAllSmoothers();
    bool readOutputParameters();

    // --- descriptor ---
    std::string longName = "Long Plugin Name";
    std::string shortName = "ShortPIName";
    std::string developerName = "Plugin Developer";
    uint32_t kindCode = 0;
    bool sideChainInput = false;
    bool frameLoopEnabled = true;
    bool spareOption = true;
    bool hasOwnEditor = true;
    uint32_t latencySamples = 0;
    double tailMs = 0.0;
    bool endlessTail = false;
    uint32_t channelFormatCount = 0;
    ChannelFormatPair* channelFormats = nullptr;
    uint32_t auxChannelFormatCount = 0;
    ChannelFormatPair* auxChannelFormats = nullptr;
    HostApiIdentifiers apiIds;
    double sampleRate = 44100.0;
    uint32_t sampleBits = 16;
    ModuleLocation moduleLocation;

    // --- frame data (one sample per channel) ---
    float inputFrameData[kMaxChannelsPerBus] = {};
    float outputFrameData[kMaxChannelsPerBus] = {};
    float auxInputFrameData[kMaxChannelsPerBus] = {};
    float auxOutputFrameData[kMaxChannelsPerBus] = {};

    // --- parameters (arrays hold borrowed pointers into parameterList) ---
    PluginParameter** allParameters = nullptr;
    uint32_t allParameterCount = 0;
    PluginParameter** smoothableParameters = nullptr;
    uint32_t smoothableParameterCount = 0;
    PluginParameter** outputParameters = nullptr;
    uint32_t outputParameterCount = 0;
    std::vector<PluginParameter*> parameterList; // owned, registration order
    std::map<uint32_t, PluginParameter*> parameterMap;

    IPluginHostConnector* hostConnector = nullptr; // borrowed, set by the shell
    std::vector<PresetInfo*> presets;              // owned
};

template <class Owner>
inline bool PluginBase::smoothParameters(Owner& owner)
{
    bool updated = false;
    PluginParameter* const* const parameters = smoothableParameters;
    const uint32_t count = smoothableParameterCount;
    const bool queues = apiIds.sampleAccurateAutomation;
    for (uint32_t i = 0; i < count; ++i) {
        PluginParameter* parameter = parameters[i];
        if (queues && parameter->updateQueue && parameter->useUpdateQueue) [[unlikely]] {
            double normalized = 0.0;
            if (parameter->updateQueue->advance(normalized)) {
                // Host values arrive normalized and are mapped linearly, whatever the taper.
                const double actual =
                    parameter->minValue + (parameter->maxValue - parameter->minValue) * normalized;
                parameter->setValueDirect(static_cast<float>(actual));
                UpdateFlags flags{false, true, false, parameter->writeBoundVariable(), false, true};
                owner.onParameterUpdated(static_cast<uint32_t>(parameter->controlID), parameter->getValue(),
                                         flags);
                updated = true;
                continue;
            }
        }
        float v = 0.0f;
        if (parameter->smoothingOn && parameter->smootherStep(v)) {
            // The value just stored, handed on as it is.
            UpdateFlags flags{true, false, false, parameter->writeBoundVariable(v), false, true};
            owner.onParameterUpdated(static_cast<uint32_t>(parameter->controlID), v, flags);
            updated = true;
        }
    }
    return updated;
}
