// When a program change or a preset from the editor moves the values, the host
// hears of it through restartComponent. Two kinds of host:
//
// - One that behaves as Ardour 7.3 does: it holds a non-recursive lock around
//   its program change and around its state restore (and queries values inside
//   that lock), takes the same lock in restartComponent to re-read every value,
//   its component handler is also its plug frame, and it offers a run loop only
//   where the test says (its component handler, once its window for the editor
//   has been built; or the host context). Where the real host would hang, this
//   one records a re-entrant restart. It must never hear of the change from
//   inside its own call.
// - One that behaves as JUCE's hosting does: no loop and no frame without an
//   editor, no lock, a restart handled at once, and after a program change no
//   further call at all. It must hear of the change before its call returns.
#include "vst3connectors.h"
#include "vst3plugin.h"

#include "plugincore.h"

#if SMTG_OS_WINDOWS
#include "messageloop.h"
#include "win32messagetimer.h"
#endif

#include "public.sdk/source/common/memorystream.h"
#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Steinberg::Vst::Zelvo;

namespace {

constexpr int32 kDrumBuss = 4;
constexpr int32 kBassAmp = 2;
constexpr ParamID kPresets = 11;
// The values a host shows and automates (the meters and lists aside).
const std::vector<ParamID> kValueIds {0, 1, 2, 3, 4, 5, 6};

#if SMTG_OS_WINDOWS
// The message loop of the host's UI thread (this thread): the plug-in's timers
// are message-only windows of Win32MessageTimer's class here. A turn pumps the
// thread's messages until no such timer is left (it fired and went), or for
// at most half a second (it fired inside a call into the plug-in and stays).
class ManualLoop
{
public:
    size_t timerCount () const { return tarviktest::messageWindowsOfThisThread (Win32MessageTimer::kWindowClass); }
    void turn ()
    {
        tarviktest::pumpMessagesUntil ([&] { return timerCount () == 0; }, 500);
    }
    // A timer's window goes with the timer: nothing can call it late.
    void callStale () {}
};
#else
// A host's Linux run loop that the test turns by hand. It holds a reference on
// each registered timer, and remembers every timer it ever saw so that a late
// call after unregistering can be tried.
class ManualLoop : public Linux::IRunLoop
{
public:
    ~ManualLoop ()
    {
        for (Linux::ITimerHandler* t : seen)
            t->release ();
    }
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler*, Linux::FileDescriptor) override
    {
        return kNotImplemented;
    }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler*) override { return kNotImplemented; }
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        if (!handler || ms == 0)
            return kInvalidArgument;
        handler->addRef ();
        seen.push_back (handler);
        timers.push_back ({handler, ms});
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        auto it = std::find_if (timers.begin (), timers.end (), [&] (auto& t) { return t.first == handler; });
        if (it == timers.end ())
            return kInvalidArgument;
        timers.erase (it);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef () override { return 1; }
    uint32 PLUGIN_API release () override { return 1; }

    // One turn: every timer registered now is called once (a timer may go
    // during the turn).
    void turn ()
    {
        const auto due = timers;
        for (const auto& t : due)
            if (std::any_of (timers.begin (), timers.end (), [&] (auto& r) { return r.first == t.first; }))
                t.first->onTimer ();
    }
    size_t timerCount () const { return timers.size (); }
    // Calls every timer ever registered, also those no longer registered.
    void callStale ()
    {
        for (Linux::ITimerHandler* t : seen)
            t->onTimer ();
    }

    std::vector<std::pair<Linux::ITimerHandler*, Linux::TimerInterval>> timers;
    std::vector<Linux::ITimerHandler*> seen;
};
#endif

// A host object (owned by the test) that offers a run loop when given one,
// and no other interface.
template <class Interface>
class LoopOffer : public Interface
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
#if !SMTG_OS_WINDOWS
        if (loop && FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        {
            *obj = static_cast<Linux::IRunLoop*> (loop);
            return kResultOk;
        }
#else
        (void)iid;
#endif
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef () override { return 1; }
    uint32 PLUGIN_API release () override { return 1; }

    ManualLoop* loop = nullptr;
};

using HostContext = LoopOffer<FUnknown>;

// The host's lock: not recursive. A second take on the same thread is what
// hangs the real host; here it fails and is counted.
struct HostLock
{
    bool held = false;
    bool tryTake ()
    {
        if (held)
            return false;
        held = true;
        return true;
    }
    void give () { held = false; }
};

