// The built Tarvik_VST bundle inside a third-party VST3 host (JUCE's hosting,
// through tarvik-host's session): what the host sees, that the shell adds
// nothing to the kernel's sound, layouts, programs, state, bypass and
// robustness under random automation.
#include "host_session.h"
#include "signals.h"

#include "plugincore.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tarvik::host;

constexpr std::uint32_t bypassId = 0x20000;
constexpr std::uint32_t programId = 0x70727374;

std::unique_ptr<HostSession> openBundle()
{
    return std::make_unique<HostSession>(TARVIK_VST3_BUNDLE);
}

// The id is matched as its decimal text, so control 11 is looked up as "11"; an unknown id is
// reported through EXPECT_NE, which records a failure without leaving the function.
juce::AudioProcessorParameter& parameter(HostSession& session, std::uint32_t id)
{
    auto* p = session.findParameter(std::to_string(id));
    EXPECT_NE(p, nullptr);
    return *p;
}

// Two different channels: drum hits on the left, the bass pluck on the right,
// cut to the given length.
juce::AudioBuffer<float> stereoInput(double rate, int frames)
{
    const auto left = makeSignal("drums", rate);
    const auto right = makeSignal("pluck", rate);
    juce::AudioBuffer<float> buffer(2, frames);
    // A JUCE AudioBuffer built with a size holds undefined samples, so it is cleared before the
    // copies; any frames past the shorter source signal then stay silent.
    buffer.clear();
    // The copy length is the shortest of the three lengths, so asking for more frames than a
    // signal has pads the tail with zeros instead of reading past its end.
    const int n = std::min({frames, left.getNumSamples(), right.getNumSamples()});
    buffer.copyFrom(0, 0, left, 0, 0, n);
    buffer.copyFrom(1, 0, right, 0, 0, n);
    return buffer;
}

// Largest absolute difference between channel channelA of a and channelB of b over their common
// length; passing one buffer twice with channels 0 and 1 compares a buffer's own channels, and
// samples past the shorter buffer are ignored.
double maxAbsDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channelA, int channelB)
{
    double worst = 0.0;
    for (int i = 0; i < std::min(a.getNumSamples(), b.getNumSamples()); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(a.getSample(channelA, i)) - b.getSample(channelB, i)));
    return worst;
}

