// The AAX shell linked in directly: description seams, delegates, connectors, the
// MIDI queue, and publication and render units.
#include "AAXGUIPluginConnector.h"
#include "AAXMIDIEventQueue.h"
#include "AAXPluginDescribe.h"
#include "AAXPluginHostConnector.h"
#include "AAXPluginParameters.h"
#include "AAXTaperDelegates.h"
#include "plugincore.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {
// Allocations and releases made on a thread while it counts them.
thread_local bool countingHere = false;
// Counts global allocations made by a thread while its countingHere flag is set. The counter is
// shared by all threads, but only a flagged thread adds to it. A test zeroes it before the span it
// measures.
std::atomic<long> countedNews{0};
std::atomic<long> countedDeletes{0};
} // namespace

// Replaces the global allocator so the count happens at a single point. A request for 0 bytes is
// made as 1 byte, which gives a distinct non-null pointer. When malloc fails, this throws
// std::bad_alloc, as the standard form must.
void* operator new(std::size_t size)
{
    if (countingHere)
        countedNews.fetch_add(1);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The array form calls the scalar form, so an array allocation is counted exactly once, inside
// that call.
void* operator new[](std::size_t size)
{
    return ::operator new(size);
}
// The nothrow form reuses the throwing form. Any exception it raises becomes nullptr, and the
// count still happens inside the throwing form.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
// Forwards to the scalar nothrow form, so a failure here also gives nullptr.
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return ::operator new(size, tag);
}
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    ::operator delete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    ::operator delete(p);
}
// Only non-null pointers are counted, because deleting null releases nothing. The memory goes back
// to free, matching the malloc in operator new.
void operator delete(void* p) noexcept
{
    if (countingHere && p)
        countedDeletes.fetch_add(1);
    std::free(p);
}
// The sized forms ignore the size, since free does not need it.
void operator delete(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}
void operator delete[](void* p) noexcept
{
    ::operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    ::operator delete(p);
}

namespace {

// One assertion passed to the host services, kept field by field so it can be compared as text.
struct Report {
    std::string file;
    int32_t line;
    std::string text;
    int32_t flags;
};

// Host services that only record. Each assertion the shell raises is appended to log, and nothing
// else happens.
class Reports final : public AAX_IHostServices {
public:
    void HandleAssertion(const char* file, int32_t line, const char* text, int32_t flags) override
    {
        log.push_back({file, line, text, flags});
    }
    std::vector<Report> log;
};

// Installs recording host services for one test.
class WithReports : public ::testing::Test {
protected:
    // Faults are cleared before the services start, so a fault armed by an earlier test cannot
    // fire here. TearDown shuts the services down first and then clears faults, in the reverse
    // order.
    void SetUp() override
    {
        AAX_ClearFaults();
        ACFStartup(&reports);
    }
    void TearDown() override
    {
        ACFShutdown();
        AAX_ClearFaults();
    }
    // Formats each report as "file:line text flags", the same form the expected lists use, for
    // example "AAXPluginDescribe.cpp:49 properties 1".
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (const Report& r : reports.log)
            out.push_back(r.file + ":" + std::to_string(r.line) + " " + r.text + " " + std::to_string(r.flags));
        return out;
    }
    Reports reports;
};

// ---------------------------------------------------------------------------
// Description

TEST(AaxDescribe, StemTableBothWays)
{
    // Codes 1 through 14 must map to a stem and back unchanged. Code 0 and code 15, just outside
    // that range, map to kAAXStemNone.
    for (uint32_t code = 1; code <= 14; ++code)
        EXPECT_EQ(channelFormatFromStemFormat(stemFormatFromChannelFormat(code)), code);
    EXPECT_EQ(stemFormatFromChannelFormat(0), kAAXStemNone);
    EXPECT_EQ(stemFormatFromChannelFormat(15), kAAXStemNone);
    // Spot checks of the stem values for codes 11, 12 and 14.
    EXPECT_EQ(stemFormatFromChannelFormat(11), 0xB0007u);
    EXPECT_EQ(stemFormatFromChannelFormat(12), 0xA0008u);
    EXPECT_EQ(stemFormatFromChannelFormat(14), 0xD000Au);
    EXPECT_EQ(channelFormatFromStemFormat(kAAXStemNone), 0u);
    // A stem that the table never produces maps back to code 0, as kAAXStemNone does.
    EXPECT_EQ(channelFormatFromStemFormat(0x10003), 0u);
}

TEST(AaxDescribe, IdentifyingCodesAreDistinct)
{
    using namespace aaxTypeId;
    // Every layout code, the per-component codes and the two fourCC values must differ. The nested
    // loop compares each pair once, with i < k, and prints the two indexes of any clash.
    const std::vector<uint32_t> codes = {
        monoToStereo,   mono,           stereo,         lcr,           lcrs,          quad,
        surround50,     surround51,     surround60,     surround61,    surround70Sdds, surround71Sdds,
        surround70Dts,  surround71Dts,  surround712,    monoToStereoCode, monoCode,  stereoCode,
        fourCC("TvKv"), fourCC("TvKp")};
    for (size_t i = 0; i < codes.size(); ++i)
        for (size_t k = i + 1; k < codes.size(); ++k)
            EXPECT_NE(codes[i], codes[k]) << i << " " << k;
}

