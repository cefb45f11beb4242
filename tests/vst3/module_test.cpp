// The built bundle, loaded through its exports as a Linux VST3 host loads it.
#include "harness.h"

#include "plugincore.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include "messageloop.h"
#include "moduleexports.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

using namespace harness;

namespace {

// Parameter IDs the tests address directly. kPrograms also serves as the program list ID:
// UnitsAndProgramList expects it as both the unit's programListId and the list's id.
constexpr ParamID kBypass = 0x20000;
constexpr ParamID kPrograms = 0x70727374;
// Ten plain values in state order. The saved state is an 8-byte reserved word, then these as
// doubles at 8 + 8 * k, then the bypass flag at byte 88, for 90 bytes in all. Index 1 is Drive
// (offset 16), 2 Low (24), 4 High (40) and 9 the "Presets" list entry (offset 80).
const std::vector<double> kDefaults = {0.0, 1.0, 500.0, 0.0, 2000.0, 0.0, 0.0, 0.0, 0.0, 0.0};

// Each platform's three entry points must resolve. The other platform's entries, DllMain,
// moduleInit and the mangled SDK factory symbol must not.
TEST (Module, ExportsOnlyTheEntryPoints)
{
    Module& module = Module::get ();
#if SMTG_OS_WINDOWS
    const std::set<std::string> entries {"GetPluginFactory", "InitDll", "ExitDll"};
    const char* others[] = {"ModuleEntry", "ModuleExit", "DllMain", "moduleInit", "_ZN9Steinberg14gPluginFactoryE"};
#else
    const std::set<std::string> entries {"GetPluginFactory", "ModuleEntry", "ModuleExit"};
    const char* others[] = {"InitDll", "ExitDll", "moduleInit", "_ZN9Steinberg14gPluginFactoryE"};
#endif
    for (const std::string& name : entries)
        EXPECT_NE (module.symbol (name.c_str ()), nullptr) << name;
    for (const char* name : others)
        EXPECT_EQ (module.symbol (name), nullptr) << name;
    // The complete export list must equal the set, so an unexpected export fails even if it is not
    // among the names checked above.
    EXPECT_EQ (tarviktest::moduleExports (TARVIK_VST3_MODULE), entries);
}

// The factory and class records must carry the core's developer and plugin names, together with
// fixed category, version and SDK strings.
TEST (Factory, RecordsComeFromTheCore)
{
    IPluginFactory* factory = Module::get ().factory ();
    ASSERT_NE (factory, nullptr);
    PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, PluginCore::queryDeveloperName ());
    EXPECT_STREQ (info.url, PluginCore::queryDeveloperUrl ());
    EXPECT_STREQ (info.email, PluginCore::queryDeveloperEmail ());
    EXPECT_EQ (info.flags, 16);

    // There is exactly one class, so index 0 is the plugin and index 1 is out of range (checked
    // below).
    ASSERT_EQ (factory->countClasses (), 1);
    IPluginFactory2* factory2 = nullptr;
    // queryInterface adds a reference, so factory2 is released separately from factory at the end.
    ASSERT_EQ (factory->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)), kResultOk);
    PClassInfo2 ci;
    ASSERT_EQ (factory2->getClassInfo2 (0, &ci), kResultOk);
    EXPECT_STREQ (ci.category, "Audio Module Class");
    EXPECT_STREQ (ci.name, PluginCore::queryPluginName ());
    EXPECT_STREQ (ci.subCategories, "Fx|EQ");
    EXPECT_STREQ (ci.version, "2.1.2.300420");
    EXPECT_STREQ (ci.sdkVersion, "VST 3.6.14");
    EXPECT_STREQ (ci.vendor, "");
    EXPECT_EQ (ci.cardinality, 0x7FFFFFFF);
    EXPECT_EQ (ci.classFlags, 0u);
    EXPECT_EQ (factory2->getClassInfo2 (1, &ci), kInvalidArgument);

    // The identifier is the core's braced text: its bytes in written order on
    // Linux; on Windows in the GUID layout (the first three groups as
    // little-endian numbers), as the SDK keeps identifiers there.
    const std::string text = PluginCore::queryClassIdText ();
    // 38 characters, of which the hex filter below keeps 32 digits; the remaining six are braces
    // and separators.
    ASSERT_EQ (text.size (), 38u);
    std::string hex;
    for (char c : text)
        if (std::isxdigit (static_cast<unsigned char> (c)))
            hex += c;
    ASSERT_EQ (hex.size (), 32u);
#if SMTG_OS_WINDOWS
    // Byte i of the cid must equal hex pair order[i]. On Windows, cid[0] is pair 3: the first
    // 4-byte group is reversed, the two 2-byte groups are swapped, and the last eight bytes keep
    // their order.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
#else
    const int order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#endif
    // Each expected byte is parsed from two hex digits starting at 2 * order[i]; the streamed i
    // names the failing byte.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (static_cast<uint8_t> (ci.cid[i]),
                   static_cast<uint8_t> (std::stoul (hex.substr (static_cast<size_t> (2 * order[i]), 2), nullptr, 16)))
            << i;
    factory2->release ();
    factory->release ();
}

// factory() hands back the same object while it is referenced, adding one reference per call. The
// release counts 1 then 0 show this, and after the last release a fresh call still yields a
// working factory.
TEST (Factory, OneFactoryWhileReferencedThenANewOne)
{
    IPluginFactory* first = Module::get ().factory ();
    IPluginFactory* second = Module::get ().factory ();
    EXPECT_EQ (first, second);
    EXPECT_EQ (second->release (), 1u);
    EXPECT_EQ (first->release (), 0u);
    IPluginFactory* third = Module::get ().factory ();
    ASSERT_NE (third, nullptr);
    EXPECT_EQ (third->countClasses (), 1);
    third->release ();
}

