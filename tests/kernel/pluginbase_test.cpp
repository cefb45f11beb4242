/*
 * Tests the plug-in base class through TestPlugin, a subclass that records every hook call and
 * drives the smoothing, bound-variable and meter passes at the points a core would. The frame loop
 * tests check that processBuffer calls beginBuffer, then processFrame once per frame, then
 * endBuffer, and that it advances the transport. Block builds the buffers and BufferContext of one
 * block, and CountingQueue stands in for a host update queue that always yields one value. Further
 * tests cover smoothing coefficients and their sample-rate changes, meter read-back, the parameter
 * registry, presets and the channel-format code tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "pluginbase.h"

namespace {

// A small plug-in: copies input channel k times (k + 1) to output channel k and
// drives the kernel's smoothing and bound-variable passes like a real core.
class TestPlugin : public PluginBase {
public:
    // Records the frame, then runs the smoothing pass once per frame before touching samples, and
    // writes each channel present on both sides scaled by its index plus one. With
    // writeSecondOnlyAtFirstFrame, channel 1 is written at frame 0 only, which lets a test see
    // what the loop leaves in an output slot nobody writes.
    bool processFrame(FrameContext& f) override {
        ++frameCalls;
        frameIndexes.push_back(f.frameIndex);
        lastInputCount = f.inputChannelCount;
        updateSmoothedParameters();
        const uint32_t n = std::min(f.inputChannelCount, f.outputChannelCount);
        for (uint32_t k = 0; k < n; ++k) {
            if (k == 1 && writeSecondOnlyAtFirstFrame && f.frameIndex > 0)
                continue;
            f.outputFrame[k] = f.inputFrame[k] * static_cast<float>(k + 1);
        }
        return true;
    }
    // Stores the value and reports it through onParameterUpdated, so every store reaches the
    // updates log.
    bool setParameterActual(uint32_t id, double actual, UpdateFlags& flags) override {
        setParameterValue(id, actual);
        return onParameterUpdated(id, actual, flags);
    }
    bool setParameterNormalized(uint32_t id, double normalized, UpdateFlags& flags) override {
        return onParameterUpdated(id, setParameterNormalizedById(id, normalized, flags.useTaper), flags);
    }
    // Logs the id with its flags, so tests can check which pass reported a change and with which
    // flags; the return value is always false.
    bool onParameterUpdated(uint32_t id, double, UpdateFlags& flags) override {
        updates.push_back({id, flags});
        return false;
    }
    // beginBuffer runs the block-start sync of bound variables, and endBuffer copies meter
    // variables back into their parameters; both count their calls.
    bool beginBuffer(BufferContext&) override {
        ++beginCalls;
        writeAllBoundVariables();
        return true;
    }
    bool endBuffer(BufferContext&) override {
        ++endCalls;
        readOutputParameters();
        return true;
    }

    struct Update {
        uint32_t id;
        UpdateFlags flags;
    };
    int frameCalls = 0;
    int beginCalls = 0;
    int endCalls = 0;
    uint32_t lastInputCount = 0;
    bool writeSecondOnlyAtFirstFrame = false;
    std::vector<uint32_t> frameIndexes;
    std::vector<Update> updates;
};

// A heap-allocated linear parameter with 20 ms smoothing, ready for registerParameter, which
// computes its coefficients at the rate given.
PluginParameter* smoothedParameter(int32_t id, double min = 0.0, double max = 100.0, double def = 0.0)
{
    auto* p = new PluginParameter(id, "S", "dB", ValueKind::Double, min, max, def, Taper::Linear, 2);
    p->smoothingOn = true;
    p->smoothingTimeMs = 20.0;
    return p;
}

// Owns the channel buffers of one block.
struct Block {
    // Input sample i of channel c is c * 100 + i + 1, so every sample is distinct and nonzero and
    // an output can be traced to its channel and frame. Outputs start at -9 so an unwritten sample
    // stands out, and an empty pointer list becomes a null buffer array.
    Block(uint32_t inputs, uint32_t outputs, uint32_t frames)
        : in(inputs, std::vector<float>(frames)), out(outputs, std::vector<float>(frames, -9.0f)) {
        for (uint32_t c = 0; c < inputs; ++c) {
            for (uint32_t i = 0; i < frames; ++i)
                in[c][i] = static_cast<float>(c * 100 + i + 1);
            inPtr.push_back(in[c].data());
        }
        for (auto& o : out)
            outPtr.push_back(o.data());
        ctx.inputBuffers = inPtr.empty() ? nullptr : inPtr.data();
        ctx.outputBuffers = outPtr.empty() ? nullptr : outPtr.data();
        ctx.inputChannelCount = inputs;
        ctx.outputChannelCount = outputs;
        ctx.frameCount = frames;
        ctx.transport = &transport;
    }
    std::vector<std::vector<float>> in, out;
    std::vector<float*> inPtr, outPtr;
    HostTransport transport;
    BufferContext ctx;
};

// advance counts its calls and always yields `next` as a normalized value; valueAt reports no
// value.
class CountingQueue : public IParameterUpdateQueue {
public:
    uint32_t hostParameterId() override { return 0; }
    bool valueAt(int32_t, double, double&) override { return false; }
    bool advance(double& v) override {
        ++calls;
        v = next;
        return true;
    }
    int calls = 0;
    double next = 0.5;
};

} // namespace

// Five frames from sample 1000 move the position to 1005 and the time to 5 / 48000 seconds.
// Channel 0 passes unchanged and channel 1 is doubled.
TEST(FrameLoop, CopiesFramesAndAdvancesTransport)
{
    TestPlugin plugin;
    Block block(2, 2, 5);
    block.transport.samplePosition = 1000;
    plugin.sampleRate = 48000.0;
    EXPECT_TRUE(plugin.processBuffer(block.ctx));
    EXPECT_EQ(plugin.beginCalls, 1);
    EXPECT_EQ(plugin.endCalls, 1);
    EXPECT_EQ(plugin.frameIndexes, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(block.out[0][i], block.in[0][i]);
        EXPECT_EQ(block.out[1][i], 2.0f * block.in[1][i]);
    }
    EXPECT_EQ(block.transport.samplePosition, 1005u);
    EXPECT_NEAR(block.transport.timeSeconds, 5.0 / 48000.0, 1e-15);
}

// A block of zero frames still calls both buffer hooks, but no frame hook, and leaves the
// transport where it was.
TEST(FrameLoop, ZeroFramesStillCallsTheBufferHooks)
{
    TestPlugin plugin;
    Block block(1, 1, 0);
    EXPECT_TRUE(plugin.processBuffer(block.ctx));
    EXPECT_EQ(plugin.beginCalls, 1);
    EXPECT_EQ(plugin.endCalls, 1);
    EXPECT_EQ(plugin.frameCalls, 0);
    EXPECT_EQ(block.transport.samplePosition, 0u);
    EXPECT_EQ(block.transport.timeSeconds, 0.0);
}

// With the loop disabled, processBuffer returns false after clearing the frame arrays. It calls no
// hook, leaves the outputs at -9 and does not move the transport.
TEST(FrameLoop, DisabledLoopClearsFramesAndTouchesNothingElse)
{
    TestPlugin plugin;
    plugin.frameLoopEnabled = false;
    plugin.inputFrameData[0] = 5.0f;
    plugin.outputFrameData[3] = 5.0f;
    Block block(1, 1, 4);
    EXPECT_FALSE(plugin.processBuffer(block.ctx));
    EXPECT_EQ(plugin.inputFrameData[0], 0.0f);
    EXPECT_EQ(plugin.outputFrameData[3], 0.0f);
    EXPECT_EQ(plugin.beginCalls, 0);
    EXPECT_EQ(plugin.frameCalls, 0);
    EXPECT_EQ(block.out[0], std::vector<float>(4, -9.0f));
    EXPECT_EQ(block.transport.samplePosition, 0u);
}

// Channel 1 is written only at frame 0, yet frames 1 and 2 repeat that sample, because the frame
// array is not cleared between frames of a block.
TEST(FrameLoop, UnwrittenOutputCarriesItsLastSampleWithinTheBlock)
{
    TestPlugin plugin;
    plugin.writeSecondOnlyAtFirstFrame = true;
    Block block(2, 2, 3);
    plugin.processBuffer(block.ctx);
    EXPECT_EQ(block.out[1], std::vector<float>(3, 2.0f * block.in[1][0]));

    // The next block starts from cleared frame arrays.
    Block silent(2, 2, 2);
    // The next block has one input channel, so processFrame writes only channel 0. Output 1 then
    // comes out 0, showing the frame arrays were cleared at the block start, and the null pointer
    // shows input 1 is never read.
    silent.inPtr[1] = nullptr; // never read: the block has one channel less
    silent.ctx.inputChannelCount = 1;
    plugin.processBuffer(silent.ctx);
    EXPECT_EQ(silent.out[1], std::vector<float>(2, 0.0f));
}

// 200 channels are cut to kMaxChannelsPerBus: channel 127 is written, scaled by 128, while channel
// 128 keeps its -9.
TEST(FrameLoop, ChannelCountsAreBoundedAndAbsentBusesSkipped)
{
    TestPlugin plugin;
    Block wide(200, 200, 2);
    plugin.processBuffer(wide.ctx);
    EXPECT_EQ(plugin.lastInputCount, kMaxChannelsPerBus);
    EXPECT_EQ(wide.out[127][1], 128.0f * wide.in[127][1]);
    EXPECT_EQ(wide.out[128][1], -9.0f);

    Block absent(0, 1, 2);
    // A null input buffer array counts as no input channels, whatever inputChannelCount says.
    absent.ctx.inputChannelCount = 2; // a count without buffers counts as no channels
    EXPECT_TRUE(plugin.processBuffer(absent.ctx));
    EXPECT_EQ(plugin.lastInputCount, 0u);
}

// registerParameter computes the one-pole coefficients at the rate it is given, and B1 + A0 comes
// to 1 in the last place. resetProcessing recomputes them at the new rate and stores the rate and
// bit depth.
TEST(Smoothing, CoefficientsFollowTheSampleRate)
{
    TestPlugin plugin;
    PluginParameter* p = smoothedParameter(0);
    plugin.registerParameter(p, 44100.0);
    EXPECT_EQ(p->smootherB1, 0.9929015212007221);
    EXPECT_EQ(p->smootherA0, 0.007098478799277941);
    EXPECT_EQ(p->smootherRate, 44100.0);

    ResetSettings r{48000.0, 32};
    EXPECT_TRUE(plugin.resetProcessing(r));
    EXPECT_EQ(p->smootherB1, 0.9934763870659812);
    EXPECT_EQ(plugin.sampleRate, 48000.0);
    EXPECT_EQ(plugin.sampleBits, 32u);
}

// A zero, negative, NaN or infinite rate makes resetProcessing return false and leaves the rate
// and coefficients from the last good reset.
TEST(Smoothing, RefusesUnusableSampleRates)
{
    TestPlugin plugin;
    PluginParameter* p = smoothedParameter(0);
    plugin.registerParameter(p, 44100.0);
    ResetSettings good{48000.0, 16};
    plugin.resetProcessing(good);
    for (double rate : {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()}) {
        ResetSettings bad{rate, 16};
        EXPECT_FALSE(plugin.resetProcessing(bad)) << rate;
        EXPECT_EQ(plugin.sampleRate, 48000.0);
        EXPECT_EQ(p->smootherB1, 0.9934763870659812);
    }
}

// setParameterValue only sets the target; the first smoothing step gives 10 * A0 + 0 * B1. The
// bound double receives that step narrowed to float, and the update is reported as coming from
// smoothing with the variable written.
TEST(Smoothing, StepsTowardTheTargetAndStopsWhenConverged)
{
    TestPlugin plugin;
    PluginParameter* p = smoothedParameter(3);
    double bound = -1.0;
    p->bindVariable(&bound, BindingType::Double);
    plugin.registerParameter(p, 44100.0);
    plugin.buildParameterArrays();

    plugin.setParameterValue(3, 10.0);
    EXPECT_EQ(p->getValue(), 0.0f); // nothing moves before the next frame
    plugin.updateSmoothedParameters();
    const double z1 = 10.0 * p->smootherA0 + 0.0 * p->smootherB1;
    EXPECT_EQ(p->getValue(), static_cast<float>(z1));
    EXPECT_EQ(bound, static_cast<double>(static_cast<float>(z1)));
    ASSERT_EQ(plugin.updates.size(), 1u);
    EXPECT_TRUE(plugin.updates[0].flags.fromSmoothing);
    EXPECT_TRUE(plugin.updates[0].flags.variableWritten);

    // Run until a frame produces no update; from then on nothing is reported.
    int frames = 0;
    size_t before = 0;
    // Steps until a pass reports nothing. The 200000 cap turns a smoother that never settles into
    // a failure instead of a hang.
    do {
        before = plugin.updates.size();
        plugin.updateSmoothedParameters();
    } while (plugin.updates.size() != before && ++frames < 200000);
    ASSERT_LT(frames, 200000);
    EXPECT_NEAR(p->getValue(), 10.0f, 1e-5);
    const float settled = p->getValue();
    for (int i = 0; i < 50; ++i)
        plugin.updateSmoothedParameters();
    EXPECT_EQ(plugin.updates.size(), before);
    EXPECT_EQ(p->getValue(), settled);
}

// A rate change keeps the smoother's state, and the next step applies the new coefficients to it,
// so the glide continues from where it was at another speed.
TEST(Smoothing, RateChangeKeepsStateAndChangesSpeed)
{
    TestPlugin plugin;
    PluginParameter* p = smoothedParameter(0);
    plugin.registerParameter(p, 44100.0);
    plugin.buildParameterArrays();
    plugin.setParameterValue(0, 50.0);
    for (int i = 0; i < 100; ++i)
        plugin.updateSmoothedParameters();
    const double state = p->smootherState;
    ResetSettings r{96000.0, 16};
    plugin.resetProcessing(r);
    EXPECT_EQ(p->smootherState, state);
    plugin.updateSmoothedParameters();
    EXPECT_EQ(p->smootherState, 50.0 * p->smootherA0 + state * p->smootherB1);
    EXPECT_EQ(p->smootherRate, 96000.0);
}

// A parameter without smoothing is not touched by the smoothing pass. Its bound variable changes
// only when writeAllBoundVariables runs, which reports it with bufferStartSync; an unbound
// parameter is not reported at all.
TEST(Smoothing, UnsmoothedParametersOnlyGetTheirVariableAtBlockStart)
{
    TestPlugin plugin;
    auto* p = new PluginParameter(1, "Plain", "", ValueKind::Double, 0.0, 10.0, 2.0);
    double bound = 0.0;
    p->bindVariable(&bound, BindingType::Double);
    plugin.registerParameter(p, 44100.0);
    plugin.registerParameter(new PluginParameter(2, "Unbound", "", ValueKind::Double, 0.0, 1.0, 0.0), 44100.0);
    plugin.buildParameterArrays();

    plugin.setParameterValue(1, 7.0);
    plugin.updateSmoothedParameters();
    EXPECT_TRUE(plugin.updates.empty());
    EXPECT_EQ(bound, 2.0);

    plugin.writeAllBoundVariables();
    EXPECT_EQ(bound, 7.0);
    ASSERT_EQ(plugin.updates.size(), 1u); // the unbound parameter is not reported
    EXPECT_EQ(plugin.updates[0].id, 1u);
    EXPECT_TRUE(plugin.updates[0].flags.bufferStartSync);
    EXPECT_TRUE(plugin.updates[0].flags.variableWritten);
}

// The update queue is consulted only while sampleAccurateAutomation is on. Its 0.25 maps linearly
// to 25 although the taper is Log, and variableWritten stays false since nothing is bound.
TEST(Smoothing, SampleAccurateValuesOnlyWhenEnabledAndMappedLinearly)
{
    TestPlugin plugin;
    auto* p = new PluginParameter(0, "Log", "", ValueKind::Double, 0.0, 100.0, 0.0, Taper::Log, 2);
    p->smoothingOn = true;
    CountingQueue queue;
    p->updateQueue = &queue;
    plugin.registerParameter(p, 44100.0);
    plugin.buildParameterArrays();

    plugin.updateSmoothedParameters();
    EXPECT_EQ(queue.calls, 0);

    plugin.apiIds.sampleAccurateAutomation = true;
    queue.next = 0.25;
    plugin.updateSmoothedParameters();
    EXPECT_EQ(queue.calls, 1);
    EXPECT_EQ(p->getValue(), 25.0f);
    ASSERT_EQ(plugin.updates.size(), 1u);
    EXPECT_TRUE(plugin.updates[0].flags.fromUpdateQueue);
    EXPECT_FALSE(plugin.updates[0].flags.variableWritten);
}

// readOutputParameters returns false when no meter is registered. A bound meter takes its
// variable's value, and an unbound meter keeps its own.
TEST(MeterReadBack, CopiesBoundMetersIntoTheirParameters)
{
    TestPlugin plugin;
    EXPECT_FALSE(plugin.readOutputParameters()); // no meters at all

    auto* bound = new PluginParameter(7, "VU", 10.0, 200.0, MeterMode::Rms, true);
    float level = 0.0f;
    bound->bindVariable(&level, BindingType::Float);
    auto* unbound = new PluginParameter(8, "VU2", 10.0, 200.0, MeterMode::Rms, true);
    unbound->setValueDirect(0.3f);
    plugin.registerParameter(bound, 44100.0);
    plugin.registerParameter(unbound, 44100.0);
    plugin.buildParameterArrays();

    level = -0.625f;
    EXPECT_TRUE(plugin.readOutputParameters());
    EXPECT_EQ(bound->getValue(), -0.625f);
    EXPECT_EQ(unbound->getValue(), 0.3f);

    // Meters without any bound variable still count as a meter list.
    TestPlugin unboundOnly;
    auto* lone = new PluginParameter(7, "VU", 10.0, 200.0, MeterMode::Rms, true);
    lone->setValueDirect(0.75f);
    unboundOnly.registerParameter(lone, 44100.0);
    unboundOnly.buildParameterArrays();
    EXPECT_TRUE(unboundOnly.readOutputParameters());
    EXPECT_EQ(lone->getValue(), 0.75f);
}

// Two parameters with the same id both register, at indexes 0 and 1, and parameterById finds the
// first. The counts show two smoothable parameters and two meters out of five.
TEST(Registry, LookupListsAndClones)
{
    TestPlugin plugin;
    PluginParameter* first = smoothedParameter(5);
    PluginParameter* second = smoothedParameter(5);
    EXPECT_EQ(plugin.registerParameter(first, 44100.0), 0u);
    EXPECT_EQ(plugin.registerParameter(second, 44100.0), 1u);
    plugin.registerParameter(new PluginParameter(7, "VU IN", 10.0, 200.0, MeterMode::Rms, true), 44100.0);
    plugin.registerParameter(new PluginParameter(11, "List", "A,B", "A"), 44100.0);
    plugin.registerParameter(new PluginParameter(8, "VU OUT", 10.0, 200.0, MeterMode::Rms, true), 44100.0);
    plugin.buildParameterArrays();

    EXPECT_EQ(plugin.parameterById(5), first);
    EXPECT_EQ(plugin.parameterById(99), nullptr);
    EXPECT_EQ(plugin.parameterList.size(), 5u);
    EXPECT_EQ(plugin.allParameterCount, 5u);
    EXPECT_EQ(plugin.smoothableParameterCount, 2u);
    EXPECT_EQ(plugin.outputParameterCount, 2u);

    // nextParameterOfKind resumes from position and returns the next parameter of that kind. Once
    // none is left it returns null and sets position to 0xFFFFFFFF.
    uint32_t position = 0;
    EXPECT_EQ(plugin.nextParameterOfKind(position, ValueKind::Meter)->controlName, "VU IN");
    EXPECT_EQ(plugin.nextParameterOfKind(position, ValueKind::Meter)->controlName, "VU OUT");
    EXPECT_EQ(plugin.nextParameterOfKind(position, ValueKind::Meter), nullptr);
    EXPECT_EQ(position, 0xFFFFFFFFu);

    // Through the base, a smoothed parameter's new value goes to its target. Setting, normalizing
    // or tagging an unknown id changes nothing and returns 0.
    plugin.setParameterValue(5, 42.0);
    EXPECT_EQ(first->getValue(), 0.0f);
    EXPECT_EQ(first->getTargetValue(), 42.0f);
    plugin.setParameterValue(99, 1.0); // no parameter: nothing happens
    EXPECT_EQ(plugin.setParameterNormalizedById(99, 0.5, true), 0.0);
    ExtraAttribute attribute{1, 6};
    EXPECT_EQ(plugin.setParameterExtraAttribute(99, attribute), 0u);
    EXPECT_EQ(plugin.setParameterExtraAttribute(5, attribute), 1u);

    // cloneParameters(true) gives copies with smoothing off and leaves the originals as they were.
    // The caller deletes both the copies and the vector.
    std::unique_ptr<std::vector<PluginParameter*>> copies(plugin.cloneParameters(true));
    ASSERT_EQ(copies->size(), 5u);
    EXPECT_EQ((*copies)[0]->controlID, 5);
    EXPECT_FALSE((*copies)[0]->smoothingOn);
    EXPECT_TRUE(first->smoothingOn);
    for (PluginParameter* copy : *copies)
        delete copy;
}

// initPresetParameters fills one entry per registered parameter with its default.
// setPresetParameter finds an entry by id, keeps the sign of -0.0, and returns false for an id it
// lacks. Past the last preset, presetAt gives null and presetNameAt gives "".
TEST(Presets, StoreAndLookUp)
{
    TestPlugin plugin;
    plugin.registerParameter(new PluginParameter(0, "A", "", ValueKind::Double, 0.0, 10.0, 3.0), 44100.0);
    plugin.registerParameter(new PluginParameter(1, "B", "", ValueKind::Double, 0.0, 10.0, 4.0), 44100.0);

    auto* preset = new PresetInfo(0, "First");
    EXPECT_TRUE(plugin.initPresetParameters(preset->presetParameters));
    ASSERT_EQ(preset->presetParameters.size(), 2u);
    EXPECT_EQ(preset->presetParameters[1].value, 4.0);
    EXPECT_TRUE(PluginBase::setPresetParameter(preset->presetParameters, 1, -0.0));
    EXPECT_TRUE(std::signbit(preset->presetParameters[1].value));
    EXPECT_FALSE(PluginBase::setPresetParameter(preset->presetParameters, 9, 1.0));
    EXPECT_EQ(plugin.addPreset(preset), 1u);

    EXPECT_EQ(plugin.presetAt(0), preset);
    EXPECT_EQ(plugin.presetAt(1), nullptr);
    EXPECT_STREQ(plugin.presetNameAt(0), "First");
    EXPECT_STREQ(plugin.presetNameAt(1), "");
}

// addChannelFormatPair returns how many pairs are held; in the stored pairs Stereo reads back as
// code 2.
TEST(ChannelFormats, PairsAndCodeTables)
{
    TestPlugin plugin;
    plugin.addChannelFormatPair({ChannelFormat::Mono, ChannelFormat::Mono});
    plugin.addChannelFormatPair({ChannelFormat::Mono, ChannelFormat::Stereo});
    EXPECT_EQ(plugin.addChannelFormatPair({ChannelFormat::Stereo, ChannelFormat::Stereo}), 3u);
    EXPECT_EQ(plugin.channelFormats[1].outputFormat, 2u);
    // Input and output sides are tested each on its own.
    EXPECT_TRUE(plugin.supportsInputFormat(2));
    // The input side and the output side are each checked against the stored pairs, and a plug-in
    // with no pairs supports no format.
    EXPECT_TRUE(plugin.supportsOutputFormat(1));
    EXPECT_FALSE(plugin.supportsInputFormat(3));
    EXPECT_FALSE(TestPlugin().supportsOutputFormat(2));

    const uint32_t counts[] = {0, 1, 2, 3, 4, 4, 5, 6, 6, 7, 7, 7, 8, 8, 8,
                               9, 9, 10, 10, 11, 12, 0, 12, 13, 13, 14, 24, 0};
    // channelCountOf gives each code's channel count, 0 for codes past the table.
    for (uint32_t code = 0; code < 28; ++code)
        EXPECT_EQ(channelCountOf(code), counts[code]) << code;
    EXPECT_EQ(channelCountOf(0xFFFFFFFFu), 0u);

    const std::pair<uint32_t, uint32_t> fromCount[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 6}, {6, 7}, {7, 9}, {8, 13}, {9, 15},
        {10, 17}, {11, 19}, {12, 22}, {13, 24}, {14, 25}, {15, 0}, {24, 26}, {25, 0},
    };
    // channelFormatFromChannelCount gives one code for each count in the table, and 0 for counts
    // no code has.
    for (const auto& [channels, code] : fromCount)
        EXPECT_EQ(channelFormatFromChannelCount(channels), code) << channels;
}