TEST(AaxDescribe, ParameterIdentifiers)
{
    // The identifier is the control id plus one, written in decimal. Control -1 gives "0".
    // INT32_MAX gives 2147483648, so the addition does not wrap at 32 bits.
    EXPECT_STREQ(aaxParameterId(0).c_str(), "1");
    EXPECT_STREQ(aaxParameterId(11).c_str(), "12");
    EXPECT_STREQ(aaxParameterId(-1).c_str(), "0");
    EXPECT_STREQ(aaxParameterId(INT32_MAX).c_str(), "2147483648");
    // The reverse subtracts one. A non-numeric identifier gives -1. " 7x" reads as 7 despite the
    // leading space and the trailing letter. A 20-digit string yields more than UINT32_MAX instead
    // of being cut down to 32 bits.
    EXPECT_EQ(controlIdFromAAXParameterId("12"), 11);
    EXPECT_EQ(controlIdFromAAXParameterId("1"), 0);
    EXPECT_EQ(controlIdFromAAXParameterId("MasterBypassID"), -1);
    EXPECT_EQ(controlIdFromAAXParameterId(" 7x"), 6);
    EXPECT_GT(controlIdFromAAXParameterId("99999999999999999999"), int64_t(UINT32_MAX));
}

class AaxDescribeFaults : public WithReports {};

TEST_F(AaxDescribeFaults, EveryFailureIsReportedAndNoUnusableEffectIsAdded)
{
    // skip is how many calls of the faulted kind succeed before the failures start, and times is
    // how many then fail. effects and components are what the collection holds afterwards, and
    // reports are the assertion lines expected in order.
    struct Case {
        const char* name;
        AAX_Fault fault;
        int32_t skip;
        int32_t times;
        int32_t result;
        int32_t effects;
        int32_t components;
        std::vector<std::string> reports;
    } cases[] = {
        {"nothing fails", AAX_Fault::Count, 0, 0, AAX_SUCCESS, 1, 3, {}},
        {"no effect descriptor", AAX_Fault::NewEffectDescriptor, 0, 1, AAX_ERROR_NULL_OBJECT, 0, 0, {}},
        {"no component descriptor", AAX_Fault::NewComponentDescriptor, 0, 1, AAX_ERROR_NULL_OBJECT, 0, 0, {}},
        {"no map for the unused property", AAX_Fault::NewPropertyMap, 0, 1, AAX_SUCCESS, 1, 3, {}},
        {"no map for the first component", AAX_Fault::NewPropertyMap, 1, 1, AAX_SUCCESS, 1, 2,
         {"AAXPluginDescribe.cpp:49 properties 1"}},
        {"no map for any component", AAX_Fault::NewPropertyMap, 1, 3, AAX_ERROR_NULL_OBJECT, 0, 0,
         {"AAXPluginDescribe.cpp:49 properties 1", "AAXPluginDescribe.cpp:49 properties 1",
          "AAXPluginDescribe.cpp:49 properties 1"}},
        {"one failing component add", AAX_Fault::AddComponent, 1, 1, AAX_SUCCESS, 1, 2,
         {"AAXPluginDescribe.cpp:252 err == AAX_SUCCESS 1"}},
        {"every component add fails", AAX_Fault::AddComponent, 0, 3, AAX_ERROR_NULL_OBJECT, 0, 0,
         {"AAXPluginDescribe.cpp:252 err == AAX_SUCCESS 1", "AAXPluginDescribe.cpp:252 err == AAX_SUCCESS 1",
          "AAXPluginDescribe.cpp:252 err == AAX_SUCCESS 1"}},
        {"failing factory registration", AAX_Fault::AddProcPtr, 0, 1, AAX_ERROR_NULL_OBJECT, 0, 0,
         {"AAXPluginDescribe.cpp:257 err == AAX_SUCCESS 1"}},
        {"failing effect add", AAX_Fault::AddEffect, 0, 1, AAX_ERROR_INJECTED_FAULT, 0, 0, {}},
        {"failing field of the mono component", AAX_Fault::FieldDeclaration, 0, 1, AAX_SUCCESS, 1, 3,
         {"AAXPluginDescribe.cpp:86 err == AAX_SUCCESS 1"}},
        {"failing field of the stereo component", AAX_Fault::FieldDeclaration, 14, 1, AAX_SUCCESS, 1, 3,
         {"AAXPluginDescribe.cpp:95 err == AAX_SUCCESS 1"}},
        {"failing field of the mono-to-stereo component", AAX_Fault::FieldDeclaration, 7, 1, AAX_SUCCESS, 1, 3,
         {"AAXPluginDescribe.cpp:74 err == AAX_SUCCESS 1"}},
        {"failing name", AAX_Fault::AddName, 0, 1, AAX_SUCCESS, 1, 3, {}},
    };
    // For each case the log and the faults are reset and the fault is armed. After describeEffects
    // runs, the faults are cleared again, so reading the collection back cannot itself be failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.log.clear();
        AAX_ClearFaults();
        if (c.fault != AAX_Fault::Count)
            AAX_FailNext(c.fault, c.skip, c.times);
        AAX_ICollection* collection = AAX_NewCollection();
        EXPECT_EQ(describeEffects(collection), c.result);
        AAX_ClearFaults();
        AAX_EffectReadback readback;
        AAX_ReadEffect(collection, 0, &readback);
        EXPECT_EQ(readback.effectCount, c.effects);
        // The component count means something only when an effect was added, so it is checked only
        // then.
        if (c.effects) {
            EXPECT_EQ(readback.componentCount, c.components);
        }
        EXPECT_EQ(lines(), c.reports);
        // The collection's own texts arrive whatever happened.
        EXPECT_STREQ(readback.manufacturer, "Corimant");
        EXPECT_EQ(readback.packageNameCount, 2);
        EXPECT_EQ(readback.packageVersion, 1u);
        AAX_DeleteCollection(collection);
    }
}