// Checks what a host's scan reports before any audio runs: the class, the category, every
// parameter's metadata, and the program list.
TEST(Host, ScanShowsOneEffectWithItsParametersProgramsAndBypass)
{
    auto session = openBundle();
    const auto info = session->scan();

    EXPECT_EQ(info.classCount, 1);
    EXPECT_FALSE(info.isInstrument);
    EXPECT_NE(info.category.find("Fx"), std::string::npos) << info.category;

    struct Expected {
        std::uint32_t id;
        const char* name;
        const char* units;
        double min, max, def;
    };
    // Range ends and defaults are compared as numbers parsed from the scan's text fields, within
    // 1e-9.
    const Expected ranged[] = {
        {0, "Input", "dB", -60.0, 12.0, 0.0},      {1, "Drive", "", 0.0, 3.0, 1.0},
        {2, "Low", "Hz", 20.0, 2000.0, 500.0},      {3, "Low Gain", "dB", -20.0, 20.0, 0.0},
        {4, "High", "Hz", 1000.0, 5000.0, 2000.0},  {5, "High Gain", "dB", -20.0, 20.0, 0.0},
        {6, "Output", "dB", -60.0, 12.0, 0.0},
    };

    // Twelve parameters: controls 0..6, the two meters, the list, bypass and the program change.
    ASSERT_EQ(info.parameters.size(), 12u);
    std::map<std::uint32_t, ParameterInfo> byId;
    std::vector<std::uint32_t> ids;
    for (const auto& p : info.parameters) {
        byId[p.id] = p;
        ids.push_back(p.id);
    }
    // Comparing whole vectors checks the order in which the scan lists the ids, not only which ids
    // are present.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 11, bypassId, programId}));

    for (const auto& e : ranged) {
        SCOPED_TRACE(e.name);
        const auto& p = byId[e.id];
        EXPECT_EQ(p.name, e.name);
        EXPECT_EQ(p.units, e.units);
        EXPECT_NEAR(std::stod(p.minText), e.min, 1e-9);
        EXPECT_NEAR(std::stod(p.maxText), e.max, 1e-9);
        EXPECT_NEAR(std::stod(p.defaultText), e.def, 1e-9);
        EXPECT_TRUE(p.automatable);
        EXPECT_FALSE(p.readOnly);
        // Zero steps marks each ranged control as continuous.
        EXPECT_EQ(p.steps, 0);
    }
    // Controls 7 and 8 are meters: read-only and not automatable.
    for (std::uint32_t meter : {7u, 8u}) {
        EXPECT_TRUE(byId[meter].readOnly);
        EXPECT_FALSE(byId[meter].automatable);
    }
    EXPECT_EQ(byId[7].name, "VU IN");
    EXPECT_EQ(byId[8].name, "VU OUT");

    EXPECT_EQ(byId[11].name, "Presets");
    EXPECT_TRUE(byId[11].isList);
    // The list has 10 steps, its default text is DEFAULT and its maximum text is OH.
    EXPECT_EQ(byId[11].steps, 10);
    EXPECT_EQ(byId[11].defaultText, "DEFAULT");
    EXPECT_EQ(byId[11].maxText, "OH");

    EXPECT_EQ(byId[bypassId].name, "Bypass");
    EXPECT_TRUE(byId[bypassId].isBypass);
    EXPECT_TRUE(byId[bypassId].automatable);
    // The loop over all parameters means the isBypass flag is set on exactly one parameter, the
    // one with bypassId.
    for (const auto& p : info.parameters)
        EXPECT_EQ(p.isBypass, p.id == bypassId) << p.name;

    EXPECT_EQ(byId[programId].name, "Factory Presets");
    EXPECT_TRUE(byId[programId].isProgramChange);

    // Eleven programs in program order; index 0 is "Factory Preset", and the menu tests below rely
    // on this order (index 7 is KICK_IN, index 4 is DRUM_BUSS).
    EXPECT_EQ(info.programs,
              (std::vector<std::string>{"Factory Preset", "OH", "BASS_AMP", "BASS_DI", "DRUM_BUSS", "EL_GUITAR",
                                        "FEMALE_VOX", "KICK_IN", "MALE_VOX", "SNARE_BOTTOM", "SNARE_TOP"}));
}

