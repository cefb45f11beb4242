/*
 * Adapts what a VST3 host passes with a process call to the kernel's queues. VSTMIDIEventQueue is
 * attached to a block's event list once; deliverEventsAt is then called at rising sample offsets
 * and hands each due note-on, note-off or poly-pressure event to the core as MIDI bytes. It
 * remembers the highest offset served and the lowest offset still pending, so later calls can skip
 * work. VSTParamUpdateQueue is set up once with an initial value and then attached to one
 * parameter's point queue for each block. valueAt and advance walk the offsets, while
 * interpolateAt draws a straight line between consecutive points and reports a value only at
 * granularity steps and segment ends; the held value carries the ramp from one block to the next.
 */
#include "vst3queues.h"

#include "pluginbase.h"

#include <cmath>
#include <limits>

namespace Steinberg {
namespace Vst {
namespace Zelvo {

//--- VSTMIDIEventQueue

VSTMIDIEventQueue::VSTMIDIEventQueue (PluginBase* core_) : core (core_) {}

void VSTMIDIEventQueue::attach (IEventList* list, int32 blockSize_)
{
    eventList = list;
    // The list stays as it is for the whole process call; a host's count call
    // may take a lock, so it is asked once per block, not once per frame.
    const int32 count = list ? list->getEventCount () : 0;
    // A negative count from the host is taken as no events.
    eventCount = count > 0 ? static_cast<uint32_t> (count) : 0;
    blockSize = blockSize_;
    readIndex = 0;
    frameBase = 0;
    lastOffset = 0;
    started = false;
    nextPending = std::numeric_limits<int64_t>::min ();
}

uint32_t VSTMIDIEventQueue::countEvents ()
{
    return eventList ? eventCount : 0;
}

bool VSTMIDIEventQueue::toMidiEventData (const Event& event, uint32_t sampleOffset, MidiEventData& out)
{
    // The note events share channel and pitch; the third byte comes from a 0..1 amount.
    auto fill = [&] (uint32_t status, const auto& note, float amount) {
        out.status = status;
        out.channel = static_cast<uint32_t> (static_cast<int32_t> (note.channel));
        out.data1 = static_cast<uint32_t> (static_cast<int32_t> (note.pitch));
        // A NaN amount fails the > test and gives 0. For example, velocity 0.5 gives 63.5, which
        // is truncated to 63, and any amount of 1 or more gives 127.
        const float scaled = amount * 127.0f;
        if (!(scaled > 0.0f))
            out.data2 = 0;
        else if (scaled >= 127.0f)
            out.data2 = 127;
        else
            out.data2 = static_cast<uint32_t> (scaled);
        out.sampleOffset = sampleOffset;
        return true;
    };
    switch (event.type)
    {
        case Event::kNoteOnEvent: return fill (0x90, event.noteOn, event.noteOn.velocity);
        case Event::kNoteOffEvent: return fill (0x80, event.noteOff, event.noteOff.velocity);
        case Event::kPolyPressureEvent: return fill (0xA0, event.polyPressure, event.polyPressure.pressure);
        default: return false;
    }
}

bool VSTMIDIEventQueue::deliverEventsAt (uint32_t sampleOffset)
{
    if (!eventsLeft ())
        return false;

    // x is the frame within the whole block, so a block processed in parts keeps one scale of
    // offsets.
    const int64_t x = static_cast<int64_t> (sampleOffset) + frameBase;
    const bool lastFrame = x >= static_cast<int64_t> (blockSize) - 1;
    // Events at or below lastOffset were delivered by earlier calls of this block.
    const int64_t floor = started ? lastOffset : std::numeric_limits<int64_t>::min ();
    // A call at or before an offset already served (other than the last frame) has nothing new to
    // deliver.
    if (started && x <= lastOffset && !lastFrame)
        return false;
    // No pending event lies below nextPending, so only the position is recorded and the list is
    // not scanned.
    if (!lastFrame && started && x < nextPending)
    {
        lastOffset = x;
        return false;
    }

    bool delivered = false;
    int64_t lowestLeft = std::numeric_limits<int64_t>::max ();
    bool allBeforeDone = true;
    for (uint32_t i = readIndex; i < eventCount; ++i)
    {
        Event event {};
        if (eventList->getEvent (static_cast<int32> (i), event) != kResultOk)
        {
            // A list that fails to hand out an event is not read again in this block.
            eventList = nullptr;
            return delivered;
        }
        const int64_t offset = event.sampleOffset;
        // An event is due if no earlier call covered it and it has now been reached, or if it is
        // left over on the last frame. Example: with events at 3 and 10, calls at 0, 1 and 2
        // deliver nothing. The call at 3 has floor 2, delivers the event at 3 and leaves
        // nextPending at 10.
        const bool due = offset > floor && (offset <= x || lastFrame);
        const bool done = offset <= floor || due;
        if (due)
        {
            MidiEventData data;
            // The event is stamped with the current frame, not its own offset.
            if (toMidiEventData (event, static_cast<uint32_t> (x), data))
            {
                if (core)
                    core->handleMidiEvent (data);
                delivered = true;
            }
        }
        // readIndex moves only across an unbroken run of finished events, so an out-of-order list
        // is rescanned from its first unfinished event.
        if (done && allBeforeDone)
            readIndex = i + 1;
        else
            allBeforeDone = false;
        if (!done && offset < lowestLeft)
            lowestLeft = offset;
    }
    started = true;
    // After the last frame the floor is raised to the top, so any later call in this block finds
    // nothing due.
    lastOffset = lastFrame ? std::numeric_limits<int64_t>::max () : x;
    nextPending = lowestLeft;
    return delivered;
}

//--- VSTParamUpdateQueue

void VSTParamUpdateQueue::setup (double minValue_, double maxValue_, const uint32* granularity_,
                                 double initialNormalized)
{
    blockSize = 0;
    minValue = minValue_;
    maxValue = maxValue_;
    granularity = granularity_;
    lastValue = initialNormalized;
    heldValue = initialNormalized;
    x1 = x2 = 0;
    y1 = y2 = initialNormalized;
    slope = 0.0;
    // The value stays flat at the initial value until the first point is read.
    intercept = initialNormalized;
}

void VSTParamUpdateQueue::attach (IParamValueQueue* queue, int32 blockSize_)
{
    hostQueue = queue;
    blockSize = blockSize_;
    pointCount = queue ? queue->getPointCount () : 0;
    if (pointCount < 0)
        pointCount = 0;
    pointIndex = 0;
    nextOffset = 0;
}

uint32_t VSTParamUpdateQueue::hostParameterId ()
{
    return hostQueue ? hostQueue->getParameterId () : 0;
}

bool VSTParamUpdateQueue::fetchPoint (int32 index, int32& offset, double& value)
{
    if (!hostQueue || index < 0 || index >= pointCount)
        return false;
    int32 o = 0;
    ParamValue v = 0.0;
    if (hostQueue->getPoint (index, o, v) != kResultOk || !std::isfinite (v))
        return false;
    // Negative offsets become 0 and values are clamped to 0..1. A failed or non-finite point ends
    // the walk as if the queue ended there.
    offset = o < 0 ? 0 : o;
    value = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
    return true;
}

bool VSTParamUpdateQueue::takeNextPoint (int32& offset, double& value)
{
    if (!fetchPoint (pointIndex, offset, value))
        return false;
    ++pointIndex;
    // Two points on one offset: the later one holds.
    int32 nextOffsetAt = 0;
    double nextValue = 0.0;
    // For example, points (5, 0.3) then (5, 0.7) come back as offset 5 with value 0.7.
    while (fetchPoint (pointIndex, nextOffsetAt, nextValue) && nextOffsetAt <= offset)
    {
        value = nextValue;
        ++pointIndex;
    }
    return true;
}

void VSTParamUpdateQueue::setLine ()
{
    // A zero-length segment holds y2 instead of dividing by zero.
    if (x2 == x1)
    {
        slope = 0.0;
        intercept = y2;
        return;
    }
    slope = (y2 - y1) / static_cast<double> (x2 - x1);
    intercept = y1 - static_cast<double> (x1) * slope;
}

int32 VSTParamUpdateQueue::interpolateAt (int32 x, double& value)
{
    const uint32 g = granularity ? *granularity : 1;
    // Example: with points (0, 0.2) and (100, 0.6), x=0 takes the first point, giving y1=0.2,
    // x2=100 and y2=0.6. The slope is 0.004, so x=50 yields 0.4.
    if (x == 0 || x == x2)
    {
        // A segment boundary: start from the value in force here, take every
        // point at or before this offset, then run to the next point (or hold).
        double startValue = x == 0 ? heldValue : y2;
        int32 p = 0;
        double q = 0.0;
        bool haveNext = false;
        while (takeNextPoint (p, q))
        {
            if (p > x)
            {
                haveNext = true;
                break;
            }
            startValue = q;
        }
        x1 = x;
        y1 = startValue;
        if (haveNext)
        {
            x2 = p;
            y2 = q;
        }
        else
        {
            // With no later point, x2 is set to the top of int32 and the value stays flat; no
            // boundary is recomputed before the next block's offset 0.
            x2 = std::numeric_limits<int32>::max ();
            y2 = startValue;
        }
        setLine ();
    }

    double c;
    if (x == x1)
        c = y1;
    else if (x == x2)
        c = y2;
    else
        c = slope * static_cast<double> (x) + intercept;
    // The held value is updated even when nothing is due, so the next block's offset 0 starts from
    // the value reached here.
    heldValue = c;

    // With granularity 0, only segment ends are due; with g=16, offsets 0, 16, 32 and so on are
    // due, plus the ends.
    const bool due = (g != 0 && (static_cast<uint32> (x) % g) == 0) || x == x1 || x == x2;
    if (!due)
        return 0;
    if (c == lastValue)
        return 2;
    lastValue = c;
    value = c;
    return 1;
}

bool VSTParamUpdateQueue::valueAt (int32_t sampleOffset, double /*previousValue*/, double& value)
{
    nextOffset = sampleOffset;
    return interpolateAt (sampleOffset, value) == 1;
}

bool VSTParamUpdateQueue::advance (double& value)
{
    // Serves nextOffset, then steps one frame on.
    const int32 x = nextOffset++;
    return interpolateAt (x, value) == 1;
}

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