// A single instance must answer every interface (IComponent, IEditController, IUnitInfo,
// IMidiMapping) on one reference count, and must outlive the factory that made it.
TEST (Factory, CreatesOneObjectBehindAllInterfaces)
{
    IPluginFactory* factory = Module::get ().factory ();
    PClassInfo info;
    factory->getClassInfo (0, &info);
    void* obj = nullptr;
    ASSERT_EQ (factory->createInstance (info.cid, IAudioProcessor::iid, &obj), kResultOk);
    auto* processor = static_cast<IAudioProcessor*> (obj);
    TUID wrong {};
    // none starts non-null, so the check below proves a failed createInstance clears the out
    // pointer.
    void* none = &obj;
    // An identifier that is not the class's must be refused.
    EXPECT_NE (factory->createInstance (wrong, IAudioProcessor::iid, &none), kResultOk);
    EXPECT_EQ (none, nullptr);
    // The factory goes before the instance is used, so the instance must not depend on it.
    factory->release ();

    IComponent* component = nullptr;
    IEditController* controller = nullptr;
    ASSERT_EQ (processor->queryInterface (IComponent::iid, reinterpret_cast<void**> (&component)), kResultOk);
    ASSERT_EQ (processor->queryInterface (IEditController::iid, reinterpret_cast<void**> (&controller)), kResultOk);
    // IUnitInfo and IMidiMapping each add one reference.
    const uint32 before = processor->addRef () - 1;
    processor->release ();
    IUnitInfo* units = nullptr;
    IMidiMapping* midi = nullptr;
    ASSERT_EQ (processor->queryInterface (IUnitInfo::iid, reinterpret_cast<void**> (&units)), kResultOk);
    ASSERT_EQ (processor->queryInterface (IMidiMapping::iid, reinterpret_cast<void**> (&midi)), kResultOk);
    // Exactly two more references after the two queries means they landed on the same count, not
    // on separate objects.
    EXPECT_EQ (processor->addRef () - 1, before + 2);
    processor->release ();

    ASSERT_EQ (component->initialize (nullptr), kResultOk);
    ParamID mapped = 0;
    // The mod wheel has no controller assignment, so the mapping query answers kResultFalse.
    EXPECT_EQ (midi->getMidiControllerAssignment (0, 0, kCtrlModWheel, mapped), kResultFalse);
    IPlugView* view = controller->createView ("editor");
#ifdef TARVIK_NO_EDITOR
    EXPECT_EQ (view, nullptr); // a build without the editor: the host shows its own
#else
    EXPECT_NE (view, nullptr);
#endif
    if (view)
        view->release ();
    // Terminating through the controller ends the shared object's initialised state, which is why
    // the component's own terminate then answers kResultFalse.
    EXPECT_EQ (controller->terminate (), kResultOk); // the same object through another interface
    EXPECT_EQ (component->terminate (), kResultFalse);
    // Every pointer from queryInterface is released; the processor's release reaching 0 shows the
    // object is destroyed.
    units->release ();
    midi->release ();
    controller->release ();
    component->release ();
    EXPECT_EQ (processor->release (), 0u);
}

// Plugin comes initialised. Defaults are normalised over the ranges tested later, e.g. Input 0 dB
// in -60..12 is 60 / 72, Low 500 Hz in 20..2000 is 480 / 1980, and High 2000 Hz in 1000..5000 is
// 0.25.
TEST (Parameters, TwelveInOrderWithTheirAttributes)
{
    Plugin plugin;
    IEditController* c = plugin.controller;
    struct Expected { ParamID id; const char16_t* title; const char16_t* units; int32 steps; int32 flags; double def; };
    const Expected table[] = {
        {0, u"Input", u"dB", 0, 1, 60.0 / 72.0},
        {1, u"Drive", u"", 0, 1, 1.0 / 3.0},
        {2, u"Low", u"Hz", 0, 1, 480.0 / 1980.0},
        {3, u"Low Gain", u"dB", 0, 1, 0.5},
        {4, u"High", u"Hz", 0, 1, 0.25},
        {5, u"High Gain", u"dB", 0, 1, 0.5},
        {6, u"Output", u"dB", 0, 1, 60.0 / 72.0},
        {7, u"VU IN", u"", 0, 2, 0.5},
        {8, u"VU OUT", u"", 0, 2, 0.5},
        {11, u"Presets", u"", 10, 9, 0.0},
        {kBypass, u"Bypass", u"", 0, 0x10001, 0.0},
        {kPrograms, u"Factory Presets", u"", 10, 0x8008, 0.0},
    };
    // The index order must match the table: IDs 0..8, then 11, Bypass and the program list.
    ASSERT_EQ (c->getParameterCount (), 12);
    for (int32 i = 0; i < 12; ++i)
    {
        ParameterInfo info {};
        ASSERT_EQ (c->getParameterInfo (i, info), kResultOk);
        const Expected& e = table[i];
        EXPECT_EQ (info.id, e.id) << i;
        EXPECT_EQ (text16 (info.title), e.title) << i;
        EXPECT_EQ (text16 (info.units), e.units) << i;
        EXPECT_EQ (info.stepCount, e.steps) << i;
        EXPECT_EQ (info.flags, e.flags) << i;
        EXPECT_NEAR (info.defaultNormalizedValue, e.def, 1e-12) << i;
        EXPECT_EQ (info.unitId, 0) << i;
    }
    // id 77 is a marker: a refused index must leave the caller's struct unwritten.
    ParameterInfo untouched {};
    untouched.id = 77;
    for (int32 bad : {-1, 12, 1 << 30})
        EXPECT_EQ (c->getParameterInfo (bad, untouched), kInvalidArgument);
    EXPECT_EQ (untouched.id, 77u);
    // The meters start at 0.
    EXPECT_EQ (c->getParamNormalized (7), 0.0);
}

