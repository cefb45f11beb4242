// The editor of the built module through the stand-in host, offscreen: a view
// container of type 3 without a window and a run loop the test advances. On
// Windows the editor's timer is a user32 timer of this (the UI) thread, and
// the container's loop stays unused.
#include "aaxhost.h"

#include "guiinterfaces.h"
#include "plugincore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace aaxhost;

namespace {

#ifdef _WIN32
// The editors' timer windows on this thread (message-only windows of the
// module's timer class).
size_t timerWindows()
{
    size_t count = 0;
    HWND window = nullptr;
    while ((window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr))) {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (std::wstring(name).rfind(L"TarvikTimers", 0) == 0 &&
            GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
            ++count;
    }
    return count;
}
#endif

constexpr const char* kUpdateLine = "updateGUIControlsAAX: ";

size_t countLines(const std::string& text, const std::string& prefix)
{
    size_t count = 0;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1))
        ++count;
    return count;
}

class AaxEditorHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        Module::get().services.take();
        container.runLoop = &runLoop;
    }
    void TearDown() override
    {
        // No "0" report: every editor was released with one reference left.
        EXPECT_EQ(Module::get().services.count(), 0u);
    }

    ManualRunLoop runLoop;
    ViewContainer container;
    Instance instance{StereoToStereo};
};

} // namespace

TEST_F(AaxEditorHost, OpensAtItsSizeWithEveryParameterShownAndTicksOnTheHostsLoop)
{
    Editor editor(instance);
    ASSERT_EQ(editor.initResult, AAX_SUCCESS);
    EXPECT_EQ(editor.viewSize().vert, 0.0f);
    EXPECT_EQ(editor.viewSize().horz, 0.0f);

    testing::internal::CaptureStderr();
    ASSERT_EQ(editor.setContainer(&container), AAX_SUCCESS);
    const std::string opened = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(opened, kUpdateLine), 11u) << opened;
    EXPECT_NE(opened.find("updateGUIControlsAAX: 0.000000\n"), std::string::npos); // Input at 0 dB
    EXPECT_EQ(editor.viewSize().vert, 617.0f);
    EXPECT_EQ(editor.viewSize().horz, 749.0f);
    EXPECT_TRUE(container.sizeRequests.empty()); // the first build came before the window frame

#ifdef _WIN32
    // The editor's timer is the UI thread's; the container's loop is not used.
    EXPECT_EQ(timerWindows(), 1u);
    EXPECT_EQ(runLoop.timerCount(), 0u);
#else
    // The editor's 50 ms timer runs on the host's loop, and only there.
    EXPECT_EQ(runLoop.intervals(), std::vector<uint64_t>{50});
    EXPECT_EQ(runLoop.descriptorCount(), 0u); // offscreen: no X connection
    EXPECT_EQ(runLoop.advance(500), 10u);
