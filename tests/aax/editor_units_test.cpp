// The editor host linked in directly: size requests after a scale change, the
// run-loop adapter, the assertion report of an editor that outlives its close,
// and the module hook.
#include "AAXHostRunLoop.h"
#include "AAXPluginGUI.h"
#include "AAXPluginParameters.h"
#include "aax_stand_ins.h"
#include "plugingui.h"

#include "vstgui/resources.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "vstgui/platform/win32/win32runloop.h"
#else
#include <dlfcn.h>
#endif

#include <string>
#include <vector>

namespace {

class Services final : public AAX_IHostServices {
public:
    void HandleAssertion(const char* file, int32_t line, const char* text, int32_t flags) override
    {
        // Each report joins file, line, text and flags with colons into one string, so a test can
        // count reports and compare a whole report with one expectation.
        reports.push_back(std::string(file) + ":" + std::to_string(line) + ":" + text + ":" + std::to_string(flags));
    }
    std::vector<std::string> reports;
};

using Controller = tarviktest::StandInController;

// A run loop of the host that records what is registered.
class HostLoop final : public AAX_IRunLoop {
public:
    // When refusing, this answers false and keeps nothing. Otherwise the handler is kept with its
    // interval, one entry per call, so registering the same handler twice would leave two entries.
    bool RegisterTimer(uint64_t interval, AAX_IRunLoopHandler* h) override
    {
        if (refuse)
            return false;
        timers.push_back({h, interval});
        return true;
    }
    bool UnregisterTimer(AAX_IRunLoopHandler* h) override { return erase(timers, h); }
    bool RegisterFileDescriptor(int fd, AAX_IRunLoopHandler* h) override
    {
        if (refuse)
            return false;
        // The descriptor goes in the pair's second slot, as the interval does for timers, so
        // descriptors[i].second is the file descriptor (7 in the adapter test).
        descriptors.push_back({h, static_cast<uint64_t>(fd)});
        return true;
    }
    bool UnregisterFileDescriptor(AAX_IRunLoopHandler* h) override { return erase(descriptors, h); }

    using Entries = std::vector<std::pair<AAX_IRunLoopHandler*, uint64_t>>;
    // Removes only the first entry for the handler and answers whether one was found, so
    // unregistering an unknown or already removed handler answers false.
    static bool erase(Entries& entries, AAX_IRunLoopHandler* h)
    {
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->first == h) {
                entries.erase(it);
                return true;
            }
        return false;
    }
    Entries timers;
    Entries descriptors;
    // When set, both register calls answer false and keep nothing.
    bool refuse = false;
};

// A native-window container with no real window: it records every size the editor asks for and
// hands out its own HostLoop as the run loop.
class Container final : public AAX_IViewContainer {
public:
    int32_t GetType() const override { return AAX_eViewContainer_Type_NativeWindow; }
    void* GetPtr() const override { return nullptr; }
    int32_t GetModifiers(uint32_t*) const override { return AAX_SUCCESS; }
    int32_t SetViewSize(const AAX_Point& size) override
    {
        sizes.push_back(size);
        return AAX_SUCCESS;
    }
    // Answers 1, not AAX_SUCCESS, so in these tests the host never takes a press or drag away from
    // the editor.
    int32_t HandleParameterMouseDown(const char*, uint32_t) override { return 1; }
    int32_t HandleParameterMouseDrag(const char*, uint32_t) override { return 1; }
    // GetRunLoop is const, yet the adapter must register into the member loop, hence the
    // const_cast.
    AAX_IRunLoop* GetRunLoop() const override { return const_cast<HostLoop*>(&loop); }
    HostLoop loop;
    std::vector<AAX_Point> sizes;
};

class AaxEditorUnits : public ::testing::Test {
protected:
    // ACFStartup comes first so that assertions raised while the objects initialize reach
    // services. The GUI is initialized with the parameters object, so that object must exist and
    // succeed first.
    void SetUp() override
    {
        ACFStartup(&services);
        parameters = new AAXPluginParameters;
        ASSERT_EQ(parameters->Initialize(&controller), AAX_SUCCESS);
        gui = new AAXPluginGUI;
        ASSERT_EQ(gui->Initialize(parameters, &controller), AAX_SUCCESS);
    }
    // Teardown reverses SetUp: the GUI goes before the parameters it was given, and ACFShutdown
    // runs only after both are released.
    void TearDown() override
    {
        gui->Uninitialize();
        gui->Release();
        parameters->Uninitialize();
        parameters->Release();
        ACFShutdown();
    }
    // EXPECT rather than ASSERT, so a failing GetViewSize is reported while the test goes on with
    // the default point.
    AAX_Point viewSize() const
    {
        AAX_Point size;
        EXPECT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
        return size;
    }

