/*
 * Implements the shared plug-in behaviour: a frame loop that moves host buffers sample by sample
 * through the frame arrays around processFrame, a parameter registry, preset storage,
 * channel-format lists and the bound-variable passes. parameterList owns every parameter and
 * parameterMap finds them by control ID. allParameters, smoothableParameters and outputParameters
 * are flat arrays of borrowed pointers that only buildParameterArrays fills, so it must run after
 * the last registerParameter and before any pass that walks them. Presets and both format arrays
 * are owned here and freed by the destructor.
 */
#include "pluginbase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

PluginBase::~PluginBase()
{
    // The three pointer arrays only borrow from parameterList, so each parameter is deleted once,
    // in the loop over the list.
    delete[] channelFormats;
    delete[] auxChannelFormats;
    clearPresets();
    for (PluginParameter* parameter : parameterList)
        delete parameter;
    delete[] allParameters;
    delete[] smoothableParameters;
    delete[] outputParameters;
}

bool PluginBase::resetProcessing(ResetSettings& settings)
{
    // The negated comparison also rejects NaN, which fails every comparison: 0.0, -48000 and NaN
    // all return false and leave the rate and bits unchanged.
    if (!std::isfinite(settings.sampleRate) || !(settings.sampleRate > 0.0))
        return false;
    sampleRate = settings.sampleRate;
    sampleBits = settings.sampleBits;
    for (PluginParameter* parameter : parameterList)
        parameter->updateSmootherCoefficients(sampleRate);
    return true;
}

bool PluginBase::setModuleLocation(ModuleLocation& location)
{
    moduleLocation = location;
    return true;
}

bool PluginBase::processBuffer(BufferContext& buffer)
{
    // The frame arrays are cleared even when the loop is disabled, so a channel a bus lacks reads
    // 0 in processFrame.
    std::memset(inputFrameData, 0, sizeof(inputFrameData));
    std::memset(outputFrameData, 0, sizeof(outputFrameData));
    std::memset(auxInputFrameData, 0, sizeof(auxInputFrameData));
    std::memset(auxOutputFrameData, 0, sizeof(auxOutputFrameData));
    // Seconds per frame: at 48000 Hz about 20.8 microseconds, added to the transport time after
    // each frame.
    const double step = 1.0 / sampleRate;
    // Disabled: false, and neither the hooks nor the host buffers are touched.
    if (!frameLoopEnabled)
        return false;

    // A bus without a buffer array counts as a bus without channels, and no bus
    // is indexed beyond the frame arrays.
    auto channels = [](float** buffers, uint32_t count) {
        // A null array gives 0 whatever count the host reports; a larger count is cut to
        // kMaxChannelsPerBus, so extra host channels are neither read nor written.
        return buffers ? std::min(count, kMaxChannelsPerBus) : 0u;
    };

    FrameContext frame;
    frame.inputFrame = inputFrameData;
    frame.outputFrame = outputFrameData;
    frame.auxInputFrame = auxInputFrameData;
    frame.auxOutputFrame = auxOutputFrameData;
    frame.inputChannelCount = channels(buffer.inputBuffers, buffer.inputChannelCount);
    frame.outputChannelCount = channels(buffer.outputBuffers, buffer.outputChannelCount);
    frame.auxInputChannelCount = channels(buffer.auxInputBuffers, buffer.auxInputChannelCount);
    frame.auxOutputChannelCount = channels(buffer.auxOutputBuffers, buffer.auxOutputChannelCount);
    frame.mainFormats = buffer.mainFormats;
    frame.auxFormats = buffer.auxFormats;
    frame.transport = buffer.transport;
    frame.midiQueue = buffer.midiQueue;

    // beginBuffer and endBuffer bracket the frames and run even when frameCount is 0.
    beginBuffer(buffer);

    for (uint32_t i = 0; i < buffer.frameCount; ++i) {
        const uint32_t inputs = channels(buffer.inputBuffers, buffer.inputChannelCount);
        for (uint32_t j = 0; j < inputs; ++j)
            inputFrameData[j] = buffer.inputBuffers[j][i];
        const uint32_t auxInputs = channels(buffer.auxInputBuffers, buffer.auxInputChannelCount);
        for (uint32_t j = 0; j < auxInputs; ++j)
            auxInputFrameData[j] = buffer.auxInputBuffers[j][i];

        frame.frameIndex = i;
        // The result of processFrame is not checked: the output arrays are copied out every frame,
        // so a frame it leaves unwritten repeats the previous frame's samples (zeros in the
        // buffer's first frame).
        processFrame(frame);

        const uint32_t outputs = channels(buffer.outputBuffers, buffer.outputChannelCount);
        for (uint32_t k = 0; k < outputs; ++k)
            buffer.outputBuffers[k][i] = outputFrameData[k];
        const uint32_t auxOutputs = channels(buffer.auxOutputBuffers, buffer.auxOutputChannelCount);
        for (uint32_t k = 0; k < auxOutputs; ++k)
            buffer.auxOutputBuffers[k][i] = auxOutputFrameData[k];

        // frame.transport is this same object, so processFrame for frame i sees the buffer's
        // starting position plus i.
        if (buffer.transport) {
            buffer.transport->samplePosition += 1;
            buffer.transport->timeSeconds += step;
        }
    }

    endBuffer(buffer);
    return true;
}

