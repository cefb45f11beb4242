// Taper parameters and the MIDI / parameter update queues of the VST3 shell.
#include "vst3factory.h"
#include "vst3queues.h"
#include "vst3taperparameters.h"

#include "pluginbase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Steinberg::Vst::Zelvo;

namespace {

std::u16string text (const String128 s)
{
    // Reads a String128 as UTF-16 up to its first zero character; TChar and char16_t are both
    // 16-bit, hence the reinterpret.
    return std::u16string (reinterpret_cast<const char16_t*> (s));
}

std::u16string toText (const Parameter& p, double normalized)
{
    // Zero-filled so the text is empty, not garbage, if toString writes nothing.
    String128 s {};
    p.toString (normalized, s);
    return text (s);
}

TEST (TaperParameters, EndsLandExactlyOnTheRange)
{
    // Both tapers span 20 to 1000 Hz with default 20; the loop runs the same checks on each
    // through the base Parameter interface.
    LogParameter logp (STR16 ("Log"), 1, STR16 ("Hz"), 20.0, 1000.0, 20.0);
    AntiLogParameter anti (STR16 ("Anti"), 2, STR16 ("Hz"), 20.0, 1000.0, 20.0);
    for (const Parameter* p : {static_cast<const Parameter*> (&logp), static_cast<const Parameter*> (&anti)})
    {
        EXPECT_EQ (p->toPlain (0.0), 20.0);
        EXPECT_EQ (p->toPlain (1.0), 1000.0);
        // Plain values at or below the minimum clamp to exactly 0, and at or above the maximum to
        // exactly 1, so -5 and 5000 give the ends.
        for (double plain : {-5.0, 20.0})
            EXPECT_EQ (p->toNormalized (plain), 0.0);
        for (double plain : {1000.0, 5000.0})
            EXPECT_EQ (p->toNormalized (plain), 1.0);
    }
}

TEST (TaperParameters, CurveVectorsOnTheUnitRange)
{
    LogParameter logp (STR16 ("Log"), 1, nullptr, 0.0, 1.0, 0.0);
    AntiLogParameter anti (STR16 ("Anti"), 2, nullptr, 0.0, 1.0, 0.0);
    // Exact doubles on the unit range pin both curves: the log taper maps plain 0.5 to about 0.059
    // and normalized 0.5 to about 0.875, and the anti-log taper mirrors them.
    EXPECT_EQ (logp.toNormalized (0.5), 0.05935094133019447);
    EXPECT_EQ (logp.toPlain (0.5), 0.8753765821456909);
    EXPECT_EQ (anti.toNormalized (0.5), 0.9406490325927734);
    EXPECT_EQ (anti.toPlain (0.5), 0.12462395429611206);
    // The two directions are close to, not exactly, inverse.
    EXPECT_EQ (logp.toPlain (logp.toNormalized (0.5)), 0.5003166794776917);

    VoltOctaveParameter volt (STR16 ("Freq"), 3, STR16 ("Hz"), 20.0, 20000.0, 20.0);
    // The volt-per-octave midpoint is the geometric mean of the ends: sqrt(20 × 20000) =
    // sqrt(400000) ≈ 632.4555 Hz, and toNormalized maps it back to 0.5 within 1e-6.
    const double mid = volt.toPlain (0.5);
    EXPECT_NEAR (mid, 632.4555, 1e-3);
    EXPECT_NEAR (volt.toNormalized (mid), 0.5, 1e-6);
    EXPECT_EQ (volt.toNormalized (1.0), 0.0);     // below the range
    EXPECT_EQ (volt.toNormalized (1.0e6), 1.0);   // above it
}

TEST (TaperParameters, ConstructorStoresInfoAndDefault)
{
    // Id 42, flags kCanAutomate and default plain 500; the two zero arguments are passed as given.
    LogParameter p (STR16 ("Cutoff"), 42, STR16 ("Hz"), 20.0, 1000.0, 500.0, 0, ParameterInfo::kCanAutomate, 0);
    const ParameterInfo& info = p.getInfo ();
    EXPECT_EQ (info.id, 42u);
    EXPECT_EQ (text (info.title), u"Cutoff");
    EXPECT_EQ (text (info.units), u"Hz");
    EXPECT_EQ (info.flags, ParameterInfo::kCanAutomate);
    // The stored default is the normalized form of plain 500, and the current value starts there.
    EXPECT_EQ (info.defaultNormalizedValue, p.toNormalized (500.0));
    EXPECT_EQ (p.getNormalized (), info.defaultNormalizedValue);
    EXPECT_EQ (p.minPlain (), 20.0);
    EXPECT_EQ (p.maxPlain (), 1000.0);
}

TEST (TaperParameters, ValueTextsAreBounded)
{
    LogParameter p (STR16 ("Cutoff"), 1, STR16 ("Hz"), 20.0, 1000.0, 20.0);
    // The base precision prints four decimals; setPrecision changes only the digit count.
    EXPECT_EQ (toText (p, 1.0), u"1000.0000"); // the base precision
    p.setPrecision (2);
    EXPECT_EQ (toText (p, 1.0), u"1000.00");
    // A huge range prints into a bounded buffer instead of overrunning it.
    LogParameter huge (STR16 ("Huge"), 2, nullptr, 0.0, 1.0e300, 0.0);
    huge.setPrecision (30);
    EXPECT_LE (toText (huge, 1.0).size (), 127u);
}

TEST (TaperParameters, FromStringNeedsANumber)
{
    LogParameter p (STR16 ("Cutoff"), 1, STR16 ("Hz"), 20.0, 1000.0, 20.0);
    // Each case gives the input, whether fromString accepts it and, if so, the plain value
    // expected after clamping to 20..1000.
    struct Case { const char16_t* in; bool ok; double plain; };
    // Leading spaces, a sign and a trailing unit are accepted; empty, non-numeric, nan and inf are
    // refused; 1e9 clamps to 1000 and -3 to 20.
    const Case cases[] = {
        {u"", false, 0.0},       {u"abc", false, 0.0}, {u"nan", false, 0.0},
        {u"inf", false, 0.0},    {u"500", true, 500.0}, {u" +250.5 Hz", true, 250.5},
        {u"1e9", true, 1000.0},  {u"-3", true, 20.0},
    };
    for (const Case& c : cases)
    {
        // 0.123 is a sentinel: a refused input must leave the output as it was.
        double normalized = 0.123;
        EXPECT_EQ (p.fromString (reinterpret_cast<const TChar*> (c.in), normalized), c.ok)
            << std::string (c.in, c.in + std::char_traits<char16_t>::length (c.in));
        if (c.ok)
            EXPECT_EQ (normalized, p.toNormalized (c.plain));
        else
            EXPECT_EQ (normalized, 0.123); // untouched
    }
}

TEST (PeakParameter, ShowsLevelsAndRefusesText)
{
    PeakParameter peak (ParameterInfo::kIsReadOnly, 7, STR16 ("VU IN"));
    // The current value starts at 1.0 even though the reported default is 0.5.
    EXPECT_EQ (peak.getNormalized (), 1.0);
    EXPECT_EQ (peak.getInfo ().defaultNormalizedValue, 0.5);
    // Levels print with three decimals; 0.0001 and anything lower, including zero and negatives,
    // print as minus infinity.
    EXPECT_EQ (toText (peak, 0.5), u"0.500");
    for (double v : {0.0001, 0.0, -0.5})
        EXPECT_EQ (toText (peak, v), u"-\u221E");
    double n = 0.25;
    // Text input is refused and the output keeps its 0.25; toPlain passes the value through
    // unchanged.
    EXPECT_FALSE (peak.fromString (reinterpret_cast<const TChar*> (u"0.3"), n));
    EXPECT_EQ (n, 0.25);
    EXPECT_EQ (peak.toPlain (0.3), 0.3);
}

//--- class identifier text

TEST (ClassId, OnlyBracedHexTextParses)
{
    struct Case { const char* text; bool ok; };
    // Only the braced 8-4-4-4-12 form of hexadecimal digits, in either case, parses; each listed
    // defect fails, as do empty text and a null pointer.
    const Case cases[] = {
        {"{01234567-89AB-CDEF-0123-456789abcdef}", true},
        {"01234567-89AB-CDEF-0123-456789ABCDEF", false},    // no braces
        {"{01234567-89AB-CDEF-0123-456789ABCDEF", false},   // one brace
        {"{01234567-89AB-CDEF-0123-456789ABCDEG}", false},  // not hexadecimal
        {"{0123456-789AB-CDEF-0123-456789ABCDEF}", false},  // hyphen misplaced
        {"{01234567-89AB-CDEF-0123-456789ABCDEF0}", false}, // too long
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
    {
        TUID id;
        // Filled with 0x5A so a failing parse can be seen to have written nothing.
        std::memset (id, 0x5A, sizeof (id));
        EXPECT_EQ (buildClassId (c.text, id), c.ok) << (c.text ? c.text : "null");
        if (!c.ok)
        {
            EXPECT_EQ (static_cast<uint8_t> (id[0]), 0x5Au); // nothing written
        }
    }
    // On Linux the bytes are in written order; on Windows in the GUID layout
    // (the first three groups as little-endian numbers).
    TUID id;
    ASSERT_TRUE (buildClassId ("{01234567-89AB-CDEF-0123-456789ABCDEF}", id));
#if SMTG_OS_WINDOWS
    const uint8_t expected[16] = {0x67, 0x45, 0x23, 0x01, 0xAB, 0x89, 0xEF, 0xCD,
                                  0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
#else
    const uint8_t expected[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                  0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
#endif
    // Compares all 16 bytes against the layout chosen for the platform.
    EXPECT_EQ (std::memcmp (id, expected, 16), 0);
}

//--- MIDI queue

class RecordingCore : public PluginBase
{
public:
    // PluginBase stub whose frame, buffer and parameter hooks do no work; only the MIDI events the
    // queue hands it are kept, in arrival order.
    bool processFrame (FrameContext&) override { return true; }
    bool setParameterActual (uint32_t, double, UpdateFlags&) override { return true; }
    bool setParameterNormalized (uint32_t, double, UpdateFlags&) override { return true; }
    bool onParameterUpdated (uint32_t, double, UpdateFlags&) override { return false; }
    bool beginBuffer (BufferContext&) override { return true; }
    bool endBuffer (BufferContext&) override { return true; }
    bool handleMidiEvent (MidiEventData& e) override
    {
        events.push_back (e);
        return true;
    }
    std::vector<MidiEventData> events;
};

// Host event list over a vector: getEventCount counts its calls, getEvent fails at failAt as well
// as out of range, and the helpers append note-ons on channel 2 or data events.
class FakeEventList : public IEventList
{
public:
    int32 PLUGIN_API getEventCount () override
    {
        // Counted so tests can show the queue asks for the count once per block.
        ++countCalls;
        return static_cast<int32> (events.size ());
    }
    tresult PLUGIN_API getEvent (int32 index, Event& e) override
    {
        if (index < 0 || index >= static_cast<int32> (events.size ()) || index == failAt)
            return kResultFalse;
        e = events[static_cast<size_t> (index)];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent (Event& e) override
    {
        events.push_back (e);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface (const TUID, void**) override { return kNoInterface; }
    uint32 PLUGIN_API addRef () override { return 1; }
    uint32 PLUGIN_API release () override { return 1; }

    void noteOn (int32 offset, int16 pitch, float velocity = 1.0f)
    {
        Event e {};
        e.type = Event::kNoteOnEvent;
        e.sampleOffset = offset;
        e.noteOn.pitch = pitch;
        e.noteOn.channel = 2;
        e.noteOn.velocity = velocity;
        events.push_back (e);
    }
    void other (int32 offset)
    {
        Event e {};
        // A non-MIDI data event: in the first queue test it shares frame 3 with two note-ons, and
        // only those arrive.
        e.type = Event::kDataEvent;
        e.sampleOffset = offset;
        events.push_back (e);
    }
    std::vector<Event> events;
    int32 failAt = -1;
    int32 countCalls = 0;
};

// Runs the frame calls of one block; answers, per frame, the pitches delivered.
std::vector<std::vector<uint32_t>> runBlock (FakeEventList& list, int32 frames, RecordingCore& core,
                                             std::vector<bool>* answers = nullptr)
{
    // A fresh queue per call, attached for the given number of frames; deliverEventsAt takes the
    // frame within the block.
    VSTMIDIEventQueue queue (&core);
    queue.attach (&list, frames);
    std::vector<std::vector<uint32_t>> perFrame (static_cast<size_t> (frames));
    for (int32 f = 0; f < frames; ++f)
    {
        size_t before = core.events.size ();
        // Kept so a test can see the answer is true only on frames where something was delivered.
        bool answer = queue.deliverEventsAt (static_cast<uint32_t> (f));
        if (answers)
            answers->push_back (answer);
        for (size_t i = before; i < core.events.size (); ++i)
        {
            // Each delivered event must carry the frame it arrived on as its sampleOffset; its
            // pitch is taken from data1.
            EXPECT_EQ (core.events[i].sampleOffset, static_cast<uint32_t> (f));
            perFrame[static_cast<size_t> (f)].push_back (core.events[i].data1);
        }
    }
    return perFrame;
}

TEST (VSTMIDIEventQueue, DeliversEventsAtTheirFrames)
{
    RecordingCore core;
    FakeEventList list;
    list.noteOn (0, 60);
    list.noteOn (3, 61);
    list.other (3);
    list.noteOn (3, 62);
    list.noteOn (10, 63);
    std::vector<bool> answers;
    // 16 frames with note-ons at 0, 3, 3 and 10 and one data event at 3, which is neither
    // delivered nor counted.
    auto frames = runBlock (list, 16, core, &answers);
    EXPECT_EQ (frames[0], (std::vector<uint32_t> {60}));
    EXPECT_EQ (frames[3], (std::vector<uint32_t> {61, 62}));
    EXPECT_EQ (frames[10], (std::vector<uint32_t> {63}));
    for (int32 f = 0; f < 16; ++f)
        EXPECT_EQ (answers[static_cast<size_t> (f)], f == 0 || f == 3 || f == 10) << f;
    ASSERT_EQ (core.events.size (), 4u);
    // A note-on becomes status 0x90 with the event's channel 2 and reservedC set to -1.
    EXPECT_EQ (core.events[0].status, 0x90u);
    EXPECT_EQ (core.events[0].channel, 2u);
    EXPECT_EQ (core.events[0].reservedC, -1);
}

TEST (VSTMIDIEventQueue, AsksTheHostListForItsCountOncePerBlock)
{
    // A host's count call may take a lock: once per block, with or without events.
    RecordingCore core;
    FakeEventList empty;
    // 64 frames of an empty list still cost exactly one count call.
    runBlock (empty, 64, core);
    EXPECT_EQ (empty.countCalls, 1);

    // A block processed in two parts, as the shell does with long blocks.
    FakeEventList list;
    list.noteOn (2, 60);
    list.noteOn (40, 61);
    VSTMIDIEventQueue queue (&core);
    queue.attach (&list, 64);
    std::vector<uint32_t> deliveredAt;
    for (uint32_t base : {0u, 32u})
    {
        // Frames are given relative to the frame base: the note at 40 arrives in the second part
        // at f = 8, since 32 + 8 = 40.
        queue.setFrameBase (base);
        for (uint32_t f = 0; f < 32; ++f)
        {
            const size_t before = core.events.size ();
            queue.deliverEventsAt (f);
            if (core.events.size () > before)
                deliveredAt.push_back (base + f);
        }
    }
    // The count is asked once across both parts of the block.
    EXPECT_EQ (list.countCalls, 1);
    EXPECT_EQ (deliveredAt, (std::vector<uint32_t> {2, 40}));
}

TEST (VSTMIDIEventQueue, LateAndOutOfOrderEventsAreNotLost)
{
    RecordingCore core;
    FakeEventList list;
    list.noteOn (5, 70);
    list.noteOn (3, 71);  // out of order: still due at frame 3
    list.noteOn (2, 72);  // already past at frame 3? no: due at frame 2
    list.noteOn (40, 73); // beyond the block: delivered on the last frame
    list.noteOn (-4, 74); // before the block: delivered at frame 0
    // Trace over 8 frames: -4 is moved up to frame 0, 40 down to the last frame 7, and the
    // out-of-order notes at 3 and 2 still arrive on their own frames.
    auto frames = runBlock (list, 8, core);
    EXPECT_EQ (frames[0], (std::vector<uint32_t> {74}));
    EXPECT_EQ (frames[2], (std::vector<uint32_t> {72}));
    EXPECT_EQ (frames[3], (std::vector<uint32_t> {71}));
    EXPECT_EQ (frames[5], (std::vector<uint32_t> {70}));
    EXPECT_EQ (frames[7], (std::vector<uint32_t> {73}));
    // Each of the five arrives once: none dropped, none doubled.
    EXPECT_EQ (core.events.size (), 5u);
}

TEST (VSTMIDIEventQueue, VelocityScalesAndClamps)
{
    struct Case { float velocity; uint32_t data2; };
    // Velocity is scaled by 127 and clamped: 0.5 gives 63.5, which lands on 63; 2.0 clamps to 127,
    // and -1.0 and NaN give 0.
    const Case cases[] = {{1.0f, 127}, {0.5f, 63}, {0.0f, 0}, {2.0f, 127}, {-1.0f, 0},
                          {std::numeric_limits<float>::quiet_NaN (), 0}};
    for (const Case& c : cases)
    {
        Event e {};
        e.type = Event::kNoteOnEvent;
        e.noteOn.velocity = c.velocity;
        MidiEventData data;
        // The static converter also takes a frame offset; it succeeds for note-on here, and below
        // for note-off (0x80) and poly pressure (0xA0).
        ASSERT_TRUE (VSTMIDIEventQueue::toMidiEventData (e, 0, data));
        EXPECT_EQ (data.data2, c.data2) << c.velocity;
        EXPECT_EQ (data.status, 0x90u);
    }
    Event off {};
    off.type = Event::kNoteOffEvent;
    off.noteOff.velocity = 1.0f;
    MidiEventData data;
    ASSERT_TRUE (VSTMIDIEventQueue::toMidiEventData (off, 4, data));
    EXPECT_EQ (data.status, 0x80u);
    Event pressure {};
    pressure.type = Event::kPolyPressureEvent;
    pressure.polyPressure.pressure = 1.0f;
    ASSERT_TRUE (VSTMIDIEventQueue::toMidiEventData (pressure, 4, data));
    EXPECT_EQ (data.status, 0xA0u);
}

TEST (VSTMIDIEventQueue, NoListOrFailingListDeliversNothingMore)
{
    RecordingCore core;
    VSTMIDIEventQueue queue (&core);
    // Attached to no list: deliverEventsAt answers false and countEvents is zero.
    queue.attach (nullptr, 8);
    EXPECT_FALSE (queue.deliverEventsAt (0));
    EXPECT_EQ (queue.countEvents (), 0u);

    FakeEventList list;
    list.noteOn (0, 60);
    list.noteOn (1, 61);
    list.noteOn (1, 62);
    // getEvent fails at index 1: the note at 0 still arrives, but the third note, though readable,
    // is not delivered on its frame 1.
    list.failAt = 1;
    auto frames = runBlock (list, 4, core);
    EXPECT_EQ (frames[0], (std::vector<uint32_t> {60}));
    EXPECT_TRUE (frames[1].empty ());
}

TEST (VSTMIDIEventQueue, CallsSkippedWithNothingLeftChangeNothing)
{
    // The shell hands the core no queue for a part of a block in which none is
    // left: the events, their frames and their order must be those of a queue
    // asked on every frame.
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32, int16>> notes; // offset, pitch
        int32 failAt;
    };
    const Case cases[] = {
        {"empty", {}, -1},
        {"in order", {{0, 60}, {3, 61}, {3, 62}, {10, 63}}, -1},
        {"late and out of order", {{5, 70}, {3, 71}, {2, 72}, {90, 73}, {-4, 74}}, -1},
        {"second part only", {{40, 64}, {47, 65}}, -1},
        {"last frame", {{63, 66}}, -1},
        {"failing list", {{0, 60}, {1, 61}, {40, 62}}, 1},
    };
    constexpr int32 kFrames = 64;
    // Reduces events to (frame, pitch) pairs so the two runs can be compared in order.
    auto record = [] (const std::vector<MidiEventData>& events) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const MidiEventData& e : events)
            out.emplace_back (e.sampleOffset, e.data1);
        return out;
    };
    for (const Case& c : cases)
    {
        FakeEventList list;
        for (const auto& [offset, pitch] : c.notes)
            list.noteOn (offset, pitch);
        list.failAt = c.failAt;

        RecordingCore everyFrame;
        // Reference run that asks the queue on every frame.
        runBlock (list, kFrames, everyFrame);

        // As the shell runs a block in parts: one check per part, and within a
        // part, from the first frame on which nothing is left, the remaining
        // calls must do nothing.
        RecordingCore skipping;
        VSTMIDIEventQueue queue (&skipping);
        queue.attach (&list, kFrames);
        // Right after attach, eventsLeft is true exactly when the list has notes.
        EXPECT_EQ (queue.eventsLeft (), !c.notes.empty ()) << c.name;
        for (uint32_t base : {0u, 32u})
        {
            queue.setFrameBase (base);
            // A part with nothing left is skipped whole, as the shell does.
            if (!queue.eventsLeft ())
                continue;
            for (uint32_t f = 0; f < 32; ++f)
            {
                const bool left = queue.eventsLeft ();
                const size_t before = skipping.events.size ();
                queue.deliverEventsAt (f);
                // Once eventsLeft is false within a part, further calls must add no event.
                if (!left)
                {
                    EXPECT_EQ (skipping.events.size (), before) << c.name << " frame " << base + f;
                }
            }
        }
        EXPECT_FALSE (queue.eventsLeft ()) << c.name << ": everything is delivered by the last frame";
        // After the last frame nothing remains, and the skipping run must match the reference pair
        // for pair, late, out-of-order and failing cases included.
        EXPECT_EQ (record (skipping.events), record (everyFrame.events)) << c.name;
    }
}

//--- parameter update queue

class FakeValueQueue : public IParamValueQueue
{
public:
    // Host queue for parameter id 5 over (offset, value) points; addPoint is refused, since the
    // tests only read.
    ParamID PLUGIN_API getParameterId () override { return 5; }
    int32 PLUGIN_API getPointCount () override { return static_cast<int32> (points.size ()); }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, ParamValue& value) override
    {
        if (index < 0 || index >= static_cast<int32> (points.size ()))
            return kResultFalse;
        offset = points[static_cast<size_t> (index)].first;
        value = points[static_cast<size_t> (index)].second;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint (int32, ParamValue, int32&) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface (const TUID, void**) override { return kNoInterface; }
    uint32 PLUGIN_API addRef () override { return 1; }
    uint32 PLUGIN_API release () override { return 1; }
    std::vector<std::pair<int32, double>> points;
};

// The values handed out by advance over one block: -1 where none was due.
std::vector<double> ramp (VSTParamUpdateQueue& q, FakeValueQueue& host, int32 frames)
{
    // The same queue object is re-attached for each block, so the value in force carries over from
    // the previous call.
    q.attach (&host, frames);
    std::vector<double> out;
    for (int32 i = 0; i < frames; ++i)
    {
        double v = -1.0;
        // -1 marks frames where advance answered false; every real value in these tests lies in
        // 0..1.
        out.push_back (q.advance (v) ? v : -1.0);
    }
    return out;
}

TEST (VSTParamUpdateQueue, RampsBetweenPointsAndHoldsAfterTheLast)
{
    uint32 granularity = 1;
    VSTParamUpdateQueue q;
    q.setup (0.0, 1.0, &granularity, 0.5);

    FakeValueQueue single;
    single.points = {{0, 0.3}};
    auto v = ramp (q, single, 64);
    // A single point gives its value on frame 0 and nothing after: the value holds for the rest of
    // the block.
    EXPECT_EQ (v[0], 0.3);
    for (int32 i = 1; i < 64; ++i)
        EXPECT_EQ (v[static_cast<size_t> (i)], -1.0);

    FakeValueQueue line;
    line.points = {{0, 0.0}, {63, 1.0}};
    v = ramp (q, line, 64);
    EXPECT_EQ (v[0], 0.0);
    for (int32 k = 1; k < 63; ++k)
        EXPECT_EQ (v[static_cast<size_t> (k)], k * (1.0 / 63.0)) << k;
    EXPECT_EQ (v[63], 1.0);

    // A point before the block end: the value holds there instead of running on.
    FakeValueQueue early;
    early.points = {{8, 0.0}};
    v = ramp (q, early, 16); // starts from 1.0, the value in force
    EXPECT_EQ (v[0], -1.0);  // unchanged
    // From 1.0 at frame 0 to 0.0 at frame 8: frame 4 is 1.0 + (0.0 − 1.0) × 4/8 = 0.5.
    EXPECT_EQ (v[4], 0.5);
    EXPECT_EQ (v[8], 0.0);
    for (int32 k = 9; k < 16; ++k)
        EXPECT_EQ (v[static_cast<size_t> (k)], -1.0);
}

TEST (VSTParamUpdateQueue, EqualOffsetsTakeTheLaterPoint)
{
    uint32 granularity = 1;
    VSTParamUpdateQueue q;
    q.setup (0.0, 1.0, &granularity, 0.0);
    FakeValueQueue host;
    host.points = {{0, 0.2}, {0, 0.4}, {4, 0.8}, {4, 0.6}};
    auto v = ramp (q, host, 8);
    // Of two points at offset 0 the later, 0.4, wins; likewise 0.6 at offset 4, so frame 2 is 0.4
    // + (0.6 − 0.4) × 2/4 = 0.5, and frame 5 holds.
    EXPECT_EQ (v[0], 0.4);
    EXPECT_DOUBLE_EQ (v[2], 0.5);
    EXPECT_EQ (v[4], 0.6);
    EXPECT_EQ (v[5], -1.0);
}

TEST (VSTParamUpdateQueue, GranularityChoosesTheDueOffsets)
{
    struct Case { uint32 granularity; std::vector<int32> due; };
    // With granularity 4, values are due every fourth frame plus the final point at 15; with 0,
    // only at the two points.
    const Case cases[] = {{4, {0, 4, 8, 12, 15}}, {0, {0, 15}}};
    for (const Case& c : cases)
    {
        uint32 granularity = c.granularity;
        VSTParamUpdateQueue q;
        q.setup (0.0, 1.0, &granularity, 0.5);
        FakeValueQueue host;
        host.points = {{0, 0.0}, {15, 1.0}};
        auto v = ramp (q, host, 16);
        std::vector<int32> due;
        for (int32 i = 0; i < 16; ++i)
            if (v[static_cast<size_t> (i)] >= 0.0)
                due.push_back (i);
        EXPECT_EQ (due, c.due) << c.granularity;
    }
}

} // namespace