// Every program goes by its index, its program-list name and the name of the
// editor's menu entry that loads it (the kernel's own pairing), in any case
// and with space and underscore alike; DEFAULT is no program change.
TEST(Host, ProgramsAreFoundByIndexProgramNameAndEditorMenuName)
{
    auto session = openBundle();
    const auto names = session->presetNames();
    // One name pair for each of the eleven programs.
    ASSERT_EQ(names.count(), 11);
    auto& menu = parameter(*session, 11);
    // The session must identify control 11 as the preset menu, the same object that parameter()
    // returns.
    EXPECT_EQ(session->presetMenuParameter(), &menu);
    const auto scanned = session->scan();
    for (int i = 0; i < names.count(); ++i) {
        // The kernel pairs each program index with an entry of the "Presets" list; the assertion
        // keeps the entry inside the list before its text is read.
        const auto entry = PluginCore::listEntryForPresetIndex(static_cast<std::uint32_t>(i));
        ASSERT_LT(entry, PluginCore::presetListEntryCount) << i;
        // Entry e is read at the normalized value e/10, so entry 3 reads at 0.3.
        const auto entryText = menu.getText(static_cast<float>(entry) / 10.0f, 64).toStdString();
        EXPECT_EQ(names.menuName(i), entryText) << names.programName(i);
        // The scan reports the same menu names, indexed by program.
        EXPECT_EQ(scanned.programMenuNames[static_cast<std::size_t>(i)], entryText);

        std::string swapped = entryText;  // "DRUM BUSS" -> "drum_buss"
        for (auto& c : swapped)
            c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Four spellings per program: its index as text, its program name, its menu text and the
        // lowercased underscore form.
        const std::string keys[] = {std::to_string(i), names.programName(i), entryText, swapped};
        for (const auto& key : keys) {
            if (key == "DEFAULT" || key == "default")
                continue;  // the plug-in's defaults, below
            // Each accepted spelling returns the program's index.
            EXPECT_EQ(session->findProgram(key), std::optional<int>(i)) << key;
        }
    }
    // Program 7 (KICK_IN) has the menu name KICK, so "kick" reaches it in any case.
    EXPECT_EQ(names.menuName(7), "KICK");
    EXPECT_EQ(session->findProgram("kick"), std::optional<int>(7));
    EXPECT_EQ(session->findProgram("Drum Buss"), std::optional<int>(4));
    // DEFAULT in either case returns no program, which means the plug-in's defaults.
    EXPECT_EQ(session->findProgram("DEFAULT"), std::nullopt);
    EXPECT_EQ(session->findProgram("default"), std::nullopt);

    // Keys that must be refused: an unknown name, "11" one past the last index 10, a negative
    // index, and the empty string.
    for (const std::string bad : {"NOPE", "11", "-1", ""}) {
        try {
            session->findProgram(bad);
            ADD_FAILURE() << "'" << bad << "' was accepted";
        } catch (const HostError& e) {
            const std::string message = e.what();
            // The error must state the index range, pair DEFAULT with Factory Preset and give
            // KICK_IN's second name, while BASS_AMP is listed without an " or" alternative.
            EXPECT_NE(message.find("an index 0 to 10"), std::string::npos) << message;
            EXPECT_NE(message.find("Factory Preset or DEFAULT"), std::string::npos) << message;
            EXPECT_NE(message.find("KICK_IN or KICK,"), std::string::npos) << message;
            EXPECT_EQ(message.find("BASS_AMP or"), std::string::npos) << message;
        }
    }
}

// Parameters, presets and list entries are named alike on the command line:
// any case, blanks (tabs too), '_' and '-' left out.
TEST(Host, ParametersAndPresetsAreNamedAlike)
{
    auto session = openBundle();
    auto& lowGain = parameter(*session, 3);
    auto& menu = parameter(*session, 11);
    // The normalized value of the "DRUM BUSS" entry; every spelling below must map to exactly this
    // float.
    const float drumBussEntry = session->normalizedFor(menu, "DRUM BUSS");
    // Runs of spellings joined by a space, an underscore, a hyphen, a tab, or nothing at all.
    for (const std::string separator : {" ", "_", "-", "\t", ""}) {
        SCOPED_TRACE("'" + separator + "'");
        EXPECT_EQ(session->findParameter("LOW" + separator + "gain"), &lowGain);
        EXPECT_EQ(session->findProgram("drum" + separator + "BUSS"), std::optional<int>(4));
        EXPECT_EQ(session->normalizedFor(menu, "Drum" + separator + "buss"), drumBussEntry);
    }
}

// How menu entries pair with programs by name alone: the same name, else the
// one program whose name starts with the entry's words; an entry that fits
// none, or more than one, names no program.
TEST(PresetNames, MenuEntriesPairWithProgramsByName)
{
    // Program names first, menu entries second, in a table that differs from the bundle's.
    const PresetNames names({"Init", "SNARE_TOP", "SNARE_BOTTOM", "KICK_IN", "Pad Wide", "DEFAULT"},
                            {"DEFAULT", "SNARE", "KICK", "pad-wide", "ROOM"});
    // Init fits no entry; SNARE starts both snare programs, so it pairs with neither of them;
    // KICK_IN starts with KICK; Pad Wide matches pad-wide once case and separators are ignored;
    // DEFAULT matches exactly.
    const std::vector<std::string> menu = {"", "", "", "KICK", "pad-wide", "DEFAULT"};
    for (int i = 0; i < names.count(); ++i)
        EXPECT_EQ(names.menuName(i), menu[static_cast<std::size_t>(i)]) << names.programName(i);
    // An entry that pairs with no program, whether it fits too many (SNARE) or none (ROOM), cannot
    // be looked up.
    EXPECT_THROW(names.find("SNARE"), HostError);
    EXPECT_THROW(names.find("ROOM"), HostError);
    EXPECT_EQ(names.find("kick"), std::optional<int>(3));

    // Without a program of that name, DEFAULT is the first program's entry.
    const PresetNames first({"Factory Preset", "OH"}, {"DEFAULT", "OH"});
    EXPECT_EQ(first.menuName(0), "DEFAULT");
    // DEFAULT still finds no program, so it keeps meaning the defaults; program 0 is reached by
    // its own name in any spelling.
    EXPECT_EQ(first.find("DEFAULT"), std::nullopt);
    EXPECT_EQ(first.find("factory_preset"), std::optional<int>(0));

    // With no menu entries, every program has an empty menu name but is still found by its own
    // name in any case.
    const PresetNames none({"A", "B"}, {});
    EXPECT_EQ(none.menuName(0), "");
    EXPECT_EQ(none.find("b"), std::optional<int>(1));
}