struct Locked
{
    explicit Locked (HostLock& l) : lock (l) { EXPECT_TRUE (lock.tryTake ()) << "the host's lock is taken twice"; }
    ~Locked () { lock.give (); }
    HostLock& lock;
};

class LockingHost : public LoopOffer<IComponentHandler>, public IPlugFrame
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid))
        {
            *obj = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }
        return LoopOffer<IComponentHandler>::queryInterface (iid, obj);
    }
    uint32 PLUGIN_API addRef () override { return 1; }
    uint32 PLUGIN_API release () override { return 1; }
    tresult PLUGIN_API resizeView (IPlugView*, ViewRect*) override { return kResultOk; }

    tresult PLUGIN_API beginEdit (ParamID id) override
    {
        log.push_back ("begin " + std::to_string (id));
        return kResultOk;
    }
    tresult PLUGIN_API performEdit (ParamID id, ParamValue) override
    {
        log.push_back ("edit " + std::to_string (id));
        // A host that runs its loop and reads values back while it takes an edit.
        if (busyInsideEdits)
        {
            if (loop)
                loop->turn ();
            plugin->getParamNormalized (id);
        }
        return kResultOk;
    }
    tresult PLUGIN_API endEdit (ParamID id) override
    {
        log.push_back ("end " + std::to_string (id));
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if (!lock.tryTake ())
        {
            ++reentrantRestarts;
            return kResultFalse;
        }
        log.push_back ("restart");
        restarts.push_back (flags);
        // Every value is read back under the lock.
        readInRestart.clear ();
        for (ParamID id : kValueIds)
            readInRestart.push_back (plugin->getParamNormalized (id));
        readInRestart.push_back (plugin->getParamNormalized (kPresets));
        lock.give ();
        return kResultOk;
    }

    // The host's preset menu: a program change under the lock.
    void programChange (int32 program)
    {
        Locked locked (lock);
        Parameter* programs = plugin->getParameterObject (presetParameterId);
        ASSERT_NE (programs, nullptr);
        EXPECT_EQ (plugin->setParamNormalized (presetParameterId, programs->toNormalized (program)), kResultOk);
    }
    // A user preset or a project: the state restored under the lock, then every
    // value read back under it.
    void restoreState (const std::vector<uint8_t>& bytes)
    {
        Locked locked (lock);
        IPtr<MemoryStream> stream (new MemoryStream, false);
        stream->write (const_cast<uint8_t*> (bytes.data ()), static_cast<int32> (bytes.size ()), nullptr);
        stream->seek (0, IBStream::kIBSeekSet, nullptr);
        EXPECT_EQ (plugin->setState (stream), kResultOk);
        stream->seek (0, IBStream::kIBSeekSet, nullptr);
        EXPECT_EQ (plugin->setComponentState (stream), kResultOk);
        for (ParamID id : kValueIds)
            plugin->getParamNormalized (id);
    }
    // What the host does next on its own: it asks for a value, outside any lock.
    void query () { plugin->getParamNormalized (0); }

    VST3Plugin* plugin = nullptr;
    HostLock lock;
    bool busyInsideEdits = false;
    int reentrantRestarts = 0;
    std::vector<int32> restarts;
    std::vector<ParamValue> readInRestart;
    std::vector<std::string> log;
};

// The host's normalized values of a factory preset, in the order the hosts
// here read them: the values, then the editor's "Presets" list.
std::vector<ParamValue> hostValuesOfPreset (VST3Plugin& plugin, int32 program)
{
    const PresetInfo* preset = plugin.core ()->presetAt (static_cast<uint32_t> (program));
    EXPECT_NE (preset, nullptr);
    std::vector<ParamValue> values;
    if (!preset)
        return values;
    for (ParamID id : kValueIds)
        for (const PresetValue& pv : preset->presetParameters)
            if (pv.controlID == id)
                values.push_back (plugin.plainParamToNormalized (id, pv.value));
    const uint32_t entry = PluginCore::listEntryForPresetIndex (static_cast<uint32_t> (program));
    values.push_back (plugin.plainParamToNormalized (kPresets, static_cast<double> (entry)));
    EXPECT_EQ (values.size (), kValueIds.size () + 1);
    return values;
}

std::vector<uint8_t> savedState (VST3Plugin& plugin)
{
    IPtr<MemoryStream> stream (new MemoryStream, false);
    EXPECT_EQ (plugin.getState (stream), kResultOk);
    const auto* data = reinterpret_cast<const uint8_t*> (stream->getData ());
    return std::vector<uint8_t> (data, data + stream->getSize ());
}

