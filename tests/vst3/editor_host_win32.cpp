// A small Windows VST3 host for looking at the editor (under wine: see
// /work/shared/tools/wine-gui.sh in the README): loads the module through its
// exports, opens the editors of one or more instances, each in a window of its
// own, and plays a tone through every instance whose level swells and fades,
// so that the meters move. Parameter edits print as the host hears them.
//
//   vst3_editor_host_win32 [INSTANCES [VIEWS]]   (default 1 1)
//
// Opens VIEWS editors of each of INSTANCES instances, side by side; runs until
// every window is closed.
#include "harness.h"
#include "pluginmodule.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Size of the editor's client area; AdjustWindowRect grows it later by the window frame.
constexpr int kWidth = 749;
constexpr int kHeight = 617;
// Matches the 10 ms timer below, so blocks are produced at roughly real-time rate.
constexpr int32 kFrames = 480; // 10 ms at 48 kHz

// Prints every call the plug-in makes to its component handler; endEdit flushes, so a gesture's
// lines show up together when stdout is piped.
class Handler : public IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit (ParamID id) override
    {
        std::printf ("begin %u\n", static_cast<unsigned> (id));
        return kResultOk;
    }
    tresult PLUGIN_API performEdit (ParamID id, ParamValue v) override
    {
        std::printf ("edit %u %.6f\n", static_cast<unsigned> (id), v);
        return kResultOk;
    }
    tresult PLUGIN_API endEdit (ParamID id) override
    {
        std::printf ("end %u\n", static_cast<unsigned> (id));
        std::fflush (stdout);
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        std::printf ("restart %d\n", static_cast<int> (flags));
        return kResultOk;
    }
    HARNESS_UNCOUNTED
};

class Frame : public IPlugFrame
{
public:
    // Accepts every resize request without changing the window.
    tresult PLUGIN_API resizeView (IPlugView*, ViewRect*) override { return kResultOk; }
    HARNESS_UNCOUNTED
};

// The plug-in's output parameters of one block (the meters).
class Queue : public IParamValueQueue
{
public:
    // Holds at most one point: addPoint overwrites the value and keeps the count at 1, so only the
    // last value of a block survives, and getPoint ignores the index it is given.
    ParamID PLUGIN_API getParameterId () override { return id; }
    int32 PLUGIN_API getPointCount () override { return count; }
    tresult PLUGIN_API getPoint (int32, int32& offset, ParamValue& v) override
    {
        offset = 0;
        v = value;
        // Before any point has been added there is nothing to read.
        return count ? kResultOk : kResultFalse;
    }
    tresult PLUGIN_API addPoint (int32, ParamValue v, int32& index) override
    {
        value = v;
        index = 0;
        count = 1;
        return kResultOk;
    }
    HARNESS_UNCOUNTED
    ParamID id = 0;
    ParamValue value = 0;
    int32 count = 0;
};

// A fixed pool of 32 queues: a repeated id gets its existing queue back, and once all 32 are in
// use addParameterData returns null.
class Changes : public IParameterChanges
{
public:
    int32 PLUGIN_API getParameterCount () override { return static_cast<int32> (used); }
    IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        // An index outside the used slots gives null.
        return index >= 0 && static_cast<size_t> (index) < used ? &queues[static_cast<size_t> (index)] : nullptr;
    }
    IParamValueQueue* PLUGIN_API addParameterData (const ParamID& id, int32& index) override
    {
        for (size_t i = 0; i < used; ++i)
            if (queues[i].id == id)
            {
                index = static_cast<int32> (i);
                return &queues[i];
            }
        if (used == queues.size ())
            return nullptr;
        // The slot is cleared before use so no value or count from before carries over.
        queues[used] = Queue {};
        queues[used].id = id;
        index = static_cast<int32> (used);
        return &queues[used++];
    }
    HARNESS_UNCOUNTED
    std::vector<Queue> queues = std::vector<Queue> (32);
    size_t used = 0;
};