// Describes one effect straight from a core that has no editor of its own. Each of the three
// components must carry 8 properties, and the seventh must be id 151 set to 1. Exactly one
// procedure must be registered.
TEST_F(AaxDescribeFaults, HostDrawnCoreDeclaresProperty151)
{
    AAX_ICollection* collection = AAX_NewCollection();
    AAX_IEffectDescriptor* effect = collection->NewDescriptor();
    PluginCore core;
    core.hasOwnEditor = false;
    ASSERT_EQ(describeEffect(effect, core), AAX_SUCCESS);
    ASSERT_EQ(collection->AddEffect("x", effect), AAX_SUCCESS);
    AAX_EffectReadback readback;
    ASSERT_EQ(AAX_ReadEffect(collection, 0, &readback), AAX_SUCCESS);
    ASSERT_EQ(readback.componentCount, 3);
    for (int i = 0; i < 3; ++i) {
        const AAX_ComponentReadback& c = readback.components[i];
        ASSERT_EQ(c.propertyCount, 8);
        EXPECT_EQ(c.properties[6].id, 151u);
        EXPECT_EQ(c.properties[6].value, 1);
    }
    EXPECT_EQ(readback.procCount, 1);
    AAX_DeleteCollection(collection);
}

// ---------------------------------------------------------------------------
// Taper delegates

TEST(AaxTaperDelegates, ConstrainSnapsToThousandthsAndLimits)
{
    // Both delegates round with floor(x * 1000 + 0.5) * 0.001 and clamp to their range. So 0.0005
    // becomes floor(1.0) * 0.001 = 0.001, while -0.0005 becomes floor(0.0) = 0: a half always
    // rounds upward. NaN goes to the minimum, -1000, and 1e300 or infinity go to the maximum.
    LogTaperDelegate<double, 1000> wide(-1000.0, 1000.0);
    LogTaperDelegate<double, 1000> narrow(0.0, 1.0);
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const AAX_ITaperDelegate<double>* delegate;
        double in;
        double out;
    } cases[] = {
        {&wide, 1.2345, std::floor(1.2345 * 1000 + 0.5) * 0.001},
        {&wide, 0.0005, 0.001},
        {&wide, -0.0005, 0.0},
        {&wide, -1.2345, std::floor(-1.2345 * 1000 + 0.5) * 0.001},
        {&wide, 123.4564, std::floor(123.4564 * 1000 + 0.5) * 0.001},
        {&wide, 5000.0, 1000.0},
        {&wide, -5000.0, -1000.0},
        {&wide, std::nan(""), -1000.0},
        {&wide, 1e300, 1000.0},
        {&wide, -1e300, -1000.0},
        {&wide, inf, 1000.0},
        {&narrow, 1.5, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.delegate->ConstrainRealValue(c.in), c.out) << c.in;
    // Checks that the formula itself lands on the decimal literals, so the table entries are
    // exactly 1.235 and 123.456.
    EXPECT_EQ(std::floor(1.2345 * 1000 + 0.5) * 0.001, 1.235);
    EXPECT_EQ(std::floor(123.4564 * 1000 + 0.5) * 0.001, 123.456);
    // Far beyond the range of a wide delegate, a product beyond int64 passes unchanged.
    LogTaperDelegate<double, 1000> huge(-1e300, 1e300);
    EXPECT_EQ(huge.ConstrainRealValue(1e290), 1e290);
    EXPECT_EQ(huge.ConstrainRealValue(-1e290), -1e290);
}

TEST(AaxTaperDelegates, CurvesEndsInversesAndClones)
{
    // Three curves over the same range, 20 to 20000. Their ends, NaN handling and clones are held
    // to the same rules.
    const LogTaperDelegate<double, 1000> log(20.0, 20000.0);
    const AntiLogTaperDelegate<double, 1000> antiLog(20.0, 20000.0);
    const VoltOctaveTaperDelegate<double, 1000> voltOctave(20.0, 20000.0);
    for (const AAX_ITaperDelegate<double>* d :
         std::vector<const AAX_ITaperDelegate<double>*>{&log, &antiLog, &voltOctave}) {
        // Both ends map exactly, and NaN maps to the minimum. A clone must agree bit for bit with
        // its source, forward and inverse, at every sample point.
        EXPECT_EQ(d->NormalizedToReal(0.0), 20.0);
        EXPECT_EQ(d->NormalizedToReal(1.0), 20000.0);
        EXPECT_EQ(d->NormalizedToReal(std::nan("")), 20.0);
        EXPECT_EQ(d->GetMinimumValue(), 20.0);
        EXPECT_EQ(d->GetMaximumValue(), 20000.0);
        std::unique_ptr<AAX_ITaperDelegate<double>> clone(d->Clone());
        for (double n : {0.0, 0.1, 0.37, 0.5, 0.99, 1.0}) {
            EXPECT_EQ(clone->NormalizedToReal(n), d->NormalizedToReal(n));
            EXPECT_EQ(clone->RealToNormalized(d->NormalizedToReal(n)), d->RealToNormalized(d->NormalizedToReal(n)));
        }
    }
    // For the log and anti-log curves, the inverse clamps below the minimum to 0 and above the
    // maximum to 1.
    for (const AAX_ITaperDelegate<double>* d : std::vector<const AAX_ITaperDelegate<double>*>{&log, &antiLog}) {
        EXPECT_EQ(d->RealToNormalized(20.0), 0.0);
        EXPECT_EQ(d->RealToNormalized(10.0), 0.0);
        EXPECT_EQ(d->RealToNormalized(20000.0), 1.0);
        EXPECT_EQ(d->RealToNormalized(30000.0), 1.0);
        // The corrected curve and its inverse agree up to the floor terms.
        EXPECT_NEAR(d->RealToNormalized(d->NormalizedToReal(0.4)), 0.4, 1e-3);
    }
    // The volt-octave midpoint is the geometric mean of the ends, sqrt(20 * 20000) = 632.4555...,
    // which rounds to 632.456. Its inverse is not clamped: 40000 gives more than 1.
    EXPECT_EQ(voltOctave.NormalizedToReal(0.5), 632.456);
    EXPECT_GT(voltOctave.RealToNormalized(40000.0), 1.0);
}