// The kernel alone, driven the way the VST3 shell drives it: each block's
// parameter changes (normalized values, as the host sends them) stored by the
// store rule, then one processBuffer call.
class DirectKernel {
public:
    // Sets the rate and 32-bit samples through resetProcessing before any block is processed.
    explicit DirectKernel(double rate)
    {
        ResetSettings settings;
        settings.sampleRate = rate;
        settings.sampleBits = 32;
        core.resetProcessing(settings);
    }

    // Converts the normalized value to the control's own range, then stores it; if the id is
    // unknown, the assertion returns early and nothing is stored.
    void change(std::uint32_t id, float normalized)
    {
        auto* p = core.parameterById(id);
        ASSERT_NE(p, nullptr);
        p->storeValue(p->actualFromNormalized(normalized, true));
    }

    // Processes io in place: its channels are passed as the inputs, the kernel writes to separate
    // arrays, and those arrays are copied back, so io ends up holding the output just as the
    // hosted block does.
    void process(juce::AudioBuffer<float>& io)
    {
        std::array<float*, 2> in{io.getWritePointer(0), io.getWritePointer(1)};
        const int n = io.getNumSamples();
        std::vector<float> outL(static_cast<std::size_t>(n)), outR(static_cast<std::size_t>(n));
        std::array<float*, 2> out{outL.data(), outR.data()};
        // Value-initialized transport, so every field is zero for each block.
        HostTransport transport{};
        BufferContext buffer;
        buffer.inputBuffers = in.data();
        buffer.outputBuffers = out.data();
        buffer.inputChannelCount = 2;
        buffer.outputChannelCount = 2;
        buffer.frameCount = static_cast<std::uint32_t>(n);
        buffer.mainFormats = {ChannelFormat::Stereo, ChannelFormat::Stereo};
        buffer.transport = &transport;
        buffer.midiQueue = &midi;
        core.processBuffer(buffer);
        io.copyFrom(0, 0, outL.data(), n);
        io.copyFrom(1, 0, outR.data(), n);
    }

private:
    // A MIDI queue that is always empty and reports success for every delivery offset.
    struct NoMidi : IMidiEventQueue {
        uint32_t countEvents() override { return 0; }
        bool deliverEventsAt(uint32_t) override { return true; }
    };
    PluginCore core;
    NoMidi midi;
};