    Services services;
    Controller controller;
    Container container;
    AAXPluginParameters* parameters = nullptr;
    AAXPluginGUI* gui = nullptr;
};

} // namespace

// Traces one size through the GUI. The editor measures 749 x 617 on open. A request of 1123.5 x
// 925.5 reaches the container unrounded, while GetViewSize and queryWindowFrameSize report only
// the whole-number part, 1123 x 925.
TEST_F(AaxEditorUnits, ASizeRequestAlsoBecomesTheSizeTheHostIsToldLater)
{
    EXPECT_FALSE(gui->resizeWindowFrame(0, 0, 100, 100)); // no container: nothing sent
    // Opening the editor writes to stderr; capturing and dropping that output keeps the test log
    // quiet.
    testing::internal::CaptureStderr();
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(gui->editor(), nullptr);
    EXPECT_EQ(viewSize().vert, 617.0f);
    EXPECT_EQ(viewSize().horz, 749.0f);
    // A null out pointer is refused with AAX_ERROR_NULL_OBJECT rather than written to.
    EXPECT_EQ(gui->GetViewSize(nullptr), AAX_ERROR_NULL_OBJECT);

    EXPECT_TRUE(gui->resizeWindowFrame(0, 0, 1123.5, 925.5));
    ASSERT_EQ(container.sizes.size(), 1u);
    EXPECT_EQ(container.sizes[0].vert, 925.5f);
    EXPECT_EQ(container.sizes[0].horz, 1123.5f);
    EXPECT_EQ(viewSize().vert, 925.0f);
    EXPECT_EQ(viewSize().horz, 1123.0f);
    // Seeded with -1, so each expectation proves that the query overwrote the value.
    double l = -1, t = -1, r = -1, b = -1;
    EXPECT_TRUE(gui->queryWindowFrameSize(l, t, r, b));
    EXPECT_EQ(l, 0.0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(r, 1123.0);
    EXPECT_EQ(b, 925.0);

    // A scale change in the editor reaches the host the same way (125 %).
    gui->editor()->applyScale(4);
    // Scale step 4 is 125 %: 749 * 1.25 = 936.25 and 617 * 1.25 = 771.25 reach the container as
    // they are, while the stored size keeps 936 x 771.
    ASSERT_EQ(container.sizes.size(), 2u);
    EXPECT_EQ(container.sizes[1].horz, static_cast<float>(749 * 1.25));
    EXPECT_EQ(container.sizes[1].vert, static_cast<float>(617 * 1.25));
    EXPECT_EQ(viewSize().horz, 936.0f);
    EXPECT_EQ(viewSize().vert, 771.0f);

    // Sizes that no int32 holds are cut to its range, NaN to 0.
    EXPECT_TRUE(gui->resizeWindowFrame(0, 0, 1e30, std::nan("")));
    // The int32 maximum, 2147483647, has no exact float; the nearest float is 2147483648, and that
    // is what the stored size reads back as.
    EXPECT_EQ(viewSize().horz, 2147483648.0f);
    EXPECT_EQ(viewSize().vert, 0.0f);
}

#ifdef _WIN32
// On Windows the editor gets its own run loop with a window and one timer, and the host's loop is
// left untouched. Clearing the container then drops both the loop and the editor.
TEST_F(AaxEditorUnits, TheEditorsTimerRunsOnTheUIThreadsOwnTimersNotTheContainersLoop)
{
    testing::internal::CaptureStderr();
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    testing::internal::GetCapturedStderr();
    // Only the open made the loop current.
    EXPECT_EQ(VSTGUI::getCurrentRunLoop(), nullptr);
    ASSERT_NE(gui->editorRunLoop(), nullptr);
    EXPECT_NE(gui->editorRunLoop()->getWindow(), nullptr);
    EXPECT_EQ(gui->editorRunLoop()->getNumTimers(), 1u);
    EXPECT_TRUE(container.loop.timers.empty());
    EXPECT_TRUE(container.loop.descriptors.empty());

    ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
    EXPECT_EQ(gui->editorRunLoop(), nullptr);
    EXPECT_EQ(gui->editor(), nullptr);
    // A normal close, unlike closing an editor that is still held elsewhere, raises no assertion
    // report.
    EXPECT_TRUE(services.reports.empty());
}
#else
// Here the editor's run loop is an adapter over the container's HostLoop. Its one timer appears
// there with interval 50, and clearing the container unregisters it before the adapter and editor
// are gone.
TEST_F(AaxEditorUnits, TheEditorsTimerAndWindowGoThroughTheContainersLoopOnly)
{
    testing::internal::CaptureStderr();
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    testing::internal::GetCapturedStderr();
    // Only the open made the adapter current.
    EXPECT_EQ(VSTGUI::getCurrentRunLoop(), nullptr);
    ASSERT_NE(gui->editorRunLoop(), nullptr);
    EXPECT_EQ(gui->editorRunLoop()->hostRunLoop(), &container.loop);
    ASSERT_EQ(container.loop.timers.size(), 1u);
    EXPECT_EQ(container.loop.timers[0].second, 50u);
    container.loop.timers[0].first->OnRunLoopEvent(); // a tick through the host's call

    ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
    // After the close the host's timer list is empty again, so no handler of the closed editor
    // stays registered.
    EXPECT_TRUE(container.loop.timers.empty());
    EXPECT_EQ(gui->editorRunLoop(), nullptr);
    EXPECT_EQ(gui->editor(), nullptr);
    EXPECT_TRUE(services.reports.empty());
}
#endif

// Drives the adapter alone against a HostLoop. A handler that is already registered, a null
// handler and a negative descriptor are each refused. Each host call reaches its wrapped handler
// once, and leaving the scope destroys the adapter while one timer and one event handler are still
// registered.
TEST(AaxHostRunLoop, WrapsEachHandlerOnceAndUnregistersWhatIsLeft)
{
    struct Timer final : VSTGUI::IRunLoopTimerHandler {
        void onTimer() override { ++ticks; }
        int ticks = 0;
    };
    struct Event final : VSTGUI::IRunLoopEventHandler {
        void onEvent() override { ++events; }
        int events = 0;
    };
    HostLoop host;
    Timer timer;
    Event event;
    {
        AAXHostRunLoop loop(&host);
        EXPECT_TRUE(loop.registerTimer(50, &timer));
        // The same handler a second time is refused and adds no second host entry, as the size
        // check below shows.
        EXPECT_FALSE(loop.registerTimer(50, &timer));
        EXPECT_FALSE(loop.registerTimer(50, nullptr));
        EXPECT_TRUE(loop.registerEventHandler(7, &event));
        EXPECT_FALSE(loop.registerEventHandler(-1, &event));
        ASSERT_EQ(host.timers.size(), 1u);
        ASSERT_EQ(host.descriptors.size(), 1u);
        EXPECT_EQ(host.descriptors[0].second, 7u);
        // Invoking the host-side handlers as the host's loop would: each one reaches its VSTGUI
        // handler exactly once.
        host.timers[0].first->OnRunLoopEvent();
        host.descriptors[0].first->OnRunLoopEvent();
        EXPECT_EQ(timer.ticks, 1);
        EXPECT_EQ(event.events, 1);
        EXPECT_TRUE(loop.unregisterTimer(&timer));
        // A second unregister finds nothing and answers false.
        EXPECT_FALSE(loop.unregisterTimer(&timer));
        EXPECT_TRUE(host.timers.empty());
        EXPECT_TRUE(loop.registerTimer(20, &timer));

        // A host that refuses: nothing kept.
        host.refuse = true;
        Timer other;
        // With the host refusing, the adapter keeps no wrapper for other, so the count stays at
        // the one re-registered timer.
        EXPECT_FALSE(loop.registerTimer(20, &other));
        EXPECT_EQ(loop.timerCount(), 1u);
    }
    // The adapter's end takes everything still registered off the host's loop.
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.descriptors.empty());
}