enum class LoopFrom
{
    none,
    handler,
    context,
    uiThread // Windows: the message loop of the host's UI thread
};

std::string loopName (const ::testing::TestParamInfo<LoopFrom>& info)
{
    switch (info.param)
    {
        case LoopFrom::none: return "WithoutRunLoop";
        case LoopFrom::handler: return "LoopOfTheComponentHandler";
        case LoopFrom::context: return "LoopOfTheHostContext";
        case LoopFrom::uiThread: return "MessageLoopOfTheUiThread";
    }
    return "?";
}

class Restart : public ::testing::TestWithParam<LoopFrom>
{
protected:
    void SetUp () override
    {
        plugin = owned (new VST3Plugin);
        if (GetParam () == LoopFrom::context)
            context.loop = &loop;
        if (GetParam () == LoopFrom::handler)
            host.loop = &loop;
        ASSERT_EQ (plugin->initialize (&context), kResultOk);
        host.plugin = plugin;
        ASSERT_EQ (plugin->setComponentHandler (&host), kResultOk);
        core = static_cast<PluginCore*> (plugin->core ());
    }
    void TearDown () override
    {
        if (plugin && plugin->core ())
        {
            plugin->setComponentHandler (nullptr);
            plugin->terminate ();
        }
        EXPECT_EQ (host.reentrantRestarts, 0);
        EXPECT_EQ (loop.timerCount (), 0u) << "a timer stays in the host's loop";
    }

    bool withLoop () const { return GetParam () != LoopFrom::none; }

    // What lets a pending restart out: the loop's next turn, or the host's next
    // query.
    void hostCarriesOn ()
    {
        if (withLoop ())
            loop.turn ();
        else
            host.query ();
    }

    std::vector<ParamValue> presetValues (int32 program) { return hostValuesOfPreset (*plugin, program); }

    ManualLoop loop;
    HostContext context;
    LockingHost host;
    IPtr<VST3Plugin> plugin;
    PluginCore* core = nullptr;
};

TEST_P (Restart, ProgramChangeRestartsOnceAfterTheCallReturns)
{
    const auto expected = presetValues (kDrumBuss);
    host.programChange (kDrumBuss);
    EXPECT_TRUE (host.restarts.empty ()) << "restart from inside the host's call";
    ASSERT_EQ (loop.timerCount (), withLoop () ? 1u : 0u);
    if (withLoop ())
    {
#if !SMTG_OS_WINDOWS
        EXPECT_EQ (loop.timers[0].second, 1u);
#endif
        host.query (); // with a timer armed, the loop sends it
        EXPECT_TRUE (host.restarts.empty ());
    }

    hostCarriesOn ();
    EXPECT_EQ (host.restarts, (std::vector<int32> {kParamValuesChanged}));
    ASSERT_EQ (host.readInRestart, expected);
    EXPECT_EQ (host.readInRestart[1], 1.0); // Drive's 4.37 lies above the range

    hostCarriesOn ();
    host.query ();
    EXPECT_EQ (host.restarts.size (), 1u);
}

TEST_P (Restart, TwoProgramChangesBackToBackGiveOneRestartWithTheSecondPreset)
{
    const auto expected = presetValues (kBassAmp);
    host.programChange (kDrumBuss);
    host.programChange (kBassAmp);
    EXPECT_TRUE (host.restarts.empty ());
    EXPECT_LE (loop.timerCount (), 1u);

    hostCarriesOn ();
    hostCarriesOn ();
    EXPECT_EQ (host.restarts, (std::vector<int32> {kParamValuesChanged}));
    EXPECT_EQ (host.readInRestart, expected);
}

TEST_P (Restart, StateRestoredAfterAProgramChangeDropsTheRestart)
{
    const auto saved = savedState (*plugin);
    const ParamValue inputBefore = plugin->getParamNormalized (0);
    host.programChange (kDrumBuss);
    host.restoreState (saved);

    hostCarriesOn ();
    hostCarriesOn ();
    EXPECT_TRUE (host.restarts.empty ()) << "the host read the restored values itself";
    EXPECT_EQ (plugin->getParamNormalized (0), inputBefore);
    EXPECT_EQ (savedState (*plugin), saved);
}

