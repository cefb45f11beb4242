// The UI thread stores values, saves and restores state, and runs the editor,
// while the audio thread processes: the thread sanitizer stage runs this and
// must report nothing.
#ifndef TARVIK_NO_EDITOR
#include "plugineditor.h"
#endif
#include "vst3connectors.h"
#include "vst3plugin.h"
#include "vst3_stand_ins.h"

#include "plugincore.h"
#include "pluginparameter.h"

#include "vstgui/vstgui.h"

#include "base/source/fstreamer.h"
#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <cmath>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Steinberg::Vst::Zelvo;

namespace {

// The UI-thread lambda and the audio loop below call into the same plugin without any locking in
// the test. The only state the test shares on purpose is the atomic done flag, so any race that
// shows up is inside the plugin.
TEST (Threads, ControllerAndStateTrafficDuringProcessing)
{
    // The false argument makes IPtr adopt the reference that new created rather than add one, so
    // the plugin is released when plugin leaves scope.
    IPtr<VST3Plugin> plugin (new VST3Plugin, false);
    ASSERT_EQ (plugin->initialize (nullptr), kResultOk);
    // Realtime mode, 32-bit samples, at most 256 samples per block, 48 kHz. The loop below always
    // sends full 256-sample blocks, which is exactly the maximum.
    ProcessSetup setup {kRealtime, kSample32, 256, 48000.0};
    ASSERT_EQ (plugin->setupProcessing (setup), kResultOk);
    // Processing must be set up before activation, and activation must come before process. The
    // setActive (false) and terminate calls at the end undo these steps in reverse order.
    ASSERT_EQ (plugin->setActive (true), kResultOk);

    // A valid state to restore over and over.
    IPtr<MemoryStream> saved (new MemoryStream, false);
    // Captured once before the UI thread starts, so every later setState reads the same bytes.
    ASSERT_EQ (plugin->getState (saved), kResultOk);

    // The main thread sets done after its last block. The UI loop checks it once per round, so a
    // round in progress finishes before join returns.
    std::atomic<bool> done {false};
    std::thread ui ([&] {
        int round = 0;
        while (!done.load ())
        {
            // Cycles parameter IDs 0..6 with values 0.0..0.9; round 13, for example, sets ID 6 to
            // 0.3.
            plugin->setParamNormalized (static_cast<ParamID> (round % 7), (round % 10) / 10.0);
            // Bypass turns on in rounds 0, 3, 6 and so on, and off otherwise, so it keeps toggling
            // while blocks run.
            plugin->setParamNormalized (bypassParameterId, (round % 3) == 0 ? 1.0 : 0.0);
            // This runs on rounds 0, 5, 10, 15 and so on, giving preset values 0.0, 0.5, 1.0, 0.4
            // and so on.
            if (round % 5 == 0)
                plugin->setParamNormalized (presetParameterId, (round % 11) / 10.0);
            // The previous setState read the stream forward, so it is rewound before each restore.
            saved->seek (0, IBStream::kIBSeekSet, nullptr);
            // The results of setState and getState are ignored; this thread only generates
            // traffic, and the checks are on the audio side.
            plugin->setState (saved);
            IPtr<MemoryStream> out (new MemoryStream, false);
            plugin->getState (out);
            ++round;
        }
    });

    // The main thread acts as the audio thread. StereoProcess is given the four 256-sample
    // buffers, and its data is what gets passed to process.
    std::vector<float> inL (256), inR (256), outL (256), outR (256);
    tarviktest::StereoProcess process (inL.data (), inR.data (), outL.data (), outR.data (), 256);
    // 500 blocks of 256 samples is 128000 samples, about 2.7 s at 48 kHz. Nothing paces the loop,
    // so it runs as fast as process returns.
    for (int block = 0; block < 500; ++block)
    {
        // The phase uses the running sample index block * 256 + i, so the sine stays continuous
        // across block boundaries.
        for (int i = 0; i < 256; ++i)
            inL[static_cast<size_t> (i)] = inR[static_cast<size_t> (i)] = 0.3f * std::sin (0.01f * static_cast<float> (block * 256 + i));
        ASSERT_EQ (plugin->process (process.data), kResultOk);
        // Only the left output is checked for NaN or infinity.
        for (float s : outL)
            ASSERT_TRUE (std::isfinite (s));
    }
    // The UI thread is stopped and joined before deactivation, so no UI call overlaps setActive
    // (false) or terminate.
    done.store (true);
    ui.join ();
    EXPECT_EQ (plugin->setActive (false), kResultOk);
    EXPECT_EQ (plugin->terminate (), kResultOk);
}

using tarviktest::MeterChanges;

// A component handler that accepts every edit and restart request and ignores it. addRef and
// release return a fixed 1 and never delete, which is why it can live on the stack. queryInterface
// clears obj and reports no interface.
class QuietHandler : public IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit (ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (ParamID, ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef () override { return 1; }
    uint32 PLUGIN_API release () override { return 1; }
};

#ifndef TARVIK_NO_EDITOR
// The main thread plays the host's UI thread. It forwards published meters to the controller,
// advances the run loop, drags a fader and picks a preset, while a second thread processes blocks.
TEST (Threads, EditorRunsWhileBlocksAreProcessed)
{
    IPtr<VST3Plugin> plugin (new VST3Plugin, false);
    ASSERT_EQ (plugin->initialize (nullptr), kResultOk);
    // It stays alive for the whole test and is unset with setComponentHandler (nullptr) before it
    // goes out of scope.
    QuietHandler handler;
    plugin->setComponentHandler (&handler);
    ProcessSetup setup {kRealtime, kSample32, 256, 48000.0};
    ASSERT_EQ (plugin->setupProcessing (setup), kResultOk);
    ASSERT_EQ (plugin->setActive (true), kResultOk);

    // The UI thread: the editor opened offscreen, as attached opens it.
    VSTGUI::ManualRunLoop runLoop;
    VSTGUI::ScopedRunLoop scoped (&runLoop);
    // The cast assumes createView returns a PluginEditor; the null check follows.
    auto* editor = static_cast<PluginEditor*> (plugin->createView (ViewType::kEditor));
    ASSERT_NE (editor, nullptr);
    auto* core = static_cast<PluginCore*> (plugin->core ());
    // The vector and its elements belong to the caller. The elements are deleted by hand just
    // after openGUI, so the code relies on openGUI not keeping those pointers. The vector itself
    // is freed when copies leaves scope.
    std::unique_ptr<std::vector<PluginParameter*>> copies (core->cloneParameters (true));
    const VSTGUI::int32 platformType = VSTGUI::kDefaultNative;
    ASSERT_TRUE (editor->openGUI ("Editor", nullptr, copies.get (), platformType, plugin->guiConnector (), nullptr));
    for (PluginParameter* p : *copies)
        delete p;
    // Paired with detachUpdateHandlers in the teardown, which runs before closeGUI.
    editor->attachUpdateHandlers ();

    // The audio thread: blocks with a sine, meters published after each; a host
    // hands the published values to the controller on its UI thread.
    std::atomic<bool> done {false};
    // These carry values from the audio thread to the main thread. meterIn and meterOut hold the
    // last value from the newest block, and loudest holds the largest input meter value seen.
    std::atomic<double> meterIn {0.0};
    std::atomic<double> meterOut {0.0};
    std::atomic<double> loudest {0.0};
    std::atomic<int> blocks {0};
    std::thread audio ([&] {
        std::vector<float> inL (256), inR (256), outL (256), outR (256);
        tarviktest::StereoProcess process (inL.data (), inR.data (), outL.data (), outR.data (), 256);
        for (int block = 0; !done.load (); ++block)
        {
            // A new MeterChanges is made each block, and its address is set before every process
            // call, so queues from earlier blocks are never read again.
            MeterChanges published;
            process.data.outputParameterChanges = &published;
            for (int i = 0; i < 256; ++i)
                inL[static_cast<size_t> (i)] = inR[static_cast<size_t> (i)] =
                    0.5f * std::sin (0.05f * static_cast<float> (block * 256 + i));
            // If process fails, this thread stops and blocks stops growing. Each wait below then
            // runs to its 10-second deadline, and the block count check fails.
            if (plugin->process (process.data) != kResultOk)
                break;
            // Only parameters 7 and 8 are kept, since the main thread forwards exactly those two.
            for (int32 q = 0; q < published.used; ++q)
            {
                if (published.queues[q].id == 7)
                {
                    meterIn.store (published.queues[q].last);
                    // Reading and then storing is not one atomic step, but only this thread writes
                    // loudest, so no update is lost.
                    if (published.queues[q].last > loudest.load ())
                        loudest.store (published.queues[q].last);
                }
                if (published.queues[q].id == 8)
                    meterOut.store (published.queues[q].last);
            }
            // Incremented after the meters are stored. Any tick that sees the new count also sees
            // that block's meter values, because all these atomics use sequentially consistent
            // order.
            blocks.fetch_add (1);
        }
    });

    for (int tick = 0; tick < 50; ++tick)
    {
        // Ticks and blocks interleave: a few blocks between two ticks, as in real time.
        const auto deadline = std::chrono::steady_clock::now () + std::chrono::seconds (10);
        // Tick n waits until 4 * (n + 1) blocks are done; tick 0 waits for 4 and tick 49 for 200,
        // which gives the EXPECT_GE 200 below. The per-tick deadline keeps a stalled audio thread
        // from hanging the test.
        while (blocks.load () < 4 * (tick + 1) && std::chrono::steady_clock::now () < deadline)
            std::this_thread::yield ();
        // Meter values reach the controller on this thread, the way a host passes output parameter
        // changes to its UI.
        plugin->setParamNormalized (7, meterIn.load ());
        plugin->setParamNormalized (8, meterOut.load ());
        runLoop.advance (50);
        // At tick 20: mouse down at the fader's centre, then five moves of 8 pixels each upward
        // (40 pixels in all), then mouse up at the last point.
        if (tick == 20)
        {
            // A drag on the Drive fader.
            VSTGUI::ControlBinding* drive = editor->findBinding (1);
            ASSERT_NE (drive, nullptr);
            VSTGUI::CControl* fader = drive->boundControls.front ();
            VSTGUI::CPoint where = fader->getViewSize ().getCenter ();
            // The centre is in the fader's own coordinates, and the frame's platform mouse calls
            // take frame coordinates.
            fader->localToFrame (where);
            VSTGUI::CPoint p = where;
            editor->getFrame ()->platformOnMouseDown (p, VSTGUI::CButtonState (VSTGUI::kLButton));
            for (int step = 1; step <= 5; ++step)
            {
                p = VSTGUI::CPoint (where.x, where.y - 8.0 * step);
                editor->getFrame ()->platformOnMouseMoved (p, VSTGUI::CButtonState (VSTGUI::kLButton));
            }
            editor->getFrame ()->platformOnMouseUp (p, VSTGUI::CButtonState (VSTGUI::kLButton));
        }
        // At tick 35, entry 3 is chosen in every option menu bound to parameter 11. The check
        // after the loop expects parameter 11 to equal 0.3f.
        if (tick == 35)
        {
            // A preset from the menu.
            for (VSTGUI::CControl* control : editor->findBinding (11)->boundControls)
                if (auto* menu = dynamic_cast<VSTGUI::COptionMenu*> (control))
                    menu->selectEntry (3);
        }
    }
    // Audio is stopped and joined before any teardown, so no process call overlaps closing the
    // editor or deactivating.
    done.store (true);
    audio.join ();

    EXPECT_GE (blocks.load (), 200);
    EXPECT_GT (loudest.load (), 0.0);
    // The expected value is 0.3f widened to double, so the stored value must have passed through
    // float precision.
    EXPECT_EQ (plugin->getParamNormalized (11), static_cast<double> (0.3f));
    // Teardown runs in this order: update handlers off, GUI closed, editor released, handler
    // cleared, then deactivate and terminate.
    editor->detachUpdateHandlers ();
    editor->closeGUI ();
    editor->release ();
    plugin->setComponentHandler (nullptr);
    EXPECT_EQ (plugin->setActive (false), kResultOk);
    EXPECT_EQ (plugin->terminate (), kResultOk);
}
#endif
} // namespace
