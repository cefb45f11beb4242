// The editor opened inside a parent X window, as a VST3 host on Linux opens
// it: platform type -1, the host's run loop through the layer's adapter. It
// must look exactly like its offscreen render, run one 50 ms timer whose
// ticks draw each meter once, and leave nothing behind when it closes.
#include "gui_fixture.h"

#include "cvumeterex.h"
#include "pollrunloop.h"
#include "xvfbserver.h"

#include "vstgui/vstgui.h"
#include "vstgui/platform/x11/x11frame.h"
#include "vstgui/platform/x11/x11runloop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// after everything else: Xlib defines None, Bool, Status, ...
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace VSTGUI;
using namespace editortest;
using TarvikTest::PollRunLoop;
using TarvikTest::XvfbServer;

namespace {

constexpr int kEditorWidth = 749;
constexpr int kEditorHeight = 617;
constexpr int32 kMeterInTag = 7;
constexpr int32 kMeterOutTag = 8;

// Meter levels as a function of the tick: full scale for ten ticks, then
// silence, so the needles rise and fall while the test watches.
class TickConnector final : public IGUIPluginConnector
{
public:
    bool attachCustomView(std::string, ICustomView*) override { return true; }
    bool detachCustomView(ICustomView*) override { return true; }
    bool notifyGuiOpened() override { return true; }
    bool notifyGuiClosing() override { return true; }
    bool notifyGuiTimerTick() override
    {
        ++ticks;
        return true;
    }
    double getNormalizedParameterValue(int32_t tag) override
    {
        if (tag != kMeterInTag && tag != kMeterOutTag)
            return 0.0;
        return ticks <= 10 ? 1.0 : 0.0;
    }
    int ticks = 0;
};

std::vector<CVuMeterEx*> metersOf(EditorProbe& editor)
{
    std::vector<CVuMeterEx*> meters;
    CViewContainer* root = editor.root();
    for (uint32 i = 0; root && i < root->getNbViews(); ++i)
    {
        if (auto* meter = dynamic_cast<CVuMeterEx*>(root->getView(i)))
            meters.push_back(meter);
    }
    return meters;
}

class EditorX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TARVIK_REQUIRE_XVFB(server);
        host = XOpenDisplay(server->getName().c_str());
        ASSERT_NE(host, nullptr);
        parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 800, 680, 0, 0, 0);
        XMapWindow(host, parent);
        XSync(host, False);
        adapter = std::make_unique<X11HostRunLoop>(&loop);
    }
    void TearDown() override
    {
        adapter.reset();
        if (host)
        {
            XDestroyWindow(host, parent);
            XCloseDisplay(host);
        }
    }

    void* asParent(Window w) { return reinterpret_cast<void*>(static_cast<uintptr_t>(w)); }

    // Pixels of the window that differ from the render; -1 when the window
    // does not have the render's size yet.
    int countMismatches(Window window, const IPlatformBitmap* render)
    {
        XWindowAttributes a{};
        XGetWindowAttributes(host, window, &a);
        if (a.width != kEditorWidth || a.height != kEditorHeight)
            return -1;
        XImage* image = XGetImage(host, window, 0, 0, kEditorWidth, kEditorHeight, AllPlanes, ZPixmap);
        if (!image)
            return -1;
        const std::vector<uint32> pixels = render->readPixels();
        int mismatches = 0;
        for (int y = 0; y < kEditorHeight; ++y)
        {
            for (int x = 0; x < kEditorWidth; ++x)
            {
                const uint32_t expected = pixels[static_cast<std::size_t>(y) * kEditorWidth + x] & 0xffffff;
                if ((XGetPixel(image, x, y) & 0xffffff) != expected)
                    ++mismatches;
            }
        }
        XDestroyImage(image);
        return mismatches;
    }

    XvfbServer* server = nullptr;
    Display* host = nullptr;
    Window parent = 0;
    PollRunLoop loop;
    std::unique_ptr<X11HostRunLoop> adapter;
};

} // namespace