TEST_P (Restart, PresetFromTheEditorRestartsAfterItsGesture)
{
    GUIPluginConnector* editor = plugin->guiConnector ();
    ASSERT_NE (editor, nullptr);
    const auto expected = presetValues (kDrumBuss);
    const uint32_t entry = PluginCore::listEntryForPresetIndex (kDrumBuss);
    Parameter* presets = plugin->getParameterObject (kPresets);
    ASSERT_NE (presets, nullptr);

    // What the editor does for a choice in its Presets menu, and its own reads.
    // The host turns its loop and reads a value while it takes the edit: that
    // is inside a call into the plug-in, and sends nothing.
    host.busyInsideEdits = true;
    editor->beginParameterGesture (kPresets);
    editor->parameterChangedFromGui (kPresets, static_cast<double> (entry), presets->toNormalized (entry));
    editor->endParameterGesture (kPresets);
    for (ParamID id : kValueIds)
        editor->getNormalizedParameterValue (static_cast<int32_t> (id));
    EXPECT_TRUE (host.restarts.empty ()) << "the editor's own reads sent the restart";
    EXPECT_EQ (loop.timerCount (), withLoop () ? 1u : 0u);

    hostCarriesOn ();
    EXPECT_EQ (host.log, (std::vector<std::string> {"begin 11", "edit 11", "end 11", "restart"}));
    EXPECT_EQ (host.readInRestart, expected);
}

TEST_P (Restart, HostGoingOnWithARestartPendingHearsNothingMore)
{
    host.programChange (kDrumBuss);
    // A late call of a timer the host still holds reaches nothing.
    plugin->setComponentHandler (nullptr);
    EXPECT_EQ (loop.timerCount (), 0u);
    loop.callStale ();
    host.query ();
    EXPECT_TRUE (host.restarts.empty ());

    // A new handler does not get the old handler's restart either.
    LockingHost other;
    other.plugin = plugin;
    other.loop = host.loop;
    host.programChange (kDrumBuss); // no handler: nothing to ask for
    ASSERT_EQ (plugin->setComponentHandler (&host), kResultOk);
    host.programChange (kBassAmp);
    ASSERT_EQ (plugin->setComponentHandler (&other), kResultOk);
    EXPECT_EQ (loop.timerCount (), 0u);
    loop.callStale ();
    other.query ();
    EXPECT_TRUE (host.restarts.empty ());
    EXPECT_TRUE (other.restarts.empty ());

    // Terminate with a restart pending: nothing is left in the loop, and a late
    // call of the timer after the plug-in is gone reaches nothing.
    other.programChange (kDrumBuss);
    EXPECT_EQ (plugin->terminate (), kResultOk);
    EXPECT_EQ (loop.timerCount (), 0u);
    plugin = nullptr;
    loop.callStale ();
    EXPECT_TRUE (other.restarts.empty ());
    EXPECT_EQ (other.reentrantRestarts, 0);
}

#if SMTG_OS_WINDOWS
// A Windows host offers no run loop: every one pumps messages on its UI thread.
INSTANTIATE_TEST_SUITE_P (Host, Restart, ::testing::Values (LoopFrom::uiThread), loopName);
#else
INSTANTIATE_TEST_SUITE_P (Host, Restart,
                          ::testing::Values (LoopFrom::none, LoopFrom::handler, LoopFrom::context), loopName);
#endif