// The hosted plug-in and the bare kernel receive the same input and the same parameter changes at
// the same block boundaries; their outputs must agree within 1e-6 on both channels.
TEST(Host, RenderEqualsTheKernelAloneAtEveryRateAndBlockSize)
{
    // {start frame, parameter id, normalized value}: the same sequence for both.
    struct Change {
        int frame;
        std::uint32_t id;
        float normalized;
    };
    // Sorted by frame, which the single forward index next relies on. With 1000-frame blocks, the
    // change at 12500 is applied at frame 12000; with 64-frame blocks it is applied at 12480,
    // because 12480 + 64 > 12500.
    const std::vector<Change> sequence = {
        {0, 1, 0.7f},      {0, 0, 0.75f},    {2000, 3, 0.8f},  {2000, 2, 0.1f},
        {6000, 5, 0.2f},   {6000, 4, 0.9f},  {9000, 6, 0.6f},  {9000, 1, 0.2f},
        {12000, 0, 0.95f}, {12500, 3, 0.3f},
    };
    constexpr int frames = 16000;

    for (double rate : {44100.0, 48000.0, 96000.0}) {
        const auto input = stereoInput(rate, frames);
        for (int block : {1, 64, 1000}) {
            SCOPED_TRACE("rate " + std::to_string(rate) + ", block " + std::to_string(block));
            auto session = openBundle();
            // prepare returns the layout it actually set up, and that must be the one requested.
            ASSERT_EQ(session->prepare(rate, block, Layout::Stereo), Layout::Stereo);
            DirectKernel direct(rate);

            // hosted and alone are resized for each block, while hostOut and directOut collect the
            // whole 16000 frames.
            juce::AudioBuffer<float> hosted(2, block), alone(2, block), hostOut(2, frames), directOut(2, frames);
            std::size_t next = 0;
            for (int start = 0; start < frames; start += block) {
                const int n = std::min(block, frames - start);
                // Changes due within this block take effect at its start in both runs.
                for (; next < sequence.size() && sequence[next].frame < start + n; ++next) {
                    session->setParameter(parameter(*session, sequence[next].id), sequence[next].normalized);
                    direct.change(sequence[next].id, sequence[next].normalized);
                }
                // Keeps no old content and avoids reallocating; the copy that follows overwrites
                // every sample.
                hosted.setSize(2, n, false, false, true);
                alone.setSize(2, n, false, false, true);
                for (int c = 0; c < 2; ++c) {
                    hosted.copyFrom(c, 0, input, c, start, n);
                    alone.copyFrom(c, 0, input, c, start, n);
                }
                session->processBlock(hosted, false);
                direct.process(alone);
                for (int c = 0; c < 2; ++c) {
                    hostOut.copyFrom(c, start, hosted, c, 0, n);
                    directOut.copyFrom(c, start, alone, c, 0, n);
                }
            }
            // Released before comparing, so each rate and block size starts with a fresh session.
            session->release();

            EXPECT_GT(measure(directOut).rmsDb, -60.0);  // the comparison is not of silence
            for (int c = 0; c < 2; ++c)
                EXPECT_LE(maxAbsDifference(hostOut, directOut, c, c), 1e-6) << "channel " << c;
        }
    }
}

TEST(Host, SupportedLayoutsRenderAndStereoToMonoFallsBack)
{
    auto session = openBundle();
    const auto info = session->scan();
    // Layouts missing from the scan read as false through the map's default value.
    std::map<Layout, bool> supported(info.layouts.begin(), info.layouts.end());
    EXPECT_TRUE(supported[Layout::Mono]);
    EXPECT_TRUE(supported[Layout::MonoStereo]);
    EXPECT_TRUE(supported[Layout::Stereo]);
    EXPECT_FALSE(supported[Layout::StereoMono]);

    const auto input = stereoInput(48000.0, 12000);
    RenderOptions options;
    options.blockSize = 128;

    struct Case {
        Layout wanted;
        Layout ran;
        int outputs;
    };
    // The unsupported StereoMono request must fall back to Stereo; each supported request runs as
    // asked.
    for (const auto& c : {Case{Layout::Mono, Layout::Mono, 1}, Case{Layout::MonoStereo, Layout::MonoStereo, 2},
                          Case{Layout::Stereo, Layout::Stereo, 2}, Case{Layout::StereoMono, Layout::Stereo, 2}}) {
        SCOPED_TRACE(layoutName(c.wanted));
        options.layout = c.wanted;
        const auto result = session->render(input, options);
        EXPECT_EQ(result.layout, c.ran);
        // A layout note is present exactly when the layout that ran differs from the one
        // requested.
        EXPECT_EQ(result.layoutNote.empty(), c.wanted == c.ran);
        ASSERT_EQ(result.output.getNumChannels(), c.outputs);
        ASSERT_EQ(result.output.getNumSamples(), input.getNumSamples());
        const auto levels = measure(result.output);
        EXPECT_GT(levels.rmsDb, -40.0);
        EXPECT_EQ(levels.nonFinite, 0);
        if (c.ran == Layout::MonoStereo) {
            // With one input and two outputs, both output channels must be identical sample for
            // sample.
            EXPECT_EQ(maxAbsDifference(result.output, result.output, 0, 1), 0.0);
        }
        if (c.ran == Layout::Stereo) {  // two different channels stay different
            // With drums on the left and pluck on the right, the two output channels must differ
            // by more than 1e-3.
            EXPECT_GT(maxAbsDifference(result.output, result.output, 0, 1), 1e-3);
        }
    }
}