// The processor, component and controller interfaces of one plug-in object, with the buffers and
// tone state that object plays through.
struct Instance
{
    IAudioProcessor* processor = nullptr;
    IComponent* component = nullptr;
    IEditController* controller = nullptr;
    Handler handler;
    std::vector<float> left = std::vector<float> (kFrames), right = std::vector<float> (kFrames);
    double phase = 0.0;
    long blocks = 0;

    // One block of a 220 Hz tone whose level swells and fades over four
    // seconds; the meters' values go to the controller, as a host sends them.
    void play ()
    {
        float* channels[2] = {left.data (), right.data ()};
        // A raised cosine over 400 blocks (4 s at 10 ms): block 0 gives 0, block 100 gives 0.5,
        // block 200 gives 1, and then it falls back.
        const double level = 0.5 * (1.0 - std::cos (2.0 * M_PI * (blocks++ % 400) / 400.0));
        for (int32 i = 0; i < kFrames; ++i)
        {
            left[static_cast<size_t> (i)] = right[static_cast<size_t> (i)] =
                static_cast<float> (0.5 * level * std::sin (phase));
            // At 48 kHz a 220 Hz tone advances the phase by 2π·220/48000, about 0.0288 rad per
            // sample.
            phase += 2.0 * M_PI * 220.0 / 48000.0;
        }
        AudioBusBuffers in {}, out {};
        in.numChannels = out.numChannels = 2;
        // Input and output share the same buffers, so the plug-in processes in place.
        in.channelBuffers32 = out.channelBuffers32 = channels;
        Changes outChanges;
        ProcessData data {};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = kFrames;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        // The plug-in writes its meter values here during process.
        data.outputParameterChanges = &outChanges;
        processor->process (data);
        // The last value of each queue goes to the controller, which is how the editor's meters
        // learn it.
        for (size_t i = 0; i < outChanges.used; ++i)
            controller->setParamNormalized (outChanges.queues[i].id, outChanges.queues[i].value);
    }
};

// Counts the open editor windows; the message loop ends when it reaches zero.
int openWindows = 0;

LRESULT CALLBACK hostProcedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
    {
        // The view was stored in the window's user data at creation; it is detached and released
        // before the window goes away, and the user data is cleared so the pointer is not used
        // again.
        auto* view = reinterpret_cast<IPlugView*> (GetWindowLongPtrW (window, GWLP_USERDATA));
        if (view)
        {
            view->removed ();
            view->release ();
            SetWindowLongPtrW (window, GWLP_USERDATA, 0);
        }
        DestroyWindow (window);
        // Closing the last window posts WM_QUIT, which makes GetMessageW in main return 0.
        if (--openWindows == 0)
            PostQuitMessage (0);
        return 0;
    }
    return DefWindowProcW (window, message, wParam, lParam);
}

} // namespace

