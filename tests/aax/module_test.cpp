// The built module through the stand-in host: registration, parameters, renders,
// bypass, meters, chunks and the idle timer.
#include "aaxhost.h"
#include "kernel_reference.h"
#include "guiinterfaces.h"
#include "plugincore.h"

#include <gtest/gtest.h>

#include "moduleexports.h"

#include <algorithm>
#include <xmmintrin.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace aaxhost;

namespace {

// Linear search for the first property with this id, answering -1 when the component has none.
int64_t propertyOf(const AAX_ComponentReadback& c, uint32_t id)
{
    for (int32_t i = 0; i < c.propertyCount; ++i)
        if (c.properties[i].id == id)
            return c.properties[i].value;
    return -1;
}

// Packs four characters with the first in the top byte, so fourCC("ABCD") is 0x41424344; each char
// passes through uint8_t so bytes above 0x7F don't sign-extend into the upper bits.
uint32_t fourCC(const char* c)
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

// Registration read back from the module: one effect, three components each with the same seven
// properties and seven fields, two procedure entries and exactly seven exported entry points.
TEST(AaxRegistration, OneEffectThreeComponentsAndTheSevenExports)
{
    Module& module = Module::get();
    ASSERT_EQ(module.registerResult, AAX_SUCCESS);
    const AAX_EffectReadback& e = module.effect;
    EXPECT_STREQ(e.id, "aaxDeveloper.TRVK");
    ASSERT_EQ(e.nameCount, 2);
    EXPECT_STREQ(e.names[0], "TRVK");
    EXPECT_STREQ(e.names[1], "TRVK");
    EXPECT_EQ(e.category, 1u);
    EXPECT_STREQ(e.manufacturer, "Corimant");
    ASSERT_EQ(e.packageNameCount, 2);
    EXPECT_STREQ(e.packageNames[0], "TRVK");
    EXPECT_STREQ(e.packageNames[1], "TRVK");
    EXPECT_EQ(e.packageVersion, 1u);
    EXPECT_EQ(e.effectCount, 1);

    struct Row {
        uint32_t in, out;
        const char* typeId;
        const char* code;
    } rows[] = {{0x1, 0x1, "TvMM", "TcMM"}, {0x1, 0x10002, "TvMS", "TcMS"}, {0x10002, 0x10002, "TvSS", "TcSS"}};
    ASSERT_EQ(e.componentCount, 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const AAX_ComponentReadback& c = e.components[i];
        std::vector<uint32_t> ids;
        for (int32_t k = 0; k < c.propertyCount; ++k)
            ids.push_back(c.properties[k].id);
        EXPECT_EQ(ids, (std::vector<uint32_t>{11, 12, 14, 51, 52, 60, 13})); // no 151, no 306
        EXPECT_EQ(propertyOf(c, 11), fourCC("TvKv"));
        EXPECT_EQ(propertyOf(c, 12), fourCC("TvKp"));
        EXPECT_EQ(propertyOf(c, 14), fourCC(rows[i].code));
        EXPECT_EQ(propertyOf(c, 13), fourCC(rows[i].typeId));
        EXPECT_EQ(propertyOf(c, 51), rows[i].in);
        EXPECT_EQ(propertyOf(c, 52), rows[i].out);
        EXPECT_EQ(propertyOf(c, 60), 1);
        // Eight writes for seven properties: the second write of 14 replaces its value but keeps
        // its slot.
        EXPECT_EQ(c.propertyWrites, 8); // property 14 twice
        EXPECT_NE(c.processProc, nullptr);
        ASSERT_EQ(c.fieldCount, 7);
        struct Field {
            uint32_t index;
            int32_t kind;
            uint32_t size;
            int32_t option;
            uint32_t mask;
            const char* name;
        } fields[] = {
            {1, AAX_eField_AudioInput, 0, 0, 0, ""},
            {2, AAX_eField_AudioOutput, 0, 0, 0, ""},
            {3, AAX_eField_BufferLength, 0, 0, 0, ""},
            {4, AAX_eField_MIDINode, 0, 0, 0xFFFF, "TRVK MIDI In"},
            {5, AAX_eField_MIDINode, 0, 3, 0xFFFF, "Transport"},
            {0, AAX_eField_PrivateData, 8, 0, 0, ""},
            {6, AAX_eField_DataInPort, 8, 1, 0, ""},
        };
        for (int f = 0; f < 7; ++f) {
            EXPECT_EQ(c.fields[f].index, fields[f].index);
            EXPECT_EQ(c.fields[f].kind, fields[f].kind);
            EXPECT_EQ(c.fields[f].size, fields[f].size);
            EXPECT_EQ(c.fields[f].option, fields[f].option);
            EXPECT_EQ(c.fields[f].mask, fields[f].mask);
            EXPECT_STREQ(c.fields[f].name, fields[f].name);
        }
    }
    // The parameters factory and, because the plug-in brings its own editor, the GUI factory.
    ASSERT_EQ(e.procCount, 2);
    EXPECT_EQ(e.procIds[0], 0);
    EXPECT_EQ(e.procIds[1], 1);
    EXPECT_EQ(e.propertyMaps, 4); // one per component and the unused 306 map

    // Reads the export table of the built module file named by TARVIK_AAX_MODULE; the set must
    // match exactly, so an extra exported symbol fails as well.
    const std::set<std::string> exported = tarviktest::moduleExports(TARVIK_AAX_MODULE);
    EXPECT_EQ(exported, (std::set<std::string>{"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory",
                                               "ACFCanUnloadNow", "ACFStartup", "ACFShutdown",
                                               "ACFGetSDKVersion"}));
    uint64_t version = 0;
    EXPECT_EQ(module.sdkVersion(&version), AAX_SUCCESS);
    EXPECT_EQ(version, AAX_LAYER_VERSION);
    // Registration leaves no host service counted as held.
    EXPECT_EQ(module.services.count(), 0u);
}

// Procedure index 2 and an unknown effect id are refused without writing the out pointer;
// canUnloadNow refuses while an object the factory made is alive.
TEST(AaxRegistration, FactoryAnswersAndUnloadWhileObjectsLive)
{
    Module& module = Module::get();
    AAX_IACFUnknown* object = nullptr;
    EXPECT_EQ(module.getClassFactory(module.effect.id, 2, &object), AAX_ERROR_UNKNOWN_OBJECT);
    EXPECT_EQ(module.getClassFactory("aaxDeveloper.none", 0, &object), AAX_ERROR_UNKNOWN_OBJECT);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(module.canUnloadNow(), AAX_SUCCESS);
    ASSERT_EQ(module.getClassFactory(module.effect.id, 0, &object), AAX_SUCCESS);
    ASSERT_NE(object, nullptr);
    // Procedure 0 makes the parameters side only, so AsEffectGUI answers null on it.
    EXPECT_NE(object->AsEffectParameters(), nullptr);
    EXPECT_EQ(object->AsEffectGUI(), nullptr);
    EXPECT_NE(module.canUnloadNow(), AAX_SUCCESS);
    object->Release();
    EXPECT_EQ(module.canUnloadNow(), AAX_SUCCESS);

    // The editor object: a GUI side only; it too keeps the module loaded.
    ASSERT_EQ(module.getClassFactory(module.effect.id, 1, &object), AAX_SUCCESS);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->AsEffectGUI(), nullptr);
    EXPECT_EQ(object->AsEffectParameters(), nullptr);
    EXPECT_NE(module.canUnloadNow(), AAX_SUCCESS);
    object->Release();
    EXPECT_EQ(module.canUnloadNow(), AAX_SUCCESS);
}