// Display strings come from normalised values. Low at 0.5 is 20 + 0.5 * 1980 = 1010 Hz, list 11 at
// 0.6 is entry 6 "KICK", and the program list at 0.4 is entry 4 "DRUM_BUSS".
TEST (Parameters, ValueTextsAndConversions)
{
    Plugin plugin;
    IEditController* c = plugin.controller;
    struct Case { ParamID id; double normalized; const char16_t* text; };
    const Case cases[] = {
        {2, 0.5, u"1010.00"}, {0, 0.0, u"-60.00"}, {1, 1.0, u"3.00"},
        {11, 0.0, u"DEFAULT"}, {11, 0.6, u"KICK"}, {11, 1.0, u"OH"},
        {kPrograms, 0.0, u"Factory Preset"}, {kPrograms, 0.4, u"DRUM_BUSS"},
        {7, 0.5, u"0.500"}, {7, 0.0, u"-\u221E"},
        // Out-of-range and non-finite normalized values are clamped, never thrown on.
        {11, -3.0, u"DEFAULT"}, {11, 7.0, u"OH"}, {kPrograms, std::numeric_limits<double>::quiet_NaN (), u"Factory Preset"},
        // A default handed back through a host's float lands a hair below 0 dB: no "-0.00".
        {0, static_cast<float> (60.0 / 72.0), u"0.00"}, {3, 0.5 - 1.0e-9, u"0.00"},
        {0, 0.833, u"-0.02"}, {0, 0.8, u"-2.40"},
    };
    // Worked values for Input: 0.833 gives -60 + 59.976 = -0.024, shown as "-0.02"; 0.8 gives -60
    // + 57.6 = -2.40.
    for (const Case& k : cases)
    {
        String128 s {};
        ASSERT_EQ (c->getParamStringByValue (k.id, k.normalized, s), kResultOk) << k.id;
        EXPECT_EQ (text16 (s), k.text) << k.id << " " << k.normalized;
    }
    struct Range { ParamID id; double lo, hi; };
    // Both ends of each range must come back exactly, with no rounding at 0 or 1.
    for (const Range& r : {Range {0, -60.0, 12.0}, Range {1, 0.0, 3.0}, Range {2, 20.0, 2000.0}, Range {3, -20.0, 20.0},
                           Range {4, 1000.0, 5000.0}, Range {5, -20.0, 20.0}, Range {6, -60.0, 12.0}, Range {7, 0.0, 1.0},
                           Range {11, 0.0, 10.0}, Range {kBypass, 0.0, 1.0}, Range {kPrograms, 0.0, 10.0}})
    {
        EXPECT_EQ (c->normalizedParamToPlain (r.id, 0.0), r.lo) << r.id;
        EXPECT_EQ (c->normalizedParamToPlain (r.id, 1.0), r.hi) << r.id;
    }
    String128 s {};
    // ID 9 is not in the parameter table, so text for it is refused.
    EXPECT_EQ (c->getParamStringByValue (9, 0.5, s), kResultFalse);
    EXPECT_EQ (c->normalizedParamToPlain (2, 0.5), 1010.0);
    // (500 - 20) / 1980, the same value as the Low default in the table above.
    EXPECT_EQ (c->plainParamToNormalized (2, 500.0), 480.0 / 1980.0);
    // Plain values beyond the range (Drive 4.37 of "DRUM_BUSS") still give 0..1.
    EXPECT_EQ (c->plainParamToNormalized (1, 4.37), 1.0);
    // 5 Hz is below Low's 20 Hz floor, so it normalises to 0.
    EXPECT_EQ (c->plainParamToNormalized (2, 5.0), 0.0);
    // A non-finite plain value must still give a value in 0..1; the test expects 0.0 here.
    EXPECT_EQ (c->plainParamToNormalized (2, std::numeric_limits<double>::infinity ()), 0.0);
    // A normalised value below 0 is clamped, giving the bottom of the list's range.
    EXPECT_EQ (c->normalizedParamToPlain (11, -1.0), 0.0);

    ParamValue v = -1.0;
    String128 in {};
    // 10 bytes copy the four char16_t of "KICK" plus its terminator.
    std::memcpy (in, u"KICK", 10);
    EXPECT_EQ (c->getParamValueByString (11, in, v), kResultOk);
    // Parsing "KICK" must land on entry 6, the same entry 0.6 displayed as above.
    EXPECT_EQ (c->normalizedParamToPlain (11, v), 6.0);
}

// One main, default-active bus in each used direction: stereo audio in and out, plus a 16-channel
// event input.
TEST (Buses, DeclaredBusesAndArrangements)
{
    Plugin plugin;
    IComponent* comp = plugin.component;
    EXPECT_EQ (comp->getBusCount (kAudio, kInput), 1);
    EXPECT_EQ (comp->getBusCount (kAudio, kOutput), 1);
    EXPECT_EQ (comp->getBusCount (kEvent, kInput), 1);
    EXPECT_EQ (comp->getBusCount (kEvent, kOutput), 0);
    struct Expected { MediaType type; BusDirection dir; const char16_t* name; int32 channels; };
    for (const Expected& e : {Expected {kAudio, kInput, u"Stereo Input", 2}, Expected {kAudio, kOutput, u"Stereo Output", 2},
                              Expected {kEvent, kInput, u"Event Input", 16}})
    {
        BusInfo info {};
        ASSERT_EQ (comp->getBusInfo (e.type, e.dir, 0, info), kResultOk);
        EXPECT_EQ (text16 (info.name), e.name);
        EXPECT_EQ (info.channelCount, e.channels);
        EXPECT_EQ (info.busType, kMain);
        EXPECT_EQ (info.flags, static_cast<uint32> (BusInfo::kDefaultActive));
    }

    // Only the core's (input, output) pairs are accepted; anything else leaves the buses.
    using namespace SpeakerArr;
    // The cases run in order on one instance: a refused case leaves whatever the last accepted
    // case set, hence "Mono Input" after the first case. The only pairs accepted here are mono to
    // stereo, mono to mono and stereo to stereo.
    struct Case { std::vector<SpeakerArrangement> in, out; tresult result; const char16_t* inName; const char16_t* outName; };
    const Case cases[] = {
        {{kMono}, {kStereo}, kResultOk, u"Mono Input", u"Stereo Output"},
        {{kStereo}, {kMono}, kResultFalse, u"Mono Input", u"Stereo Output"},
        {{k51}, {k51}, kResultFalse, u"Mono Input", u"Stereo Output"},
        {{}, {kStereo}, kResultFalse, u"Mono Input", u"Stereo Output"},
        {{kStereo, kStereo}, {kStereo}, kResultFalse, u"Mono Input", u"Stereo Output"},
        {{kMono}, {kMono}, kResultOk, u"Mono Input", u"Mono Output"},
        {{kStereo}, {kStereo}, kResultOk, u"Stereo Input", u"Stereo Output"},
    };
    for (const Case& k : cases)
    {
        std::vector<SpeakerArrangement> in = k.in, out = k.out;
        EXPECT_EQ (plugin.processor->setBusArrangements (in.data (), static_cast<int32> (in.size ()), out.data (),
                                                         static_cast<int32> (out.size ())),
                   k.result);
        BusInfo i {}, o {};
        ASSERT_EQ (comp->getBusInfo (kAudio, kInput, 0, i), kResultOk);
        ASSERT_EQ (comp->getBusInfo (kAudio, kOutput, 0, o), kResultOk);
        EXPECT_EQ (text16 (i.name), k.inName);
        EXPECT_EQ (text16 (o.name), k.outName);
    }
    // The last accepted case was stereo to stereo, so the output arrangement reads back as
    // kStereo.
    SpeakerArrangement arr = 0;
    EXPECT_EQ (plugin.processor->getBusArrangement (kOutput, 0, arr), kResultOk);
    EXPECT_EQ (arr, kStereo);
}