// ---------------------------------------------------------------------------
// Connectors and MIDI queue

class RecordingCore final : public PluginCore {
public:
    // Keeps every MIDI event the queue delivers, in order.
    bool handleMidiEvent(MidiEventData& event) override
    {
        events.push_back(event);
        return true;
    }
    // Records a message as its code and text, plus " data" when it carries a data pointer. That
    // lets the expected list show which calls passed one.
    bool handleMessage(CoreMessage& message) override
    {
        messages.push_back(std::to_string(message.code) + " " + message.inText +
                           (message.inData ? " data" : ""));
        return true;
    }
    std::vector<MidiEventData> events;
    std::vector<std::string> messages;
};

// Answers the parameters object's calls to its host from plain fields. Value requests, touches and
// releases are logged in the order they arrive.
class Controller final : public AAX_IController {
public:
    // When rateAnswer is not success, it is returned and *r is left unwritten.
    int32_t GetSampleRate(float* r) const override
    {
        if (rateAnswer != AAX_SUCCESS)
            return rateAnswer;
        *r = rate;
        return AAX_SUCCESS;
    }
    int32_t GetInputStemFormat(uint32_t* s) const override
    {
        *s = inputStem;
        return 0;
    }
    int32_t GetOutputStemFormat(uint32_t* s) const override
    {
        *s = outputStem;
        return 0;
    }
    int32_t SetSignalLatency(int32_t samples) override
    {
        latency = samples;
        return 0;
    }
    // Copies the first 8 bytes of each packet into port, so port holds the last state number
    // posted; -1 means none yet.
    int32_t PostPacket(uint32_t, const void* data, uint32_t) override
    {
        std::memcpy(&port, data, sizeof(port));
        return 0;
    }
    int32_t RequestParameterNormalizedValue(const char* id, double n) override
    {
        log.push_back(std::string("request ") + id + " " + std::to_string(n));
        return 0;
    }
    int32_t TouchParameter(const char* id) override
    {
        log.push_back(std::string("touch ") + id);
        return 0;
    }
    int32_t ReleaseParameter(const char* id) override
    {
        log.push_back(std::string("release ") + id);
        return 0;
    }
    float rate = 48000.0f;
    int32_t rateAnswer = AAX_SUCCESS;
    uint32_t inputStem = 0x10002;
    uint32_t outputStem = 0x10002;
    // -1 means SetSignalLatency has not been called.
    int32_t latency = -1;
    int64_t port = -1;
    std::vector<std::string> log;
};

// A parameters object made and initialised in this process.
struct Object {
    // With init false, the object is never initialised. The destructor still calls Uninitialize
    // before Release.
    explicit Object(bool init = true)
    {
        parameters = new AAXPluginParameters;
        if (init) {
            EXPECT_EQ(parameters->Initialize(&controller), AAX_SUCCESS);
        }
    }
    ~Object()
    {
        parameters->Uninitialize();
        parameters->Release();
    }
    Controller controller;
    AAXPluginParameters* parameters;
};

class AaxConnectors : public WithReports {};

// Each editor tag names the parameter with identifier tag + 1. Tag 3 reads "4". Tags 9, -1 and
// INT32_MAX name "10", "0" and "2147483648", which do not exist, so they read 0. The log shows
// begin on tag 0 as "touch 1", set as "request 1", and end on tag 11 as "release 12". The gesture
// on tag 9 leaves no entry.
TEST_F(AaxConnectors, ValueOperationsNameTheParameterOfTagPlusOne)
{
    Object object;
    GUIPluginConnector& gui = *object.parameters->editorConnector();
    object.parameters->UpdateParameterNormalizedValue("4", 0.25, 0);
    EXPECT_EQ(gui.getNormalizedParameterValue(3), 0.25);
    EXPECT_EQ(gui.getNormalizedParameterValue(9), 0.0);  // "10": none
    EXPECT_EQ(gui.getNormalizedParameterValue(-1), 0.0); // "0": none
    EXPECT_EQ(gui.getNormalizedParameterValue(INT32_MAX), 0.0);
    gui.beginParameterGesture(0);
    gui.setNormalizedParameterValue(0, 0.5);
    gui.endParameterGesture(11);
    gui.beginParameterGesture(9); // no parameter: passed over
    EXPECT_EQ(object.controller.log,
              (std::vector<std::string>{"touch 1", "request 1 0.500000", "release 12"}));
    EXPECT_EQ(gui.getActualParameterValue(0), 0.0);
    EXPECT_FALSE(gui.interceptControlChange(0, 0.5f));
}