// One expected parameter: its steps, type and automatable flag, its default normalized value, and
// its text at the default, at 0 and at 1.
struct ParameterRow {
    const char* id;
    const char* name;
    int32_t steps;
    int32_t type;
    bool automatable;
    double defaultNormalized;
    const char* atDefault;
    const char* atZero;
    const char* atOne;
};

// Compares parameters with rows by index, so rows must follow the instance's parameter order; the
// default is checked both as declared and as the fresh instance's current value.
void expectParameterTable(Instance& instance, const std::vector<ParameterRow>& rows)
{
    int32_t count = 0;
    instance.parameters->GetNumberOfParameters(&count);
    ASSERT_EQ(count, static_cast<int32_t>(rows.size()));
    for (int32_t i = 0; i < count; ++i) {
        const ParameterRow& row = rows[static_cast<size_t>(i)];
        SCOPED_TRACE(row.id);
        const char* id = nullptr;
        ASSERT_EQ(instance.parameters->GetParameterIdentifier(i, &id), AAX_SUCCESS);
        EXPECT_STREQ(id, row.id);
        const char* name = nullptr;
        instance.parameters->GetParameterName(id, &name);
        EXPECT_STREQ(name, row.name);
        int32_t steps = 0, type = -1;
        bool automatable = false;
        double defaultNormalized = -1.0;
        instance.parameters->GetParameterNumberOfSteps(id, &steps);
        instance.parameters->GetParameterType(id, &type);
        instance.parameters->GetParameterIsAutomatable(id, &automatable);
        instance.parameters->GetParameterDefaultNormalizedValue(id, &defaultNormalized);
        EXPECT_EQ(steps, row.steps);
        EXPECT_EQ(type, row.type);
        EXPECT_EQ(automatable, row.automatable);
        EXPECT_EQ(defaultNormalized, row.defaultNormalized);
        EXPECT_EQ(instance.normalized(id), row.defaultNormalized);
        EXPECT_EQ(instance.text(id, defaultNormalized), row.atDefault);
        EXPECT_EQ(instance.text(id, 0.0), row.atZero);
        EXPECT_EQ(instance.text(id, 1.0), row.atOne);
        // Every text reads back to a value with the same text.
        for (const char* text : {row.atZero, row.atOne}) {
            double back = -1.0;
            ASSERT_EQ(instance.parameters->GetParameterValueFromString(id, text, &back), AAX_SUCCESS) << text;
            EXPECT_EQ(instance.text(id, back), text);
        }
    }
}