// The default hooks accept and do nothing.
bool PluginBase::onEditorEdit(uint32_t, double)
{
    return true;
}

bool PluginBase::handleMessage(CoreMessage&)
{
    return true;
}

bool PluginBase::handleMidiEvent(MidiEventData&)
{
    return true;
}

bool PluginBase::reservedHook()
{
    return true;
}

// ---------------------------------------------------------------------------
// Parameter registry

uint32_t PluginBase::registerParameter(PluginParameter* parameter, double atSampleRate)
{
    // The list owns the parameter before anything else can fail (out of memory).
    std::unique_ptr<PluginParameter> owned(parameter);
    // If push_back throws, the unique_ptr deletes the parameter; once it succeeds the list owns it
    // and the guard lets go.
    parameterList.push_back(parameter);
    owned.release();
    // emplace keeps an existing entry: with a duplicate control ID the map still points at the
    // first parameter, while the later one stays in the list and the arrays.
    parameterMap.emplace(static_cast<uint32_t>(parameter->controlID), parameter);
    parameter->setupSmoother(atSampleRate);
    // The first parameter registered gets index 0.
    return static_cast<uint32_t>(parameterList.size() - 1);
}

void PluginBase::buildParameterArrays()
{
    delete[] allParameters;
    allParameterCount = static_cast<uint32_t>(parameterList.size());
    allParameters = new PluginParameter*[allParameterCount];
    uint32_t smoothable = 0;
    uint32_t meters = 0;
    // The first pass counts so each filtered array is allocated at its exact size; the later
    // passes fill them in list order.
    for (uint32_t i = 0; i < allParameterCount; ++i) {
        allParameters[i] = parameterList[i];
        if (parameterList[i]->isSmoothable())
            ++smoothable;
        if (parameterList[i]->valueKind == ValueKind::Meter)
            ++meters;
    }

    delete[] smoothableParameters;
    // A count of 0 allocates nothing and leaves the pointer null rather than dangling.
    smoothableParameters = nullptr;
    smoothableParameterCount = smoothable;
    if (smoothable > 0) {
        smoothableParameters = new PluginParameter*[smoothable];
        uint32_t n = 0;
        for (PluginParameter* parameter : parameterList) {
            if (parameter->isSmoothable())
                smoothableParameters[n++] = parameter;
        }
    }

    delete[] outputParameters;
    outputParameters = nullptr;
    outputParameterCount = meters;
    if (meters > 0) {
        outputParameters = new PluginParameter*[meters];
        uint32_t n = 0;
        for (PluginParameter* parameter : parameterList) {
            if (parameter->valueKind == ValueKind::Meter)
                outputParameters[n++] = parameter;
        }
    }
}

PluginParameter* PluginBase::parameterById(uint32_t controlID) const
{
    const auto found = parameterMap.find(controlID);
    return found == parameterMap.end() ? nullptr : found->second;
}

PluginParameter* PluginBase::nextParameterOfKind(uint32_t& position, ValueKind kind) const
{
    // Searching starts at position; a hit sets it one past the match. Example with kinds [Double,
    // Meter, Meter] and Meter from 0: item 1 (position 2), item 2 (position 3), then null with
    // position 0xFFFFFFFF, which makes any further call return null at once.
    for (size_t i = position; i < parameterList.size(); ++i) {
        if (parameterList[i]->valueKind == kind) {
            position = static_cast<uint32_t>(i + 1);
            return parameterList[i];
        }
    }
    position = 0xFFFFFFFFu;
    return nullptr;
}

