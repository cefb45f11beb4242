/*
 * Tests PluginCore: its parameter table, descriptor and preset table after construction, the
 * mapping between preset list entries and presets, the values an editor edit posts to the host,
 * and how resets and audio processing behave. Recording fakes stand in for the host connector and
 * the MIDI queue. They keep every posted request and every frame offset at which delivery is asked
 * for, so the tests can inspect them afterwards. FrameRig and BlockRunner wire buffers into a
 * FrameContext or BufferContext so a test can call processFrame or processBuffer directly. The
 * processing tests start from resetCore, which builds a core and resets it at a given rate.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "plugincore.h"

namespace {

// Used to check that resetProcessing refuses a NaN rate and that a NaN preset-list value posts
// nothing.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sends nothing anywhere: it keeps every request the core posts, in order, so a test can count and
// inspect them afterwards.
class RecordingHostConnector : public IPluginHostConnector {
public:
    // push_back stores a copy, so changes the core makes to its request object after posting do
    // not alter the recorded request.
    void postToHost(HostRequest& request) override { requests.push_back(request); }
    std::vector<HostRequest> requests;
};

// Reports no pending events and records each offset at which delivery is requested. This lets the
// tests check that processing asks once per frame, at that frame's index.
class RecordingMidiQueue : public IMidiEventQueue {
public:
    uint32_t countEvents() override { return 0; }
    bool deliverEventsAt(uint32_t offset) override {
        offsets.push_back(offset);
        return true;
    }
    std::vector<uint32_t> offsets;
};

// One frame's worth of buffers for calling processFrame directly.
struct FrameRig {
    // The context points at this rig's own arrays and queue. The rig must outlive every use of
    // `frame`, and a copied rig's frame would still point at the original's arrays.
    FrameRig(uint32_t inputFormat, uint32_t outputFormat) {
        frame.inputFrame = in;
        frame.outputFrame = out;
        frame.auxInputFrame = auxIn;
        frame.auxOutputFrame = auxOut;
        frame.inputChannelCount = channelCountOf(inputFormat);
        frame.outputChannelCount = channelCountOf(outputFormat);
        frame.mainFormats = {inputFormat, outputFormat};
        frame.midiQueue = &midi;
    }
    // Zero-initialised, so unused channels read as silence and an output the core never writes
    // stays 0.0f. The unsupported-layout check relies on this.
    float in[kMaxChannelsPerBus] = {};
    float out[kMaxChannelsPerBus] = {};
    float auxIn[kMaxChannelsPerBus] = {};
    float auxOut[kMaxChannelsPerBus] = {};
    RecordingMidiQueue midi;
    FrameContext frame;
};

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in void functions. A
// failed reset is reported, and the core is still returned.
std::unique_ptr<PluginCore> resetCore(double rate)
{
    auto core = std::make_unique<PluginCore>();
    ResetSettings r{rate, 32};
    EXPECT_TRUE(core->resetProcessing(r));
    return core;
}

// Runs one block through processBuffer; the output has as many channels as the
// output format, every input channel holds `inputs[c]`.
struct BlockRunner {
    // Each channel is a zeroed vector of `frames` floats. The pointer tables are filled only after
    // every vector has its size, and ctx points into this runner's members. Resizing a channel or
    // copying the runner would therefore leave dangling pointers. Tests reuse a runner across
    // blocks by rewriting `in` in place.
    BlockRunner(uint32_t inputFormat, uint32_t outputFormat, uint32_t frames)
        : in(channelCountOf(inputFormat), std::vector<float>(frames)),
          out(channelCountOf(outputFormat), std::vector<float>(frames)) {
        for (auto& c : in)
            inPtr.push_back(c.data());
        for (auto& c : out)
            outPtr.push_back(c.data());
        ctx.inputBuffers = inPtr.data();
        ctx.outputBuffers = outPtr.data();
        ctx.inputChannelCount = static_cast<uint32_t>(in.size());
        ctx.outputChannelCount = static_cast<uint32_t>(out.size());
        ctx.frameCount = frames;
        ctx.mainFormats = {inputFormat, outputFormat};
        ctx.transport = &transport;
        ctx.midiQueue = &midi;
    }
    // One call processes ctx.frameCount frames. The meters test shows the transport's
    // samplePosition ending at the block length after one run.
    bool run(PluginCore& core) { return core.processBuffer(ctx); }
    std::vector<std::vector<float>> in, out;
    std::vector<float*> inPtr, outPtr;
    HostTransport transport;
    RecordingMidiQueue midi;
    BufferContext ctx;
};

// Compares exact bit patterns, so 0.0 and -0.0 count as different. The preset check needs this for
// the -0.0 entries of control 11.
uint64_t bits(double v)
{
    return std::bit_cast<uint64_t>(v);
}

} // namespace

// The ids run 0..8 and then 11, so the last entry's list index (9) differs from its id. Each
// parameter must be found again through parameterById, start at its default and carry exactly one
// extra attribute, under key 6.
TEST(PluginCoreConstruction, ParametersInListOrderWithTheirSettings)
{
    PluginCore core;
    struct Expected {
        uint32_t id;
        const char* name;
        const char* units;
        ValueKind kind;
        double min, max, def;
        bool smoothed;
        uint64_t attribute;
    };
    const Expected expected[] = {
        {0, "Input", "dB", ValueKind::Double, -60.0, 12.0, 0.0, true, 0x80000000u},
        {1, "Drive", "", ValueKind::Double, 0.0, 3.0, 1.0, true, 0x80000000u},
        {2, "Low", "Hz", ValueKind::Double, 20.0, 2000.0, 500.0, true, 0x80000000u},
        {3, "Low Gain", "dB", ValueKind::Double, -20.0, 20.0, 0.0, true, 0x80000000u},
        {4, "High", "Hz", ValueKind::Double, 1000.0, 5000.0, 2000.0, true, 0x80000000u},
        {5, "High Gain", "dB", ValueKind::Double, -20.0, 20.0, 0.0, true, 0x80000000u},
        {6, "Output", "dB", ValueKind::Double, -60.0, 12.0, 0.0, true, 0x80000000u},
        {7, "VU IN", "Units", ValueKind::Meter, 0.0, 1.0, 0.0, false, 0x08000000u},
        {8, "VU OUT", "Units", ValueKind::Meter, 0.0, 1.0, 0.0, false, 0x08000000u},
        {11, "Presets", "Units", ValueKind::StringList, 0.0, 10.0, 0.0, false, 0x30000000u},
    };
    // ASSERT stops the test here so the loop below never indexes past a shorter list.
    ASSERT_EQ(core.parameterList.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        const Expected& e = expected[i];
        const PluginParameter* p = core.parameterList[i];
        EXPECT_EQ(static_cast<uint32_t>(p->controlID), e.id);
        EXPECT_EQ(core.parameterById(e.id), p);
        EXPECT_EQ(p->controlName, e.name);
        EXPECT_EQ(p->units, e.units);
        EXPECT_EQ(p->valueKind, e.kind);
        EXPECT_EQ(p->minValue, e.min);
        EXPECT_EQ(p->maxValue, e.max);
        EXPECT_EQ(p->defaultValue, e.def);
        // getValue returns float, so the double default is narrowed before comparing; none of
        // these defaults loses precision.
        EXPECT_EQ(p->getValue(), static_cast<float>(e.def));
        EXPECT_EQ(p->smoothingOn, e.smoothed) << e.name;
        if (e.smoothed) {
            EXPECT_EQ(p->smoothingTimeMs, 20.0);
        }
        ASSERT_EQ(p->extraAttributes.size(), 1u);
        ASSERT_NE(p->extraAttribute(6), nullptr);
        EXPECT_EQ(p->extraAttribute(6)->value, e.attribute);
        EXPECT_TRUE(p->hasBoundVariable());
    }
    // The seven smoothed controls are ids 0..6, and the two meters count as outputs. The preset
    // list counts as neither.
    EXPECT_EQ(core.smoothableParameterCount, 7u);
    EXPECT_EQ(core.outputParameterCount, 2u);

    const PluginParameter* list = core.parameterById(controlID::loadPreset);
    EXPECT_EQ(list->stringList.size(), 11u);
    EXPECT_TRUE(list->presetFlag);
    // Works on a copy so setting its value leaves the core's own preset-list parameter at 0.
    PluginParameter copy(*list);
    // A value of 6.0 selects string-list entry 6, whose text is checked on the next line.
    copy.setValueDirect(6.0f);
    EXPECT_EQ(copy.valueText(), "KICK");

    // Bound variables hold the defaults.
    EXPECT_EQ(core.inputLevel_dB, 0.0);
    EXPECT_EQ(core.saturation, 1.0);
    EXPECT_EQ(core.lowShelf_fc, 500.0);
    EXPECT_EQ(core.lowShelfBoostCut_dB, 0.0);
    EXPECT_EQ(core.highShelf_fc, 2000.0);
    EXPECT_EQ(core.highShelfBoostCut_dB, 0.0);
    EXPECT_EQ(core.outputLevel_dB, 0.0);
    EXPECT_EQ(core.loadPreset, 0);
    EXPECT_EQ(core.leftVUMeterIn, 0.0f);
    EXPECT_EQ(core.leftVUMeterOut, 0.0f);

    // A second build is refused and adds nothing, so the list keeps its 10 entries.
    EXPECT_FALSE(core.buildParameters()); // only once
    EXPECT_EQ(core.parameterList.size(), 10u);
}

// Checks the descriptor fields, and that each static query returns the same value the descriptor
// stores, so code may use either one.
TEST(PluginCoreConstruction, DescriptorFormatsAndIdentity)
{
    PluginCore core;
    EXPECT_EQ(core.longName, "TRVK");
    EXPECT_EQ(core.shortName, "TRVK");
    EXPECT_EQ(core.developerName, "Corimant");
    EXPECT_TRUE(core.endlessTail);
    EXPECT_TRUE(core.frameLoopEnabled);
    EXPECT_TRUE(core.hasOwnEditor);
    EXPECT_FALSE(core.sideChainInput);
    EXPECT_EQ(core.latencySamples, 0u);
    EXPECT_EQ(core.apiIds.aaxEffectKey, "aaxDeveloper.TRVK");
    EXPECT_EQ(core.apiIds.aaxCategory, 1u);
    EXPECT_EQ(core.apiIds.vst3BundleText, "developer.vst3.tarvik.bundleID");
    EXPECT_FALSE(core.apiIds.sampleAccurateAutomation);

    // ASSERT keeps the loop below inside the three main format pairs; only the second aux pair is
    // checked.
    ASSERT_EQ(core.channelFormatCount, 3u);
    const ChannelFormatPair main[] = {{1, 1}, {1, 2}, {2, 2}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(core.channelFormats[i].inputFormat, main[i].inputFormat);
        EXPECT_EQ(core.channelFormats[i].outputFormat, main[i].outputFormat);
    }
    ASSERT_EQ(core.auxChannelFormatCount, 2u);
    EXPECT_EQ(core.auxChannelFormats[1].inputFormat, 2u);
    EXPECT_EQ(core.auxChannelFormats[1].outputFormat, 0u);

    // The identifying values: fixed forever, and the static queries agree with the descriptor.
    EXPECT_EQ(PluginCore::queryFourCharCode(), 0x5472566Bu); // 'TrVk'
    EXPECT_EQ(core.apiIds.pluginCode, PluginCore::queryFourCharCode());
    EXPECT_EQ(core.apiIds.aaxVendorCode, 0x54764B76u);  // 'TvKv'
    EXPECT_EQ(core.apiIds.aaxProductCode, 0x54764B70u); // 'TvKp'
    EXPECT_STREQ(PluginCore::queryClassIdText(), "{1DDB191D-AF5B-485C-9CA6-D043DE547011}");
    EXPECT_EQ(core.apiIds.classIdText, PluginCore::queryClassIdText());
    EXPECT_STREQ(PluginCore::queryDeveloperEmail(), "tarvik@example.com");
    EXPECT_STREQ(PluginCore::queryDeveloperUrl(), "https://www.example.com/tarvik");
    EXPECT_STREQ(PluginCore::queryViewFactoryName(), "AUCocoaViewFactory_DB1CC12890ED4A89BD36CC3372DF4CE7");
    EXPECT_STREQ(PluginCore::queryLongName(), "Tarvik");
    EXPECT_STREQ(PluginCore::queryPluginName(), "TRVK");
    EXPECT_STREQ(PluginCore::queryShortName(), "TRVK");
    EXPECT_STREQ(PluginCore::queryDeveloperName(), "Corimant");
    EXPECT_EQ(PluginCore::queryPluginKind(), 0u);
}

// Each row lists controls 0..6 and then control 11. The meters (7 and 8) are stored in every
// preset and are expected to be 0.0.
TEST(PluginCorePresets, TableIsBitExact)
{
    struct Row {
        const char* name;
        double v[8]; // controls 0..6 and 11
    };
    const Row rows[] = {
        {"Factory Preset", {0.0, 1.0, 500.0, 0.0, 2000.0, 0.0, 0.0, -0.0}},
        {"OH", {-2.0, 1.47, 20.0, -1.75, 2000.0, 1.74, -2.0, -0.0}},
        {"BASS_AMP", {-23.510002, 1.9, 752.059998, 4.83, 1000.0, 13.09, 0.0, -0.0}},
        {"BASS_DI", {-19.049999, 2.1, 767.02002, 3.4, 1956.089966, 9.67, -3.0, -0.0}},
        {"DRUM_BUSS", {-41.41, 4.37, 1201.119995, 0.130001, 2000.0, 4.93, -5.0, -0.0}},
        {"EL_GUITAR", {-12.23, 1.55, 1201.119995, 2.950001, 1670.849976, 4.27, -3.0, -0.0}},
        {"FEMALE_VOX", {-15.299999, 1.95, 500.0, 1.370001, 2000.0, 6.01, -3.0, 1.0}},
        {"KICK_IN", {-11.98, 1.83, 360.540009, 2.309999, 3469.449951, 1.09, -2.0, 1.0}},
        {"MALE_VOX", {-15.299999, 1.84, 500.0, -1.52, 2471.639893, 7.34, -3.0, 1.0}},
        {"SNARE_BOTTOM", {-20.0, 2.39, 2000.0, 19.41, 3816.560059, 5.709999, -3.0, 1.0}},
        {"SNARE_TOP", {-20.0, 1.79, 1326.339966, 8.169998, 2242.179932, 7.57, -1.700005, 1.0}},
    };
    // Table order is list order: ids 9 and 10 do not exist, so position 9 holds control 11.
    const uint32_t ids[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11};

    PluginCore core;
    ASSERT_EQ(core.presetCount(), 11u);
    // An index equal to the count is out of range and yields null.
    EXPECT_EQ(core.presetAt(11), nullptr);
    EXPECT_STREQ(core.presetNameAt(4), "DRUM_BUSS");
    for (uint32_t p = 0; p < 11; ++p) {
        const PresetInfo* preset = core.presetAt(p);
        EXPECT_EQ(preset->index, p);
        EXPECT_EQ(preset->name, rows[p].name);
        ASSERT_EQ(preset->presetParameters.size(), 10u);
        for (size_t i = 0; i < 10; ++i) {
            const PresetValue& v = preset->presetParameters[i];
            EXPECT_EQ(v.controlID, ids[i]);
            // Maps row columns onto the ten stored entries: positions 0..6 use columns 0..6,
            // positions 7 and 8 (the meters) expect 0.0, and position 9 uses column 7. For
            // example, FEMALE_VOX expects 1.0 for control 11.
            const double expected = i < 7 ? rows[p].v[i] : (i == 9 ? rows[p].v[7] : 0.0);
            EXPECT_EQ(bits(v.value), bits(expected)) << rows[p].name << " control " << ids[i];
        }
    }
    EXPECT_EQ(core.presetAt(4)->presetParameters[1].value, 4.37); // above the Drive maximum, kept
}

// List order differs from table order. Entry 0 is table index 0, entries 1..9 are table indices
// 2..10, and entry 10 is table index 1 ("OH"). So entry 3 maps to index 4, "DRUM_BUSS". Both
// directions must round-trip, and 11 is out of range both ways.
TEST(PluginCorePresets, ListEntriesLoadThePresetOfTheSameName)
{
    const char* expected[11] = {"Factory Preset", "BASS_AMP", "BASS_DI", "DRUM_BUSS",    "EL_GUITAR", "FEMALE_VOX",
                                "KICK_IN",        "MALE_VOX", "SNARE_BOTTOM", "SNARE_TOP", "OH"};
    PluginCore core;
    const PluginParameter* list = core.parameterById(controlID::loadPreset);
    for (uint32_t entry = 0; entry < PluginCore::presetListEntryCount; ++entry) {
        const uint32_t preset = PluginCore::presetIndexForListEntry(entry);
        // On failure the message shows the list's own text for the entry, which may differ from
        // the preset name, as "BASS AMP" does from "BASS_AMP".
        EXPECT_STREQ(core.presetNameAt(preset), expected[entry]) << list->stringAt(entry);
        EXPECT_EQ(PluginCore::listEntryForPresetIndex(preset), entry);
    }
    EXPECT_EQ(PluginCore::presetIndexForListEntry(11), PluginCore::noPreset);
    EXPECT_EQ(PluginCore::listEntryForPresetIndex(11), PluginCore::noPreset);
    EXPECT_EQ(list->stringAt(1), "BASS AMP");
    EXPECT_EQ(list->stringAt(10), "OH");
}

TEST(PluginCoreEditorEdit, PostsThePresetValuesOnce)
{
    struct Case {
        uint32_t id;
        double value;
        const char* preset; // null: nothing posted
    };
    const Case cases[] = {
        {11, 0.0, "Factory Preset"},
        {11, -0.9, "Factory Preset"},
        {11, 1.0, "BASS_AMP"},
        {11, 3.0, "DRUM_BUSS"},
        {11, 4.0, "EL_GUITAR"},
        {11, 6.0, "KICK_IN"},
        {11, 10.0, "OH"},
        {11, 10.9, "OH"},
        {11, 11.0, nullptr},
        {11, -1.0, nullptr},
        {11, -4294967292.0, nullptr}, // would wrap to 4 through a plain uint32 conversion
        {11, 1e300, nullptr},
        {11, kNaN, nullptr},
        {3, 2.0, nullptr},
    };
    // A fresh core and connector for each case, so requests from an earlier case cannot be counted
    // in a later one.
    for (const Case& c : cases) {
        PluginCore core;
        RecordingHostConnector host;
        core.hostConnector = &host;
        // The edit returns false whether or not anything was posted.
        EXPECT_FALSE(core.onEditorEdit(c.id, c.value));
        if (!c.preset) {
            EXPECT_TRUE(host.requests.empty()) << c.id << " " << c.value;
            continue;
        }
        ASSERT_EQ(host.requests.size(), 1u) << c.value;
        const HostRequest& request = host.requests[0];
        EXPECT_EQ(request.code, PUSH_PARAMETER_VALUES);
        EXPECT_EQ(request.updates.reservedIndex, -1);
        // Looked up by name because list entries and table indices are in different orders.
        const PresetInfo* preset = nullptr;
        for (uint32_t p = 0; p < core.presetCount(); ++p) {
            if (core.presetAt(p)->name == c.preset)
                preset = core.presetAt(p);
        }
        ASSERT_NE(preset, nullptr);
        // Nine values cover controls 0..8, including both meters with their stored 0.0. Control 11
        // is not posted back.
        ASSERT_EQ(request.updates.values.size(), 9u);
        for (uint32_t i = 0; i < 9; ++i) {
            EXPECT_EQ(request.updates.values[i].controlID, i);
            // Bit-exact, so the post carries the stored preset values with no clamping or float
            // narrowing.
            EXPECT_EQ(bits(request.updates.values[i].value), bits(preset->presetParameters[i].value));
        }
        // The core's own parameters are left for the shell to set.
        EXPECT_EQ(core.parameterById(controlID::saturation)->getTargetValue(), 1.0f);
    }

    // "DRUM BUSS" sends the stored Drive unclamped.
    PluginCore core;
    RecordingHostConnector host;
    core.hostConnector = &host;
    core.onEditorEdit(controlID::loadPreset, 3.0);
    ASSERT_EQ(host.requests.size(), 1u);
    // 4.37 is above Drive's 3.0 maximum and is still sent as stored.
    EXPECT_EQ(host.requests[0].updates.values[1].value, 4.37);

    // The call still returns false when no host connector has been set.
    PluginCore unconnected; // no host connector: nothing to post to
    EXPECT_FALSE(unconnected.onEditorEdit(controlID::loadPreset, 1.0));
}

// Every hook here answers with a fixed result and does not disturb the parameters. The message
// loop assumes the codes from GUI_OPENED to SUB_CONTROLLER_DETACHED are contiguous.
TEST(PluginCoreHooks, MessagesMidiAndParameterSetters)
{
    PluginCore core;
    for (uint32_t code = GUI_OPENED; code <= SUB_CONTROLLER_DETACHED; ++code) {
        CoreMessage message;
        message.code = code;
        EXPECT_FALSE(core.handleMessage(message)) << code;
    }
    MidiEventData noteOn;
    noteOn.status = 0x90;
    noteOn.data1 = 60;
    noteOn.data2 = 100;
    EXPECT_TRUE(core.handleMidiEvent(noteOn));
    EXPECT_TRUE(core.reservedHook());
    EXPECT_EQ(core.parameterById(controlID::saturation)->getTargetValue(), 1.0f);

    ModuleLocation location{"/somewhere"};
    EXPECT_TRUE(core.setModuleLocation(location));
    // The call returns true but keeps no path: folderPath stays null.
    EXPECT_EQ(core.moduleLocation.folderPath, nullptr);

    UpdateFlags flags;
    EXPECT_TRUE(core.setParameterActual(controlID::saturation, 2.5, flags));
    EXPECT_EQ(core.parameterById(controlID::saturation)->getTargetValue(), 2.5f);
    // Output spans -60..12 dB, so normalized 0.5 gives -60 + 0.5 × 72 = -24.
    EXPECT_TRUE(core.setParameterNormalized(controlID::outputLevel_dB, 0.5, flags));
    EXPECT_EQ(core.parameterById(controlID::outputLevel_dB)->getTargetValue(), -24.0f);
    // An unknown id is not reported as a failure.
    EXPECT_TRUE(core.setParameterActual(99, 1.0, flags));
    EXPECT_FALSE(core.onParameterUpdated(0, 0.0, flags));
}

// A good reset stores rate and bit depth and recomputes each smoother. A refused one leaves every
// one of those values as it was.
TEST(PluginCoreReset, StoresRateAndRefusesUnusableRates)
{
    PluginCore core;
    ResetSettings r{48000.0, 32};
    EXPECT_TRUE(core.resetProcessing(r));
    EXPECT_EQ(core.sampleRate, 48000.0);
    EXPECT_EQ(core.sampleBits, 32u);
    // This equals exp(-2π/960), where 960 is the frame count of the 20 ms smoothing time at 48
    // kHz.
    EXPECT_EQ(core.parameterList[0]->smootherB1, 0.9934763870659812);
    for (const TriodeClassA& triode : core.leftPreamp.triodes) {
        EXPECT_EQ(triode.settings.shaperKind, WaveshaperKind::Exponential);
        EXPECT_FALSE(triode.settings.invert);
    }

    // Zero, negative, NaN and infinite rates are refused before anything is stored, so the checks
    // below still see the 48 kHz values.
    for (double rate : {0.0, -1.0, kNaN, std::numeric_limits<double>::infinity()}) {
        ResetSettings bad{rate, 16};
        EXPECT_FALSE(core.resetProcessing(bad)) << rate;
        EXPECT_EQ(core.sampleRate, 48000.0);
        EXPECT_EQ(core.sampleBits, 32u);
        EXPECT_EQ(core.parameterList[0]->smootherB1, 0.9934763870659812);
    }
}

// Checks which layouts are processed, how each channel maps onto the preamps, and what the two
// meters read.
TEST(PluginCoreFrames, LayoutsAndMeters)
{
    const float x = 0.3f;
    // Reference: a mono core's output for the same input.
    auto mono = resetCore(48000.0);
    FrameRig monoRig(ChannelFormat::Mono, ChannelFormat::Mono);
    monoRig.in[0] = x;
    EXPECT_TRUE(mono->processFrame(monoRig.frame));
    const float y = monoRig.out[0];
    EXPECT_NE(y, 0.0f);
    // For mono the meters take this frame's input and output samples directly.
    EXPECT_EQ(mono->leftVUMeterIn, x);
    EXPECT_EQ(mono->leftVUMeterOut, y);

    auto wide = resetCore(48000.0);
    FrameRig wideRig(ChannelFormat::Mono, ChannelFormat::Stereo);
    wideRig.in[0] = x;
    EXPECT_TRUE(wide->processFrame(wideRig.frame));
    // A mono input feeding a stereo output copies the single processed sample to both outputs, bit
    // for bit.
    EXPECT_EQ(wideRig.out[0], y);
    EXPECT_EQ(wideRig.out[1], y);
    EXPECT_EQ(wide->leftVUMeterIn, x);
    EXPECT_EQ(wide->leftVUMeterOut, y);

    auto stereo = resetCore(48000.0);
    FrameRig stereoRig(ChannelFormat::Stereo, ChannelFormat::Stereo);
    stereoRig.in[0] = 0.5f;
    stereoRig.in[1] = -0.25f;
    EXPECT_TRUE(stereo->processFrame(stereoRig.frame));
    // The input meter reads the average of the two channels: (0.5 - 0.25) / 2 = 0.125.
    EXPECT_EQ(stereo->leftVUMeterIn, 0.125f);
    // Two independent preamps with the settings the core used for this frame.
    ClassATubePre left, right;
    left.resetState(48000.0);
    right.resetState(48000.0);
    TubePreSettings s;
    s.inputLevel_dB = stereo->inputLevel_dB;
    s.saturation = stereo->saturation;
    s.outputLevel_dB = stereo->outputLevel_dB;
    s.lowShelf_fc = stereo->lowShelf_fc;
    s.lowShelfBoostCut_dB = stereo->lowShelfBoostCut_dB;
    s.highShelf_fc = stereo->highShelf_fc;
    s.highShelfBoostCut_dB = stereo->highShelfBoostCut_dB;
    left.setSettings(s);
    right.setSettings(s);
    const double yL = left.processSample(0.5);
    const double yR = right.processSample(-0.25);
    EXPECT_EQ(stereoRig.out[0], static_cast<float>(yL));
    EXPECT_EQ(stereoRig.out[1], static_cast<float>(yR));
    // The output meter averages the two outputs in double and then narrows the result to float.
    EXPECT_EQ(stereo->leftVUMeterOut, static_cast<float>(0.5 * (yL + yR)));

    // Stereo in, mono out is not a supported pair: nothing written, meters kept.
    auto folded = resetCore(48000.0);
    FrameRig foldedRig(ChannelFormat::Stereo, ChannelFormat::Mono);
    foldedRig.in[0] = 0.5f;
    foldedRig.in[1] = 0.5f;
    // Returns false, leaves the zeroed output untouched and keeps both meters at 0.
    EXPECT_FALSE(folded->processFrame(foldedRig.frame));
    EXPECT_EQ(foldedRig.out[0], 0.0f);
    EXPECT_EQ(folded->leftVUMeterIn, 0.0f);
    EXPECT_EQ(folded->leftVUMeterOut, 0.0f);
}

// Even with no input channels the frame still asks for MIDI at its own index and advances
// smoothing one step, while returning false and writing no output.
TEST(PluginCoreFrames, FrameWithoutInputStillDeliversMidiAndSmooths)
{
    auto core = resetCore(44100.0);
    // Sets a new target; the bound variable glides toward it rather than jumping.
    core->setParameterValue(controlID::saturation, 2.0);
    FrameRig rig(ChannelFormat::Mono, ChannelFormat::Mono);
    rig.frame.inputChannelCount = 0;
    rig.frame.frameIndex = 17;
    EXPECT_FALSE(core->processFrame(rig.frame));
    EXPECT_EQ(rig.midi.offsets, std::vector<uint32_t>{17});
    // After one step Drive is strictly between the old value (1.0) and the target (2.0).
    EXPECT_GT(core->saturation, 1.0);
    EXPECT_LT(core->saturation, 2.0);
    EXPECT_EQ(rig.out[0], 0.0f);
}

// The meters carry the RMS of the values their variables took in the block's
// frames (in double, narrowed to float), in the core's own loop and in the
// frame-by-frame one alike; a one-frame block carries that frame's magnitude.
TEST(PluginCoreFrames, MetersCarryTheRmsOfTheBlocksFrames)
{
    // Runs the same 4-frame stereo block through the core's own block loop and through the
    // frame-by-frame loop, on a fresh core each time.
    for (const bool frameByFrame : {false, true}) {
        SCOPED_TRACE(frameByFrame ? "frame by frame" : "core's loop");
        auto core = resetCore(48000.0);
        core->apiIds.sampleAccurateAutomation = frameByFrame; // the base's frame loop
        BlockRunner block(ChannelFormat::Stereo, ChannelFormat::Stereo, 4);
        for (uint32_t i = 0; i < 4; ++i) {
            block.in[0][i] = 0.1f * static_cast<float>(i);
            block.in[1][i] = -0.05f;
        }
        block.in[0][3] = 0.5f;
        block.in[1][3] = -0.25f;
        EXPECT_TRUE(block.run(*core));
        // MIDI is asked for once per frame, at offsets 0..3, in both loops.
        EXPECT_EQ(block.midi.offsets, (std::vector<uint32_t>{0, 1, 2, 3}));
        double in = 0.0;
        double out = 0.0;
        for (uint32_t i = 0; i < 4; ++i) {
            // Each frame's channel average is narrowed to float, as the meter variable is, and
            // then squared in double. For this input the averages are -0.025, 0.025, 0.075 and
            // 0.125, so the input RMS is sqrt(0.0225 / 4) = 0.075.
            const double x = static_cast<float>(0.5 * (static_cast<double>(block.in[0][i]) + block.in[1][i]));
            const double y = static_cast<float>(0.5 * (static_cast<double>(block.out[0][i]) + block.out[1][i]));
            in += x * x;
            out += y * y;
        }
        EXPECT_EQ(core->parameterById(controlID::leftVUMeterIn)->getValue(), static_cast<float>(std::sqrt(in / 4.0)));
        EXPECT_FLOAT_EQ(core->parameterById(controlID::leftVUMeterOut)->getValue(),
                        static_cast<float>(std::sqrt(out / 4.0)));
        EXPECT_EQ(block.transport.samplePosition, 4u);

        BlockRunner one(ChannelFormat::Mono, ChannelFormat::Mono, 1);
        one.in[0][0] = -0.3f;
        EXPECT_TRUE(one.run(*core));
        // The same core runs a one-frame block next. sqrt(x²) gives |−0.3| = 0.3, which also shows
        // the meters restart each block instead of accumulating over earlier ones.
        EXPECT_EQ(core->parameterById(controlID::leftVUMeterIn)->getValue(), 0.3f);
        EXPECT_EQ(core->parameterById(controlID::leftVUMeterOut)->getValue(), std::fabs(one.out[0][0]));
    }
}

// A steady tone meters at its level wherever playback started: with a period
// that divides the block (1500 Hz in 1024 frames at 48 kHz) as with one that
// does not (1510 Hz). One frame's sample would give a level that depends only
// on the start.
TEST(PluginCoreFrames, SteadyToneMetersAlikeAtEveryStartOffset)
{
    const double rate = 48000.0;
    // A -12 dB peak amplitude (about 0.251); the RMS of a sine is amplitude/√2, about -15.0 dB.
    const double amplitude = std::pow(10.0, -12.0 / 20.0);
    const double sineRmsDb = 20.0 * std::log10(amplitude / std::sqrt(2.0));
    for (const double hz : {1500.0, 1510.0}) {
        std::vector<std::array<double, 2>> levels;
        for (const uint32_t offset : {0u, 4u, 8u, 16u}) {
            auto core = resetCore(rate);
            BlockRunner block(ChannelFormat::Stereo, ChannelFormat::Stereo, 1024);
            // Shifts the sine's phase by `offset` frames for each start offset.
            int64_t n = -static_cast<int64_t>(offset); // the tone starts `offset` frames later
            // Eight 1024-frame blocks; only the meters after the last block are read.
            for (int b = 0; b < 8; ++b) {
                for (uint32_t i = 0; i < 1024; ++i, ++n)
                    block.in[0][i] = block.in[1][i] =
                        static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(n) / rate));
                block.run(*core);
            }
            levels.push_back({20.0 * std::log10(core->parameterById(controlID::leftVUMeterIn)->getValue()),
                              20.0 * std::log10(core->parameterById(controlID::leftVUMeterOut)->getValue())});
            // Only the input meter is checked against the sine's RMS; the output level is compared
            // across offsets only.
            EXPECT_NEAR(levels.back()[0], sineRmsDb, 0.1) << hz << " Hz, offset " << offset;
        }
        for (const auto& l : levels) {
            EXPECT_NEAR(l[0], levels[0][0], 0.1) << hz << " Hz, VU IN";
            EXPECT_NEAR(l[1], levels[0][1], 0.1) << hz << " Hz, VU OUT";
        }
    }
}

namespace {

// Level in dB of the core's mono output for a sine at `hz` (RMS over whole periods,
// after settling), starting from the core's current state.
double outputLevelAt(PluginCore& core, double rate, double hz)
{
    // 0.3 s to settle and 0.2 s measured, both in one block. At 44.1 kHz that is 13230 + 8820
    // frames. 0.2 s always holds a whole number of 500 Hz periods.
    const uint32_t settle = static_cast<uint32_t>(rate * 0.3);
    const uint32_t measure = static_cast<uint32_t>(rate * 0.2); // 100 periods of 500 Hz
    BlockRunner block(ChannelFormat::Mono, ChannelFormat::Mono, settle + measure);
    for (uint32_t i = 0; i < settle + measure; ++i)
        block.in[0][i] = static_cast<float>(0.01 * std::sin(2.0 * M_PI * hz * i / rate));
    block.run(core);
    double sum = 0.0;
    for (uint32_t i = settle; i < settle + measure; ++i)
        sum += static_cast<double>(block.out[0][i]) * block.out[0][i];
    // 10·log10 of the mean square is the RMS level in dB.
    return 10.0 * std::log10(sum / measure);
}

// Half a second of silence, so the 20 ms parameter glides reach their targets before measuring.
void settle(PluginCore& core, double rate)
{
    BlockRunner block(ChannelFormat::Mono, ChannelFormat::Mono, static_cast<uint32_t>(rate * 0.5));
    block.run(core);
}

} // namespace

// A live core reset to a new rate must measure the same 500 Hz level as a fresh core set up at
// that rate, within 0.01 dB. So a reset recomputes the shelf for the new rate and keeps its +12 dB
// setting. The rates return to 44.1 kHz at the end.
TEST(PluginCoreSampleRate, LowShelfFollowsARateChangeOfALiveCore)
{
    constexpr double corner = 500.0;
    auto live = resetCore(44100.0);
    live->setParameterValue(controlID::lowShelfBoostCut_dB, 12.0);
    settle(*live, 44100.0);

    for (double rate : {48000.0, 96000.0, 44100.0}) {
        ResetSettings r{rate, 32};
        ASSERT_TRUE(live->resetProcessing(r));
        const double liveLevel = outputLevelAt(*live, rate, corner);

        auto fresh = resetCore(rate);
        fresh->setParameterValue(controlID::lowShelfBoostCut_dB, 12.0);
        settle(*fresh, rate);
        const double freshLevel = outputLevelAt(*fresh, rate, corner);

        // An unboosted core at the same rate gives the reference for the shelf's gain.
        auto flat = resetCore(rate);
        settle(*flat, rate);
        const double flatLevel = outputLevelAt(*flat, rate, corner);

        EXPECT_NEAR(liveLevel, freshLevel, 0.01) << rate;
        // The measurement sees the shelf: a first-order +12 dB shelf adds about 6 dB at its corner.
        EXPECT_GT(freshLevel - flatLevel, 3.0) << rate;
        EXPECT_LT(freshLevel - flatLevel, 9.0) << rate;
    }
}

TEST(PluginCoreSampleRate, HighShelfAtFiveKilohertzStaysFiniteAtEightKilohertz)
{
    // 8 kHz gives a 4 kHz Nyquist limit, so the 5 kHz corner lies above it.
    constexpr double rate = 8000.0;
    auto core = resetCore(rate);
    core->setParameterValue(controlID::highShelf_fc, 5000.0);
    core->setParameterValue(controlID::highShelfBoostCut_dB, 6.0);
    // A fixed seed keeps the noise, and any failure, reproducible.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    BlockRunner block(ChannelFormat::Stereo, ChannelFormat::Stereo, 512);
    bool finite = true;
    // 10 × 8000 / 512 + 1 is 157 blocks (integer division), about ten seconds. The loop stops at
    // the first block that produces a non-finite sample.
    for (int b = 0; b < 10 * 8000 / 512 + 1 && finite; ++b) {
        for (auto& channel : block.in)
            for (float& s : channel)
                s = noise(rng);
        block.run(*core);
        for (const auto& channel : block.out)
            for (float s : channel)
                finite = finite && std::isfinite(s);
    }
    EXPECT_TRUE(finite);
    EXPECT_TRUE(std::isfinite(core->parameterById(controlID::leftVUMeterOut)->getValue()));
}

// Stages the core never sets up itself (a host cannot reach them, but the preamps'
// fields are open): the block loop must then take each stage's settings into
// account as the frame by frame loop does, at rest and while the controls glide,
// in stereo and mono. The first row changes nothing.
TEST(PluginCoreFrames, StagesOutsideTheirRunningConfigurationMatchTheFrameLoop)
{
    // Each case changes both preamps of both cores in the same way. Outputs and the output meter
    // must then match bit for bit between the block loop and the frame loop.
    struct Case {
        const char* name;
        void (*change)(ClassATubePre&);
    };
    const Case cases[] = {
        {"unchanged", [](ClassATubePre&) {}},
        {"arc-tangent shaper", [](ClassATubePre& p) { p.triodes[0].settings.shaperKind = WaveshaperKind::ArcTangent; }},
        {"inverted stage", [](ClassATubePre& p) { p.triodes[1].settings.invert = true; }},
        {"high-pass off", [](ClassATubePre& p) { p.triodes[2].settings.highPassOn = false; }},
        {"low shelf on", [](ClassATubePre& p) { p.triodes[2].settings.lowShelfOn = true; }},
        {"post gain", [](ClassATubePre& p) { p.triodes[3].settings.postGain = 0.5; }},
        {"high-pass with a dry mix",
         [](ClassATubePre& p) { p.triodes[1].highPassFilter.coefficients[Biquad::d0] = 0.25; }},
        {"high-pass in another form",
         [](ClassATubePre& p) { p.triodes[3].highPassFilter.biquad.form = BiquadForm::Direct; }},
        {"shelf in another form",
         [](ClassATubePre& p) { p.shelvingFilter.highShelfFilter.biquad.form = BiquadForm::Direct; }},
        {"band of another design",
         [](ClassATubePre& p) { p.shelvingFilter.lowShelfFilter.settings.type = FilterType::ParametricEq; }},
    };
    constexpr uint32_t kFrames = 96;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `fast` uses the core's own block loop, and `frameByFrame` is the reference.
        auto fast = resetCore(48000.0);
        auto frameByFrame = resetCore(48000.0);
        frameByFrame->apiIds.sampleAccurateAutomation = true; // the base's frame loop
        // Separate runners per layout and per core, so each core keeps writing into the same
        // buffers for that layout.
        BlockRunner stereoFast(ChannelFormat::Stereo, ChannelFormat::Stereo, kFrames);
        BlockRunner stereoRef(ChannelFormat::Stereo, ChannelFormat::Stereo, kFrames);
        BlockRunner monoFast(ChannelFormat::Mono, ChannelFormat::Mono, kFrames);
        BlockRunner monoRef(ChannelFormat::Mono, ChannelFormat::Mono, kFrames);
        std::mt19937 gen(7);
        std::uniform_real_distribution<float> noise(-0.8f, 0.8f);
        for (int block = 0; block < 24; ++block) {
            // Blocks 0, 1, 4, 5 and so on are stereo, and blocks 2, 3, 6, 7 and so on are mono, so
            // both layouts run with changed stages.
            const bool stereo = block % 4 < 2;
            BlockRunner& a = stereo ? stereoFast : monoFast;
            BlockRunner& b = stereo ? stereoRef : monoRef;
            for (size_t ch = 0; ch < a.in.size(); ++ch)
                for (uint32_t i = 0; i < kFrames; ++i)
                    a.in[ch][i] = b.in[ch][i] = noise(gen);
            // New targets on blocks 1, 4, 7 and onward. At block 4, drive is 0.5 + 0.25 × 4 = 1.5
            // and gain is -9 + 1.5 × 4 = -3. That sets input to +3 dB, the low shelf to -3 dB at
            // 280 Hz, the high shelf to +3 dB at 1400 Hz and output to -1.5 dB.
            if (block % 3 == 1) {
                // New targets: the controls glide through the next blocks.
                const double drive = 0.5 + 0.25 * (block % 7);
                const double gain = -9.0 + 1.5 * (block % 13);
                for (PluginCore* core : {fast.get(), frameByFrame.get()}) {
                    core->setParameterValue(controlID::inputLevel_dB, -gain);
                    core->setParameterValue(controlID::saturation, drive);
                    core->setParameterValue(controlID::lowShelf_fc, 200.0 + 20.0 * block);
                    core->setParameterValue(controlID::lowShelfBoostCut_dB, gain);
                    core->setParameterValue(controlID::highShelf_fc, 1000.0 + 100.0 * block);
                    core->setParameterValue(controlID::highShelfBoostCut_dB, -gain);
                    core->setParameterValue(controlID::outputLevel_dB, 0.5 * gain);
                }
            }
            ASSERT_TRUE(a.run(*fast));
            ASSERT_TRUE(b.run(*frameByFrame));
            // The change is made after block 0, so blocks 1 through 23 run with it.
            if (block == 0) {
                // After the first frame has set up the stages (which gives every stage
                // the first one's configuration).
                for (PluginCore* core : {fast.get(), frameByFrame.get()}) {
                    c.change(core->leftPreamp);
                    c.change(core->rightPreamp);
                }
            }
            // Compares bit patterns, so even a sign-of-zero difference fails. ASSERT stops at the
            // first mismatch and reports its block, channel and frame.
            for (size_t ch = 0; ch < a.out.size(); ++ch)
                for (uint32_t i = 0; i < kFrames; ++i)
                    ASSERT_EQ(std::bit_cast<uint32_t>(a.out[ch][i]), std::bit_cast<uint32_t>(b.out[ch][i]))
                        << "block " << block << " channel " << ch << " frame " << i;
            EXPECT_EQ(std::bit_cast<uint32_t>(fast->leftVUMeterOut),
                      std::bit_cast<uint32_t>(frameByFrame->leftVUMeterOut));
        }
    }
}