TEST(Host, EveryProgramSetsItsValuesAndChangesTheSound)
{
    // The factory presets' values of controls 0..6, in program order.
    const std::array<std::array<double, 7>, 11> presets = {{
        {0.0, 1.0, 500.0, 0.0, 2000.0, 0.0, 0.0},
        {-2.0, 1.47, 20.0, -1.75, 2000.0, 1.74, -2.0},
        {-23.510002, 1.9, 752.059998, 4.83, 1000.0, 13.09, 0.0},
        {-19.049999, 2.1, 767.02002, 3.4, 1956.089966, 9.67, -3.0},
        {-41.41, 4.37, 1201.119995, 0.130001, 2000.0, 4.93, -5.0},
        {-12.23, 1.55, 1201.119995, 2.950001, 1670.849976, 4.27, -3.0},
        {-15.299999, 1.95, 500.0, 1.370001, 2000.0, 6.01, -3.0},
        {-11.98, 1.83, 360.540009, 2.309999, 3469.449951, 1.09, -2.0},
        {-15.299999, 1.84, 500.0, -1.52, 2471.639893, 7.34, -3.0},
        {-20.0, 2.39, 2000.0, 19.41, 3816.560059, 5.709999, -3.0},
        {-20.0, 1.79, 1326.339966, 8.169998, 2242.179932, 7.57, -1.700005},
    }};
    // The controls' ranges, the same as the scan test's table.
    const double mins[7] = {-60.0, 0.0, 20.0, -20.0, 1000.0, -20.0, -60.0};
    const double maxs[7] = {12.0, 3.0, 2000.0, 20.0, 5000.0, 20.0, 12.0};

    const auto input = stereoInput(48000.0, 24000);
    RenderOptions options;
    options.blockSize = 256;

    juce::AudioBuffer<float> defaultOutput;
    for (int program = 0; program < 11; ++program) {
        SCOPED_TRACE("program " + std::to_string(program));
        auto session = openBundle();  // each program starts from a fresh instance
        options.program = program;
        const auto result = session->render(input, options);

        for (std::uint32_t id = 0; id < 7; ++id) {
            // Normalized value is (value - min) / (max - min), clamped to 0..1. Program 1's Drive
            // 1.47 gives 0.49; program 4's Drive 4.37 gives 1.457, which is clamped to 1.0.
            const double expected = std::clamp((presets[program][id] - mins[id]) / (maxs[id] - mins[id]), 0.0, 1.0);
            EXPECT_NEAR(parameter(*session, id).getValue(), expected, 1e-6) << "control " << id;
        }
        // Program 0's output is the reference; every other program must change the left channel by
        // more than 1e-3.
        if (program == 0) {
            defaultOutput = result.output;
        } else {
            EXPECT_GT(maxAbsDifference(result.output, defaultOutput, 0, 0), 1e-3);
        }
    }
}

TEST(Host, StateRoundTripIsByteIdentical)
{
    auto session = openBundle();
    // Move away from the defaults first, so the round trip carries real values.
    session->selectProgram(4);
    session->setParameter(parameter(*session, 3), 0.3f);

    const auto report = session->stateRoundTrip();
    // The component state must be exactly 90 bytes.
    EXPECT_EQ(report.componentBytes, 90u);
    EXPECT_TRUE(report.changeAltersState);
    EXPECT_TRUE(report.valuesRestored);
    for (const auto& name : report.mismatches)
        ADD_FAILURE() << "not restored: " << name;
    EXPECT_TRUE(report.identical);
    // Saving again after the restore must give the same bytes as the first save.
    EXPECT_EQ(report.resavedBytes, report.savedBytes);
}