void PluginBase::setParameterValue(uint32_t controlID, double actual)
{
    // An unknown ID is ignored.
    if (PluginParameter* parameter = parameterById(controlID))
        parameter->storeValue(actual);
}

double PluginBase::setParameterNormalizedById(uint32_t controlID, double normalized, bool useTaper)
{
    PluginParameter* parameter = parameterById(controlID);
    if (!parameter)
        return 0.0;
    // Returns the actual value setFromNormalized reports; 0.0 for an unknown ID.
    return parameter->setFromNormalized(normalized, useTaper, false);
}

uint32_t PluginBase::setParameterExtraAttribute(uint32_t controlID, ExtraAttribute& attribute)
{
    PluginParameter* parameter = parameterById(controlID);
    if (!parameter)
        return 0;
    return parameter->setExtraAttribute(attribute.id, attribute);
}

std::vector<PluginParameter*>* PluginBase::cloneParameters(bool smoothingOff) const
{
    auto* copies = new std::vector<PluginParameter*>();
    copies->reserve(parameterList.size());
    for (const PluginParameter* parameter : parameterList) {
        // Copies are made with the copy constructor; smoothingOff clears smoothingOn on the copies
        // only.
        auto* copy = new PluginParameter(*parameter);
        if (smoothingOff)
            copy->smoothingOn = false;
        copies->push_back(copy);
    }
    return copies;
}

double PluginBase::parameterValueDouble(uint32_t controlID) const
{
    const PluginParameter* parameter = parameterById(controlID);
    return parameter ? static_cast<double>(parameter->getValue()) : 0.0;
}

float PluginBase::parameterValueFloat(uint32_t controlID) const
{
    const PluginParameter* parameter = parameterById(controlID);
    return parameter ? parameter->getValue() : 0.0f;
}

int32_t PluginBase::parameterValueInt(uint32_t controlID) const
{
    const PluginParameter* parameter = parameterById(controlID);
    return parameter ? saturatingCast<int32_t>(parameter->getValue()) : 0;
}

bool PluginBase::valueTextEquals(uint32_t controlID, const std::string& text) const
{
    const PluginParameter* parameter = parameterById(controlID);
    // False for an unknown ID.
    return parameter && parameter->valueText() == text;
}

bool PluginBase::writeBoundVariableById(uint32_t controlID)
{
    PluginParameter* parameter = parameterById(controlID);
    return parameter && parameter->writeBoundVariable();
}

bool PluginBase::hasAggregateMeter() const
{
    // Reads outputParameters, so it reports false until buildParameterArrays has run.
    for (uint32_t i = 0; i < outputParameterCount; ++i) {
        if (outputParameters[i]->aggregateMeter)
            return true;
    }
    return false;
}

double PluginBase::aggregateMeterAverage() const
{
    double sum = 0.0;
    uint32_t count = 0;
    for (uint32_t i = 0; i < outputParameterCount; ++i) {
        if (outputParameters[i]->aggregateMeter) {
            sum += outputParameters[i]->getValue();
            ++count;
        }
    }
    // Plain mean of the flagged meters' current values: 0.2 and 0.6 give 0.4; none flagged gives
    // 0.0 instead of dividing by zero.
    return count > 0 ? sum / count : 0.0;
}

// ---------------------------------------------------------------------------
// Presets

uint32_t PluginBase::addPreset(PresetInfo* preset)
{
    std::unique_ptr<PresetInfo> owned(preset); // freed when the list cannot take it
    presets.push_back(preset);
    owned.release();
    // Returns the new count, not the index: the first preset added returns 1.
    return static_cast<uint32_t>(presets.size());
}

PresetInfo* PluginBase::presetAt(uint32_t index) const
{
    return index < presets.size() ? presets[index] : nullptr;
}

const char* PluginBase::presetNameAt(uint32_t index) const
{
    // Out of range gives an empty string, never a null pointer.
    return index < presets.size() ? presets[index]->name.c_str() : "";
}

bool PluginBase::initPresetParameters(std::vector<PresetValue>& values) const
{
    // Appends one entry per parameter in list order without clearing values first.
    for (const PluginParameter* parameter : parameterList)
        values.push_back({static_cast<uint32_t>(parameter->controlID), static_cast<double>(parameter->getValue())});
    // False only when no parameter is registered.
    return !parameterList.empty();
}