// The test takes an extra reference, so closeEditor finds the editor still held. The GUI reports
// this once through HandleAssertion, forgets the editor and drops only its own reference, leaving
// the test's.
TEST_F(AaxEditorUnits, AnEditorThatOutlivesItsCloseIsReportedAndStillLetGo)
{
    testing::internal::CaptureStderr();
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    testing::internal::GetCapturedStderr();
    VSTGUI::PluginGUI* editor = gui->editor();
    ASSERT_NE(editor, nullptr);
    editor->remember(); // someone else still holds it
    gui->closeEditor();
    ASSERT_EQ(services.reports.size(), 1u);
    // In Services' colon layout this is file AAXPluginGUI.cpp, line
    // aaxGuiReportLine::editorStillReferenced, text 0 and flags 1.
    EXPECT_EQ(services.reports[0], "AAXPluginGUI.cpp:" + std::to_string(aaxGuiReportLine::editorStillReferenced) +
                                       ":0:1");
    EXPECT_EQ(gui->editor(), nullptr);
    EXPECT_EQ(editor->getNbReference(), 1);
    // Releasing the test's reference lets the editor go. A second closeEditor then has no editor
    // and reports nothing.
    editor->forget();
    gui->closeEditor(); // twice: nothing
    EXPECT_EQ(services.reports.size(), 1u);
}

