// The SDK-style layer of our own: single-component effect, factory, module entry.
#include "vst3platform/moduleentry.h"
#include "vst3platform/pluginfactory.h"
#include "vst3platform/singlecomponenteffect.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include "threadgate.h"

#include <gtest/gtest.h>

#if SMTG_OS_WINDOWS
#include <windows.h>
// Declared here so the attach test can call the loader's entry point directly, with the test
// program's own instance handle.
extern "C" BOOL WINAPI DllMain (HINSTANCE, DWORD, LPVOID);
#endif

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {
// Counts every run of the start hook, failed ones included; each test that reads it resets it to 0
// first.
std::atomic<int> initCalls {0};
std::atomic<int> exitCalls {0};
// While set, the start hook takes its time and fails once.
std::atomic<bool> slowStart {false};
// Consumed by the exchange in moduleInit, so setting it makes exactly one start fail, whichever
// thread runs it.
std::atomic<bool> failNextStart {false};
// True from a successful start until the exit hook, so a thread whose entry returned true can
// check that the start had finished.
std::atomic<bool> started {false};
} // namespace

// Start hook with the global signature the module entry links against; the tests below expect it
// to run once for the first of several balanced entries, and again after a failed start.
bool moduleInit ()
{
    ++initCalls;
    if (slowStart)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    // Reading and clearing in one atomic step means that even with several starts racing, only one
    // sees true and fails, so the next start succeeds and initCalls reaches 2 in the threaded
    // test.
    if (failNextStart.exchange (false))
        return false;
    started = true;
    return true;
}

// Exit hook: counts its runs, clears started and reports success every time.
bool moduleExit ()
{
    ++exitCalls;
    started = false;
    return true;
}