// The input stem used below by the case named "stem without channels".
constexpr uint32_t kNoneStem = 0xFF9C0000u;

// Normalized position of v in [lo, hi]: linear(0, -60, 12) = 60/72, about 0.833; linear(500, 20,
// 2000) = 480/1980, about 0.242.
double linear(double v, double lo, double hi)
{
    return (v - lo) / (hi - lo);
}

// Eleven parameters, bypass first, in the host's order; the two VU meters are not automatable, and
// with the plug-in's own editor Presets prints as a number up to 10 with a Units suffix.
// Initialization reports latency 0.
TEST(AaxParameters, ElevenParametersInManagerOrder)
{
    Instance instance;
    ASSERT_EQ(instance.initResult, AAX_SUCCESS);
    EXPECT_EQ(instance.controller.latency, 0);
    expectParameterTable(
        instance,
        {
            {"MasterBypassID", "Master Bypass", 2, 0, true, 0.0, "off", "off", "on"},
            {"1", "Input", 128, 1, true, linear(0, -60, 12), "0.00dB", "-60.00dB", "12.00dB"},
            {"2", "Drive", 128, 1, true, linear(1, 0, 3), "1.00", "0.00", "3.00"},
            {"3", "Low", 128, 1, true, linear(500, 20, 2000), "500.00Hz", "20.00Hz", "2000.00Hz"},
            {"4", "Low Gain", 128, 1, true, 0.5, "0.00dB", "-20.00dB", "20.00dB"},
            {"5", "High", 128, 1, true, 0.25, "2000.00Hz", "1000.00Hz", "5000.00Hz"},
            {"6", "High Gain", 128, 1, true, 0.5, "0.00dB", "-20.00dB", "20.00dB"},
            {"7", "Output", 128, 1, true, linear(0, -60, 12), "0.00dB", "-60.00dB", "12.00dB"},
            {"8", "VU IN", 128, 1, false, 0.0, "0.00 Units", "0.00 Units", "1.00 Units"},
            {"9", "VU OUT", 128, 1, false, 0.0, "0.00 Units", "0.00 Units", "1.00 Units"},
            {"12", "Presets", 128, 1, true, 0.0, "0.00Units", "0.00Units", "10.00Units"},
        });
    EXPECT_EQ(Module::get().services.count(), 0u);
}

// The instance is made uninitialized so hasOwnEditor can be turned off first: the meters then
// leave the table and Presets prints entry names instead of numbers.
TEST(AaxParameters, HostDrawnBranchThroughAFlippedCore)
{
    Instance instance(StereoToStereo, 48000.0f, false);
    auto* core = static_cast<PluginCore*>(instance.customPointer(1));
    ASSERT_NE(core, nullptr);
    core->hasOwnEditor = false;
    ASSERT_EQ(instance.initialize(), AAX_SUCCESS);
    expectParameterTable(
        instance,
        {
            {"MasterBypassID", "Master Bypass", 2, 0, true, 0.0, "off", "off", "on"},
            {"1", "Input", 128, 1, true, linear(0, -60, 12), "0.00dB", "-60.00dB", "12.00dB"},
            {"2", "Drive", 128, 1, true, linear(1, 0, 3), "1.00", "0.00", "3.00"},
            {"3", "Low", 128, 1, true, linear(500, 20, 2000), "500.00Hz", "20.00Hz", "2000.00Hz"},
            {"4", "Low Gain", 128, 1, true, 0.5, "0.00dB", "-20.00dB", "20.00dB"},
            {"5", "High", 128, 1, true, 0.25, "2000.00Hz", "1000.00Hz", "5000.00Hz"},
            {"6", "High Gain", 128, 1, true, 0.5, "0.00dB", "-20.00dB", "20.00dB"},
            {"7", "Output", 128, 1, true, linear(0, -60, 12), "0.00dB", "-60.00dB", "12.00dB"},
            {"12", "Presets", 128, 1, true, 0.0, "DEFAULT", "DEFAULT", "OH"},
        });
    // The integer list value reaches the core through the render (widened).
    instance.update("12", 0.4); // entry 4
    // Silent input; the render is what carries the list value to the core, seen as loadPreset 4
    // and control 11 at 4.0.
    std::vector<float> in(64, 0.0f), out(64);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    instance.render(ins, outs, 64);
    EXPECT_EQ(core->loadPreset, 4);
    EXPECT_EQ(core->parameterValueDouble(11), 4.0);
}