int main (int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, which the check below rejects.
    const int instances = argc > 1 ? std::atoi (argv[1]) : 1;
    const int views = argc > 2 ? std::atoi (argv[2]) : 1;
    // At most 6 editors, laid out three to a row.
    if (instances < 1 || views < 1 || instances * views > 6)
    {
        std::fprintf (stderr, "usage: vst3_editor_host_win32 [INSTANCES [VIEWS]] (at most 6 editors)\n");
        return 2;
    }
    tarviktest::LoadedLibrary library (TARVIK_VST3_MODULE);
    // Both the library and the module's entry must succeed before the factory is looked up.
    if (!library.get () || !tarviktest::Vst3Entry::enter (library))
    {
        std::fprintf (stderr, "cannot load %s: %s\n", TARVIK_VST3_MODULE, library.error ().c_str ());
        return 1;
    }
    auto getFactory = library.function<IPluginFactory* (PLUGIN_API*) ()> ("GetPluginFactory");
    IPluginFactory* factory = getFactory ? getFactory () : nullptr;
    if (!factory)
        return 1;
    PClassInfo info;
    // The factory's first class is the one instantiated.
    factory->getClassInfo (0, &info);

    WNDCLASSEXW hostClass {};
    hostClass.cbSize = sizeof (hostClass);
    hostClass.lpfnWndProc = hostProcedure;
    hostClass.hInstance = GetModuleHandleW (nullptr);
    hostClass.hCursor = LoadCursorW (nullptr, reinterpret_cast<LPCWSTR> (IDC_ARROW));
    hostClass.lpszClassName = L"TarvikEditorHost";
    RegisterClassExW (&hostClass);

    std::vector<std::unique_ptr<Instance>> plugins;
    Frame frame;
    for (int i = 0; i < instances; ++i)
    {
        auto plugin = std::make_unique<Instance> ();
        void* object = nullptr;
        // The object is created as an IAudioProcessor; the component and controller interfaces are
        // then queried from that same object.
        factory->createInstance (info.cid, IAudioProcessor::iid, &object);
        plugin->processor = static_cast<IAudioProcessor*> (object);
        if (!plugin->processor)
            return 1;
        plugin->processor->queryInterface (IComponent::iid, reinterpret_cast<void**> (&plugin->component));
        plugin->processor->queryInterface (IEditController::iid, reinterpret_cast<void**> (&plugin->controller));
        plugin->component->initialize (nullptr);
        plugin->controller->setComponentHandler (&plugin->handler);
        // Realtime, 32-bit samples, blocks of at most kFrames, 48 kHz; set up before activation,
        // and processing is switched on last.
        ProcessSetup setup {kRealtime, kSample32, kFrames, 48000.0};
        plugin->processor->setupProcessing (setup);
        plugin->component->setActive (true);
        plugin->processor->setProcessing (true);
        for (int v = 0; v < views; ++v)
        {
            // n numbers all editors in order; n = 4 gives column 1 and row 1, so the window sits
            // at (800, 720).
            const int n = i * views + v;
            RECT area {0, 0, kWidth, kHeight};
            AdjustWindowRect (&area, WS_OVERLAPPEDWINDOW, FALSE);
            wchar_t title[64];
            std::swprintf (title, 64, L"TRVK - instance %d, view %d", i + 1, v + 1);
            HWND window = CreateWindowExW (0, L"TarvikEditorHost", title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                           20 + (n % 3) * 780, 20 + (n / 3) * 700, area.right - area.left,
                                           area.bottom - area.top, nullptr, nullptr, GetModuleHandleW (nullptr),
                                           nullptr);
            // A view is requested only when the window exists; either failure ends the program.
            IPlugView* view = window ? plugin->controller->createView (ViewType::kEditor) : nullptr;
            if (!view)
                return 1;
            view->setFrame (&frame);
            if (view->attached (window, kPlatformTypeHWND) != kResultOk)
                return 1;
            // Stored so WM_CLOSE can detach and release this view.
            SetWindowLongPtrW (window, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (view));
            ShowWindow (window, SW_SHOWNORMAL);
            ++openWindows;
        }
        plugins.push_back (std::move (plugin));
    }
    // The factory is no longer needed once every instance exists.
    factory->release ();

    // The audio: a block of each instance every 10 ms (from the UI thread, as
    // this host has no audio device).
    SetTimer (nullptr, 0, 10, nullptr);
    MSG message;
    // Exits on WM_QUIT (0) and also on an error (-1).
    while (GetMessageW (&message, nullptr, 0, 0) > 0)
    {
        // The thread timer has no window, so its ticks are handled here instead of being
        // dispatched, one block per instance each tick.
        if (message.message == WM_TIMER && message.hwnd == nullptr)
        {
            for (auto& plugin : plugins)
                plugin->play ();
            continue;
        }
        TranslateMessage (&message);
        DispatchMessageW (&message);
    }
    // Teardown runs setup in reverse: stop processing, deactivate, drop the handler, terminate,
    // then release the three interface references taken above.
    for (auto& plugin : plugins)
    {
        plugin->processor->setProcessing (false);
        plugin->component->setActive (false);
        plugin->controller->setComponentHandler (nullptr);
        plugin->component->terminate ();
        plugin->controller->release ();
        plugin->component->release ();
        plugin->processor->release ();
    }
    // The module's exit runs only after every instance has been released.
    tarviktest::Vst3Entry::leave (library);
    return 0;
}