// Each refused call must leave the object as it was: the parameters, buses and set-up stay usable
// after it.
TEST (Lifecycle, TransitionsAnswerAndChangeOnlyWhenValid)
{
    Plugin plugin;
    IComponent* comp = plugin.component;
    IAudioProcessor* proc = plugin.processor;
    EXPECT_EQ (comp->initialize (nullptr), kResultFalse); // already initialised: nothing replaced
    EXPECT_EQ (plugin.controller->getParameterCount (), 12);

    EXPECT_EQ (proc->canProcessSampleSize (kSample32), kResultOk);
    EXPECT_EQ (proc->canProcessSampleSize (kSample64), kResultFalse);
    struct Setup { ProcessSetup setup; tresult result; };
    const double nan = std::numeric_limits<double>::quiet_NaN ();
    // Each refused set-up breaks one field: 64-bit samples, a zero, negative, NaN or infinite
    // rate, or a zero block size. Only the last set-up is valid.
    const Setup setups[] = {
        {{kRealtime, kSample64, 512, 48000.0}, kResultFalse},
        {{kRealtime, kSample32, 512, 0.0}, kResultFalse},
        {{kRealtime, kSample32, 512, -44100.0}, kResultFalse},
        {{kRealtime, kSample32, 512, nan}, kResultFalse},
        {{kRealtime, kSample32, 512, std::numeric_limits<double>::infinity ()}, kResultFalse},
        {{kRealtime, kSample32, 0, 48000.0}, kResultFalse},
        {{kRealtime, kSample32, 512, 48000.0}, kResultOk},
    };
    for (const Setup& s : setups)
    {
        // setupProcessing takes a non-const reference, so each case works on its own copy.
        ProcessSetup copy = s.setup;
        EXPECT_EQ (proc->setupProcessing (copy), s.result) << s.setup.sampleRate;
    }
    EXPECT_EQ (comp->setActive (true), kResultOk);
    ProcessSetup whileActive {kRealtime, kSample32, 256, 96000.0};
    // A set-up is refused while active, even a valid one.
    EXPECT_EQ (proc->setupProcessing (whileActive), kResultFalse);
    EXPECT_EQ (proc->getTailSamples (), kInfiniteTail);
    EXPECT_EQ (proc->getLatencySamples (), 0u);
    EXPECT_EQ (comp->setActive (false), kResultOk);

    // Terminate, then a second terminate; a new initialise rebuilds everything.
    EXPECT_EQ (comp->terminate (), kResultOk);
    EXPECT_EQ (comp->terminate (), kResultFalse);
    // The tail is infinite while initialised, but reads 0 once terminated, as does the parameter
    // count on the next line.
    EXPECT_EQ (proc->getTailSamples (), 0u);
    EXPECT_EQ (plugin.controller->getParameterCount (), 0);
    Block block (2, 2, 16);
    // process is refused after terminate, whatever the block.
    EXPECT_EQ (proc->process (block.data), kResultFalse);
    // Initialising again after terminate rebuilds the parameters and buses.
    EXPECT_EQ (comp->initialize (nullptr), kResultOk);
    EXPECT_EQ (plugin.controller->getParameterCount (), 12);
    EXPECT_EQ (comp->getBusCount (kAudio, kInput), 1);
}