// A failing rate query, or an answer of zero, NaN or a negative rate, resets the core at 44100
// instead; 96000 is taken as given. Each case then renders full Drive, and every output sample
// must be finite.
TEST(AaxParameters, CoreIsResetAtARateEvenWhenTheHostGivesNone)
{
    struct Case {
        const char* name;
        int32_t answer;
        float rate;
        double expected;
    } cases[] = {
        {"good rate", AAX_SUCCESS, 96000.0f, 96000.0},
        {"failing query", AAX_ERROR_UNIMPLEMENTED, 96000.0f, 44100.0},
        {"zero", AAX_SUCCESS, 0.0f, 44100.0},
        {"NaN", AAX_SUCCESS, std::nanf(""), 44100.0},
        {"negative", AAX_SUCCESS, -48000.0f, 44100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instance instance(StereoToStereo, c.rate, false);
        instance.controller.rateAnswer = c.answer;
        ASSERT_EQ(instance.initialize(), AAX_SUCCESS);
        auto* core = static_cast<PluginCore*>(instance.customPointer(1));
        EXPECT_EQ(core->sampleRate, c.expected);
        std::vector<float> in = testSignal(512, 1), left(512), right(512);
        float* ins[2] = {in.data(), in.data()};
        float* outs[2] = {left.data(), right.data()};
        instance.update("2", 1.0);
        instance.render(ins, outs, 512);
        for (float s : left)
            ASSERT_TRUE(std::isfinite(s));
    }
}

// ---------------------------------------------------------------------------
// Renders

struct LayoutInfo {
    Layout layout;
    uint32_t inputFormat;
    uint32_t outputFormat;
};
// Each layout with the formats the kernel reference gets for it.
const LayoutInfo kLayouts[] = {{MonoToMono, 1, 1}, {MonoToStereo, 1, 2}, {StereoToStereo, 2, 2}};

// Each input channel gets testSignal with its own seed, outputs start at fill, and the pointer
// arrays are built only once both vectors are complete.
struct Buffers {
    Buffers(uint32_t inChannels, uint32_t outChannels, size_t frames, uint32_t seed, float fill = 0.0f)
    {
        for (uint32_t c = 0; c < inChannels; ++c)
            in.push_back(testSignal(frames, seed + c));
        out.assign(outChannels, std::vector<float>(frames, fill));
        for (auto& c : in)
            inPtrs.push_back(c.data());
        for (auto& c : out)
            outPtrs.push_back(c.data());
    }
    std::vector<std::vector<float>> in, out;
    std::vector<float*> inPtrs, outPtrs;
};

// Renders the same blocks through the module and the kernel; changes apply at
// block starts. Compares every sample and both meters bit for bit.
void expectSameAsKernel(const LayoutInfo& info, const std::vector<std::pair<std::string, double>>& changes,
                        bool bypass)
{
    Instance instance(info.layout);
    aaxtest::KernelReference reference(48000.0, info.inputFormat, info.outputFormat);
    if (bypass)
        instance.update("MasterBypassID", 1.0);
    // Sizes cycle 1, 37, 256, 1024, 64 over 20 blocks; a change goes in before blocks 1, 5, 9, 13
    // and 17, and since block / 4 runs 0 to 4 there, entries 0 to 4 of the list apply in turn.
    const uint32_t sizes[] = {1, 37, 256, 1024, 64};
    uint32_t seed = 10;
    for (size_t block = 0; block < 20; ++block) {
        const uint32_t frames = sizes[block % 5];
        if (block % 4 == 1) {
            const auto& change = changes[(block / 4) % changes.size()];
            instance.update(change.first, change.second);
            // Host identifier n is control n - 1 in the core, so "2" (Drive) is control 1.
            reference.setNormalized(static_cast<uint32_t>(std::stoi(change.first) - 1), change.second);
        }
        // The same seed for both, so module and kernel render identical inputs; the seed moves on
        // each block.
        Buffers a(instance.inputChannels, instance.outputChannels, frames, seed);
        Buffers b(instance.inputChannels, instance.outputChannels, frames, seed);
        ++seed;
        instance.render(a.inPtrs.data(), a.outPtrs.data(), static_cast<int32_t>(frames));
        reference.process(b.inPtrs.data(), b.outPtrs.data(), frames, bypass);
        for (size_t c = 0; c < a.out.size(); ++c)
            for (size_t i = 0; i < frames; ++i)
                ASSERT_EQ(a.out[c][i], b.out[c][i]) << "block " << block << " channel " << c << " sample " << i;
        // Meters compare exactly: the module's "8" and "9" against the kernel's clamped magnitudes
        // of controls 7 and 8.
        ASSERT_EQ(instance.normalized("8"), reference.meters[0]) << "block " << block;
        ASSERT_EQ(instance.normalized("9"), reference.meters[1]) << "block " << block;
    }
}

const std::vector<std::pair<std::string, double>> kChanges = {
    {"2", 1.0}, {"1", 0.9}, {"3", 0.1}, {"6", 0.8}, {"7", 0.0}, {"5", 1.0}, {"4", 0.3}};

TEST(AaxRender, EqualsTheKernelInEveryLayout)
{
    for (const LayoutInfo& info : kLayouts) {
        SCOPED_TRACE(info.layout);
        expectSameAsKernel(info, kChanges, false);
    }
}

TEST(AaxRender, BypassCopiesTheInputToEveryOutputAndZeroesTheMeters)
{
    for (const LayoutInfo& info : kLayouts) {
        SCOPED_TRACE(info.layout);
        expectSameAsKernel(info, kChanges, true);
    }
    // Mono to stereo into outputs pre-filled with 7.0; automation still reaches the core.
    Instance instance(MonoToStereo);
    // A warm-up with signal lifts VU IN above zero, so the bypassed block must be what zeroes it.
    Buffers warm(1, 2, 256, 4);
    instance.render(warm.inPtrs.data(), warm.outPtrs.data(), 256);
    ASSERT_GT(instance.normalized("8"), 0.0);
    // Bypass and full Drive come in one update; Drive's target of 3.0 afterwards shows changes
    // still reach the core while bypassed.
    instance.update({{"MasterBypassID", 1.0}, {"2", 1.0}});
    // Outputs pre-filled with 7.0, so any sample the copy skipped would show.
    Buffers b(1, 2, 128, 5, 7.0f);
    instance.render(b.inPtrs.data(), b.outPtrs.data(), 128);
    EXPECT_EQ(b.out[0], b.in[0]);
    EXPECT_EQ(b.out[1], b.in[0]);
    EXPECT_EQ(instance.normalized("8"), 0.0);
    EXPECT_EQ(instance.normalized("9"), 0.0);
    auto* core = static_cast<PluginCore*>(instance.customPointer(1));
    EXPECT_EQ(core->parameterById(1)->getTargetValue(), 3.0f);
}

// Bypass is on for values above zero: 1.0 and 0.5 bypass, 0.0 and -0.2 don't, nor does the NaN
// case; a bypassed block's output equals its input exactly.
TEST(AaxRender, BypassFlagFollowsTheValueAboveZero)
{
    Instance instance(MonoToMono);
    struct Case {
        double value;
        int32_t result;
        bool bypassed;
    } cases[] = {{1.0, 0, true}, {0.0, 0, false}, {0.5, 0, true}, {-0.2, 0, false}, {std::nan(""), AAX_ERROR_INVALID_ARGUMENT, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(instance.update("MasterBypassID", c.value), AAX_SUCCESS);
        Buffers b(1, 1, 64, 3, 7.0f);
        instance.render(b.inPtrs.data(), b.outPtrs.data(), 64);
        EXPECT_EQ(b.out[0] == b.in[0], c.bypassed);
    }
}

// A constant -0.5 block has RMS 0.5, the sign dropped; a constant -3.0 has RMS 3.0, clamped to
// 1.0.
TEST(AaxRender, MetersPublishTheBlocksRmsClamped)
{
    Instance instance(MonoToMono);
    std::vector<float> in(64, -0.5f), out(64);
    float* ins[1] = {in.data()};
    float* outs[1] = {out.data()};
    instance.render(ins, outs, 64);
    EXPECT_EQ(instance.normalized("8"), 0.5);
    in.assign(64, -3.0f);
    instance.render(ins, outs, 64);
    EXPECT_EQ(instance.normalized("8"), 1.0);
}

// A -12 dBFS tone whose period divides the block (1500 Hz in 1024 frames at
// 48 kHz) and one whose period does not (1510 Hz) publish the same input level
// wherever playback started, and the tone's RMS.
TEST(AaxRender, SteadyToneMetersAlikeAtEveryStartOffset)
{
    // Amplitude 10^(-12/20) is about 0.251, and a sine's RMS is amplitude / sqrt 2, so the
    // expected level is about -12 - 3.01 = -15.01 dB.
    const double amplitude = std::pow(10.0, -12.0 / 20.0);
    const double sineRmsDb = 20.0 * std::log10(amplitude / std::sqrt(2.0));
    // At 48 kHz, 1500 Hz repeats every 32 frames, 32 periods per 1024-frame block; 1510 Hz repeats
    // every 31.79 frames or so and never lines up with the block.
    for (const double hz : {1500.0, 1510.0}) {
        std::vector<double> outLevels;
        for (const uint64_t offset : {0u, 4u, 8u, 16u}) {
            Instance instance(StereoToStereo);
            std::vector<float> in(1024), left(1024), right(1024);
            float* ins[2] = {in.data(), in.data()};
            float* outs[2] = {left.data(), right.data()};
            int64_t n = -static_cast<int64_t>(offset); // the tone starts `offset` frames later
            for (int b = 0; b < 8; ++b) {
                for (float& x : in)
                    x = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(n++) / 48000.0));
                instance.render(ins, outs, 1024);
            }
            // After eight blocks VU IN must lie within 0.1 dB of the sine's RMS; VU OUT depends on
            // the processing, so it is only compared across offsets.
            EXPECT_NEAR(20.0 * std::log10(instance.normalized("8")), sineRmsDb, 0.1) << hz << " Hz, offset " << offset;
            outLevels.push_back(20.0 * std::log10(instance.normalized("9")));
        }
        for (double level : outLevels)
            EXPECT_NEAR(level, outLevels[0], 0.1) << hz << " Hz, VU OUT";
    }
}