// Reason 1 stores the given handle as VSTGUI's module handle, reasons 0 and 2 leave it as it is,
// and every reason answers 1.
TEST(AaxModuleHook, AttachStoresTheModuleHandleAndEveryReasonAnswersOne)
{
#ifdef _WIN32
    // DllMain runs for a DLL only: in this program nothing ran the hook yet.
    struct
    {
        // A local struct with a dli_fbase field lets the comparison below read the same on both
        // platforms.
        void* dli_fbase = GetModuleHandleW(nullptr);
    } info;
    dllProcessAttachHook(info.dli_fbase, 1);
#else
    // Loading ran the hook with this program's load address.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&dllProcessAttachHook), &info), 0);
#endif
    EXPECT_EQ(VSTGUI::getModuleHandle(), info.dli_fbase);

    int marker = 0;
    EXPECT_EQ(dllProcessAttachHook(&marker, 0), 1);
    EXPECT_EQ(VSTGUI::getModuleHandle(), info.dli_fbase);
    EXPECT_EQ(dllProcessAttachHook(&marker, 2), 1);
    EXPECT_EQ(dllProcessAttachHook(&marker, 1), 1);
    EXPECT_EQ(VSTGUI::getModuleHandle(), &marker);
    // The real handle is put back so that later tests see this program's module again.
    dllProcessAttachHook(info.dli_fbase, 1);
}

namespace {

// A parameters object whose custom data can fail or hand out null pointers.
class BentParameters final : public AAXPluginParameters {
public:
    // A non-success answer is returned before the base runs, so nothing is written. On success, a
    // nullIndex that is not negative clears one slot of the pointer array the base filled.
    int32_t GetCustomData(uint32_t typeId, uint32_t size, void* data, uint32_t* written) const override
    {
        if (answer != AAX_SUCCESS)
            return answer;
        const int32_t result = AAXPluginParameters::GetCustomData(typeId, size, data, written);
        if (result == AAX_SUCCESS && nullIndex >= 0)
            static_cast<void**>(data)[nullIndex] = nullptr;
        return result;
    }
    int32_t answer = AAX_SUCCESS;
    int nullIndex = -1;
};

} // namespace

// Opens the editor from one GUI several ways: normally, with the custom-data request failing, and
// with each of two pointer slots cleared. It then checks that a parameter update reaches the
// meter's binding.
TEST(AaxEditorOpen, NoEditorWithoutTheCoresPointersAndTheSizeFollowsTheRule)
{
    Controller controller;
    Container container;
    auto* parameters = new BentParameters;
    ASSERT_EQ(parameters->Initialize(&controller), AAX_SUCCESS);
    auto* gui = new AAXPluginGUI;
    ASSERT_EQ(gui->Initialize(parameters, &controller), AAX_SUCCESS);
    const auto size = [gui] {
        AAX_Point p;
        gui->GetViewSize(&p);
        return p;
    };

    testing::internal::CaptureStderr();
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS); // measured 749 x 617
    ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
    // The request fails: no editor, the size measured before stays.
    parameters->answer = AAX_ERROR_UNIMPLEMENTED;
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    EXPECT_EQ(gui->editor(), nullptr);
    EXPECT_TRUE(container.loop.timers.empty());
    EXPECT_EQ(size().horz, 749.0f);
    ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
    // It succeeds with a null connector or core: no editor, size 0 by 0.
    parameters->answer = AAX_SUCCESS;
    // Slots 0 and 1 are the two pointers. Clearing either one leaves no editor and resets the size
    // to 0 x 0 rather than keeping 749 x 617.
    for (int index : {0, 1}) {
        parameters->nullIndex = index;
        ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
        EXPECT_EQ(gui->editor(), nullptr);
        EXPECT_EQ(size().horz, 0.0f);
        EXPECT_EQ(size().vert, 0.0f);
        ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
    }
    testing::internal::GetCapturedStderr();

    // A meter update stores the meter's real value in the binding of its tag.
    parameters->nullIndex = -1;
    testing::internal::CaptureStderr();
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    // Id "8" belongs to the meter whose binding tag is 7. It is set to normalized 0.5, and the
    // update is then announced to the GUI.
    ASSERT_EQ(parameters->SetParameterNormalizedValue("8", 0.5), AAX_SUCCESS);
    ASSERT_EQ(gui->ParameterUpdated("8"), AAX_SUCCESS);
    const std::string line = testing::internal::GetCapturedStderr();
    VSTGUI::ControlBinding* meter = gui->editor()->findBinding(7);
    ASSERT_NE(meter, nullptr);
    double real = 0.0;
    ASSERT_TRUE(parameters->GetParameter("8")->GetValueAsDouble(&real));
    EXPECT_GT(real, 0.0);
    // The binding holds its value as a float, so the expectation narrows the real value the same
    // way.
    EXPECT_EQ(meter->boundParameter.getValue(), static_cast<float>(real));
    EXPECT_NE(line.find("updateGUIControlsAAX: "), std::string::npos);

    // Without a fixture the objects are released here, the GUI before the parameters.
    gui->Uninitialize();
    gui->Release();
    parameters->Uninitialize();
    parameters->Release();
}
