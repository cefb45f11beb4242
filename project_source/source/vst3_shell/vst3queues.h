// The kernel's queue interfaces over what the host passes with a process call:
// the block's note events, and one parameter's automation points as a ramp.
#pragma once

#include "pluginstructures.h"

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <cstdint>

class PluginBase;

namespace Steinberg {
namespace Vst {
namespace Zelvo {

class VSTMIDIEventQueue : public IMidiEventQueue
{
public:
    explicit VSTMIDIEventQueue (PluginBase* core);
    virtual ~VSTMIDIEventQueue () = default;

    /** Points the queue at a block's events (null for none) of the given sample count;
        reads the list's event count, which holds for the block. */
    void attach (IEventList* list, int32 blockSize);
    /** Offset of the frames that follow within the block (a block processed in parts). */
    void setFrameBase (uint32_t base) { frameBase = base; }

    uint32_t countEvents () override;
    /** Whether a deliverEventsAt call can still deliver anything in this block:
        false without a list, for an empty or failed one, and once every event is
        delivered (every call then does nothing, so the caller may skip them). */
    bool eventsLeft () const { return eventList && readIndex < eventCount; }
    /** Delivers every pending event whose offset is at most the given one, in list
        order; the block's last frame delivers whatever is left. */
    bool deliverEventsAt (uint32_t sampleOffset) override;

    /** The kernel record for a host event; false for event types that are passed over. */
    static bool toMidiEventData (const Event& event, uint32_t sampleOffset, MidiEventData& out);

private:
    PluginBase* core;
    IEventList* eventList = nullptr;
    uint32_t eventCount = 0;    // the list's count, read when attached
    uint32_t readIndex = 0;     // events before it are all delivered
    int32 blockSize = 0;
    uint32_t frameBase = 0;
    int64_t lastOffset = 0;     // highest offset served so far in this block
    bool started = false;       // a call was served in this block
    int64_t nextPending = 0;    // lowest offset still pending beyond readIndex
};

class VSTParamUpdateQueue : public IParameterUpdateQueue
{
public:
    VSTParamUpdateQueue () = default;
    virtual ~VSTParamUpdateQueue () = default;

    void setup (double minValue, double maxValue, const uint32* granularity, double initialNormalized);
    /** Attaches the host's queue of this parameter for one block. */
    void attach (IParamValueQueue* queue, int32 blockSize);

    uint32_t hostParameterId () override;
    bool valueAt (int32_t sampleOffset, double previousValue, double& value) override;
    bool advance (double& value) override;
    /** 0: no value due at x; 1: new value (written); 2: value due but unchanged. */
    int32 interpolateAt (int32 x, double& value);

private:
    bool fetchPoint (int32 index, int32& offset, double& value);
    /** The next point at or after pointIndex, skipping to the last point of equal offset. */
    bool takeNextPoint (int32& offset, double& value);
    void setLine ();

    int32 blockSize = 0;
    double lastValue = 0.0;
    double maxValue = 1.0;
    double minValue = 0.0;
    double slope = 0.0;
    double intercept = 0.0;
    const uint32* granularity = nullptr;
    int32 pointIndex = 0;
    int32 pointCount = 0;
    IParamValueQueue* hostQueue = nullptr;
    int32 x1 = 0;
    int32 x2 = 0;
    double y1 = 0.0;
    double y2 = 0.0;
    double heldValue = 0.0; // value in force at the last offset served
    int32 nextOffset = 0;
};

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