#endif

    // An automation batch reaches the editor: one line per changed parameter.
    testing::internal::CaptureStderr();
    instance.update({{"2", 1.0}, {"1", 0.0}});
    const std::string updated = testing::internal::GetCapturedStderr();
    EXPECT_EQ(updated, "updateGUIControlsAAX: 3.000000\nupdateGUIControlsAAX: -60.000000\n");

    // The bypass has no control (tag -1): one line, success. An unknown id: no line.
    testing::internal::CaptureStderr();
    EXPECT_EQ(editor.gui->ParameterUpdated("MasterBypassID"), AAX_SUCCESS);
    EXPECT_EQ(editor.gui->ParameterUpdated("77"), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(editor.gui->ParameterUpdated("masterbypassid"), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(editor.gui->ParameterUpdated(nullptr), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "updateGUIControlsAAX: 0.000000\n");

    // Cleared: nothing left on the loop, no more lines.
    ASSERT_EQ(editor.setContainer(nullptr), AAX_SUCCESS);
#ifdef _WIN32
    EXPECT_EQ(timerWindows(), 0u);
#endif
    EXPECT_EQ(runLoop.timerCount(), 0u);
    EXPECT_EQ(runLoop.descriptorCount(), 0u);
    EXPECT_EQ(runLoop.advance(500), 0u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(editor.gui->ParameterUpdated("2"), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The size measured at the open stays.
    EXPECT_EQ(editor.viewSize().vert, 617.0f);
}

TEST_F(AaxEditorHost, ReopensAfterAClearAndASecondContainerReplacesTheFirstEditor)
{
    Editor editor(instance);
    testing::internal::CaptureStderr();
    ASSERT_EQ(editor.setContainer(&container), AAX_SUCCESS);
    ASSERT_EQ(editor.setContainer(nullptr), AAX_SUCCESS);
    ASSERT_EQ(editor.setContainer(&container), AAX_SUCCESS);
#ifdef _WIN32
    EXPECT_EQ(timerWindows(), 1u);
#else
    EXPECT_EQ(runLoop.timerCount(), 1u);
#endif

    // A second container without a clear: the first editor leaves its loop.
    ManualRunLoop secondLoop;
    ViewContainer second;
    second.runLoop = &secondLoop;
    ASSERT_EQ(editor.setContainer(&second), AAX_SUCCESS);
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(lines, kUpdateLine), 33u);
    EXPECT_EQ(runLoop.timerCount(), 0u);
#ifdef _WIN32
    EXPECT_EQ(timerWindows(), 1u);
#else
    EXPECT_EQ(secondLoop.intervals(), std::vector<uint64_t>{50});
    EXPECT_GT(secondLoop.advance(100), 0u);
#endif
    EXPECT_EQ(editor.viewSize().horz, 749.0f);

    // Uninitialising with the container set closes the editor.
    editor.uninitializeAndRelease();
#ifdef _WIN32
    EXPECT_EQ(timerWindows(), 0u);
#endif
    EXPECT_EQ(secondLoop.timerCount(), 0u);
    EXPECT_EQ(secondLoop.descriptorCount(), 0u);
}

TEST_F(AaxEditorHost, ReleasingTheObjectWithItsEditorOpenLeavesNothingBehind)
{
    Editor editor(instance);
    testing::internal::CaptureStderr();
    ASSERT_EQ(editor.setContainer(&container), AAX_SUCCESS);
    testing::internal::GetCapturedStderr();
#ifdef _WIN32
    ASSERT_EQ(timerWindows(), 1u);
    editor.releaseOnly();
    EXPECT_EQ(timerWindows(), 0u);
#else
    ASSERT_EQ(runLoop.timerCount(), 1u);
    editor.releaseOnly();
#endif
    EXPECT_EQ(runLoop.timerCount(), 0u);
    EXPECT_EQ(runLoop.descriptorCount(), 0u);
    // Only the parameters object is left: the GUI object gave its reference back.
    EXPECT_NE(Module::get().canUnloadNow(), AAX_SUCCESS);
}

TEST_F(AaxEditorHost, NoEditorForAnotherContainerTypeOrWithoutARunLoop)
{
    Editor editor(instance);
    ViewContainer otherType;
    otherType.type = 1;
    otherType.runLoop = &runLoop;
    ViewContainer noLoop;
#ifdef _WIN32
    // Windows needs no loop of the host's: the editor opens all the same.
    testing::internal::CaptureStderr();
    EXPECT_EQ(editor.setContainer(&noLoop), AAX_SUCCESS);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(editor.viewSize().vert, 617.0f);
    EXPECT_EQ(editor.setContainer(nullptr), AAX_SUCCESS);
    Editor another(instance);
    for (ViewContainer* c : {&otherType}) {
        auto& editor = another;
#else
    for (ViewContainer* c : {&otherType, &noLoop}) {
#endif
        testing::internal::CaptureStderr();
        EXPECT_EQ(editor.setContainer(c), AAX_SUCCESS);
        // The base still offers every parameter: without an editor each is refused.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(runLoop.timerCount(), 0u);
        EXPECT_EQ(editor.viewSize().vert, 0.0f);
        EXPECT_EQ(editor.gui->ParameterUpdated("2"), AAX_ERROR_INVALID_PARAMETER_ID);
        EXPECT_EQ(editor.setContainer(nullptr), AAX_SUCCESS);
    }
}

TEST_F(AaxEditorHost, APresetChosenInTheEditorComesBackThroughTheHost)
{
    // The editor's connector in this module: the preset menu's report, then the
    // follow-up on the AAX parameter, as the editor sends them.
    Editor editor(instance);
    testing::internal::CaptureStderr();
    ASSERT_EQ(editor.setContainer(&container), AAX_SUCCESS);
    testing::internal::GetCapturedStderr();
    auto* connector = static_cast<IGUIPluginConnector*>(instance.customPointer(0));
    auto* core = static_cast<PluginCore*>(instance.customPointer(1));
    ASSERT_TRUE(connector && core);
    connector->parameterChangedFromGui(11, 4.0, 0.4);
    connector->setNormalizedParameterValue(11, 0.4);
    testing::internal::CaptureStderr();
    EXPECT_GE(instance.pump(), 8u);
    const std::string lines = testing::internal::GetCapturedStderr();
    // Every pushed value comes back to the editor as the host's value.
    EXPECT_GE(countLines(lines, kUpdateLine), 8u);
    EXPECT_NE(lines.find("updateGUIControlsAAX: 4.000000\n"), std::string::npos);
    EXPECT_DOUBLE_EQ(instance.normalized("12"), 0.4);
}
