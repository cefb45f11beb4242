/*
 * Wraps PluginCore as a single-component VST3 effect. initializePlugin builds the core, its
 * connectors, the MIDI queue, the buses and one controller parameter per core parameter, then adds
 * Bypass and an optional factory-preset list; terminatePlugin detaches live editors and then
 * deletes what it owns. Every host entry point runs through hostCall, or through hostQuery, which
 * also opens a RestartRequest::Query scope, so no exception leaves the plug-in. process applies
 * incoming parameter changes, then either feeds the core in chunks or copies input to output when
 * bypassed, and reports silence flags and meter values. State is a reserved 64-bit word, one
 * double per non-null core parameter and a 16-bit bypass flag; setState writes it into the core,
 * setComponentState into the controller.
 */
#include "vst3plugin.h"

#ifndef TARVIK_NO_EDITOR
#include "plugineditor.h"
#endif
#include "vst3connectors.h"
#include "vst3taperparameters.h"

#include "denormalguard.h"
#include "plugincore.h"

#include "base/source/fstreamer.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace Steinberg {
namespace Vst {
namespace Zelvo {

namespace {

// Caps the channel-pointer arrays that processHostBlock keeps on the stack; every channel count is
// bounded by this value (through channelsOf or std::min) before those arrays are indexed.
constexpr uint32_t kMaxChannels = kMaxChannelsPerBus;
// Blocks longer than this are fed to the core in pieces of this many frames; kSilence has the same
// length, so a pointer into it is valid for a whole chunk.
constexpr int32 kChunkFrames = 4096;
// Read-only zeros given to the core in place of a null input channel; it is cast to non-const only
// to fit the buffer pointer type.
const float kSilence[kChunkFrames] = {};

// NaN and infinities become 0.0 rather than a range end, so +inf gives 0.0, not 1.0.
double clamp01 (double v)
{
    if (!std::isfinite (v))
        return 0.0;
    return std::clamp (v, 0.0, 1.0);
}

// The smallest of the arrangement's count, the host's count and kMaxChannels, never below zero;
// for example, a stereo arrangement with a host buffer of 1 channel yields 1.
uint32_t channelsOf (SpeakerArrangement arrangement, int32 hostChannels)
{
    const int32 fromArrangement = SpeakerArr::getChannelCount (arrangement);
    int32 n = std::min (fromArrangement, hostChannels);
    n = std::min (n, static_cast<int32> (kMaxChannels));
    return n > 0 ? static_cast<uint32_t> (n) : 0;
}

// True only when the parameter supports smoothing and has it switched on; such parameters keep a
// target apart from their current value.
bool isSmoothed (const PluginParameter& p)
{
    return p.isSmoothable () && p.smoothingOn;
}

// The index of a bus list entry name ("Stereo" + " Input") as UTF-16.
void arrangementBusName (String128 out, SpeakerArrangement arr, const char* suffix)
{
    // snprintf truncates to fit the 128-byte buffer and always terminates it.
    char text[128];
    std::snprintf (text, sizeof (text), "%s%s", SpeakerArr::getSpeakerArrangementString (arr, false), suffix);
    widenToString128 (out, text);
}

// A value a hair below zero prints as "-0.00" once rounded; it reads "0.00", as the
// kernel's own value text has it. Every other text stays as printed.
void dropSignOfRoundedZero (String128 text)
{
    // Only text that starts with '-' is examined.
    if (text[0] != u'-')
        return;
    bool zeroDigit = false;
    int32 length = 1;
    // The scan goes on only over '0', '.' and ','; any other character leaves the text untouched.
    // "-0.00" passes, while "-0.01" returns at the '1'.
    for (; length < 128 && text[length] != 0; ++length)
    {
        if (text[length] == u'0')
            zeroDigit = true;
        else if (text[length] != u'.' && text[length] != u',')
            return;
    }
    // A minus followed only by separators ("-." or "-,") has no zero digit and is kept.
    if (!zeroDigit)
        return;
    // Shifting each character one place left, the terminator at text[length] included, removes the
    // leading '-': "-0.00" becomes "0.00".
    for (int32 i = 0; i < length; ++i)
        text[i] = text[i + 1];
}

// A numeric kernel parameter as a VST3 parameter of the given taper class: the
// kernel's range and default, automatable, continuous, in the root unit.
template <typename Kind>
Parameter* numericParameter (const PluginParameter& kp, const String128 title, const String128 units)
{
    // The kernel's controlID becomes the ParamID, so every ID the host sends maps back to the core
    // through parameterById.
    return new Kind (title, static_cast<ParamID> (kp.controlID), units, kp.minValue, kp.maxValue, kp.defaultValue,
                     0, ParameterInfo::kCanAutomate, kRootUnitId);
}

// No exception crosses a host interface: a call that throws answers `failed`
// (kInternalError for a result code).
template <typename Call, typename Result = tresult>
Result hostCall (Call call, Result failed = kInternalError) noexcept
{
    try
    {
        // For results other than tresult, the caller supplies the failure value (0.0, 0 or nullptr
        // at the call sites), since catch (...) takes every exception type.
        return call ();
    }
    catch (...)
    {
        return failed;
    }
}

} // namespace

// The Query scope over restarts lives exactly as long as call; because it sits inside the hostCall
// lambda, it is also destroyed when call throws, before `failed` is returned.
template <typename Result, typename Call>
Result VST3Plugin::hostQuery (Result failed, Call call) noexcept
{
    return hostCall (
        [&] () -> Result {
            RestartRequest::Query query (&restarts);
            return call ();
        },
        failed);
}

// Values read and range-clamped by readState and held apart from the core and controller until the
// whole stream has parsed, so a stream that fails half-way changes nothing.
struct VST3Plugin::StateValues
{
    std::vector<std::pair<PluginParameter*, double>> values; // list order, null entries skipped
    // False when the stream ended before the 16-bit bypass field; restoreBypass treats that case
    // separately.
    bool haveBypass = false;
    bool bypass = false;
};

VST3Plugin::VST3Plugin () = default;

// terminatePlugin runs here only when the host never called terminate; any exception is swallowed
// because a destructor must not throw.
VST3Plugin::~VST3Plugin ()
{
    if (pluginCore)
    {
        try
        {
            terminatePlugin ();
        }
        catch (...)
        {
        }
    }
}

// The nothrow new answers null when allocation fails; the pointer is converted through
// IAudioProcessor to reach one FUnknown base among the several interfaces.
FUnknown* VST3Plugin::createInstance (void* /*context*/)
{
    try
    {
        auto* plugin = new (std::nothrow) VST3Plugin;
        return plugin ? static_cast<IAudioProcessor*> (plugin) : nullptr;
    }
    catch (...)
    {
        return nullptr;
    }
}

// Adds IMidiMapping and IUnitInfo to what the base answers; each success takes a reference the
// caller must release, and a null out-pointer is refused with kInvalidArgument.
tresult PLUGIN_API VST3Plugin::queryInterface (const TUID _iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual (_iid, IMidiMapping::iid))
    {
        addRef ();
        *obj = static_cast<IMidiMapping*> (this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual (_iid, IUnitInfo::iid))
    {
        addRef ();
        *obj = static_cast<IUnitInfo*> (this);
        return kResultOk;
    }
    return SingleComponentEffect::queryInterface (_iid, obj);
}

//------------------------------------------------------------------------
// Initialisation and termination

tresult PLUGIN_API VST3Plugin::initialize (FUnknown* context)
{
    // Only kInternalError, which means an exception such as bad_alloc from a plain new, triggers
    // the rollback below; every kResultFalse path of initializePlugin has either made nothing or
    // cleaned up itself.
    const tresult result = hostCall ([&] { return initializePlugin (context); });
    if (result == kInternalError)
    {
        // Something failed half-way (out of memory): leave the object as if never
        // initialised rather than with a core but no queue or connector.
        hostCall ([&] { return pluginCore ? terminatePlugin () : SingleComponentEffect::terminate (); });
    }
    return result;
}

tresult VST3Plugin::initializePlugin (FUnknown* context)
{
    // A second initialize without terminate is refused, and the existing core is kept.
    if (pluginCore)
        return kResultFalse;
    tresult result = SingleComponentEffect::initialize (context);
    if (result != kResultOk)
        return result;

    // The per-instance settings are reset so that an initialize after a terminate starts from the
    // same state as a fresh object.
    parameterUpdateQueues.clear ();
    pluginSideBypass.store (false, std::memory_order_relaxed);
    hasSidechain = false;
    useSampleAccurateAutomation = false;
    sampleAccurateGranularity = 1;
    active = false;

    // The core uses a nothrow new and fails quietly; the connectors and the queue below use a
    // plain new, which throws and so reaches initialize's rollback.
    PluginCore* core = new (std::nothrow) PluginCore ();
    if (!core)
    {
        SingleComponentEffect::terminate ();
        return kResultFalse;
    }
    pluginCore = core;
    // The host connector is handed to the core at once, so pushes from the core during later
    // set-up already reach this controller.
    pluginHostConnector = new PluginHostConnector (this);
    core->hostConnector = pluginHostConnector;
    guiPluginConnector = new GUIPluginConnector (core, this);
    midiEventQueue = new VSTMIDIEventQueue (core);

    // Copied once from the core; getLatencySamples answers this stored value.
    latencyInSamples = core->latencySamples;
    hasSidechain = core->sideChainInput;
    useSampleAccurateAutomation = core->apiIds.sampleAccurateAutomation;
    sampleAccurateGranularity = core->apiIds.automationGranularity;

    // Buses.
    removeAllBusses ();
    inputArrangement = 0;
    // Kind 1 is handled as an instrument in processHostBlock, so no main audio input is added for
    // it.
    if (PluginCore::queryPluginKind () != 1)
    {
        addAudioInput (STR16 ("Stereo Input"), SpeakerArr::kStereo);
        inputArrangement = SpeakerArr::kStereo;
    }
    addAudioOutput (STR16 ("Stereo Output"), SpeakerArr::kStereo);
    outputArrangement = SpeakerArr::kStereo;
    // The side-chain bus is added after the main buses so that it is input bus 1, the index
    // processHostBlock reads it from.
    if (hasSidechain)
        addAudioInput (STR16 ("AuxInput"), SpeakerArr::kStereo, kAux, BusInfo::kDefaultActive);
    // One event input bus with 16 channels feeds midiEventQueue.
    addEventInput (STR16 ("Event Input"), 16);

    // One VST3 parameter per kernel parameter.
    const auto& list = core->parameterList;
    // parameterUpdateQueues and upperLimits are indexed like parameterList, null entries included,
    // so index i stays in step with list[i].
    if (useSampleAccurateAutomation)
        parameterUpdateQueues.assign (list.size (), nullptr);
    upperLimits.assign (list.size (), 0.0);
    for (size_t i = 0; i < list.size (); ++i)
    {
        PluginParameter* kp = list[i];
        if (!kp)
            continue;
        // The highest of min, max and every finite preset value for this ID; readState clamps to
        // it, so a preset value beyond maxValue survives a save and restore (max 10, preset 12:
        // limit 12).
        upperLimits[i] = std::max (kp->minValue, kp->maxValue);
        for (const PresetInfo* preset : core->presets)
            for (const PresetValue& pv : preset->presetParameters)
                if (pv.controlID == static_cast<uint32_t> (kp->controlID) && std::isfinite (pv.value))
                    upperLimits[i] = std::max (upperLimits[i], pv.value);

        if (useSampleAccurateAutomation)
        {
            auto* queue = new VSTParamUpdateQueue;
            // The queue is given the address of sampleAccurateGranularity rather than its value.
            queue->setup (kp->minValue, kp->maxValue, &sampleAccurateGranularity, kp->normalizedValue ());
            parameterUpdateQueues[i] = queue;
        }

        String128 title;
        String128 units;
        widenToString128 (title, kp->controlName.c_str ());
        widenToString128 (units, kp->units.c_str ());
        const ParamID id = static_cast<ParamID> (kp->controlID);
        // Int parameters print with no decimals whatever precision the core gives.
        const int32 precision = kp->valueKind == ValueKind::Int ? 0 : kp->precision;
        Parameter* vp = nullptr;
        switch (kp->valueKind)
        {
            case ValueKind::Meter:
            case ValueKind::NonAutomatable:
                // Meters and non-automatable values become read-only parameters starting at 0;
                // publishMeterValues reports meter levels to the host on each block.
                vp = new PeakParameter (ParameterInfo::kIsReadOnly, id, title);
                vp->setNormalized (0.0);
                break;
            case ValueKind::StringList:
            {
                auto* sp = new StringListParameter (title, id, nullptr,
                                                    ParameterInfo::kCanAutomate | ParameterInfo::kIsList,
                                                    kRootUnitId);
                for (const std::string& entry : kp->stringList)
                {
                    String128 entryText;
                    widenToString128 (entryText, entry.c_str ());
                    sp->appendString (entryText);
                }
                // The default is clamped to [0, maxValue] before conversion (a default of 5 with
                // maxValue 3 becomes entry 3), and it serves both as the info default and as the
                // current value.
                const double def = sp->toNormalized (std::clamp (kp->defaultValue, 0.0, kp->maxValue));
                sp->getInfo ().defaultNormalizedValue = def;
                sp->setNormalized (def);
                vp = sp;
                break;
            }
            default:
                switch (kp->taper)
                {
                    case Taper::Log: vp = numericParameter<LogParameter> (*kp, title, units); break;
                    case Taper::AntiLog: vp = numericParameter<AntiLogParameter> (*kp, title, units); break;
                    case Taper::VoltOctave: vp = numericParameter<VoltOctaveParameter> (*kp, title, units); break;
                    default: vp = numericParameter<LinearParameter> (*kp, title, units); break;
                }
                // Precision applies only to the numeric tapers; list and read-only parameters keep
                // their own text.
                vp->setPrecision (precision);
                break;
        }
        parameters.addParameter (vp);
    }

    // The host-side Bypass has its own ID and kIsBypass; process reads it into pluginSideBypass
    // and does not send it to the core.
    parameters.addParameter (new RangeParameter (STR16 ("Bypass"), bypassParameterId, STR16 (""), 0.0, 1.0, 0.0,
                                                 0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass,
                                                 kRootUnitId));

    const bool havePresets = !core->presets.empty ();
    // The root unit names the preset list as its program list only when presets exist.
    addUnit (new Unit (STR16 ("Root"), kRootUnitId, kNoParentUnitId,
                       havePresets ? static_cast<ProgramListID> (presetParameterId) : kNoProgramListId));
    if (havePresets)
    {
        // A program-change list whose entries follow presetNameAt order, so an entry index equals
        // the preset index that loadPreset passes to presetAt.
        auto* programs = new StringListParameter (STR16 ("Factory Presets"), presetParameterId, STR16 (""),
                                                  ParameterInfo::kIsProgramChange | ParameterInfo::kIsList,
                                                  kRootUnitId);
        for (uint32_t i = 0; i < core->presetCount (); ++i)
        {
            String128 name;
            widenToString128 (name, core->presetNameAt (i));
            programs->appendString (name);
        }
        parameters.addParameter (programs);
    }

    // Processing never runs on a core that was not reset.
    resetCore ();
    return kResultOk;
}

tresult PLUGIN_API VST3Plugin::terminate ()
{
    // Exceptions from the tear-down come back as kInternalError.
    return hostCall ([&] { return terminatePlugin (); });
}

tresult VST3Plugin::terminatePlugin ()
{
    // No restart reaches a host that is letting the plug-in go.
    restarts.cancel ();
    // Without a core, the base is not terminated a second time.
    if (!pluginCore)
        return kResultFalse;
    active = false;
    // Live views borrow the core and the connectors: they close and forget them first.
    const std::vector<PluginEditor*> liveViews = std::move (views);
    views.clear ();
#ifndef TARVIK_NO_EDITOR
    for (PluginEditor* view : liveViews)
        view->detachFromPlugin ();
#endif
    // Each owned object is deleted and its pointer nulled, so a repeated terminate answers
    // kResultFalse and the destructor skips it.
    delete pluginCore;
    pluginCore = nullptr;
    for (VSTParamUpdateQueue* queue : parameterUpdateQueues)
        delete queue;
    parameterUpdateQueues.clear ();
    delete pluginHostConnector;
    pluginHostConnector = nullptr;
    delete guiPluginConnector;
    guiPluginConnector = nullptr;
    delete midiEventQueue;
    midiEventQueue = nullptr;
    upperLimits.clear ();
    return SingleComponentEffect::terminate ();
}

// Uses the stored processSetup; before the first setupProcessing that is the member's initial
// value.
void VST3Plugin::resetCore ()
{
    if (!pluginCore)
        return;
    ResetSettings settings;
    settings.sampleRate = processSetup.sampleRate;
    settings.sampleBits = static_cast<uint32_t> (processSetup.symbolicSampleSize);
    pluginCore->resetProcessing (settings);
}

//------------------------------------------------------------------------
// Set-up, activation and buses

tresult PLUGIN_API VST3Plugin::setActive (TBool state)
{
    // Hosts tear down with an unconditional setActive (false) and stop their
    // clean-up on any other answer, so a call that changes nothing still answers
    // kResultOk. Each activation resets the core with the stored set-up; without
    // a core there is nothing to activate, and process refuses on its own.
    return hostCall ([&] () -> tresult {
        // Activation resets the core each time, so a host that reactivates gets fresh processing
        // state.
        if (state)
        {
            if (!pluginCore)
                return kResultOk;
            resetCore ();
            active = true;
            return kResultOk;
        }
        active = false;
        return kResultOk;
    });
}

tresult PLUGIN_API VST3Plugin::canProcessSampleSize (int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultOk : kResultFalse;
}

uint32 PLUGIN_API VST3Plugin::getLatencySamples ()
{
    return latencyInSamples;
}

tresult PLUGIN_API VST3Plugin::setupProcessing (ProcessSetup& setup)
{
    return hostCall ([&] () -> tresult {
        // Refused while active; only 32-bit samples, a finite positive rate and blocks of at least
        // one sample are taken (0 Hz or NaN is refused and the stored set-up is kept).
        if (active || setup.symbolicSampleSize != kSample32 || !std::isfinite (setup.sampleRate) ||
            !(setup.sampleRate > 0.0) || setup.maxSamplesPerBlock < 1)
            return kResultFalse;
        processSetup = setup;
        // The core is reset with the new rate at once, not at the next activation.
        resetCore ();
        return kResultOk;
    });
}

uint32 PLUGIN_API VST3Plugin::getTailSamples ()
{
    if (!pluginCore)
        return 0;
    if (pluginCore->endlessTail)
        return kInfiniteTail;
    // Milliseconds to samples: 250 ms at 48000 Hz gives 0.25 × 48000 = 12000.
    const double samples = pluginCore->tailMs * 0.001 * processSetup.sampleRate;
    return static_cast<uint32> (saturatingCast<int64_t> (samples));
}

uint32_t VST3Plugin::channelFormatFromArrangement (SpeakerArrangement arrangement)
{
    // Maps the arrangements the core knows to its channel-format numbers; any other arrangement
    // gives 0, which setBusArrangements refuses.
    switch (arrangement)
    {
        case 0x80000: return 1;
        case 0x3: return 2;
        case 0x7: return 3;
        case 0xF: return 4;
        case 0x33: return 5;
        case 0x37: return 6;
        case 0x3F: return 7;
        case 0x633: return 8;
        case 0x63B: return 9;
        case 0xF7: return 10;
        case 0x637: return 11;
        case 0xFF: return 12;
        case 0x63F: return 13;
        case 0x18000003FULL: return 14;
        default: return 0;
    }
}

tresult PLUGIN_API VST3Plugin::setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                                   SpeakerArrangement* outputs, int32 numOuts)
{
    return hostCall ([&] () -> tresult {
        // Exactly one input and one output arrangement are accepted.
        if (!pluginCore || numIns != 1 || numOuts != 1 || !inputs || !outputs)
            return kResultFalse;
        const uint32_t in = channelFormatFromArrangement (inputs[0]);
        const uint32_t out = channelFormatFromArrangement (outputs[0]);
        bool listed = false;
        // The input and output formats must appear together as one pair in the core's table; each
        // on its own is not enough.
        for (uint32_t i = 0; i < pluginCore->channelFormatCount; ++i)
            if (pluginCore->channelFormats[i].inputFormat == in && pluginCore->channelFormats[i].outputFormat == out)
                listed = true;
        if (in == 0 || out == 0 || !listed)
            return kResultFalse;
        rebuildMainBuses (inputs[0], outputs[0]);
        return kResultOk;
    });
}

void VST3Plugin::rebuildMainBuses (SpeakerArrangement in, SpeakerArrangement out)
{
    // Bus names come from the arrangement text plus a suffix, and the stored arrangements drive
    // channel counts and formats in processHostBlock.
    removeAudioBusses ();
    String128 name;
    arrangementBusName (name, in, " Input");
    addAudioInput (name, in);
    arrangementBusName (name, out, " Output");
    addAudioOutput (name, out);
    inputArrangement = in;
    outputArrangement = out;
}

//------------------------------------------------------------------------
// Processing

tresult PLUGIN_API VST3Plugin::process (ProcessData& data)
{
    return hostCall ([&] { return processHostBlock (data); });
}

void VST3Plugin::snapSmoothersIfAsked ()
{
    // The flag is read and cleared in one step, so a setState that sets it again just afterwards
    // is not lost; acquire pairs with setState's release store, which makes the restored values
    // visible before snapping.
    if (!snapRequested.exchange (false, std::memory_order_acquire))
        return;
    pluginCore->snapAllSmoothers ();
}

void VST3Plugin::applyInputParameterChanges (ProcessData& data)
{
    // Cleared on every block so that a parameter without points in this block does not read the
    // previous block's queue.
    if (useSampleAccurateAutomation)
        for (PluginParameter* p : pluginCore->parameterList)
            if (p)
                p->updateQueue = nullptr;

    IParameterChanges* changes = data.inputParameterChanges;
    if (!changes)
        return;
    const int32 count = changes->getParameterCount ();
    for (int32 i = 0; i < count; ++i)
    {
        IParamValueQueue* queue = changes->getParameterData (i);
        if (!queue)
            continue;
        const int32 points = queue->getPointCount ();
        if (points <= 0)
            continue;
        int32 offset = 0;
        ParamValue value = 0.0;
        // Only the last point is read here (points at 0 and 200 carrying 0.3 and 0.7 store 0.7); a
        // non-finite value drops the whole queue.
        if (queue->getPoint (points - 1, offset, value) != kResultOk || !std::isfinite (value))
            continue;
        value = std::clamp (value, 0.0, 1.0);
        const ParamID id = queue->getParameterId ();
        if (PluginParameter* p = pluginCore->parameterById (id))
        {
            if (useSampleAccurateAutomation)
            {
                const auto& list = pluginCore->parameterList;
                for (size_t k = 0; k < list.size () && k < parameterUpdateQueues.size (); ++k)
                {
                    if (list[k] == p && parameterUpdateQueues[k])
                    {
                        // The sample-accurate path attaches the host queue for the whole block and
                        // finds the parameter's slot by a linear search of the list.
                        parameterUpdateQueues[k]->attach (queue, data.numSamples);
                        p->updateQueue = parameterUpdateQueues[k];
                        break;
                    }
                }
            }
            else
            {
                // Without sample accuracy the value is stored once and holds for the whole block.
                p->storeValue (p->actualFromNormalized (value, true));
            }
        }
        else if (id == bypassParameterId)
        {
            // The bypass switches on only above 0.5, so exactly 0.5 means off.
            pluginSideBypass.store (value > 0.5, std::memory_order_relaxed);
        }
    }
}

void VST3Plugin::publishMeterValues (ProcessData& data, bool bypassed)
{
    IParameterChanges* outputs = data.outputParameterChanges;
    if (!outputs)
        return;
    uint32_t position = 0;
    while (PluginParameter* p = pluginCore->nextParameterOfKind (position, ValueKind::Meter))
    {
        int32 index = 0;
        IParamValueQueue* queue = outputs->addParameterData (static_cast<ParamID> (p->controlID), index);
        if (!queue)
            continue;
        // Bypassed meters read 0; otherwise the magnitude is clamped to [0, 1], so -1.4 reports
        // 1.0.
        double level = bypassed ? 0.0 : std::fabs (static_cast<double> (p->getValue ()));
        level = clamp01 (level);
        int32 pointIndex = 0;
        // One point at offset 0 per meter per block.
        queue->addPoint (0, level, pointIndex);
    }
}

tresult VST3Plugin::processHostBlock (ProcessData& data)
{
    if (!pluginCore)
        return kResultFalse;
    DenormalGuard denormals;
    // Snapping and parameter changes run before the checks below, so a block without audio
    // (numSamples 0) still flushes parameters.
    snapSmoothersIfAsked ();
    applyInputParameterChanges (data);

    // Anything but a well-formed 32-bit block with buffers only flushes parameters.
    const bool instrument = PluginCore::queryPluginKind () == 1;
    if (data.numSamples < 1 || data.symbolicSampleSize != kSample32)
        return kResultOk;
    if (data.numOutputs < 1 || !data.outputs || !data.outputs[0].channelBuffers32)
        return kResultOk;
    if (!instrument && (data.numInputs < 1 || !data.inputs || !data.inputs[0].channelBuffers32))
        return kResultOk;

    // An instrument has no main input: its input count is 0 and no input pointers are read.
    const uint32_t inChannels = instrument ? 0 : channelsOf (inputArrangement, data.inputs[0].numChannels);
    const uint32_t outChannels = channelsOf (outputArrangement, data.outputs[0].numChannels);
    float* const* rawIn = instrument ? nullptr : data.inputs[0].channelBuffers32;
    float* const* rawOut = data.outputs[0].channelBuffers32;
    const int32 total = data.numSamples;
    const size_t bytes = static_cast<size_t> (total) * sizeof (float);
    // Bypass applies only to effects; an instrument always runs the core.
    const bool bypassed = !instrument && pluginSideBypass.load (std::memory_order_relaxed);

    if (bypassed)
    {
        // Output c copies input c, extra outputs copy input 0, and a missing source gives zeros;
        // memmove also covers overlapping buffers, and src == dst (in-place) is skipped.
        for (uint32_t c = 0; c < outChannels; ++c)
        {
            float* dst = rawOut[c];
            if (!dst)
                continue;
            // Extra output channels (mono in, stereo out) carry input channel 0.
            const float* src = inChannels == 0 ? nullptr : rawIn[c < inChannels ? c : 0];
            if (!src)
                std::memset (dst, 0, bytes);
            else if (src != dst)
                std::memmove (dst, src, bytes);
        }
    }
    else
    {
        // The counts put into these arrays were bounded by kMaxChannels above.
        float* inPtrs[kMaxChannels];
        float* outPtrs[kMaxChannels];
        float* auxPtrs[kMaxChannels];
        BufferContext buffer;
        buffer.inputChannelCount = inChannels;
        buffer.outputChannelCount = outChannels;
        buffer.mainFormats.inputFormat = instrument ? 0 : channelFormatFromArrangement (inputArrangement);
        buffer.mainFormats.outputFormat = channelFormatFromArrangement (outputArrangement);

        // Side chain: only a second input bus that is active and fully given.
        uint32_t auxChannels = 0;
        float* const* rawAux = nullptr;
        // Aux input is used only when the host passed a second input bus with buffers and that bus
        // is active on the plug-in side; otherwise the core sees 0 aux channels.
        if (hasSidechain && !instrument && data.numInputs > 1 && data.inputs[1].channelBuffers32 &&
            audioInputs.size () > 1 && audioInputs.at (1) && audioInputs.at (1)->isActive ())
        {
            const int32 n = std::min (data.inputs[1].numChannels, static_cast<int32> (kMaxChannels));
            rawAux = data.inputs[1].channelBuffers32;
            auxChannels = n > 0 ? static_cast<uint32_t> (n) : 0;
        }
        buffer.auxInputChannelCount = auxChannels;
        buffer.auxFormats.inputFormat = channelFormatFromChannelCount (auxChannels);
        buffer.auxFormats.outputFormat = 0;

        // Attached once per block with the full frame count; setFrameBase then places each chunk
        // within it.
        midiEventQueue->attach (data.inputEvents, total);

        HostTransport transport;
        if (data.processContext)
        {
            const ProcessContext& context = *data.processContext;
            transport.tempoBpm = context.tempo;
            transport.meterNumerator = static_cast<float> (context.timeSigNumerator);
            transport.meterDenominator = static_cast<uint32_t> (context.timeSigDenominator);
            transport.samplePosition = static_cast<uint32_t> (static_cast<uint64_t> (context.projectTimeSamples));
            // Seconds are derived from the stored sample position and the core's rate: 96000
            // samples at 48000 Hz gives 2.0 s.
            transport.timeSeconds = static_cast<double> (transport.samplePosition) / pluginCore->sampleRate;
        }
        buffer.transport = &transport;

        for (int32 start = 0; start < total; start += kChunkFrames)
        {
            const int32 frames = std::min (kChunkFrames, total - start);
            // Pointers advance by the chunk start (10000 frames run as 4096, 4096 and 1808); a
            // null host channel reads kSilence or writes into scratchOutput.
            for (uint32_t c = 0; c < inChannels; ++c)
                inPtrs[c] = rawIn[c] ? rawIn[c] + start : const_cast<float*> (kSilence);
            for (uint32_t c = 0; c < outChannels; ++c)
                outPtrs[c] = rawOut[c] ? rawOut[c] + start : scratchOutput;
            for (uint32_t c = 0; c < auxChannels; ++c)
                auxPtrs[c] = rawAux[c] ? rawAux[c] + start : const_cast<float*> (kSilence);
            buffer.inputBuffers = inChannels ? inPtrs : nullptr;
            buffer.outputBuffers = outPtrs;
            buffer.auxInputBuffers = auxChannels ? auxPtrs : nullptr;
            buffer.frameCount = static_cast<uint32_t> (frames);
            midiEventQueue->setFrameBase (static_cast<uint32_t> (start));
            // The core asks the queue on every frame; with nothing (left) to
            // deliver, those calls would all do nothing, so it is not given one.
            buffer.midiQueue = midiEventQueue->eventsLeft () ? midiEventQueue : nullptr;
            pluginCore->processBuffer (buffer);
        }
    }

    // A bit per output channel whose samples are all exactly zero.
    uint64 silence = 0;
    // Only the first 64 channels can be flagged; a channel is flagged only when every sample is
    // exactly 0.0f, and a null buffer is never flagged.
    for (uint32_t c = 0; c < outChannels && c < 64; ++c)
    {
        const float* samples = rawOut[c];
        if (!samples)
            continue;
        int32 i = 0;
        while (i < total && samples[i] == 0.0f)
            ++i;
        if (i == total)
            silence |= uint64 (1) << c;
    }
    // Set after processing or the bypass copy, so the flags describe what the host actually
    // receives.
    data.outputs[0].silenceFlags = silence;

    publishMeterValues (data, bypassed);
    return kResultOk;
}

//------------------------------------------------------------------------
// Saved state

tresult PLUGIN_API VST3Plugin::getState (IBStream* state)
{
    return hostCall ([&] () -> tresult {
        if (!state)
            return kInvalidArgument;
        if (!pluginCore)
            return kResultFalse;
        // Little-endian regardless of platform; readState uses the same order.
        IBStreamer streamer (state, kLittleEndian);
        // A reserved word of 0 leads the stream; readState reads it and ignores its value.
        if (!streamer.writeInt64 (0))
            return kResultFalse;
        for (const PluginParameter* p : pluginCore->parameterList)
        {
            if (!p)
                continue;
            // A smoothed parameter saves what the user set, not where the glide stands.
            const float v = isSmoothed (*p) ? p->getTargetValue () : p->getValue ();
            // Each float is widened to double, in list order, with null entries skipped as in
            // readState.
            if (!streamer.writeDouble (static_cast<double> (v)))
                return kResultFalse;
        }
        // The bypass flag comes last as a 16-bit 0 or 1.
        const int16 bypass = pluginSideBypass.load (std::memory_order_relaxed) ? 1 : 0;
        return streamer.writeInt16 (bypass) ? kResultOk : kResultFalse;
    });
}

tresult VST3Plugin::readState (IBStream* stream, StateValues& out)
{
    if (!stream)
        return kInvalidArgument;
    if (!pluginCore)
        return kResultFalse;
    IBStreamer streamer (stream, kLittleEndian);
    int64 reserved = 0;
    if (!streamer.readInt64 (reserved))
        return kResultFalse;
    const auto& list = pluginCore->parameterList;
    out.values.clear ();
    out.values.reserve (list.size ());
    // Null entries are skipped here as in getState, so positions match as long as the parameter
    // list is the same.
    for (size_t i = 0; i < list.size (); ++i)
    {
        PluginParameter* p = list[i];
        if (!p)
            continue;
        double v = 0.0;
        // A short read or a non-finite value fails the whole restore before anything is applied.
        if (!streamer.readDouble (v) || !std::isfinite (v))
            return kResultFalse;
        if (p->valueKind == ValueKind::StringList)
        {
            // List values are truncated and clamped to [0, floor(max)]: 2.7 with max 3 becomes 2,
            // and -1 becomes 0.
            const double top = std::max (0.0, std::floor (p->maxValue));
            v = std::clamp (std::trunc (v), 0.0, top);
        }
        else
        {
            const double lo = std::min (p->minValue, p->maxValue);
            // Other values are clamped between min and upperLimits (min 0, max 10, limit 12: 15
            // becomes 12).
            v = std::clamp (v, lo, std::max (lo, upperLimits[i]));
        }
        out.values.emplace_back (p, v);
    }
    int16 bypass = 0;
    // A missing bypass field is not an error here; restoreBypass decides what it means.
    out.haveBypass = streamer.readInt16 (bypass);
    out.bypass = out.haveBypass && bypass != 0;
    return kResultOk;
}

tresult VST3Plugin::restoreBypass (const StateValues& restored)
{
    // A stream that ends before the bypass field restores the values with bypass off
    // and answers kResultFalse; the controller's "Bypass" then stays as it was.
    if (!restored.haveBypass)
    {
        pluginSideBypass.store (false, std::memory_order_relaxed);
        return kResultFalse;
    }
    pluginSideBypass.store (restored.bypass, std::memory_order_relaxed);
    // The controller's Bypass is set to match the restored flag.
    setControllerNormalized (bypassParameterId, restored.bypass ? 1.0 : 0.0);
    return kResultOk;
}

tresult PLUGIN_API VST3Plugin::setState (IBStream* state)
{
    return hostCall ([&] () -> tresult {
        // The host restores values and reads them back itself.
        RestartRequest::Call call (&restarts);
        restarts.drop ();
        StateValues restored;
        // The Call scope over restarts covers the whole restore, parsing included.
        const tresult result = readState (state, restored);
        if (result != kResultOk)
            return result;
        for (const auto& [p, value] : restored.values)
        {
            const float v = static_cast<float> (value);
            // For smoothed parameters the target is set to the same value, so the smoother has
            // nothing left to glide towards.
            p->setValueDirect (v);
            if (isSmoothed (*p))
                p->targetValue.store (v);
        }
        // The audio thread moves the smoothers onto the restored values at its next block.
        snapRequested.store (true, std::memory_order_release);
        return restoreBypass (restored);
    });
}

tresult PLUGIN_API VST3Plugin::setComponentState (IBStream* state)
{
    return hostCall ([&] () -> tresult {
        RestartRequest::Call call (&restarts);
        restarts.drop ();
        StateValues restored;
        const tresult result = readState (state, restored);
        if (result != kResultOk)
            return result;
        for (const auto& [p, value] : restored.values)
        {
            const ParamID id = static_cast<ParamID> (p->controlID);
            // The controller is updated only: each value is converted by its controller
            // parameter's own taper, and the core is not touched.
            if (Parameter* vp = getParameterObject (id))
                setControllerNormalized (id, vp->toNormalized (value));
        }
        return restoreBypass (restored);
    });
}

//------------------------------------------------------------------------
// Controller values

void VST3Plugin::setControllerNormalized (ParamID id, double normalized)
{
    // Writes the controller alone, clamped, with no path back into the core; it is used for values
    // the core already holds.
    EditControllerEx1::setParamNormalized (id, clamp01 (normalized));
}

tresult PLUGIN_API VST3Plugin::setParamNormalized (ParamID tag, ParamValue value)
{
    return hostCall ([&] {
        RestartRequest::Call call (&restarts);
        // Host edits go through setControllerValue, which writes the core as well.
        return setControllerValue (tag, value);
    });
}

tresult PLUGIN_API VST3Plugin::setComponentHandler (IComponentHandler* handler)
{
    return hostCall ([&] {
        // A restart asked of the old handler is not sent to the new one.
        if (handler != getComponentHandler ())
            restarts.cancel ();
        return SingleComponentEffect::setComponentHandler (handler);
    });
}

ParamValue PLUGIN_API VST3Plugin::getParamNormalized (ParamID tag)
{
    return hostQuery (0.0, [&] {
        return EditControllerEx1::getParamNormalized (tag);
    });
}

tresult VST3Plugin::setControllerValue (ParamID id, ParamValue normalized)
{
    // Non-finite values are refused, and the preset-list ID loads a preset instead of being
    // stored.
    if (!std::isfinite (normalized))
        return kInvalidArgument;
    normalized = std::clamp (normalized, 0.0, 1.0);
    if (id == presetParameterId)
        return loadPreset (normalized);
    const tresult result = EditControllerEx1::setParamNormalized (id, normalized);
    if (pluginCore)
        pluginCore->setParameterValue (id, normalizedParamToPlain (id, normalized));
    return result;
}

Parameter* VST3Plugin::presetListParameter ()
{
    return getParameterObject (presetParameterId);
}

void VST3Plugin::applyPushedValue (ParamID id, double actual)
{
    // Non-finite pushes are dropped; otherwise the core takes the actual value and the controller
    // its normalized form.
    if (!std::isfinite (actual))
        return;
    if (pluginCore)
        pluginCore->setParameterValue (id, actual);
    if (Parameter* vp = getParameterObject (id))
        setControllerNormalized (id, vp->toNormalized (actual));
}

void VST3Plugin::notifyHostValuesChanged ()
{
    restarts.request ();
}

tresult VST3Plugin::loadPreset (ParamValue normalized)
{
    Parameter* programs = presetListParameter ();
    if (!programs || !pluginCore)
        return kResultFalse;
    // The list parameter's plain value is the preset index; the saturating cast bounds it to
    // uint32_t, and presetAt rejects unknown indexes.
    const uint32_t index = saturatingCast<uint32_t> (programs->toPlain (normalized));
    const PresetInfo* preset = pluginCore->presetAt (index);
    if (!preset)
        return kResultFalse;
    // A parameter flagged presetFlag is not set from the preset's own values; it is remembered and
    // set last to the list entry for this preset.
    const PluginParameter* presetSelector = nullptr;
    for (const PresetValue& pv : preset->presetParameters)
    {
        const PluginParameter* p = pluginCore->parameterById (pv.controlID);
        if (!p)
            continue;
        if (p->presetFlag)
        {
            presetSelector = p;
            continue;
        }
        // Meter values stored in a preset are ignored.
        if (p->valueKind == ValueKind::Meter)
            continue;
        applyPushedValue (pv.controlID, pv.value);
    }
    // The "Presets" list shows the entry that loads this preset.
    const uint32_t entry = PluginCore::listEntryForPresetIndex (index);
    if (presetSelector && entry != PluginCore::noPreset)
        applyPushedValue (static_cast<ParamID> (presetSelector->controlID), static_cast<double> (entry));
    // The list position is written to the controller directly, since going through
    // setControllerValue would load the preset again.
    EditControllerEx1::setParamNormalized (presetParameterId, normalized);
    // A single restart request covers every value pushed above.
    notifyHostValuesChanged ();
    return kResultOk;
}

int32 PLUGIN_API VST3Plugin::getParameterCount ()
{
    return hostQuery (0, [&] {
        return EditControllerEx1::getParameterCount ();
    });
}

tresult PLUGIN_API VST3Plugin::getParameterInfo (int32 paramIndex, ParameterInfo& info)
{
    return hostQuery<tresult> (kInternalError, [&] () -> tresult {
        // Out-of-range indexes are refused before the base call.
        if (paramIndex < 0 || paramIndex >= parameters.getParameterCount ())
            return kInvalidArgument;
        return EditControllerEx1::getParameterInfo (paramIndex, info);
    });
}

tresult PLUGIN_API VST3Plugin::getParamStringByValue (ParamID tag, ParamValue valueNormalized, String128 string)
{
    return hostQuery<tresult> (kInternalError, [&] () -> tresult {
        Parameter* p = getParameterObject (tag);
        if (!p || !string)
            return kResultFalse;
        // The value is clamped before formatting; a rounded negative zero then loses its sign.
        p->toString (clamp01 (valueNormalized), string);
        dropSignOfRoundedZero (string);
        return kResultOk;
    });
}

tresult PLUGIN_API VST3Plugin::getParamValueByString (ParamID tag, TChar* string, ParamValue& valueNormalized)
{
    return hostQuery<tresult> (kInternalError, [&] () -> tresult {
        Parameter* p = getParameterObject (tag);
        if (!p || !string)
            return kResultFalse;
        ParamValue v = valueNormalized;
        // v starts from the caller's value; a failed parse or a non-finite result is refused, and
        // the result is clamped to [0, 1].
        if (!p->fromString (string, v) || !std::isfinite (v))
            return kResultFalse;
        valueNormalized = std::clamp (v, 0.0, 1.0);
        return kResultOk;
    });
}

ParamValue PLUGIN_API VST3Plugin::normalizedParamToPlain (ParamID tag, ParamValue valueNormalized)
{
    return hostQuery (0.0, [&] {
        Parameter* p = getParameterObject (tag);
        // An unknown ID returns the value unchanged.
        return p ? p->toPlain (clamp01 (valueNormalized)) : valueNormalized;
    });
}

ParamValue PLUGIN_API VST3Plugin::plainParamToNormalized (ParamID tag, ParamValue plainValue)
{
    return hostQuery (0.0, [&] {
        Parameter* p = getParameterObject (tag);
        if (!p)
            return plainValue;
        // Hosts get a normalized value, also for plain values beyond the range.
        return clamp01 (p->toNormalized (plainValue));
    });
}

IPlugView* PLUGIN_API VST3Plugin::createView (FIDString name)
{
    return hostQuery (static_cast<IPlugView*> (nullptr), [&] () -> IPlugView* {
        if (!pluginCore || !name || std::strcmp (name, ViewType::kEditor) != 0)
            return nullptr;
#ifdef TARVIK_NO_EDITOR
        // A build without the editor: the host shows its own.
        return nullptr;
#else
        // Reserving first means the push_back after the new cannot throw, so the editor is always
        // recorded in views.
        views.reserve (views.size () + 1);
        auto* view = new PluginEditor ("PluginGUI.uidesc", static_cast<PluginCore*> (pluginCore),
                                       guiPluginConnector, pluginHostConnector, this);
        views.push_back (view);
        // A description that does not parse makes no editor: the host keeps its own.
        if (!view->hasDescription ())
        {
            view->release ();
            return nullptr;
        }
        return view;
#endif
    });
}

void VST3Plugin::forgetView (PluginEditor* view)
{
    // Removes every occurrence of the view; a view that is not listed changes nothing.
    views.erase (std::remove (views.begin (), views.end (), view), views.end ());
}

//------------------------------------------------------------------------
// Units and the program list

tresult PLUGIN_API VST3Plugin::getUnitInfo (int32 unitIndex, UnitInfo& info)
{
    return hostQuery<tresult> (kInternalError, [&] () -> tresult {
        // Out-of-range unit indexes are refused before the base call.
        if (unitIndex < 0 || unitIndex >= static_cast<int32> (units.size ()))
            return kInvalidArgument;
        return EditControllerEx1::getUnitInfo (unitIndex, info);
    });
}

int32 PLUGIN_API VST3Plugin::getProgramListCount ()
{
    return hostQuery (0, [&] {
        // There is exactly one program list when the preset parameter exists and none otherwise.
        return presetListParameter () ? 1 : 0;
    });
}

tresult PLUGIN_API VST3Plugin::getProgramListInfo (int32 listIndex, ProgramListInfo& info)
{
    return hostQuery<tresult> (kInternalError, [&] () -> tresult {
        Parameter* programs = presetListParameter ();
        if (listIndex != 0 || !programs)
            return kResultFalse;
        ProgramListInfo filled {};
        filled.id = presetParameterId;
        copyString128 (filled.name, STR16 ("Presets"));
        // The count is the plain value of the last entry plus one: five preset names give plain 4
        // and a count of 5.
        filled.programCount = static_cast<int32> (programs->toPlain (1.0)) + 1;
        info = filled;
        return kResultOk;
    });
}

tresult PLUGIN_API VST3Plugin::getProgramName (ProgramListID listId, int32 programIndex, String128 name)
{
    return hostQuery<tresult> (kInternalError, [&] () -> tresult {
        Parameter* programs = presetListParameter ();
        if (listId != static_cast<ProgramListID> (presetParameterId) || !programs || !name)
            return kResultFalse;
        const int32 count = static_cast<int32> (programs->toPlain (1.0)) + 1;
        if (programIndex < 0 || programIndex >= count)
            return kResultFalse;
        // The name is the list parameter's own text for that index.
        programs->toString (programs->toNormalized (programIndex), name);
        return kResultOk;
    });
}

tresult PLUGIN_API VST3Plugin::getProgramInfo (ProgramListID, int32, CString, String128)
{
    // No program info, pitch names, renaming or MIDI controller assignments are offered; each of
    // these answers kResultFalse.
    return kResultFalse;
}

tresult PLUGIN_API VST3Plugin::hasProgramPitchNames (ProgramListID, int32)
{
    return kResultFalse;
}

tresult PLUGIN_API VST3Plugin::getProgramPitchName (ProgramListID, int32, int16, String128)
{
    return kResultFalse;
}

tresult VST3Plugin::setProgramName (ProgramListID, int32, const String128)
{
    return kResultFalse;
}

tresult PLUGIN_API VST3Plugin::getMidiControllerAssignment (int32, int16, CtrlNumber, ParamID&)
{
    return kResultFalse;
}

tresult VST3Plugin::receiveText (const char8* /*text*/)
{
    // Text messages are accepted and ignored.
    return kResultOk;
}

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