// Attaching a second view under "meter" moves the same proxy onto b. Detaching a then fails,
// because the proxy no longer points at it. The messages are code 3 for each attach, 4 for the
// detach (with empty text), 5 for the sub-controller, then 0, 2 and 1 for opened, tick and
// closing. Closing clears the sub-controller's view, so detaching a afterwards fails.
TEST_F(AaxConnectors, ViewsAndEditorEventsBecomeCoreMessages)
{
    RecordingCore core;
    GUIPluginConnector gui(&core, nullptr);
    struct View final : ICustomView {
        void refreshView() override { ++refreshed; }
        void pushValue(double v) override { pushed.push_back(v); }
        int refreshed = 0;
        std::vector<double> pushed;
    } a, b;
    EXPECT_TRUE(gui.attachCustomView("meter", &a));
    EXPECT_TRUE(gui.attachCustomView("meter", &b)); // same name: the proxy follows
    CustomViewController* proxy = gui.views.customViews.at("meter");
    proxy->pushValue(0.5);
    EXPECT_EQ(b.pushed, std::vector<double>{0.5});
    EXPECT_FALSE(gui.detachCustomView(&a));
    EXPECT_TRUE(gui.detachCustomView(&b));
    proxy->refreshView(); // detached: nothing
    EXPECT_EQ(b.refreshed, 0);
    EXPECT_TRUE(gui.attachSubController("sub", &a));
    EXPECT_TRUE(gui.notifyGuiOpened());
    EXPECT_TRUE(gui.notifyGuiTimerTick());
    EXPECT_TRUE(gui.notifyGuiClosing());
    EXPECT_EQ(gui.views.subControllers.at("sub")->view, nullptr);
    EXPECT_FALSE(gui.detachSubController(&a));
    EXPECT_EQ(core.messages, (std::vector<std::string>{"3 meter data", "3 meter data", "4  data", "5 sub data",
                                                        "0 ", "2 ", "1 "}));
    gui.beginParameterGesture(0); // no owner: nothing
    // Without a core every notification returns false. The view map is still updated, as the last
    // check shows.
    GUIPluginConnector noCore(nullptr, nullptr);
    EXPECT_FALSE(noCore.notifyGuiOpened());
    EXPECT_FALSE(noCore.notifyGuiClosing());
    EXPECT_TRUE(noCore.attachCustomView("x", &a) == false);
    EXPECT_EQ(noCore.views.customViews.size(), 1u); // the map is updated even without a core
}

TEST_F(AaxConnectors, PresetPushRequestsActualValuesThroughTheParameters)
{
    Object object;
    // Each update pair is a control id and an actual value, sent as a normalized request to
    // parameter id + 1. Control 1 at 1.5 over 0..3 gives "2" at 0.5. Control 2 at 2000 gives "3"
    // at 1.0. Control 0 at 1e9 is clamped to "1" at 1.0. Control 9 has no parameter and control 6
    // carries NaN, so neither is requested.
    PluginHostConnector& host = *static_cast<PluginHostConnector*>(object.parameters->pluginCore()->hostConnector);
    HostRequest request;
    request.updates.values = {{1, 1.5}, {2, 2000.0}, {9, 3.0}, {6, std::nan("")}, {0, 1e9}};
    host.postToHost(request);
    EXPECT_EQ(object.controller.log,
              (std::vector<std::string>{"request 2 0.500000", "request 3 1.000000", "request 1 1.000000"}));
    // A request with code 7 posts nothing, so the log keeps its three entries.
    request.code = 7;
    host.postToHost(request);
    EXPECT_EQ(object.controller.log.size(), 3u);
}


TEST(AaxMidiQueue, DeliversByTimestampWithTheAskedOffset)
{
    RecordingCore core;
    // Delivering with nothing armed still reports success.
    AAXMIDIEventQueue queue(&core);
    EXPECT_TRUE(queue.deliverEventsAt(0)); // nothing armed
    AAX_MidiPacketRecord packets[3] = {};
    // The status byte 0x93 is split into status 0x90 and channel 3. 0xF8 becomes status 0xF0 with
    // channel 8. The two packets stamped 0 arrive at frame 0 and the clock arrives at frame 5,
    // which gives the counts 2, 2, 2, 2, 2, 3.
    packets[0] = {0, 0, {0x93, 60, 100, 0}, 0};
    packets[1] = {0, 0, {0x80, 61, 0, 0}, 0};
    packets[2] = {5, 0, {0xF8, 0, 0, 0}, 0};
    queue.arm(packets, 3);
    EXPECT_EQ(queue.countEvents(), 3u);
    std::vector<size_t> deliveredAt;
    for (uint32_t frame = 0; frame <= 5; ++frame) {
        EXPECT_TRUE(queue.deliverEventsAt(frame));
        deliveredAt.push_back(core.events.size());
    }
    EXPECT_EQ(deliveredAt, (std::vector<size_t>{2, 2, 2, 2, 2, 3}));
    ASSERT_EQ(core.events.size(), 3u);
    EXPECT_EQ(core.events[0].status, 0x90u);
    EXPECT_EQ(core.events[0].channel, 3u);
    EXPECT_EQ(core.events[0].data1, 60u);
    EXPECT_EQ(core.events[0].data2, 100u);
    EXPECT_EQ(core.events[1].sampleOffset, 0u);
    EXPECT_EQ(core.events[2].status, 0xF0u);
    EXPECT_EQ(core.events[2].channel, 8u);
    EXPECT_EQ(core.events[2].sampleOffset, 5u);
    EXPECT_EQ(core.events[2].reservedC, -1);
    // Delivered events are taken off the queue, so its count falls to 0.
    EXPECT_EQ(queue.countEvents(), 0u);

    // A packet stamped beyond a 4-sample render is not delivered in it.
    AAX_MidiPacketRecord late = {7, 0, {0x90, 1, 1, 0}, 0};
    queue.arm(&late, 1);
    for (uint32_t frame = 0; frame < 4; ++frame)
        queue.deliverEventsAt(frame);
    EXPECT_EQ(core.events.size(), 3u);
    // A count that comes with no buffer means no packets.
    queue.arm(nullptr, 5);
    EXPECT_EQ(queue.countEvents(), 0u);
    EXPECT_TRUE(queue.deliverEventsAt(9));
}

// ---------------------------------------------------------------------------
// Parameters object