// Blocks that cannot be rendered write nothing and leave VU IN at zero yet still take parameter
// changes: each case raises Drive by 0.1, and the core's target follows as 3 * drive, from 0.3 up
// to 2.1.
TEST(AaxRender, UnusableBlocksOnlyTakeTheirValues)
{
    Instance instance(StereoToStereo);
    auto* core = static_cast<PluginCore*>(instance.customPointer(1));
    std::vector<float> in(64, 0.25f), out(64, 7.0f);
    float* good[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    // Second channel null, used as a broken input set and as a broken output set.
    float* halfNull[2] = {in.data(), nullptr};
    struct Case {
        const char* name;
        float* const* inputs;
        float* const* outputs;
        int32_t frames;
        uint32_t inputStem;
    } cases[] = {
        {"no frames", good, outs, 0, 0x10002},
        {"negative length", good, outs, -5, 0x10002},
        {"no input array", nullptr, outs, 64, 0x10002},
        {"no output array", good, nullptr, 64, 0x10002},
        {"null input channel", halfNull, outs, 64, 0x10002},
        {"null output channel", good, halfNull, 64, 0x10002},
        {"stem without channels", good, outs, 64, kNoneStem},
    };
    double drive = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drive += 0.1;
        instance.controller.inputStem = c.inputStem;
        instance.update("2", drive);
        instance.render(c.inputs, c.outputs, c.frames);
        EXPECT_EQ(out[0], 7.0f);
        EXPECT_EQ(instance.normalized("8"), 0.0);
        EXPECT_EQ(core->parameterById(1)->getTargetValue(), static_cast<float>(3.0 * drive));
    }
    // No MIDI node, no transport node, a count with no packet buffer, no port: fine.
    instance.controller.inputStem = 0x10002;
    RenderExtras extras;
    extras.noMidiNode = true;
    extras.noTransportNode = true;
    instance.render(good, outs, 64, extras);
    RenderExtras nullPackets;
    nullPackets.packetCount = 3;
    instance.render(good, outs, 64, nullPackets);
    AAX_MidiPacketRecord packets[2] = {{0, 0, {0x90, 60, 100, 0}, 0}, {70, 0, {0x80, 60, 0, 0}, 0}};
    RenderExtras midi;
    midi.packets = packets;
    midi.packetCount = 2;
    instance.render(good, outs, 64, midi);
    // Transport queries fail for this render, which must still process.
    instance.transport.fail = true;
    instance.render(good, outs, 64);
    // out[0] is no longer 7.0, so these renders did process audio, unlike the cases above.
    EXPECT_NE(out[0], 7.0f);
}