// Hosts tear down with an unconditional setActive (false) and stop their clean-up
// on any answer but kResultOk: every order of activation calls answers kResultOk,
// and the object still goes away with its last release (the sanitizer build
// reports anything left behind).
TEST (Lifecycle, ActivationAnswersOkInEveryOrder)
{
    // Each case scripts calls on a fresh instance with the answer expected at each step. setActive
    // answers kResultOk every time, but process still fails until initialised, and a 32-bit set-up
    // is refused while active.
    enum Op { Init, Setup32, Setup64, On, Off, Process, Terminate };
    struct Step { Op op; tresult result; };
    struct Case { const char* name; std::vector<Step> steps; };
    const Case cases[] = {
        {"deactivate before any activation", {{Init, kResultOk}, {Off, kResultOk}, {Setup32, kResultOk},
                                              {On, kResultOk}, {Process, kResultOk}}},
        {"activate, activate", {{Init, kResultOk}, {Setup32, kResultOk}, {On, kResultOk}, {On, kResultOk},
                                {Setup32, kResultFalse}, {Process, kResultOk}, {Off, kResultOk},
                                {Setup32, kResultOk}}},
        {"deactivate, deactivate", {{Init, kResultOk}, {On, kResultOk}, {Off, kResultOk}, {Off, kResultOk},
                                    {Setup32, kResultOk}}},
        {"activate without initialise", {{On, kResultOk}, {Process, kResultFalse}, {Off, kResultOk},
                                         {Setup32, kResultOk}, {Init, kResultOk}, {On, kResultOk},
                                         {Process, kResultOk}}},
        {"activate after terminate", {{Init, kResultOk}, {On, kResultOk}, {Terminate, kResultOk},
                                      {On, kResultOk}, {Process, kResultFalse}, {Init, kResultOk},
                                      {Setup32, kResultOk}}},
        {"refused 64-bit set-up, then teardown", {{Init, kResultOk}, {Setup64, kResultFalse}, {Off, kResultOk}}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE (k.name);
        void* obj = nullptr;
        ASSERT_EQ (Module::get ().createInstance (IComponent::iid, &obj), kResultOk);
        auto* comp = static_cast<IComponent*> (obj);
        IAudioProcessor* proc = nullptr;
        ASSERT_EQ (comp->queryInterface (IAudioProcessor::iid, reinterpret_cast<void**> (&proc)), kResultOk);
        Block block (2, 2, 32);
        size_t index = 0;
        for (const Step& step : k.steps)
        {
            // Set-up steps share one valid set-up; Setup64 differs only in its sample size.
            ProcessSetup setup {kRealtime, step.op == Setup64 ? kSample64 : kSample32, 512, 48000.0};
            // This is a placeholder that no step expects; every op is handled in the switch.
            tresult result = kNotImplemented;
            switch (step.op)
            {
                case Init: result = comp->initialize (nullptr); break;
                case Setup32:
                case Setup64: result = proc->setupProcessing (setup); break;
                case On: result = comp->setActive (true); break;
                case Off: result = comp->setActive (false); break;
                case Process: result = proc->process (block.data); break;
                case Terminate: result = comp->terminate (); break;
            }
            EXPECT_EQ (result, step.result) << "step " << index;
            ++index;
        }
        // The usual teardown, whatever came before.
        EXPECT_EQ (comp->setActive (false), kResultOk);
        comp->terminate ();
        proc->release ();
        // A count of 0 shows the instance was destroyed, whatever state the script left it in.
        EXPECT_EQ (comp->release (), 0u);
    }
}

// Before initialise, every call that needs the core is refused and writes nothing, e.g. getState
// leaves the stream empty.
TEST (Lifecycle, CallsBeforeInitialiseRefuseWithoutHarm)
{
    void* obj = nullptr;
    ASSERT_EQ (Module::get ().createInstance (IAudioProcessor::iid, &obj), kResultOk);
    auto* proc = static_cast<IAudioProcessor*> (obj);
    IComponent* comp = nullptr;
    IEditController* c = nullptr;
    ASSERT_EQ (proc->queryInterface (IComponent::iid, reinterpret_cast<void**> (&comp)), kResultOk);
    ASSERT_EQ (proc->queryInterface (IEditController::iid, reinterpret_cast<void**> (&c)), kResultOk);

    EXPECT_EQ (c->setParamNormalized (0, 0.5), kResultFalse);
    EXPECT_EQ (c->setParamNormalized (kPrograms, 0.5), kResultFalse);
    String128 text {};
    EXPECT_EQ (c->getParamStringByValue (0, 0.5, text), kResultFalse);
    Stream saved;
    EXPECT_EQ (comp->getState (&saved), kResultFalse);
    EXPECT_TRUE (saved.bytes.empty ());
    EXPECT_EQ (c->setComponentState (&saved), kResultFalse);
    Block block (2, 2, 32);
    EXPECT_EQ (proc->process (block.data), kResultFalse);
    // A set-up given before initialise holds for the core made later.
    ProcessSetup setup {kRealtime, kSample32, 256, 96000.0};
    // The set-up is accepted and kept, so after initialise and activation, process works without a
    // second set-up.
    EXPECT_EQ (proc->setupProcessing (setup), kResultOk);
    ASSERT_EQ (comp->initialize (nullptr), kResultOk);
    EXPECT_EQ (comp->setActive (true), kResultOk);
    EXPECT_EQ (proc->process (block.data), kResultOk);
    EXPECT_EQ (comp->getState (&saved), kResultOk);
    // Once initialised, the state has the full 90-byte layout described at kDefaults.
    EXPECT_EQ (saved.bytes.size (), 90u);
    EXPECT_EQ (comp->setActive (false), kResultOk);
    EXPECT_EQ (comp->terminate (), kResultOk);
    c->release ();
    comp->release ();
    EXPECT_EQ (proc->release (), 0u);
}

// Releasing the last reference without terminate must still destroy the object.
TEST (Lifecycle, DestroyingAnInitialisedObjectTerminatesIt)
{
    void* obj = nullptr;
    ASSERT_EQ (Module::get ().createInstance (IComponent::iid, &obj), kResultOk);
    auto* comp = static_cast<IComponent*> (obj);
    ASSERT_EQ (comp->initialize (nullptr), kResultOk);
    EXPECT_EQ (comp->release (), 0u); // the sanitizer build reports anything left behind
}

// Process shapes that must only take the parameter changes.
TEST (Processing, MalformedAndFlushCallsTakeOnlyParameterChanges)
{
    Plugin plugin;
    plugin.start ();
    struct Shape { const char* name; void (*mutate) (Block&); };
    const Shape shapes[] = {
        {"no buffers", [] (Block& b) { b.data.numInputs = b.data.numOutputs = 0; b.data.inputs = b.data.outputs = nullptr; }},
        {"zero samples", [] (Block& b) { b.data.numSamples = 0; }},
        {"negative samples", [] (Block& b) { b.data.numSamples = -5; }},
        {"64-bit", [] (Block& b) { b.data.symbolicSampleSize = kSample64; }},
        {"no input count", [] (Block& b) { b.data.numInputs = 0; }},
        {"null input array", [] (Block& b) { b.data.inputs = nullptr; }},
        {"null output channels", [] (Block& b) { b.outBus.channelBuffers32 = nullptr; }},
        {"null input channels", [] (Block& b) { b.inBus.channelBuffers32 = nullptr; }},
    };
    // Each shape raises the target by 6 dB: -54, -48, and so on up to -6. Its normalised value is
    // (expected + 60) / 72, e.g. 6 / 72 for -54.
    double expected = -60.0;
    for (const Shape& s : shapes)
    {
        Block block (2, 2, 64);
        // 123.0f is a sentinel: it must survive if the output is untouched.
        block.out[0][0] = 123.0f;
        expected += 6.0;
        // Two points per queue; the later one at offset 10 carries the value that must be taken.
        block.inChanges.add (0, {{0, 0.1}, {10, (expected + 60.0) / 72.0}});
        s.mutate (block);
        EXPECT_EQ (plugin.processor->process (block.data), kResultOk) << s.name;
        EXPECT_EQ (block.out[0][0], 123.0f) << s.name;            // nothing written
        EXPECT_TRUE (block.outChanges.queues.empty ()) << s.name; // no meters
        // savedValue reads the plain value in dB, so the change is compared within 1e-4 of the
        // target.
        EXPECT_NEAR (plugin.savedValue (0), expected, 1e-4) << s.name;
    }
}

// Input's last point 0.5 gives -60 + 0.5 * 72 = -24 dB. Low keeps its 500 Hz default because its
// NaN queue is skipped. High clamps 7.0 to 1, which is 5000 Hz.
TEST (Processing, ParameterIntakeTakesLastPointsAndSkipsBadQueues)
{
    Plugin plugin;
    plugin.start ();
    Block block (2, 2, 64);
    block.inChanges.add (kBypass, {{0, 1.0}});
    block.inChanges.add (3, {});                                    // no points: passed over
    block.inChanges.add (0, {{0, 0.9}, {5, 0.2}, {63, 0.5}});      // last point wins: -24 dB
    block.inChanges.add (2, {{0, std::numeric_limits<double>::quiet_NaN ()}}); // skipped
    block.inChanges.add (4, {{0, 7.0}});                            // clamped to 1: 5000 Hz
    block.inChanges.add (kPrograms, {{0, 0.5}});                    // program changes come via the controller
    ASSERT_EQ (plugin.processor->process (block.data), kResultOk);
    // Reading the state confirms what reached the core, at offset 8 + 8 * k for parameter k.
    const auto state = plugin.saveState ();
    EXPECT_EQ (readDouble (state, 8), -24.0);
    EXPECT_EQ (readDouble (state, 8 + 8 * 2), 500.0);
    EXPECT_EQ (readDouble (state, 8 + 8 * 4), 5000.0);
    EXPECT_EQ (state[88], 1); // bypass on
    // A program-list change arriving through the processor is not applied, so the controller still
    // shows entry 0.
    EXPECT_EQ (plugin.controller->getParamNormalized (kPrograms), 0.0);
}

// A 0.5-amplitude float sine at 0.05 radians per frame, used as input in several tests.
float sine (int i)
{
    return 0.5f * std::sin (0.05f * static_cast<float> (i));
}

// With a mono input and a stereo output, bypass copies the single input to both outputs. The stale
// 9.0s in the second output must be overwritten.
TEST (Processing, BypassCopiesInputToEveryOutput)
{
    Plugin plugin;
    using namespace SpeakerArr;
    SpeakerArrangement in = kMono, out = kStereo;
    ASSERT_EQ (plugin.processor->setBusArrangements (&in, 1, &out, 1), kResultOk);
    plugin.start ();
    Block block (1, 2, 128);
    for (int i = 0; i < 128; ++i)
    {
        block.in[0][static_cast<size_t> (i)] = sine (i);
        block.out[1][static_cast<size_t> (i)] = 9.0f; // stale contents
    }
    block.inChanges.add (kBypass, {{0, 1.0}});
    ASSERT_EQ (plugin.processor->process (block.data), kResultOk);
    EXPECT_EQ (block.out[0], block.in[0]);
    EXPECT_EQ (block.out[1], block.in[0]);
    // Under bypass each meter still sends one point at offset 0, with value 0.0.
    for (ParamID meter : {7u, 8u})
    {
        ValueQueue* q = block.outChanges.find (meter);
        ASSERT_NE (q, nullptr);
        ASSERT_EQ (q->points.size (), 1u);
        EXPECT_EQ (q->points[0], (std::pair<int32, ParamValue> {0, 0.0}));
    }
}

// Round 0 processes a tone; round 1 bypasses silence. Each round must send exactly the two meter
// queues.
TEST (Processing, ProcessedBlocksSendMetersAndSilenceFlags)
{
    Plugin plugin;
    plugin.start ();
    for (int round = 0; round < 2; ++round)
    {
        Block block (2, 2, 256);
        if (round == 0)
            for (int i = 0; i < 256; ++i)
                block.in[0][static_cast<size_t> (i)] = block.in[1][static_cast<size_t> (i)] = -sine (i + 7);
        else
            block.inChanges.add (kBypass, {{0, 1.0}}); // silence passed through unchanged
        // Flags are preset to 0x2 so that both clearing them (round 0) and setting them for every
        // channel (round 1) are checked.
        block.outBus.silenceFlags = 0x2;
        ASSERT_EQ (plugin.processor->process (block.data), kResultOk);
        ASSERT_EQ (block.outChanges.queues.size (), 2u);
        for (ParamID meter : {7u, 8u})
        {
            ValueQueue* q = block.outChanges.find (meter);
            ASSERT_NE (q, nullptr);
            ASSERT_EQ (q->points.size (), 1u);
            EXPECT_EQ (q->points[0].first, 0);
            EXPECT_GE (q->points[0].second, 0.0); // magnitude: the kernel's value is signed
            EXPECT_LE (q->points[0].second, 1.0);
        }
        if (round == 0)
        {
            // A nonzero input must move VU IN above 0.
            EXPECT_GT (block.outChanges.find (7)->points[0].second, 0.0);
            EXPECT_EQ (block.outBus.silenceFlags, 0u);
        }
        else
        {
            // Every output sample exactly zero.
            EXPECT_EQ (block.outBus.silenceFlags, 0x3u);
        }
        for (const auto& channel : block.out)
            for (float s : channel)
                ASSERT_TRUE (std::isfinite (s));
    }
}

// A -12 dBFS tone in 1024-frame blocks at 48 kHz publishes its level wherever
// playback started: 1500 Hz (whose period divides the block) as 1510 Hz.
TEST (Processing, SteadyToneMetersAlikeAtEveryStartOffset)
{
    // -12 dBFS gives an amplitude of about 0.2512. A sine's RMS is amplitude / sqrt 2, which is
    // about -15.01 dB.
    const double amplitude = std::pow (10.0, -12.0 / 20.0);
    const double sineRmsDb = 20.0 * std::log10 (amplitude / std::sqrt (2.0));
    // At 48 kHz, 1500 Hz has a 32-frame period, and 1024 frames hold exactly 32 periods; 1510 Hz
    // does not divide the block.
    for (const double hz : {1500.0, 1510.0})
    {
        std::vector<std::pair<double, double>> levels; // VU IN, VU OUT in dB
        for (const int offset : {0, 4, 8, 16})
        {
            Plugin plugin;
            plugin.start (48000.0, 1024);
            // Starting n at -offset shifts the tone's phase relative to the block boundaries by
            // offset frames.
            int64_t n = -offset; // the tone starts `offset` frames later
            std::pair<double, double> level;
            // Eight blocks are run and only the last block's meters are kept, so the readings have
            // settled.
            for (int b = 0; b < 8; ++b)
            {
                Block block (2, 2, 1024);
                for (size_t i = 0; i < 1024; ++i, ++n)
                    block.in[0][i] = block.in[1][i] =
                        static_cast<float> (amplitude * std::sin (2.0 * M_PI * hz * static_cast<double> (n) / 48000.0));
                ASSERT_EQ (plugin.processor->process (block.data), kResultOk);
                ValueQueue* in = block.outChanges.find (7);
                ValueQueue* out = block.outChanges.find (8);
                ASSERT_TRUE (in && out && in->points.size () == 1 && out->points.size () == 1);
                level = {20.0 * std::log10 (in->points[0].second), 20.0 * std::log10 (out->points[0].second)};
            }
            // VU IN must match the sine's RMS within 0.1 dB at every offset.
            EXPECT_NEAR (level.first, sineRmsDb, 0.1) << hz << " Hz, offset " << offset;
            levels.push_back (level);
        }
        for (const auto& level : levels)
        {
            // All offsets must agree with offset 0 within 0.1 dB, on both meters.
            EXPECT_NEAR (level.first, levels[0].first, 0.1) << hz << " Hz, VU IN";
            EXPECT_NEAR (level.second, levels[0].second, 0.1) << hz << " Hz, VU OUT";
        }
    }
}

TEST (Processing, NullChannelsReadAsSilenceAndLongBlocksWork)
{
    Plugin plugin;
    // The set-up block size is 10000, so one block can carry all 10000 frames.
    plugin.start (48000.0, 10000);
    Block block (2, 2, 10000);
    for (size_t i = 0; i < 10000; ++i)
        block.in[0][i] = sine (static_cast<int> (i));
    // The second input and output channel pointers are null: the input must read as silence and
    // the output must be skipped.
    block.inPtrs[1] = nullptr;
    block.outPtrs[1] = nullptr;
    block.inBus.numChannels = 200; // more than the arrangement: the arrangement counts
    ASSERT_EQ (plugin.processor->process (block.data), kResultOk);
    bool moved = false;
    for (float s : block.out[0])
    {
        ASSERT_TRUE (std::isfinite (s));
        moved = moved || s != 0.0f;
    }
    // The first output channel must carry signal, not just be finite.
    EXPECT_TRUE (moved);
}

TEST (Processing, NoSubnormalsReachTheOutputAndTheCallerStateReturns)
{
    Plugin plugin;
    plugin.start ();
    // The caller's SSE control and status register is recorded to check that process leaves it as
    // it found it.
    const unsigned before = _mm_getcsr ();
    Block block (2, 2, 512);
    for (size_t i = 0; i < 512; ++i)
        block.in[0][i] = block.in[1][i] = (i % 2 ? 1.0f : -1.0f) * 1.0e-41f;
    for (int round = 0; round < 4; ++round)
    {
        ASSERT_EQ (plugin.processor->process (block.data), kResultOk);
        for (const auto& channel : block.out)
            for (float s : channel)
                ASSERT_NE (std::fpclassify (s), FP_SUBNORMAL);
    }
    EXPECT_EQ (_mm_getcsr (), before);
}

TEST (State, FreshObjectSavesNinetyBytesAndReloadsIdentically)
{
    Plugin plugin;
    const auto state = plugin.saveState ();
    // 8 reserved bytes, ten 8-byte values and the bypass at byte 88 make 90 bytes.
    ASSERT_EQ (state.size (), 90u);
    EXPECT_EQ (state, stateBytes (kDefaults));
    EXPECT_EQ (readDouble (state, 16), 1.0);
    EXPECT_EQ (readDouble (state, 24), 500.0);
    EXPECT_EQ (readDouble (state, 40), 2000.0);

    std::vector<double> values = {-12.5, 2.25, 750.0, 3.5, 3000.0, -4.0, 1.5, 0.0, 0.0, 6.0};
    // The second argument is the bypass word, so this state has bypass set.
    const auto saved = stateBytes (values, 1);
    EXPECT_EQ (plugin.loadState (saved), kResultOk);
    // The load must round-trip byte for byte.
    EXPECT_EQ (plugin.saveState (), saved);
    EXPECT_EQ (plugin.controller->getParamNormalized (kBypass), 1.0);

    // A smoothed parameter is at the loaded value right away, also for processing.
    plugin.start ();
    Block block (2, 2, 32);
    ASSERT_EQ (plugin.processor->process (block.data), kResultOk);
    EXPECT_EQ (plugin.saveState (), saved);
}

TEST (State, SaveWritesWhatTheUserSetNotTheGlide)
{
    Plugin plugin;
    plugin.start ();
    ASSERT_EQ (plugin.controller->setParamNormalized (2, 0.5), kResultOk);
    // The saved value is the target set through the controller, before any block has processed it.
    EXPECT_EQ (plugin.savedValue (2), 1010.0); // the target, though the glide has not begun
    Block block (2, 2, 64);
    ASSERT_EQ (plugin.processor->process (block.data), kResultOk);
    EXPECT_EQ (plugin.savedValue (2), 1010.0);
}

// Takes a copy and cuts it to size bytes, used to make short states.
std::vector<uint8_t> truncated (std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize (size);
    return bytes;
}

TEST (State, CorruptStatesChangeNothing)
{
    Plugin plugin;
    std::vector<double> good = {-12.5, 2.25, 750.0, 3.5, 3000.0, -4.0, 1.5, 0.0, 0.0, 6.0};
    // A non-default state is loaded first, so a failed load that reset to defaults would show in
    // the comparisons below.
    ASSERT_EQ (plugin.loadState (stateBytes (good, 1)), kResultOk);
    const auto before = plugin.saveState ();
    const double nan = std::numeric_limits<double>::quiet_NaN ();
    const double inf = std::numeric_limits<double>::infinity ();
    struct Case { const char* name; std::vector<uint8_t> bytes; };
    std::vector<double> withNan = kDefaults;
    withNan[3] = nan;
    std::vector<double> withInf = kDefaults;
    withInf[9] = -inf;
    // 80 bytes is the reserved word plus nine values, missing the tenth value and the bypass. 20
    // bytes ends halfway through the second value.
    const Case cases[] = {
        {"empty", {}},
        {"reserved word only", std::vector<uint8_t> (8, 0)},
        {"short by one value", truncated (stateBytes (kDefaults), 80)},
        {"half a value", truncated (stateBytes (kDefaults), 20)},
        {"nan", stateBytes (withNan)},
        {"infinite list index", stateBytes (withInf)},
    };
    for (const Case& c : cases)
    {
        // The component's load and the controller's load must both refuse each case, and the saved
        // state must stay as it was.
        EXPECT_EQ (plugin.loadState (c.bytes), kResultFalse) << c.name;
        Stream s (c.bytes);
        EXPECT_EQ (plugin.controller->setComponentState (&s), kResultFalse) << c.name;
        EXPECT_EQ (plugin.saveState (), before) << c.name;
    }
    // Null streams are refused with kInvalidArgument on all three state calls.
    EXPECT_EQ (plugin.component->setState (nullptr), kInvalidArgument);
    EXPECT_EQ (plugin.controller->setComponentState (nullptr), kInvalidArgument);
    EXPECT_EQ (plugin.component->getState (nullptr), kInvalidArgument);
}

TEST (State, ValuesAreClampedToRangesRaisedToThePresets)
{
    Plugin plugin;
    struct Case { std::vector<double> in; std::vector<double> out; };
    const Case cases[] = {
        // Drive 4.37 ("DRUM_BUSS") comes back; anything beyond the presets is clamped.
        {{0.0, 4.37, 500.0, 0.0, 2000.0, 0.0, 0.0, 0.0, 0.0, 4.0},
         {0.0, 4.37, 500.0, 0.0, 2000.0, 0.0, 0.0, 0.0, 0.0, 4.0}},
        {{-100.0, 9.0, 1.0, 50.0, 1.0e9, -50.0, 13.0, 5.0, -5.0, 3.7},
         {-60.0, 4.37, 20.0, 20.0, 5000.0, -20.0, 12.0, 1.0, 0.0, 3.0}},
        {{0.0, 1.0, 500.0, 0.0, 2000.0, 0.0, 0.0, 0.0, 0.0, 99.0},
         {0.0, 1.0, 500.0, 0.0, 2000.0, 0.0, 0.0, 0.0, 0.0, 10.0}},
        {{0.0, 1.0, 500.0, 0.0, 2000.0, 0.0, 0.0, 0.0, 0.0, -2.5},
         {0.0, 1.0, 500.0, 0.0, 2000.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    };
    // Loaded values are clamped to their ranges, except that Drive may reach 4.37, the highest
    // preset value, rather than 3.
    for (const Case& c : cases)
    {
        ASSERT_EQ (plugin.loadState (stateBytes (c.in)), kResultOk);
        const auto saved = plugin.saveState ();
        for (size_t k = 0; k < c.out.size (); ++k)
            EXPECT_EQ (readDouble (saved, 8 + 8 * k), static_cast<double> (static_cast<float> (c.out[k]))) << k;
    }
}

TEST (State, MissingBypassRestoresValuesWithBypassOff)
{
    Plugin plugin;
    ASSERT_EQ (plugin.loadState (stateBytes (kDefaults, 1)), kResultOk);
    std::vector<double> values = kDefaults;
    values[0] = -6.0;
    // Without the bypass word the load answers kResultFalse, yet the next lines show the values
    // were applied with bypass off.
    EXPECT_EQ (plugin.loadState (stateBytes (values, 0, false)), kResultFalse);
    const auto saved = plugin.saveState ();
    EXPECT_EQ (readDouble (saved, 8), -6.0);
    EXPECT_EQ (saved[88], 0);
    // Any non-zero bypass word counts as set.
    EXPECT_EQ (plugin.loadState (stateBytes (kDefaults, 0x100)), kResultOk);
    EXPECT_EQ (plugin.saveState ()[88], 1);
}

TEST (State, ControllerSideTakesNormalizedValuesAndBypass)
{
    Plugin plugin;
    std::vector<double> values = kDefaults;
    values[2] = 1010.0;
    values[1] = 4.37;
    Stream s (stateBytes (values, 1));
    ASSERT_EQ (plugin.controller->setComponentState (&s), kResultOk);
    EXPECT_EQ (plugin.controller->getParamNormalized (2), 0.5);
    EXPECT_EQ (plugin.controller->getParamNormalized (1), 1.0); // clamped into 0..1
    EXPECT_EQ (plugin.controller->getParamNormalized (kBypass), 1.0);
    EXPECT_EQ (plugin.savedValue (2), 500.0); // the core is not touched
}

// Setting the program list to 0.4 selects preset 4. Its values go to the core, the "Presets" list
// shows the matching entry, and the host gets a restart instead of edits.
TEST (Programs, ProgramChangeLoadsThePresetAndTellsTheHost)
{
    Plugin plugin;
    // Program 4 is "DRUM_BUSS": Drive 4.37 reaches the core unclamped.
    const double normalized = 0.4;
    ASSERT_EQ (plugin.controller->setParamNormalized (kPrograms, normalized), kResultOk);
    const PresetInfo* preset = nullptr;
    // A separate PluginCore supplies preset 4's values to compare the first seven saved values
    // against.
    PluginCore reference;
    preset = reference.presetAt (4);
    ASSERT_NE (preset, nullptr);
    const auto saved = plugin.saveState ();
    for (size_t k = 0; k < 7; ++k)
        EXPECT_EQ (readDouble (saved, 8 + 8 * k),
                   static_cast<double> (static_cast<float> (preset->presetParameters[k].value)))
            << k;
    // The "Presets" list shows the entry that loads this preset.
    const uint32_t entry = PluginCore::listEntryForPresetIndex (4);
    EXPECT_EQ (readDouble (saved, 8 + 8 * 9), static_cast<double> (entry));
    // Drive 4.37 exceeds the 0..3 range, so the controller shows it clamped to 1.0.
    EXPECT_EQ (plugin.controller->getParamNormalized (1), 1.0);
    EXPECT_EQ (plugin.controller->getParamNormalized (kPrograms), normalized);
    // Windows: the restart comes from the host's message loop.
    tarviktest::pumpMessagesUntil ([&] { return !plugin.handler.restarts.empty (); });
    ASSERT_FALSE (plugin.handler.restarts.empty ());
    EXPECT_EQ (plugin.handler.restarts.back (), kParamValuesChanged);
    EXPECT_TRUE (plugin.handler.calls.empty ()); // no perform-edit on this road

    // Controller values move the core; bypass leaves the processing flag alone.
    EXPECT_EQ (plugin.controller->setParamNormalized (2, 0.5), kResultOk);
    // 0.5 normalised is 1010 Hz in the core.
    EXPECT_EQ (plugin.savedValue (2), 1010.0);
    EXPECT_EQ (plugin.controller->setParamNormalized (kBypass, 1.0), kResultOk);
    EXPECT_EQ (plugin.saveState ()[88], 0);
    // NaN is refused outright, while an out-of-range 3.0 is clamped to the 2000 Hz top of Low.
    EXPECT_EQ (plugin.controller->setParamNormalized (2, std::numeric_limits<double>::quiet_NaN ()), kInvalidArgument);
    EXPECT_EQ (plugin.controller->setParamNormalized (2, 3.0), kResultOk);
    EXPECT_EQ (plugin.savedValue (2), 2000.0);
}

// One root unit, linked to the single program list: 11 programs, indices 0 to 10. Any other index
// or list ID is refused.
TEST (Programs, UnitsAndProgramList)
{
    Plugin plugin;
    IUnitInfo* u = plugin.units;
    ASSERT_EQ (u->getUnitCount (), 1);
    UnitInfo info {};
    ASSERT_EQ (u->getUnitInfo (0, info), kResultOk);
    EXPECT_EQ (info.id, 0);
    EXPECT_EQ (info.parentUnitId, -1);
    EXPECT_EQ (text16 (info.name), u"Root");
    EXPECT_EQ (info.programListId, static_cast<ProgramListID> (kPrograms));
    EXPECT_EQ (u->getUnitInfo (1, info), kInvalidArgument);

    EXPECT_EQ (u->getProgramListCount (), 1);
    ProgramListInfo list {};
    ASSERT_EQ (u->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (list.id, static_cast<ProgramListID> (kPrograms));
    EXPECT_EQ (text16 (list.name), u"Presets");
    EXPECT_EQ (list.programCount, 11);
    EXPECT_EQ (u->getProgramListInfo (1, list), kResultFalse);

    String128 name {};
    ASSERT_EQ (u->getProgramName (kPrograms, 0, name), kResultOk);
    EXPECT_EQ (text16 (name), u"Factory Preset");
    ASSERT_EQ (u->getProgramName (kPrograms, 10, name), kResultOk);
    EXPECT_EQ (text16 (name), u"SNARE_TOP");
    for (int32 bad : {-1, 11, 1000})
        EXPECT_EQ (u->getProgramName (kPrograms, bad, name), kResultFalse) << bad;
    // List ID 1 is not the program list, so its names are refused.
    EXPECT_EQ (u->getProgramName (1, 0, name), kResultFalse);
    EXPECT_EQ (u->hasProgramPitchNames (kPrograms, 0), kResultFalse);
}

} // namespace