TEST_F(AaxConnectors, CustomAndPrivateDataChecks)
{
    // The three pointer slots start null, null and a marker. Type 1 is unimplemented whatever the
    // arguments. A null output or a null count gives NULL_OBJECT, and 15 bytes gives INVALID_SIZE.
    // Only the 16-byte call writes, filling the first two slots and leaving the marker.
    Object object;
    AAXPluginParameters& p = *object.parameters;
    void* record[3] = {nullptr, nullptr, reinterpret_cast<void*>(0x5)};
    uint32_t written = 0;
    struct Case {
        uint32_t type;
        uint32_t size;
        void* out;
        uint32_t* written;
        int32_t result;
        uint32_t wrote;
    } cases[] = {
        {1, 16, record, &written, AAX_ERROR_UNIMPLEMENTED, 0},
        {1, 16, nullptr, nullptr, AAX_ERROR_UNIMPLEMENTED, 0},
        {0, 16, nullptr, &written, AAX_ERROR_NULL_OBJECT, 0},
        {0, 16, record, nullptr, AAX_ERROR_NULL_OBJECT, 0},
        {0, 15, record, &written, AAX_ERROR_INVALID_SIZE, 0},
        {0, 16, record, &written, AAX_SUCCESS, 16},
    };
    for (const Case& c : cases) {
        written = 0;
        EXPECT_EQ(p.GetCustomData(c.type, c.size, c.out, c.written), c.result);
        EXPECT_EQ(written, c.wrote);
        if (c.result != AAX_SUCCESS) {
            EXPECT_EQ(record[0], nullptr);
        }
    }
    EXPECT_EQ(record[0], p.editorConnector());
    EXPECT_EQ(record[1], p.pluginCore());
    EXPECT_EQ(record[2], reinterpret_cast<void*>(0x5));

    // The block is first filled with 0xAB so that untouched bytes show. With 8 bytes, the object's
    // own address is stored in the first 8 bytes and byte 8 stays 0xAB, with no report. The three
    // later calls with other sizes zero what the checks look at, and give two assertion reports
    // between them.
    unsigned char block[16];
    std::memset(block, 0xAB, sizeof(block));
    EXPECT_EQ(p.ResetFieldData(0, nullptr, 8), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(p.ResetFieldData(0, block, 8), AAX_SUCCESS);
    AAXPluginParameters* stored = nullptr;
    std::memcpy(&stored, block, 8);
    EXPECT_EQ(stored, &p);
    EXPECT_EQ(block[8], 0xAB);
    EXPECT_TRUE(reports.log.empty());
    EXPECT_EQ(p.ResetFieldData(0, block, 16), AAX_SUCCESS);
    EXPECT_EQ(block[15], 0);
    std::memset(block, 0xAB, sizeof(block));
    EXPECT_EQ(p.ResetFieldData(0, block, 4), AAX_SUCCESS);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[4], 0xAB);
    EXPECT_EQ(p.ResetFieldData(3, block, 6), AAX_SUCCESS);
    EXPECT_EQ(block[5], 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "AAXPluginParameters.cpp:799 iDataSize == sizeof(pluginPrivateData) 1",
                           "AAXPluginParameters.cpp:799 iDataSize == sizeof(pluginPrivateData) 1"}));
}

// The last nameLength characters and the separator before them are cut off. For example,
// "/a/b/Tarvik.aaxplugin", 21 long, minus 16 and the slash leaves "/a/b". A path no longer than
// the name, or with the name straight after the root slash, gives "".
TEST(AaxModuleFolder, FolderArithmeticAndLookup)
{
    struct Case {
        const char* path;
        size_t nameLength;
        std::string folder;
    } cases[] = {
        {"/a/b/Tarvik.aaxplugin", 16, "/a/b"},
        {"/Tarvik.aaxplugin", 16, ""},
        {"Tarvik.aaxplugin", 16, ""},
        {"x", 16, ""},
        {"/a/x", 1, "/a"},
    };
    char out[260];
    for (const Case& c : cases) {
        moduleFolderFromPath(c.path, c.nameLength, out);
        EXPECT_EQ(std::string(out), c.folder) << c.path;
    }
    // A 406-character path leaves a 401-character folder. It is cut to 259 characters, so the
    // 260-byte buffer keeps room for the terminator.
    const std::string longPath = "/" + std::string(400, 'd') + "/m.so";
    moduleFolderFromPath(longPath.c_str(), 4, out);
    EXPECT_EQ(std::string(out), longPath.substr(0, 259));

#ifdef _WIN32
    // A loaded system module, by its file name; the folder has no trailing backslash.
    std::unique_ptr<char[]> kernel(getModuleFolder("kernel32.dll"));
    ASSERT_NE(kernel, nullptr);
    char system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
    EXPECT_EQ(_stricmp(kernel.get(), system), 0) << kernel.get() << " vs " << system;
    EXPECT_EQ(getModuleFolder("no-such-module.dll"), nullptr);
#else
    // The shared C library is looked up by its file name, and the folder is expected in this
    // platform's library directory without a trailing slash. An unknown name gives null.
    std::unique_ptr<char[]> libc(getModuleFolder("libc.so.6"));
    ASSERT_NE(libc, nullptr);
    EXPECT_STREQ(libc.get(), "/lib/x86_64-linux-gnu");
    EXPECT_EQ(getModuleFolder("no-such-module.so"), nullptr);
#endif
}

// ---------------------------------------------------------------------------
// Publication and render