// The control register read by _mm_getcsr is the same after a render as before, so any
// floating-point mode the render sets is restored.
TEST(AaxRender, DenormalModeIsRestored)
{
    Instance instance(MonoToMono);
    Buffers b(1, 1, 64, 3);
    const unsigned int before = _mm_getcsr();
    instance.render(b.inPtrs.data(), b.outPtrs.data(), 64);
    EXPECT_EQ(_mm_getcsr(), before);
}

// One process call with three contexts, one of them null, renders both instances: b's meter rises
// though only a's call ran, and a's Drive 1.0 sets its output apart from b's on the same input.
TEST(AaxRender, SeveralInstancesShareOneCall)
{
    Instance a(MonoToMono), b(MonoToMono);
    a.update("2", 1.0);
    Buffers ba(1, 1, 64, 3), bb(1, 1, 64, 3);
    const int32_t length = 64;
    AAX_RenderContext ca = a.context(ba.inPtrs.data(), ba.outPtrs.data(), &length, {});
    AAX_RenderContext cb = b.context(bb.inPtrs.data(), bb.outPtrs.data(), &length, {});
    AAX_RenderContext* contexts[3] = {&ca, nullptr, &cb};
    a.callProcess(contexts, contexts + 3);
    EXPECT_NE(ba.out[0], bb.out[0]);
    EXPECT_GT(b.normalized("8"), 0.0);
}