TEST_F(EditorX11, OpensInTheHostWindowLooksLikeItsOffscreenRenderAndClosesCleanly)
{
    ParameterList parameters(false);
    TickConnector connector;
    EditorProbe editor(kShippedDescription);
    {
        ScopedRunLoop current(adapter.get());
        const int32 platformType = kDefaultNative;
        ASSERT_TRUE(editor.openGUI("Editor", asParent(parent), parameters.get(), platformType, &connector, nullptr));
    }
    auto* backend = dynamic_cast<X11PlatformFrame*>(editor.getFrame()->getPlatformFrame());
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->getParentWindow(), parent);
    const Window child = backend->getWindow();
    EXPECT_EQ(editor.addMetersToOutputs(), 0); // the bindings listed both meters
    std::vector<CVuMeterEx*> meters = metersOf(editor);
    ASSERT_EQ(meters.size(), 2u);

    // One timer in the host's loop: the editor's, at 50 ms.
    EXPECT_EQ(loop.getTimerIntervals(), std::vector<Steinberg::Linux::TimerInterval>{50});
    EXPECT_EQ(loop.getNumTimers(), 1u);

    // Twenty-five ticks, with window-system exposures in between: each tick
    // draws each meter once, exposures are repaired without drawing.
    int exposedAt = 0;
    ASSERT_TRUE(loop.runUntil(
        [&] {
            if (connector.ticks != exposedAt)
            {
                exposedAt = connector.ticks;
                XClearArea(host, child, 0, 0, 0, 0, True);
                XFlush(host);
            }
            return connector.ticks >= 25;
        },
        10000));
    // Hold the editor's state still: no further ticks.
    editor.idleTimer->stop();
    EXPECT_EQ(loop.getNumTimers(), 0u);
    // The last tick's paint follows on the next dispatch.
    loop.runUntil([&] { return backend->getDirtyRect().isEmpty(); }, 1000);
    loop.runFor(30);
    const int ticks = connector.ticks;

    // The same editor offscreen, given the same ticks, one render pass each;
    // each pass redraws it whole, so a part of the window left stale by the
    // passes that paint only what changed shows as a difference.
    ManualRunLoop manual;
    TickConnector referenceConnector;
    EditorProbe reference(kShippedDescription);
    {
        ScopedRunLoop current(&manual);
        ASSERT_TRUE(reference.openOffscreen(parameters, &referenceConnector));
        EXPECT_EQ(reference.addMetersToOutputs(), 0);
        auto* offscreen = OffscreenPlatformFrame::of(reference.getFrame());
        offscreen->renderAll();
        for (int i = 0; i < ticks; ++i)
        {
            manual.advance(50);
            offscreen->renderAll();
        }
        std::vector<CVuMeterEx*> referenceMeters = metersOf(reference);
        ASSERT_EQ(referenceMeters.size(), 2u);
        for (size_t m = 0; m < 2; ++m)
        {
            EXPECT_EQ(meters[m]->getMeterDetector().getEnvelope(), referenceMeters[m]->getMeterDetector().getEnvelope())
                << "meter " << m << " after " << ticks << " ticks";
            EXPECT_EQ(meters[m]->getValue(), referenceMeters[m]->getValue());
        }
        EXPECT_GT(referenceMeters[0]->getMeterDetector().getEnvelope(), 0.f); // still falling
        // (No further render here: a meter's every draw is a detector step.)

        // Pixel for pixel what the offscreen render shows, once the window
        // has caught up with the last paint.
        int mismatches = -1;
        loop.runUntil([&] { return (mismatches = countMismatches(child, offscreen->getBitmap())) == 0; }, 3000);
        EXPECT_EQ(mismatches, 0);
        reference.closeGUI();
    }

    editor.closeGUI();
    EXPECT_EQ(loop.getNumTimers(), 0u);
    EXPECT_EQ(loop.getNumHandlers(), 0u);
    EXPECT_EQ(editor.getNbReference(), 1);
    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(XQueryTree(host, parent, &root, &parentOfParent, &children, &count));
    if (children)
        XFree(children);
    EXPECT_EQ(count, 0u) << "the editor's window is gone";
}