bool PluginBase::setPresetParameter(std::vector<PresetValue>& values, uint32_t controlID, double value)
{
    // Every entry with the ID is set, duplicates included; false when none matches, leaving values
    // unchanged.
    bool matched = false;
    for (PresetValue& entry : values) {
        if (entry.controlID == controlID) {
            entry.value = value;
            matched = true;
        }
    }
    return matched;
}

void PluginBase::clearPresets()
{
    for (PresetInfo* preset : presets)
        delete preset;
    // Cleared after deleting so the list holds no dangling pointers.
    presets.clear();
}

bool PluginBase::removePreset(uint32_t index)
{
    if (index >= presets.size())
        return false;
    delete presets[index];
    // Later presets move down by one, so their indices change.
    presets.erase(presets.begin() + index);
    return true;
}

// ---------------------------------------------------------------------------
// Channel formats

namespace {

uint32_t appendPair(ChannelFormatPair*& pairs, uint32_t& count, ChannelFormatPair pair)
{
    // Grows by exactly one element per call, copying the rest; if new throws, the old array and
    // count are unchanged.
    auto* grown = new ChannelFormatPair[count + 1];
    for (uint32_t i = 0; i < count; ++i)
        grown[i] = pairs[i];
    grown[count] = pair;
    delete[] pairs;
    pairs = grown;
    return ++count;
}

} // namespace

uint32_t PluginBase::addChannelFormatPair(ChannelFormatPair pair)
{
    return appendPair(channelFormats, channelFormatCount, pair);
}

uint32_t PluginBase::addAuxChannelFormatPair(ChannelFormatPair pair)
{
    return appendPair(auxChannelFormats, auxChannelFormatCount, pair);
}

bool PluginBase::supportsInputFormat(uint32_t format) const
{
    // Only the main pairs are searched, never the aux pairs.
    for (uint32_t i = 0; i < channelFormatCount; ++i) {
        if (channelFormats[i].inputFormat == format)
            return true;
    }
    return false;
}

bool PluginBase::supportsOutputFormat(uint32_t format) const
{
    for (uint32_t i = 0; i < channelFormatCount; ++i) {
        if (channelFormats[i].outputFormat == format)
            return true;
    }
    return false;
}

bool PluginBase::channelCountsAt(uint32_t index, uint32_t& inputChannels, uint32_t& outputChannels) const
{
    if (index >= channelFormatCount)
        return false;
    inputChannels = channelCountOf(channelFormats[index].inputFormat);
    outputChannels = channelCountOf(channelFormats[index].outputFormat);
    return true;
}

// ---------------------------------------------------------------------------
// Smoothing and bound variables

void PluginBase::writeAllBoundVariables()
{
    for (uint32_t i = 0; i < allParameterCount; ++i) {
        PluginParameter* parameter = allParameters[i];
        // A parameter whose bound-variable write reports false is skipped and not announced to
        // onParameterUpdated.
        if (!parameter->writeBoundVariable())
            continue;
        UpdateFlags flags{false, false, false, true, true, true};
        onParameterUpdated(static_cast<uint32_t>(parameter->controlID), parameter->getValue(), flags);
    }
}

bool PluginBase::readOutputParameters()
{
    for (uint32_t i = 0; i < outputParameterCount; ++i) {
        PluginParameter* parameter = outputParameters[i];
        double v = 0.0;
        // A failed read leaves the stored value as it was.
        if (parameter->readBoundVariable(v))
            parameter->storeValue(v);
    }
    // True when meters exist, whether or not any read succeeded.
    return outputParameterCount > 0;
}

void PluginBase::snapSmoother(PluginParameter& parameter)
{
    // Parameters that cannot be or are not being smoothed are left untouched.
    if (!parameter.isSmoothable() || !parameter.smoothingOn)
        return;
    const float target = parameter.getTargetValue();
    // State, last output and value all become the target, so the next smootherStep has no distance
    // to cover.
    parameter.smootherState = target;
    parameter.smootherLast = target;
    parameter.setValueDirect(target);
    parameter.writeBoundVariable();
}

void PluginBase::snapAllSmoothers()
{
    // Walks parameterList rather than smoothableParameters, so it also works before
    // buildParameterArrays has run.
    for (PluginParameter* parameter : parameterList)
        if (parameter)
            snapSmoother(*parameter);
}