// Without a loop timer (Linux hosts that offer no run loop; on Windows the UI
// thread's message loop is always there).
#if !SMTG_OS_WINDOWS
TEST (RestartWithoutRunLoop, OnlyAHostQueryOnTheRequestingThreadSendsIt)
{
    IPtr<VST3Plugin> plugin (new VST3Plugin, false);
    ASSERT_EQ (plugin->initialize (nullptr), kResultOk);
    LockingHost host;
    host.plugin = plugin;
    plugin->setComponentHandler (&host);

    host.programChange (kDrumBuss);
    std::thread other ([&] { host.query (); });
    other.join ();
    EXPECT_TRUE (host.restarts.empty ());

    // Setters never send it: a second program change would land inside the lock.
    plugin->setParamNormalized (0, 0.5);
    EXPECT_TRUE (host.restarts.empty ());

    // Each of the host's queries does, once.
    String128 text {};
    ParameterInfo info {};
    ProgramListInfo list {};
    ParamValue value = 0.0;
    const std::vector<std::pair<const char*, std::function<void ()>>> queries {
        {"getParamNormalized", [&] { plugin->getParamNormalized (0); }},
        {"getParamStringByValue", [&] { plugin->getParamStringByValue (0, 0.5, text); }},
        {"getParamValueByString", [&] { plugin->getParamValueByString (0, text, value); }},
        {"normalizedParamToPlain", [&] { plugin->normalizedParamToPlain (0, 0.5); }},
        {"plainParamToNormalized", [&] { plugin->plainParamToNormalized (0, 0.5); }},
        {"getParameterCount", [&] { plugin->getParameterCount (); }},
        {"getParameterInfo", [&] { plugin->getParameterInfo (0, info); }},
        {"getProgramListCount", [&] { plugin->getProgramListCount (); }},
        {"getProgramListInfo", [&] { plugin->getProgramListInfo (0, list); }},
        {"getProgramName", [&] { plugin->getProgramName (presetParameterId, 0, text); }},
        {"createView", [&] { plugin->createView ("no such view"); }},
    };
    size_t expected = 0;
    for (const auto& [name, query] : queries)
    {
        if (expected > 0)
            host.programChange (kDrumBuss);
        query ();
        query ();
        EXPECT_EQ (host.restarts.size (), ++expected) << name;
    }
    EXPECT_EQ (host.reentrantRestarts, 0);
    plugin->setComponentHandler (nullptr);
    plugin->terminate ();
}
#endif

// A host as JUCE's hosting is: one object is its component handler and its
// host context; without an editor it offers no run loop and no frame, it takes
// no lock, and it re-reads every value at once when told of a restart. After a
// program change it calls nothing more.
class ImmediateHost : public IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit (ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (ParamID, ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        restarts.push_back (flags);
        readInRestart.clear ();
        for (ParamID id : kValueIds)
            readInRestart.push_back (plugin->getParamNormalized (id));
        readInRestart.push_back (plugin->getParamNormalized (kPresets));
        programInRestart = plugin->getParamNormalized (presetParameterId);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IComponentHandler::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = static_cast<IComponentHandler*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef () override { return 1; }
    uint32 PLUGIN_API release () override { return 1; }

    void programChange (int32 program)
    {
        Parameter* programs = plugin->getParameterObject (presetParameterId);
        ASSERT_NE (programs, nullptr);
        EXPECT_EQ (plugin->setParamNormalized (presetParameterId, programs->toNormalized (program)), kResultOk);
    }

    VST3Plugin* plugin = nullptr;
    std::vector<int32> restarts;
    std::vector<ParamValue> readInRestart;
    ParamValue programInRestart = -1.0;
};

TEST (RestartInHostWithoutLoopOrFrame, EachProgramChangeRestartsAsTheHostsCallReturns)
{
    IPtr<VST3Plugin> plugin (new VST3Plugin, false);
    ImmediateHost host;
    host.plugin = plugin;
    ASSERT_EQ (plugin->initialize (static_cast<IComponentHandler*> (&host)), kResultOk);
    ASSERT_EQ (plugin->setComponentHandler (&host), kResultOk);
    Parameter* programs = plugin->getParameterObject (presetParameterId);
    ASSERT_NE (programs, nullptr);

    for (int32 program : {kDrumBuss, kBassAmp})
    {
        host.restarts.clear ();
        host.programChange (program);
#if SMTG_OS_WINDOWS
        // On Windows the host's message loop sends it once the host's call
        // has returned: one turn of it.
        EXPECT_TRUE (host.restarts.empty ()) << program;
        ManualLoop ().turn ();
#endif
        // One restart, sent once the program change had done all it does (the
        // program list's own value was already set): the host read the preset.
        EXPECT_EQ (host.restarts, (std::vector<int32> {kParamValuesChanged})) << program;
        EXPECT_EQ (host.readInRestart, hostValuesOfPreset (*plugin, program)) << program;
        EXPECT_EQ (host.programInRestart, programs->toNormalized (program)) << program;
        EXPECT_FALSE (plugin->restartRequest ().isPending ());
        plugin->getParamNormalized (0);
        EXPECT_EQ (host.restarts.size (), 1u) << program;
    }

    // A value set by the host moves nothing else and asks for no restart.
    host.restarts.clear ();
    EXPECT_EQ (plugin->setParamNormalized (0, 0.5), kResultOk);
    EXPECT_TRUE (host.restarts.empty ());

    plugin->setComponentHandler (nullptr);
    plugin->terminate ();
}

} // namespace
