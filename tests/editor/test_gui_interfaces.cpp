// The editor interfaces: what an implementation that supplies only the
// required operations answers, and that none can be deleted through.
#include "guiinterfaces.h"
#include "viewmessagerecord.h"

#include <gtest/gtest.h>

#include <type_traits>

// These checks run at compile time: none of the four interfaces can be destroyed through its own
// type, and two of them have no virtual destructor. A header change that exposes a destructor
// therefore breaks the build here rather than failing a test.
static_assert(!std::is_destructible_v<IGUIPluginConnector>);
static_assert(!std::is_destructible_v<ICustomView>);
static_assert(!std::is_destructible_v<IGUIWindowFrame>);
static_assert(!std::is_destructible_v<IGUIView>);
static_assert(!std::has_virtual_destructor_v<IGUIPluginConnector>);
static_assert(!std::has_virtual_destructor_v<ICustomView>);

namespace {

// Overrides only the five operations this test treats as required, each returning true. Every
// other member is then reached through the base reference, so the test sees the base class's own
// answers.
struct MinimalConnector final : IGUIPluginConnector
{
    bool attachCustomView(std::string, ICustomView*) override { return true; }
    bool detachCustomView(ICustomView*) override { return true; }
    bool notifyGuiOpened() override { return true; }
    bool notifyGuiClosing() override { return true; }
    bool notifyGuiTimerTick() override { return true; }
};

struct MinimalView final : ICustomView
{
    // Counts refreshView calls, so the test can show that the base's pushValue and postMessage
    // never trigger a refresh.
    int refreshes = 0;
    void refreshView() override { ++refreshes; }
};

struct MinimalWindow final : IGUIWindowFrame
{
    bool resizeWindowFrame(double, double, double, double) override { return true; }
    bool queryWindowFrameSize(double&, double&, double&, double&) override { return true; }
};

} // namespace

TEST(EditorInterfaces, DefaultsOfTheOptionalOperations)
{
    MinimalConnector connector;
    IGUIPluginConnector& c = connector;
    MinimalView view;
    // Through the base reference: false for the sub-controller calls and for the control-change
    // interception, 0.0 for both value queries, and 0 and all bits set for the two reserved
    // queries.
    EXPECT_FALSE(c.attachSubController("KnobLinkController", &view));
    EXPECT_FALSE(c.detachSubController(&view));
    EXPECT_EQ(c.reservedQueryA(), 0u);
    EXPECT_EQ(c.reservedQueryB(), 0xFFFFFFFFu);
    EXPECT_FALSE(c.interceptControlChange(3, 0.5f));
    EXPECT_EQ(c.getNormalizedParameterValue(3), 0.0);
    EXPECT_EQ(c.getActualParameterValue(3), 0.0);
    // The hooks do nothing (and do not throw).
    c.reservedHookA();
    c.reservedHookB();
    c.parameterChangedFromGui(3, 1.0, 0.5);
    c.setNormalizedParameterValue(3, 0.5);
    c.beginParameterGesture(3);
    c.endParameterGesture(3);

    ICustomView& v = view;
    ViewMessageRecord message;
    message.messageType = QUERY_VIEW;
    message.queryText = "Hello There!";
    // The base versions of pushValue and postMessage leave a QUERY_VIEW message unanswered: the
    // reply text stays empty, the reply view stays null and refreshes stays 0.
    v.pushValue(0.5);
    v.postMessage(&message);
    EXPECT_EQ(message.replyText, "");
    EXPECT_EQ(message.replyView, nullptr);
    EXPECT_EQ(view.refreshes, 0);

    MinimalWindow window;
    IGUIWindowFrame& w = window;
    // Both flag values must be accepted by the default, with nothing to observe afterwards.
    w.setWindowFrameFlag(true);
    w.setWindowFrameFlag(false);
}