TEST(Host, BypassPassesInputThroughOnEveryChannel)
{
    auto session = openBundle();
    const auto input = stereoInput(48000.0, 10000);
    RenderOptions options;
    options.blockSize = 100;
    options.bypass = true;
    options.program = 4;  // a loud preset, so a leak of processed sound would show

    options.layout = Layout::Stereo;
    const auto stereo = session->render(input, options);
    ASSERT_EQ(stereo.layout, Layout::Stereo);
    // Exact equality: bypass must pass the input through bit for bit.
    EXPECT_EQ(maxAbsDifference(stereo.output, input, 0, 0), 0.0);
    EXPECT_EQ(maxAbsDifference(stereo.output, input, 1, 1), 0.0);

    // Mono in: every output channel carries the input.
    juce::AudioBuffer<float> mono(1, input.getNumSamples());
    // The mono input is the left channel of the stereo signal.
    mono.copyFrom(0, 0, input, 0, 0, input.getNumSamples());
    // The same session is rendered again in each layout; every output channel, both of them in
    // MonoStereo, must equal the single input.
    for (Layout layout : {Layout::Mono, Layout::MonoStereo}) {
        SCOPED_TRACE(layoutName(layout));
        options.layout = layout;
        const auto result = session->render(mono, options);
        ASSERT_EQ(result.layout, layout);
        for (int c = 0; c < result.output.getNumChannels(); ++c)
            EXPECT_EQ(maxAbsDifference(result.output, mono, c, 0), 0.0) << "channel " << c;
    }
}

TEST(Host, RandomAutomationAtRandomBlockSizesGivesOnlyNormalFiniteSamples)
{
    // A fixed seed, so every run draws the same block sizes and parameter values.
    std::mt19937 random(20261212);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Block sizes up to 4096, the maximum given to prepare below.
    std::uniform_int_distribution<int> blockSize(1, 4096);

    auto session = openBundle();
    std::vector<juce::AudioProcessorParameter*> automatable;
    for (auto* p : session->plugin().getParameters())
        if (p->isAutomatable())
            automatable.push_back(p);
    // At least nine parameters: controls 0..6, the list and bypass; the meters are excluded
    // because they are not automatable.
    ASSERT_GE(automatable.size(), 9u);  // controls 0..6, the list and bypass

    for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
        SCOPED_TRACE("rate " + std::to_string(rate));
        ASSERT_EQ(session->prepare(rate, 4096, Layout::Stereo), Layout::Stereo);
        const auto signal = stereoInput(rate, static_cast<int>(rate));
        const int total = static_cast<int>(1.5 * rate);  // the last third is silence: decaying tails
        juce::AudioBuffer<float> block(2, 4096);
        std::int64_t nonFinite = 0, subnormal = 0;
        for (int start = 0; start < total;) {
            // The last block is cut to the frames that remain.
            const int n = std::min(blockSize(random), total - start);
            for (auto* p : automatable) {
                // Each automatable parameter has a 30% chance of changing per block; when it does,
                // a second draw sends it to 0 or 1 one time in ten each, and otherwise a third
                // draw picks the value.
                if (unit(random) < 0.3f) {
                    // Ends of the range now and then, else anywhere.
                    const float r = unit(random);
                    session->setParameter(*p, r < 0.1f ? 0.0f : r > 0.9f ? 1.0f : unit(random));
                }
            }
            block.setSize(2, n, false, false, true);
            // Cleared because the buffer still holds the previous block's output; once the
            // one-second signal ends, the block must be silent input.
            block.clear();
            for (int c = 0; c < 2; ++c)
                if (start < signal.getNumSamples())
                    block.copyFrom(c, 0, signal, c, start, std::min(n, signal.getNumSamples() - start));
            session->processBlock(block, false);
            const auto levels = measure(block);
            nonFinite += levels.nonFinite;
            subnormal += levels.subnormal;
            start += n;
        }
        // Counts are summed over every block at this rate, so a single bad sample anywhere fails
        // the test.
        EXPECT_EQ(nonFinite, 0);
        EXPECT_EQ(subnormal, 0);
    }
    session->release();
}

}  // namespace