TEST(AaxLifecycle, InitializingAgainGivesAWorkingInstanceOrAnError)
{
    // The instance renders as a kernel reset at the rate given, with Drive 0.5
    // and Input 0.6.
    auto expectRendersAsTheKernel = [](Instance& instance, double rate) {
        // Controls 1 and 0 are Drive and Input (host "2" and "1"); Drive was set on the instance
        // before this runs.
        aaxtest::KernelReference reference(rate, 1, 1);
        reference.setNormalized(1, 0.5);
        reference.setNormalized(0, 0.6);
        ASSERT_EQ(instance.update("1", 0.6), AAX_SUCCESS);
        Buffers a(1, 1, 512, 7), b(1, 1, 512, 7);
        instance.render(a.inPtrs.data(), a.outPtrs.data(), 512);
        reference.process(b.inPtrs.data(), b.outPtrs.data(), 512);
        EXPECT_EQ(a.out, b.out);
        EXPECT_EQ(instance.normalized("8"), reference.meters[0]);
    };
    {
        SCOPED_TRACE("twice without Uninitialize");
        Instance instance(MonoToMono);
        instance.update("2", 0.5);
        // Initialize again with the same controller succeeds and changes nothing; another
        // controller is refused, and nothing is ever posted to it.
        EXPECT_EQ(instance.parameters->Initialize(&instance.controller), AAX_SUCCESS);
        Controller other;
        EXPECT_EQ(instance.parameters->Initialize(&other), AAX_ERROR_INVALID_ARGUMENT);
        expectRendersAsTheKernel(instance, 48000.0);
        EXPECT_EQ(other.packetsPosted.load(), 0);
    }
    {
        SCOPED_TRACE("Uninitialize, then Initialize at another rate");
        Instance instance(MonoToMono);
        instance.update("2", 0.7);
        ASSERT_EQ(instance.parameters->Uninitialize(), AAX_SUCCESS);
        EXPECT_EQ(instance.update("2", 0.5), AAX_ERROR_NOT_INITIALIZED); // kept, not lost
        instance.controller.rate = 96000.0f;
        // Latency is set to -1 so the check below shows Initialize set it to 0 again.
        instance.controller.latency = -1;
        ASSERT_EQ(instance.parameters->Initialize(&instance.controller), AAX_SUCCESS);
        EXPECT_EQ(instance.controller.latency, 0);
        EXPECT_EQ(static_cast<PluginCore*>(instance.customPointer(1))->sampleRate, 96000.0);
        expectRendersAsTheKernel(instance, 96000.0);
    }
}

