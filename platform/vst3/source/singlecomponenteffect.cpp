/*
 * Implements one object that is both the audio component and, through EditControllerEx1, the edit
 * controller. It keeps four bus lists, one for each pairing of audio or event with input or
 * output. getBusList picks the list for a media type and direction, and every bus query or change
 * goes through it. Buses are added with the add methods and released when the lists are cleared,
 * which terminate does. Processing, state and routing are stubs: they accept the call or answer
 * kNotImplemented, and only the sample size and process setup are checked and stored.
 */
#include "vst3platform/singlecomponenteffect.h"

namespace Steinberg {
namespace Vst {

SingleComponentEffect::SingleComponentEffect ()
: audioInputs (kAudio, kInput)
, audioOutputs (kAudio, kOutput)
, eventInputs (kEvent, kInput)
, eventOutputs (kEvent, kOutput)
{
    // These defaults stay in processSetup until a setupProcessing call that passes the 32-bit
    // sample size check replaces them.
    processSetup.processMode = kRealtime;
    processSetup.symbolicSampleSize = kSample32;
    processSetup.maxSamplesPerBlock = 1024;
    processSetup.sampleRate = 44100.0;
}

SingleComponentEffect::~SingleComponentEffect () = default;

AudioBus* SingleComponentEffect::addAudioInput (const TChar* name, SpeakerArrangement arr,
                                                BusType busType, int32 flags)
{
    // IPtr with false adopts the reference from new without adding one, so clearing the list frees
    // the bus. The returned pointer is borrowed and is valid only while the bus stays in its list.
    auto* bus = new AudioBus (name, busType, flags, arr);
    audioInputs.push_back (IPtr<Vst::Bus> (bus, false));
    return bus;
}

AudioBus* SingleComponentEffect::addAudioOutput (const TChar* name, SpeakerArrangement arr,
                                                 BusType busType, int32 flags)
{
    auto* bus = new AudioBus (name, busType, flags, arr);
    audioOutputs.push_back (IPtr<Vst::Bus> (bus, false));
    return bus;
}

EventBus* SingleComponentEffect::addEventInput (const TChar* name, int32 channels, BusType busType,
                                                int32 flags)
{
    auto* bus = new EventBus (name, busType, flags, channels);
    eventInputs.push_back (IPtr<Vst::Bus> (bus, false));
    return bus;
}

EventBus* SingleComponentEffect::addEventOutput (const TChar* name, int32 channels, BusType busType,
                                                 int32 flags)
{
    auto* bus = new EventBus (name, busType, flags, channels);
    eventOutputs.push_back (IPtr<Vst::Bus> (bus, false));
    return bus;
}

// Each direction is cleared, and each bus is released as its IPtr is destroyed.
tresult SingleComponentEffect::removeAudioBusses ()
{
    audioInputs.clear ();
    audioOutputs.clear ();
    return kResultOk;
}

tresult SingleComponentEffect::removeEventBusses ()
{
    eventInputs.clear ();
    eventOutputs.clear ();
    return kResultOk;
}

tresult SingleComponentEffect::removeAllBusses ()
{
    removeAudioBusses ();
    removeEventBusses ();
    return kResultOk;
}

// Gives null for any other media type or direction. Callers turn that into a count of 0 or
// kInvalidArgument.
BusList* SingleComponentEffect::getBusList (MediaType type, BusDirection dir)
{
    if (type == kAudio)
        return dir == kInput ? &audioInputs : (dir == kOutput ? &audioOutputs : nullptr);
    if (type == kEvent)
        return dir == kInput ? &eventInputs : (dir == kOutput ? &eventOutputs : nullptr);
    return nullptr;
}

tresult PLUGIN_API SingleComponentEffect::initialize (FUnknown* context)
{
    return EditControllerEx1::initialize (context);
}

tresult PLUGIN_API SingleComponentEffect::terminate ()
{
    // Buses are dropped before the base class terminates.
    removeAllBusses ();
    return EditControllerEx1::terminate ();
}

tresult PLUGIN_API SingleComponentEffect::getControllerClassId (TUID /*classID*/)
{
    // Processor and controller are one object: there is no separate controller class.
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setIoMode (IoMode /*mode*/)
{
    return kNotImplemented;
}

int32 PLUGIN_API SingleComponentEffect::getBusCount (MediaType type, BusDirection dir)
{
    BusList* list = getBusList (type, dir);
    return list ? static_cast<int32> (list->size ()) : 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo (MediaType type, BusDirection dir,
                                                      int32 index, BusInfo& info)
{
    BusList* list = getBusList (type, dir);
    // Example: with two audio inputs, indices 0 and 1 pass, while 2 or -1 give kInvalidArgument.
    if (!list || index < 0 || index >= static_cast<int32> (list->size ()))
        return kInvalidArgument;
    Bus* bus = list->at (static_cast<size_t> (index));
    // The result is built in a local so that info stays untouched when the bus fails. Media type
    // and direction are set first, and the bus fills in the rest.
    BusInfo filled {};
    filled.mediaType = type;
    filled.direction = dir;
    if (!bus || !bus->getInfo (filled))
        return kResultFalse;
    info = filled;
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::getRoutingInfo (RoutingInfo& /*inInfo*/,
                                                          RoutingInfo& /*outInfo*/)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::activateBus (MediaType type, BusDirection dir,
                                                       int32 index, TBool state)
{
    BusList* list = getBusList (type, dir);
    if (!list || index < 0 || index >= static_cast<int32> (list->size ()))
        return kInvalidArgument;
    Bus* bus = list->at (static_cast<size_t> (index));
    if (!bus)
        return kResultFalse;
    // Only the bus flag changes. Nothing here checks it during processing.
    bus->setActive (state);
    return kResultOk;
}

// Activation keeps no state here and always succeeds.
tresult PLUGIN_API SingleComponentEffect::setActive (TBool /*state*/)
{
    return kResultOk;
}

// Component state is neither saved nor restored at this level.
tresult PLUGIN_API SingleComponentEffect::setState (IBStream* /*state*/)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::getState (IBStream* /*state*/)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setBusArrangements (SpeakerArrangement* inputs,
                                                              int32 numIns,
                                                              SpeakerArrangement* outputs,
                                                              int32 numOuts)
{
    // Checks run in order. Negative counts are invalid. A count that differs from the existing bus
    // count refuses the whole arrangement, for example two inputs offered for one bus. A null
    // array with a nonzero count is invalid.
    if (numIns < 0 || numOuts < 0)
        return kInvalidArgument;
    if (numIns != static_cast<int32> (audioInputs.size ()) ||
        numOuts != static_cast<int32> (audioOutputs.size ()))
        return kResultFalse;
    if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
        return kInvalidArgument;
    // Entries that are not AudioBus are skipped silently, and the call still succeeds.
    for (int32 i = 0; i < numIns; ++i)
        if (auto* bus = FCast<AudioBus> (audioInputs.at (static_cast<size_t> (i)).get ()))
            bus->setArrangement (inputs[i]);
    for (int32 i = 0; i < numOuts; ++i)
        if (auto* bus = FCast<AudioBus> (audioOutputs.at (static_cast<size_t> (i)).get ()))
            bus->setArrangement (outputs[i]);
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement (BusDirection dir, int32 index,
                                                             SpeakerArrangement& arr)
{
    // Only audio buses have arrangements, so the media type is fixed.
    BusList* list = getBusList (kAudio, dir);
    if (!list || index < 0 || index >= static_cast<int32> (list->size ()))
        return kInvalidArgument;
    auto* bus = FCast<AudioBus> (list->at (static_cast<size_t> (index)).get ());
    if (!bus)
        return kResultFalse;
    arr = bus->getArrangement ();
    return kResultOk;
}

// Only 32-bit float processing is accepted, so setupProcessing refuses 64-bit.
tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize (int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API SingleComponentEffect::getLatencySamples ()
{
    return 0;
}

tresult PLUGIN_API SingleComponentEffect::setupProcessing (ProcessSetup& setup)
{
    // A refused setup leaves the previous processSetup in place.
    if (canProcessSampleSize (setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    processSetup = setup;
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setProcessing (TBool /*state*/)
{
    return kResultOk;
}

// No audio is produced. A subclass is expected to supply processing.
tresult PLUGIN_API SingleComponentEffect::process (ProcessData& /*data*/)
{
    return kNotImplemented;
}

uint32 PLUGIN_API SingleComponentEffect::getTailSamples ()
{
    return kNoTail;
}

} // namespace Vst
} // namespace Steinberg