namespace {

// Effect whose initialize adds one stereo audio input, one mono audio output and one 16-channel
// event input, but only after the base initialize succeeded, so a failed base leaves no buses.
class TestEffect : public SingleComponentEffect
{
public:
    tresult PLUGIN_API initialize (FUnknown* context) override
    {
        tresult r = SingleComponentEffect::initialize (context);
        if (r != kResultOk)
            return r;
        addAudioInput (STR16 ("In"), SpeakerArr::kStereo);
        addAudioOutput (STR16 ("Out"), SpeakerArr::kMono);
        addEventInput (STR16 ("Events"), 16);
        return r;
    }
    // Factory callback; going through IAudioProcessor gives the conversion to FUnknown a single
    // base to use.
    static FUnknown* create (void*) { return static_cast<IAudioProcessor*> (new TestEffect); }
    int instanceTag = 7;
};

// With one bus of each listed kind, index 0 is the only valid index, and terminate empties the
// lists again.
TEST (SingleComponentEffect, BusesAreListedAndRangeChecked)
{
    IPtr<TestEffect> fx (new TestEffect, false);
    ASSERT_EQ (fx->initialize (nullptr), kResultOk);
    EXPECT_EQ (fx->getBusCount (kAudio, kInput), 1);
    EXPECT_EQ (fx->getBusCount (kAudio, kOutput), 1);
    EXPECT_EQ (fx->getBusCount (kEvent, kInput), 1);
    EXPECT_EQ (fx->getBusCount (kEvent, kOutput), 0);

    BusInfo info {};
    ASSERT_EQ (fx->getBusInfo (kAudio, kInput, 0, info), kResultOk);
    EXPECT_EQ (info.channelCount, 2);
    EXPECT_EQ (info.busType, kMain);
    EXPECT_EQ (info.flags, static_cast<uint32> (BusInfo::kDefaultActive));
    EXPECT_EQ (std::u16string (reinterpret_cast<const char16_t*> (info.name)), u"In");
    ASSERT_EQ (fx->getBusInfo (kEvent, kInput, 0, info), kResultOk);
    EXPECT_EQ (info.channelCount, 16);

    // Invalid indexes answer an error and leave the record as it was.
    BusInfo untouched {};
    untouched.channelCount = 1234;
    // -1 is below the range, 1 is one past the single output bus and 1000 is far past it; each
    // must answer kInvalidArgument without writing the record.
    for (int32 index : {-1, 1, 1000})
    {
        EXPECT_EQ (fx->getBusInfo (kAudio, kOutput, index, untouched), kInvalidArgument);
        EXPECT_EQ (untouched.channelCount, 1234);
    }
    // There is one audio input, so index 5 is refused.
    EXPECT_NE (fx->activateBus (kAudio, kInput, 5, true), kResultOk);

    SpeakerArrangement arr = 0;
    ASSERT_EQ (fx->getBusArrangement (kOutput, 0, arr), kResultOk);
    EXPECT_EQ (arr, SpeakerArr::kMono);
    EXPECT_NE (fx->getBusArrangement (kOutput, 1, arr), kResultOk);

    EXPECT_EQ (fx->terminate (), kResultOk);
    // terminate removed the buses, so the count that was 1 is now 0.
    EXPECT_EQ (fx->getBusCount (kAudio, kInput), 0);
}

// Before any setup the defaults are 44100 Hz, 1024 samples and realtime; a 64-bit request is
// refused with kResultFalse and leaves them, while the same request at 32 bits is stored.
TEST (SingleComponentEffect, SetupStoresOnlyAcceptedSampleSizes)
{
    IPtr<TestEffect> fx (new TestEffect, false);
    EXPECT_EQ (fx->getProcessSetup ().sampleRate, 44100.0);
    EXPECT_EQ (fx->getProcessSetup ().maxSamplesPerBlock, 1024);
    EXPECT_EQ (fx->getProcessSetup ().processMode, kRealtime);

    ProcessSetup setup {kOffline, kSample64, 256, 96000.0};
    EXPECT_EQ (fx->setupProcessing (setup), kResultFalse);
    EXPECT_EQ (fx->getProcessSetup ().sampleRate, 44100.0);
    setup.symbolicSampleSize = kSample32;
    EXPECT_EQ (fx->setupProcessing (setup), kResultOk);
    EXPECT_EQ (fx->getProcessSetup ().sampleRate, 96000.0);
}

// Both interfaces must lead back to the one object, so initialize through the component and
// terminate through the controller act on one lifecycle; the two releases balance the two
// queryInterface references while the IPtr keeps its own.
TEST (SingleComponentEffect, InterfacesReachOneObject)
{
    IPtr<TestEffect> fx (new TestEffect, false);
    FUnknown* asProcessor = static_cast<IAudioProcessor*> (fx.get ());
    IComponent* component = nullptr;
    IEditController* controller = nullptr;
    ASSERT_EQ (asProcessor->queryInterface (IComponent::iid, reinterpret_cast<void**> (&component)), kResultOk);
    ASSERT_EQ (asProcessor->queryInterface (IEditController::iid, reinterpret_cast<void**> (&controller)), kResultOk);
    EXPECT_EQ (static_cast<SingleComponentEffect*> (component), fx.get ());
    EXPECT_EQ (static_cast<EditController*> (controller), static_cast<EditController*> (fx.get ()));
    EXPECT_EQ (component->initialize (nullptr), kResultOk);
    EXPECT_EQ (controller->terminate (), kResultOk);
    component->release ();
    controller->release ();
    EXPECT_TRUE (fx->isA ("SingleComponentEffect"));
    EXPECT_TRUE (fx->isTypeOf ("EditControllerEx1"));
}

// Builds a many-instance audio effect record from a registry-form id; EXPECT rather than ASSERT
// because the helper returns a value.
PClassInfo2 classInfo (const char* idText)
{
    FUID cid;
    EXPECT_TRUE (cid.fromRegistryString (idText));
    TUID tuid;
    cid.toTUID (tuid);
    return PClassInfo2 (tuid, PClassInfo::kManyInstances, kVstAudioEffectClass, "Test", 0,
                        "Fx", "", "1.0.0", "VST 3");
}

TEST (CPluginFactory, ListsAndCreatesClasses)
{
    PFactoryInfo info ("Maker", "https://www.example.com", "x@example.com", PFactoryInfo::kUnicode);
    auto* factory = new CPluginFactory (info);
    // Published so the test can see the factory clear it when its last reference is released.
    gPluginFactory = factory;
    const char* idText = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    PClassInfo2 ci = classInfo (idText);
    EXPECT_TRUE (factory->registerClass (&ci, &TestEffect::create));
    EXPECT_FALSE (factory->registerClass (&ci, &TestEffect::create)); // same id twice
    EXPECT_EQ (factory->countClasses (), 1);

    PFactoryInfo got;
    ASSERT_EQ (factory->getFactoryInfo (&got), kResultOk);
    EXPECT_STREQ (got.vendor, "Maker");
    // 16 is the value of kUnicode, the only flag given above.
    EXPECT_EQ (got.flags, 16);

    PClassInfoW wide;
    ASSERT_EQ (factory->getClassInfoUnicode (0, &wide), kResultOk);
    EXPECT_EQ (std::u16string (reinterpret_cast<const char16_t*> (wide.version)), u"1.0.0");
    PClassInfo2 two;
    EXPECT_EQ (factory->getClassInfo2 (1, &two), kInvalidArgument);

    // A class given in UTF-16 is listed with its 8-bit record too (wider units as '?').
    PClassInfoW unicode {};
    FUID otherId;
    ASSERT_TRUE (otherId.fromRegistryString ("{11111111-2222-3333-4444-555555555555}"));
    otherId.toTUID (unicode.cid);
    // 10 bytes are five UTF-16 units: T, é, s, t and the terminator; 8 bytes below cover "2.0" and
    // its terminator.
    std::memcpy (unicode.name, u"T\u00e9st", 10);
    std::memcpy (unicode.version, u"2.0", 8);
    std::strcpy (unicode.category, kVstAudioEffectClass);
    ASSERT_TRUE (factory->registerClass (&unicode, &TestEffect::create));
    ASSERT_EQ (factory->getClassInfo2 (1, &two), kResultOk);
    // é is U+00E9, outside 7-bit ASCII, so its 8-bit record shows '?' in its place.
    EXPECT_STREQ (two.name, "T?st");
    EXPECT_STREQ (two.version, "2.0");
    EXPECT_STREQ (two.category, kVstAudioEffectClass);
    EXPECT_EQ (std::memcmp (two.cid, unicode.cid, sizeof (TUID)), 0);
    EXPECT_FALSE (factory->registerClass (&unicode, &TestEffect::create));
    EXPECT_EQ (factory->countClasses (), 2);
    PClassInfo one;
    EXPECT_EQ (factory->getClassInfo (-1, &one), kInvalidArgument);

    // Preset to a non-null value so the test sees the factory overwrite it: with the instance on
    // success, with null on the failure below.
    void* obj = reinterpret_cast<void*> (1);
    EXPECT_EQ (factory->createInstance (reinterpret_cast<FIDString> (ci.cid), IComponent::iid, &obj), kResultOk);
    ASSERT_NE (obj, nullptr);
    auto* component = static_cast<IComponent*> (obj);
    // 0 after one release means the caller held the only reference.
    EXPECT_EQ (component->release (), 0u); // the factory dropped its own reference

    TUID other {};
    obj = reinterpret_cast<void*> (1);
    // An id that was never registered answers kNoInterface and nulls the out pointer.
    EXPECT_EQ (factory->createInstance (reinterpret_cast<FIDString> (other), IComponent::iid, &obj), kNoInterface);
    EXPECT_EQ (obj, nullptr);

    // The factory starts at one reference from new, so addRef gives 2 and the two releases bring
    // it to 0.
    EXPECT_EQ (factory->addRef (), 2u);
    EXPECT_EQ (factory->release (), 1u);
    EXPECT_EQ (gPluginFactory, factory);
    EXPECT_EQ (factory->release (), 0u);
    EXPECT_EQ (gPluginFactory, nullptr);
}

// The platform's entry and exit: ModuleEntry/ModuleExit, or InitDll/ExitDll.
#if !SMTG_OS_WINDOWS
int token = 0;
#endif
// Non-Windows builds pass &token as the handle, which the counting test then reads back from
// moduleHandle.
bool enterModule ()
{
#if SMTG_OS_WINDOWS
    return InitDll ();
#else
    return ModuleEntry (&token);
#endif
}

bool leaveModule ()
{
#if SMTG_OS_WINDOWS
    return ExitDll ();
#else
    return ModuleExit ();
#endif
}

TEST (ModuleEntry, CountsBalancedEntries)
{
    initCalls = exitCalls = 0;
    EXPECT_FALSE (leaveModule ()); // unbalanced
    EXPECT_TRUE (enterModule ());
    EXPECT_TRUE (enterModule ());
    // The second entry only counts; the start hook ran for the first alone.
    EXPECT_EQ (initCalls, 1);
#if !SMTG_OS_WINDOWS
    EXPECT_EQ (moduleHandle (), &token);
    EXPECT_NE (std::strlen (moduleFolder ()), 0u);
#endif
    EXPECT_TRUE (leaveModule ());
    // Leaving while one entry remains keeps the module started; the hook runs when the count
    // returns to zero.
    EXPECT_EQ (exitCalls, 0);
    EXPECT_TRUE (leaveModule ());
    EXPECT_EQ (exitCalls, 1);
    EXPECT_FALSE (leaveModule ());
#if !SMTG_OS_WINDOWS
    EXPECT_EQ (moduleHandle (), nullptr);
#endif
}

#if SMTG_OS_WINDOWS
// The loader's attach records the instance handle and the folder of the module
// file (here the test program's own: the entry is linked into it), in UTF-8
// with the trailing backslash; the host's InitDll and ExitDll leave them.
TEST (ModuleEntry, ProcessAttachRecordsTheInstanceAndTheFolder)
{
    HINSTANCE self = GetModuleHandleW (nullptr);
    ASSERT_TRUE (DllMain (self, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ (moduleHandle (), self);

    wchar_t path[4096] = {};
    const DWORD length = GetModuleFileNameW (self, path, 4096);
    ASSERT_GT (length, 0u);
    std::wstring folder (path, length);
    // Cutting after the last backslash keeps it, so a path like C:\x\t.exe leaves C:\x\.
    folder.resize (folder.rfind (L'\\') + 1);
    char utf8[8192] = {};
    // Length -1 converts the terminator too, so utf8 is a complete C string for the comparison.
    WideCharToMultiByte (CP_UTF8, 0, folder.c_str (), -1, utf8, sizeof (utf8), nullptr, nullptr);
    EXPECT_STREQ (moduleFolder (), utf8);
    EXPECT_EQ (std::string (moduleFolder ()).back (), '\\');

    EXPECT_TRUE (InitDll ());
    EXPECT_TRUE (ExitDll ());
    // InitDll and ExitDll leave the handle and folder the attach recorded.
    EXPECT_EQ (moduleHandle (), self);
    EXPECT_STREQ (moduleFolder (), utf8);
}
#endif

// Eight threads enter at once while the start hook is slow (and fails the first
// time): nobody returns before a start has finished, a caller that returns true
// finds the module started, and every entry is counted.
TEST (ModuleEntry, EntriesFromSeveralThreadsWaitForTheStartAndAreAllCounted)
{
    initCalls = exitCalls = 0;
    slowStart = true;
    // The first start fails, so the thread whose entry ran it gets false and does not count as
    // entered.
    failNextStart = true;
    constexpr int kThreads = 8;
    tarviktest::Gate gate (kThreads);
    std::atomic<int> entered {0};
    std::atomic<int> enteredUnstarted {0};
    std::atomic<int> exitsTrue {0};
    auto run = [&] {
        gate.arriveAndWait ();
        if (enterModule ())
        {
            ++entered;
            // started is read right after a true entry; seeing it false would mean the entry
            // returned before a start had finished.
            if (!started)
                ++enteredUnstarted;
        }
        gate.arriveAndWait ();
        if (leaveModule ())
            ++exitsTrue;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back (run);
    for (std::thread& thread : threads)
        thread.join ();
    slowStart = false;

    // Eight threads, one failed entry: seven entries and seven true leaves, and only the last
    // leave runs the exit hook, once.
    EXPECT_EQ (initCalls, 2); // the failed start, then one that worked
    EXPECT_EQ (entered, kThreads - 1);
    EXPECT_EQ (enteredUnstarted, 0);
    EXPECT_EQ (exitsTrue, kThreads - 1);
    EXPECT_EQ (exitCalls, 1);
    EXPECT_FALSE (started);
    // Entries and leaves are balanced now, so one more leave is refused.
    EXPECT_FALSE (leaveModule ());
}

} // namespace