// Renders one object through the registered procedure, as a host would.
struct Renderer {
    // ResetFieldData writes the object's address into the 8-byte private block the render reads.
    // The stems are 0x1 for mono and 0x10002 for stereo. The inputs hold 0.25 and the outputs are
    // zeroed, so a pass-through is visible.
    Renderer(Object& object, uint32_t channels, int32_t frames) : object(object), length(frames)
    {
        object.parameters->ResetFieldData(0, block, sizeof(block));
        object.controller.inputStem = object.controller.outputStem = channels == 1 ? 0x1u : 0x10002u;
        in.assign(channels, std::vector<float>(static_cast<size_t>(frames), 0.25f));
        out.assign(channels, std::vector<float>(static_cast<size_t>(frames), 0.0f));
        for (uint32_t c = 0; c < channels; ++c) {
            ins[c] = in[c].data();
            outs[c] = out[c].data();
        }
    }
    // The field slots the procedure reads are 0 private block, 1 inputs, 2 outputs, 3 frame count,
    // and 6 the last posted state number, or null if none has been posted. counting is switched on
    // only around renderCallback, so only the render's own allocations are counted.
    void render(bool counted = false)
    {
        AAX_RenderContext context{};
        context.field[0] = block;
        context.field[1] = ins;
        context.field[2] = outs;
        context.field[3] = &length;
        context.field[6] = object.controller.port >= 0 ? &object.controller.port : nullptr;
        AAX_RenderContext* contexts[1] = {&context};
        countingHere = counted;
        renderCallback(contexts, contexts + 1);
        countingHere = false;
    }
    Object& object;
    alignas(8) unsigned char block[8] = {};
    int32_t length;
    std::vector<std::vector<float>> in, out;
    float* ins[2] = {};
    float* outs[2] = {};
};

// The parameter ids whose changes are published to the render.
const char* const kPublished[] = {"1", "2", "3", "4", "5", "6", "7", "12"};

// The value a render will settle on: the smoothing target while smoothing is on, otherwise the
// current value.
float targetOf(AAXPluginParameters& p, uint32_t controlID)
{
    const PluginParameter* k = p.pluginCore()->parameterById(controlID);
    return k->smoothingOn ? k->getTargetValue() : k->getValue();
}

// Maps a normalized value linearly between the control's minimum and maximum. Identifier "1" maps
// to control 0, so with -60 and 12 at 0.2 this gives -60 + 72 * 0.2 = -45.6.
float expectedTarget(AAXPluginParameters& p, const char* id, double n)
{
    const PluginParameter* k = p.pluginCore()->parameterById(static_cast<uint32_t>(std::atoi(id) - 1));
    return static_cast<float>(k->minValue + (k->maxValue - k->minValue) * n);
}

class AaxPublication : public WithReports {};

TEST_F(AaxPublication, DueListsByStateNumber)
{
    // The caller owns the collected pairs, so each one is deleted after its identifier is read.
    auto collectIds = [](AAXPluginParameters& p, int64_t state) {
        AAXCollectedChanges changes;
        p.collectChangesForState(changes, state);
        std::vector<std::string> ids;
        for (int32_t i = 0; i < changes.count; ++i) {
            ids.push_back(changes.pairs[i]->identifier);
            delete changes.pairs[i];
        }
        return ids;
    };
    {
        Object object;
        AAXPluginParameters& p = *object.parameters;
        // Each call posts the next state number, starting from 0, so after five calls port holds
        // 4.
        for (int i = 0; i < 5; ++i)
            p.GenerateCoefficients(); // states 0..4: no changes, still posted
        EXPECT_EQ(object.controller.port, 4);
        p.UpdateParameterNormalizedValue("1", 0.1, 0);
        p.UpdateParameterNormalizedValue("1", 0.2, 0); // one pair, the last value
        p.GenerateCoefficients();                      // state 5
        p.UpdateParameterNormalizedValue("2", 0.3, 0);
        p.GenerateCoefficients(); // state 6
        {
            AAXCollectedChanges changes;
            // State 5 holds the single pair for "1" with the last value, -45.6. Collecting it
            // again returns nothing, so collection hands each change over once.
            p.collectChangesForState(changes, 5);
            ASSERT_EQ(changes.count, 1);
            EXPECT_STREQ(changes.pairs[0]->identifier, "1");
            double v = 0.0;
            ASSERT_TRUE(changes.pairs[0]->value->GetValueAsDouble(&v));
            EXPECT_EQ(v, -60.0 + 72.0 * 0.2);
            delete changes.pairs[0];
        }
        EXPECT_EQ(collectIds(p, 5), std::vector<std::string>{});
        EXPECT_EQ(collectIds(p, 6), std::vector<std::string>{"2"});
    }
    // After 60000 or 70000 empty publications, one change is published. port then equals the
    // count, because numbering starts at 0. A collect at -70000 must find that pair only in the
    // 70000 case.
    for (int64_t published : {int64_t(60000), int64_t(70000)}) {
        Object object;
        AAXPluginParameters& p = *object.parameters;
        for (int64_t i = 0; i < published; ++i)
            p.GenerateCoefficients();
        p.UpdateParameterNormalizedValue("3", 0.5, 0);
        p.GenerateCoefficients();
        EXPECT_EQ(object.controller.port, published);
        EXPECT_EQ(collectIds(p, -70000).size(), published == 70000 ? 1u : 0u) << published;
    }
    EXPECT_TRUE(reports.log.empty());
}

TEST_F(AaxPublication, ManyPublicationsBeforeARenderGiveTheNewestValues)
{
    Object object;
    AAXPluginParameters& p = *object.parameters;
    Renderer renderer(object, 2, 32);
    // Forty rounds each publish all eight ids at round / 40, with "2" 0.01 lower. No render runs
    // in between, so 40 lists wait.
    for (int round = 1; round <= 40; ++round) {
        for (const char* id : kPublished)
            p.UpdateParameterNormalizedValue(id, round / 40.0 - (id[0] == '2' ? 0.01 : 0.0), 0);
        p.GenerateCoefficients();
    }
    EXPECT_EQ(p.listsInFlight(), 40u);
    // One render must apply only the newest values: 1.0 everywhere and 0.99 for "2".
    renderer.render();
    for (const char* id : kPublished)
        EXPECT_EQ(targetOf(p, static_cast<uint32_t>(std::atoi(id) - 1)),
                  expectedTarget(p, id, 1.0 - (id[0] == '2' ? 0.01 : 0.0)))
            << id;
    // The idle releases what the render handed back, leaving no lists or pairs in flight.
    p.TimerWakeup();
    EXPECT_EQ(p.listsInFlight(), 0u);
    EXPECT_EQ(p.pairsInFlight(), 0u);
    EXPECT_TRUE(reports.log.empty());
}

