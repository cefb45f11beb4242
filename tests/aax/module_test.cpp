// The built module through the stand-in host: registration, parameters, renders,
// bypass, meters, chunks and the idle timer.
#include "aaxhost.h"
#include "plugincore.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace aaxhost;

namespace {

int64_t propertyOf(const AAX_ComponentReadback& c, uint32_t id)
{
    for (int32_t i = 0; i < c.propertyCount; ++i)
        if (c.properties[i].id == id)
            return c.properties[i].value;
    return -1;
}

uint32_t fourCC(const char* c)
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

// The names of the module's dynamic symbol table that it defines.
std::set<std::string> definedDynamicSymbols(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr))
        return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM)
            continue;
        const Elf64_Shdr& strings = sections[sections[i].sh_link];
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sections[i].sh_offset);
        const size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (size_t k = 1; k < count; ++k)
            if (symbols[k].st_shndx != SHN_UNDEF)
                names.insert(bytes.data() + strings.sh_offset + symbols[k].st_name);
    }
    return names;
}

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
    // Proc 0 only: the module carries no editor yet, so no GUI factory is registered.
    ASSERT_EQ(e.procCount, 1);
    EXPECT_EQ(e.procIds[0], 0);
    EXPECT_EQ(e.propertyMaps, 4); // one per component and the unused 306 map

    const std::set<std::string> exported = definedDynamicSymbols(TARVIK_AAX_MODULE);
    EXPECT_EQ(exported, (std::set<std::string>{"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory",
                                               "ACFCanUnloadNow", "ACFStartup", "ACFShutdown",
                                               "ACFGetSDKVersion"}));
    uint64_t version = 0;
    EXPECT_EQ(module.sdkVersion(&version), AAX_SUCCESS);
    EXPECT_EQ(version, AAX_LAYER_VERSION);
    EXPECT_EQ(module.services.count(), 0u);
}

TEST(AaxRegistration, FactoryAnswersAndUnloadWhileObjectsLive)
{
    Module& module = Module::get();
    AAX_IACFUnknown* object = nullptr;
    EXPECT_EQ(module.getClassFactory(module.effect.id, 1, &object), AAX_ERROR_UNKNOWN_OBJECT);
    EXPECT_EQ(module.getClassFactory("aaxDeveloper.none", 0, &object), AAX_ERROR_UNKNOWN_OBJECT);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(module.canUnloadNow(), AAX_SUCCESS);
    ASSERT_EQ(module.getClassFactory(module.effect.id, 0, &object), AAX_SUCCESS);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->AsEffectParameters(), nullptr);
    EXPECT_EQ(object->AsEffectGUI(), nullptr);
    EXPECT_NE(module.canUnloadNow(), AAX_SUCCESS);
    object->Release();
    EXPECT_EQ(module.canUnloadNow(), AAX_SUCCESS);
}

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

double linear(double v, double lo, double hi)
{
    return (v - lo) / (hi - lo);
}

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
    std::vector<float> in(64, 0.0f), out(64);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    instance.render(ins, outs, 64);
    EXPECT_EQ(core->loadPreset, 4);
    EXPECT_EQ(core->parameterValueDouble(11), 4.0);
}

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

} // namespace