TEST(AaxRender, ChangesHeldBackReachTheAudioThroughRendersAndIdlesAlone)
{
    // More coefficient calls than fit in flight while nothing renders, the last
    // one taking Output to -60 dB; then only renders with an idle after each.
    struct Case {
        int calls;
        std::vector<std::string> ids;
    } cases[] = {{257, {"7"}}, {300, {"1", "2", "3", "4", "5", "6", "7"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        Instance instance(StereoToStereo);
        aaxtest::KernelReference reference(48000.0, 2, 2);
        // earlier(k) runs 0.8, 0.75, ... down to 0.5 over seven identifiers; last sends Output to
        // 0.0, its -60 dB floor, and the others to 0.1 + 0.05 * k.
        auto earlier = [](size_t k) { return 0.8 - 0.05 * static_cast<double>(k); };
        auto last = [](const std::string& id, size_t k) { return id == "7" ? 0.0 : 0.1 + 0.05 * static_cast<double>(k); };
        for (int call = 1; call <= c.calls; ++call) {
            std::vector<std::pair<std::string, double>> changes;
            for (size_t k = 0; k < c.ids.size(); ++k)
                changes.emplace_back(c.ids[k], call == c.calls ? last(c.ids[k], k) : earlier(k));
            ASSERT_EQ(instance.update(changes), AAX_SUCCESS);
        }
        // The first render takes what went out; the idle after it sends the rest.
        for (size_t k = 0; k < c.ids.size(); ++k)
            reference.setNormalized(static_cast<uint32_t>(std::stoi(c.ids[k]) - 1), earlier(k));
        // Ten blocks of 4800 frames, 0.1 s each at 48 kHz, compared whole per block.
        for (int block = 0; block < 10; ++block) {
            if (block == 1)
                for (size_t k = 0; k < c.ids.size(); ++k)
                    reference.setNormalized(static_cast<uint32_t>(std::stoi(c.ids[k]) - 1), last(c.ids[k], k));
            Buffers a(2, 2, 4800, 20 + static_cast<uint32_t>(block));
            Buffers b(2, 2, 4800, 20 + static_cast<uint32_t>(block));
            instance.render(a.inPtrs.data(), a.outPtrs.data(), 4800);
            EXPECT_EQ(instance.idle(), AAX_SUCCESS);
            reference.process(b.inPtrs.data(), b.outPtrs.data(), 4800);
            ASSERT_EQ(a.out, b.out) << "block " << block;
        }
        auto* core = static_cast<PluginCore*>(instance.customPointer(1));
        // Output is control 6 (host "7"), left at -60 dB by the last call.
        EXPECT_EQ(core->parameterById(6)->getValue(), -60.0f);
    }
}

// ---------------------------------------------------------------------------
// Presets, chunks and teardown

TEST(AaxPresets, DrumBussArrivesThroughTheParametersRangeAndOthersAsTheSameFloat)
{
    Instance instance;
    auto* gui = static_cast<IGUIPluginConnector*>(instance.customPointer(0));
    auto* core = static_cast<PluginCore*>(instance.customPointer(1));
    ASSERT_NE(gui, nullptr);
    // Control 11 is the Presets list; 3.0 and 0.3 give entry 3 as a plain and as a normalized
    // value.
    gui->parameterChangedFromGui(11, 3.0, 0.3);
    gui->setNormalizedParameterValue(11, 0.3);
    EXPECT_EQ(instance.pump(), 8u); // seven values and the list itself
    Buffers b(2, 2, 64, 3);
    instance.render(b.inPtrs.data(), b.outPtrs.data(), 64);
    // DRUM_BUSS puts Drive at its top: normalized 1.0, plain 3.0.
    EXPECT_EQ(instance.normalized("2"), 1.0);
    EXPECT_EQ(core->parameterById(1)->getTargetValue(), 3.0f);
    const PresetInfo* preset = core->presetAt(PluginCore::presetIndexForListEntry(3));
    ASSERT_NE(preset, nullptr);
    ASSERT_EQ(preset->name, "DRUM_BUSS");
    // Every other preset value must arrive as the float of its double; Drive (control 1) was
    // checked above and the list itself is skipped.
    for (const PresetValue& v : preset->presetParameters) {
        if (v.controlID == 1 || v.controlID == 11)
            continue;
        EXPECT_EQ(core->parameterById(v.controlID)->getTargetValue(), static_cast<float>(v.value)) << v.controlID;
    }
    EXPECT_EQ(core->loadPreset, 3);
}

// A default chunk restores to defaults everywhere, a changed one restores byte for byte, one a
// byte short is refused and leaves defaults, and a restored Input holds from the first sample.
TEST(AaxChunks, DefaultsRoundTripNoGlideAndCorruptRefused)
{
    Instance first;
    const std::vector<uint8_t> fresh = first.saveChunk();
    ASSERT_FALSE(fresh.empty());
    {
        Instance probe;
        ASSERT_EQ(probe.restoreChunk(fresh), AAX_SUCCESS);
        int32_t count = 0;
        probe.parameters->GetNumberOfParameters(&count);
        for (int32_t i = 0; i < count; ++i) {
            const char* id = nullptr;
            probe.parameters->GetParameterIdentifier(i, &id);
            double def = -1.0;
            probe.parameters->GetParameterDefaultNormalizedValue(id, &def);
            EXPECT_EQ(probe.normalized(id), def) << id;
        }
    }
    first.update({{"1", 0.5}, {"2", 0.25}, {"MasterBypassID", 1.0}, {"12", 0.7}});
    const std::vector<uint8_t> saved = first.saveChunk();
    Instance second;
    ASSERT_EQ(second.restoreChunk(saved), AAX_SUCCESS);
    EXPECT_EQ(second.saveChunk(), saved);

    std::vector<uint8_t> corrupt = saved;
    corrupt.pop_back();
    Instance third;
    EXPECT_EQ(third.restoreChunk(corrupt), AAX_ERROR_INVALID_FORMAT);
    // The refused restore left third as fresh as first was.
    EXPECT_EQ(third.saveChunk(), fresh);

    // A restore does not glide: Input -24 from the first block on.
    Instance source;
    // linear(-24, -60, 12) = 36/72 = 0.5.
    source.update("1", linear(-24.0, -60.0, 12.0));
    Instance restored(MonoToMono);
    ASSERT_EQ(restored.restoreChunk(source.saveChunk()), AAX_SUCCESS);
    aaxtest::KernelReference reference(48000.0, 1, 1);
    // Control 0 is Input; snapAllSmoothers puts every smoothed value at its target, so the
    // reference starts at -24 dB with no ramp.
    reference.core.setParameterValue(0, -24.0);
    reference.core.snapAllSmoothers();
    Buffers a(1, 1, 256, 9), b(1, 1, 256, 9);
    restored.render(a.inPtrs.data(), a.outPtrs.data(), 256);
    reference.process(b.inPtrs.data(), b.outPtrs.data(), 256);
    EXPECT_EQ(a.out, b.out);
}

// No assertion: the instance must be destroyed cleanly while updates still wait, twenty batches
// before the render and one after it.
TEST(AaxTeardown, PendingPublicationsAreFreed)
{
    Instance instance;
    for (int i = 0; i < 20; ++i)
        instance.update({{"1", i / 20.0}, {"3", i / 40.0}});
    Buffers b(2, 2, 16, 3);
    instance.render(b.inPtrs.data(), b.outPtrs.data(), 16);
    instance.update("1", 0.3); // published, never rendered
}

} // namespace