TEST_F(AaxPublication, BackPressureKeepsChangesAndTheIdleTimerSendsThem)
{
    // More coefficient calls than fit in flight while nothing renders (an engine
    // stopped while a knob moves); afterwards only renders and idles, no further
    // coefficient call.
    struct Case {
        // calls is the number of coefficient calls, ids are the parameters changed on each call,
        // and last is the value set on the final call.
        int calls;
        std::vector<const char*> ids;
        double last;
    } cases[] = {
        {257, {"7"}, 0.0}, // one parameter: the lists run out first
        {300, std::vector<const char*>(std::begin(kPublished), std::end(kPublished)), 1.0}, // the pairs do
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        Object object;
        AAXPluginParameters& p = *object.parameters;
        Renderer renderer(object, 2, 32);
        for (int call = 1; call <= c.calls; ++call) {
            for (const char* id : c.ids)
                p.UpdateParameterNormalizedValue(id, call == c.calls ? c.last : call / 1000.0, 0);
            p.GenerateCoefficients();
        }
        // 257 single-parameter calls exceed 256 lists. 300 calls of 8 ids are 2400 pairs, which
        // exceeds 1024. Both stay within their caps.
        EXPECT_LE(p.listsInFlight(), 256u);
        EXPECT_LE(p.pairsInFlight(), 1024u);
        // Idles alone make no room: nothing is published past the queues.
        const size_t held = p.listsInFlight();
        p.TimerWakeup();
        EXPECT_EQ(p.listsInFlight(), held);
        // Each render takes what is waiting and each idle releases it, so the held changes go out
        // over these rounds. The final targets equal last with no further coefficient call.
        for (int round = 0; round < 3; ++round) {
            renderer.render();
            p.TimerWakeup();
        }
        for (const char* id : c.ids)
            EXPECT_EQ(targetOf(p, static_cast<uint32_t>(std::atoi(id) - 1)), expectedTarget(p, id, c.last)) << id;
        EXPECT_EQ(p.listsInFlight(), 0u);
        EXPECT_EQ(p.pairsInFlight(), 0u);
    }
    // The destructor must release the held changes in both states. An allocation that was never
    // freed would leave no report here, so the check only covers that nothing asserts.
    for (bool rendered : {false, true}) {
        // Torn down with changes held back and the lists waiting for the render,
        // or handed back by it and not yet released: all freed.
        Object object;
        Renderer renderer(object, 2, 32);
        for (int call = 1; call <= 300; ++call) {
            for (const char* id : kPublished)
                object.parameters->UpdateParameterNormalizedValue(id, call / 300.0, 0);
            object.parameters->GenerateCoefficients();
        }
        if (rendered)
            renderer.render();
    }
    EXPECT_TRUE(reports.log.empty());
}

TEST_F(AaxPublication, OneIdleAfterManyBlocksLeavesNothingInFlight)
{
    Object object;
    AAXPluginParameters& p = *object.parameters;
    Renderer renderer(object, 1, 16);
    // One change, one publication and one render per block leave pairs handed back but not yet
    // released.
    for (int block = 0; block < 1000; ++block) {
        p.UpdateParameterNormalizedValue(kPublished[block % 8], (block % 100) / 100.0, 0);
        p.GenerateCoefficients();
        renderer.render();
    }
    EXPECT_GT(p.pairsInFlight(), 0u);
    // A single idle must release everything that accumulated over the 1000 blocks.
    p.TimerWakeup();
    EXPECT_EQ(p.listsInFlight(), 0u);
    EXPECT_EQ(p.pairsInFlight(), 0u);
    EXPECT_TRUE(reports.log.empty());
}

TEST_F(AaxPublication, TheRenderNeitherAllocatesNorReleases)
{
    Object object;
    AAXPluginParameters& p = *object.parameters;
    Renderer renderer(object, 2, 256);
    // The first render may allocate while setting up, so it runs uncounted and the counters are
    // zeroed afterwards.
    renderer.render(); // first render outside the count
    countedNews = 0;
    countedDeletes = 0;
    // Bursts of 30 publications without a render fill the queues. The two counted renders then
    // take and hand back lists, and the idle frees them outside the count.
    for (int burst = 0; burst < 5; ++burst) {
        for (int round = 0; round < 30; ++round) {
            for (const char* id : kPublished)
                p.UpdateParameterNormalizedValue(id, (round + burst) / 40.0, 0);
            p.GenerateCoefficients();
        }
        renderer.render(true);
        renderer.render(true);
        p.TimerWakeup();
    }
    // Bypass is turned on along with a change to "1", so the last counted render also takes the
    // bypass path.
    p.UpdateParameterNormalizedValue("MasterBypassID", 1.0, 0);
    p.UpdateParameterNormalizedValue("1", 0.3, 0);
    p.GenerateCoefficients();
    renderer.render(true);
    // No allocation or release may happen inside any counted render.
    EXPECT_EQ(countedNews.load(), 0);
    EXPECT_EQ(countedDeletes.load(), 0);
    // With bypass on, the second output channel must equal its input, 0.25 in every frame.
    EXPECT_EQ(renderer.out[1], renderer.in[1]);
}

} // namespace
