// The editor of the built module through the stand-in host, in a real X11
// window of the host on a private Xvfb, its events and timer on the host's
// poll() run loop: embedding, host-first presses with the host's modifier
// bits, and the edit road from a drag to the core.
#include "aaxhost.h"

#include "plugincore.h"
#include "pollrunloop.h"
#include "xvfbserver.h"

#include "vstgui/platform/x11/x11runloop.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// after everything else: Xlib defines None, Bool, Status, ...
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "x11input.h"

using namespace aaxhost;
using TarvikTest::PollRunLoop;
using TarvikTest::XvfbServer;
using TarvikTest::sendButton;
using TarvikTest::sendMotion;

namespace {

constexpr int kWidth = 749;
constexpr int kHeight = 617;
// The centre of the Drive fader in the shipped layout (tag 1, AAX id "2").
constexpr int kDriveX = 313;
constexpr int kDriveY = 440;

// The host's run loop as an AAX host offers it: its handlers on a poll() loop.
class PollHostRunLoop final : public AAX_IRunLoop {
public:
    explicit PollHostRunLoop(PollRunLoop& poll) : loop(&poll) {}

    bool RegisterTimer(uint64_t intervalMs, AAX_IRunLoopHandler* handler) override
    {
        if (!handler || timers.count(handler))
            return false;
        auto bridge = std::make_unique<TimerBridge>(handler);
        if (!loop.registerTimer(intervalMs, bridge.get()))
            return false;
        timers[handler] = std::move(bridge);
        return true;
    }
    bool UnregisterTimer(AAX_IRunLoopHandler* handler) override
    {
        auto it = timers.find(handler);
        if (it == timers.end())
            return false;
        loop.unregisterTimer(it->second.get());
        timers.erase(it);
        return true;
    }
    bool RegisterFileDescriptor(int fd, AAX_IRunLoopHandler* handler) override
    {
        if (!handler || events.count(handler))
            return false;
        auto bridge = std::make_unique<EventBridge>(handler);
        if (!loop.registerEventHandler(fd, bridge.get()))
            return false;
        events[handler] = std::move(bridge);
        return true;
    }
    bool UnregisterFileDescriptor(AAX_IRunLoopHandler* handler) override
    {
        auto it = events.find(handler);
        if (it == events.end())
            return false;
        loop.unregisterEventHandler(it->second.get());
        events.erase(it);
        return true;
    }
    size_t handlerCount() const { return timers.size() + events.size(); }

private:
    struct TimerBridge final : VSTGUI::IRunLoopTimerHandler {
        explicit TimerBridge(AAX_IRunLoopHandler* h) : handler(h) {}
        void onTimer() override { handler->OnRunLoopEvent(); }
        AAX_IRunLoopHandler* handler;
    };
    struct EventBridge final : VSTGUI::IRunLoopEventHandler {
        explicit EventBridge(AAX_IRunLoopHandler* h) : handler(h) {}
        void onEvent() override { handler->OnRunLoopEvent(); }
        AAX_IRunLoopHandler* handler;
    };
    VSTGUI::X11HostRunLoop loop;
    std::map<AAX_IRunLoopHandler*, std::unique_ptr<TimerBridge>> timers;
    std::map<AAX_IRunLoopHandler*, std::unique_ptr<EventBridge>> events;
};

class AaxEditorX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARVIK_REQUIRE_XVFB(server, TarvikTest::XvfbScreen{1024, 768, 24});
        display = XOpenDisplay(server->getName().c_str());
        ASSERT_NE(display, nullptr);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        Module::get().services.take();
        container.window = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));
        container.runLoop = &hostLoop;
    }
    void TearDown() override
    {
        if (!display)
            return;
        editor.reset();
        EXPECT_EQ(hostLoop.handlerCount(), 0u);
        EXPECT_EQ(poll.getNumHandlers(), 0u);
        EXPECT_EQ(Module::get().services.count(), 0u);
        XDestroyWindow(display, parent);
        XCloseDisplay(display);
    }

    void open()
    {
        editor = std::make_unique<Editor>(instance);
        testing::internal::CaptureStderr();
        ASSERT_EQ(editor->setContainer(&container), AAX_SUCCESS);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(poll.runUntil([&] { return childOf(parent) != 0; }, 3000));
        child = childOf(parent);
    }

    Window childOf(Window w) { return TarvikTest::onlyChildOf(display, w); }

    void button(int type, unsigned int number, unsigned int state, int x, int y)
    {
        sendButton(display, child, type, number, state, x, y);
    }
    void motion(unsigned int state, int x, int y) { sendMotion(display, child, state, x, y); }
    // A left drag on the Drive fader, upwards; waits until the editor had it.
    void dragDrive()
    {
        const size_t calls = container.mouseCalls.size();
        button(ButtonPress, 1, 0, kDriveX, kDriveY);
        for (int step = 1; step <= 4; ++step)
            motion(Button1Mask, kDriveX, kDriveY - 15 * step);
        button(ButtonRelease, 1, Button1Mask, kDriveX, kDriveY - 60);
        // Motions may arrive merged: the press and at least one move.
        ASSERT_TRUE(poll.runUntil([&] { return container.mouseCalls.size() >= calls + 2; }, 3000));
        poll.runFor(100);
    }
    std::vector<std::string> gestures() { return gesturesOf(instance); }
    static std::vector<std::string> gesturesOf(Instance& of)
    {
        std::lock_guard<std::mutex> lock(of.controller.requestMutex);
        return of.controller.gestures;
    }

    // The share of the window's pixels that are not the parent's black, with
    // the window raised and repainted.
    double drawnShare(Window w)
    {
        XRaiseWindow(display, w);
        XSync(display, False);
        poll.runFor(150);
        XImage* image = XGetImage(display, w, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (!image)
            return 0.0;
        int drawn = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                drawn += (XGetPixel(image, x, y) & 0xffffff) != 0;
        XDestroyImage(image);
        return static_cast<double>(drawn) / (kWidth * kHeight);
    }

    XvfbServer* server = nullptr;
    Display* display = nullptr;
    Window parent = 0;
    Window child = 0;
    PollRunLoop poll;
    PollHostRunLoop hostLoop{poll};
    ViewContainer container;
    Instance instance{StereoToStereo};
    std::unique_ptr<Editor> editor;
};

} // namespace

TEST_F(AaxEditorX11, EmbedsAChildOfItsSizeAndOffersARightPressWithCtrlToTheHost)
{
    open();
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, child, &attributes));
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    EXPECT_EQ(editor->viewSize().horz, 749.0f);
    EXPECT_EQ(editor->viewSize().vert, 617.0f);
    EXPECT_GE(hostLoop.handlerCount(), 2u); // the timer and the X connection

    // The panel is on the screen: mostly drawn, not the parent's black. The
    // picture goes next to the test program for a look.
    poll.runFor(200);
    XImage* image = XGetImage(display, parent, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    cairo_surface_t* shot = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(shot));
    const int stride = cairo_image_surface_get_stride(shot) / 4;
    int drawn = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t rgb = XGetPixel(image, x, y) & 0xffffff;
            data[y * stride + x] = rgb;
            drawn += rgb != 0;
        }
    XDestroyImage(image);
    cairo_surface_mark_dirty(shot);
    cairo_surface_write_to_png(shot, TARVIK_TEST_OUTPUT_DIR "/aax_editor_x11.png");
    cairo_surface_destroy(shot);
    EXPECT_GT(drawn, kWidth * kHeight * 9 / 10);

    container.downAnswer = 1;
    button(ButtonPress, 3, ControlMask, kDriveX, kDriveY);
    button(ButtonRelease, 3, ControlMask | Button3Mask, kDriveX, kDriveY);
    ASSERT_TRUE(poll.runUntil([&] { return !container.mouseCalls.empty(); }, 3000));
    EXPECT_EQ(container.mouseCalls.front(), "down 2 24");

    // The container's own modifier bits join the editor's.
    container.mouseCalls.clear();
    container.modifiers = 4;
    button(ButtonPress, 1, ShiftMask, kDriveX, kDriveY);
    button(ButtonRelease, 1, ShiftMask | Button1Mask, kDriveX, kDriveY);
    ASSERT_TRUE(poll.runUntil([&] { return !container.mouseCalls.empty(); }, 3000));
    EXPECT_EQ(container.mouseCalls.front(), "down 2 5");

    // Cleared: the child goes, nothing stays on the host's loop.
    ASSERT_EQ(editor->setContainer(nullptr), AAX_SUCCESS);
    EXPECT_EQ(hostLoop.handlerCount(), 0u);
    EXPECT_EQ(childOf(parent), 0u);
}

TEST_F(AaxEditorX11, AHostThatTakesThePressKeepsTheDragFromTheFader)
{
    open();
    const double before = instance.normalized("2");
    container.downAnswer = AAX_SUCCESS;
    container.dragAnswer = AAX_SUCCESS;
    dragDrive();
    EXPECT_EQ(container.mouseCalls.front(), "down 2 0");
    EXPECT_TRUE(gestures().empty());
    EXPECT_EQ(instance.pump(), 0u);
    EXPECT_EQ(instance.normalized("2"), before);
}

TEST_F(AaxEditorX11, ADragOnTheFaderTouchesRequestsAndReleasesAndTheCoreFollows)
{
    open();
    auto* core = static_cast<PluginCore*>(instance.customPointer(1));
    ASSERT_NE(core, nullptr);
    const double before = instance.normalized("2");
    container.downAnswer = 1;
    container.dragAnswer = 1;
    dragDrive();

    const std::vector<std::string> log = gestures();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "touch 2");
    EXPECT_EQ(log.back(), "release 2");
    for (size_t i = 1; i + 1 < log.size(); ++i)
        EXPECT_EQ(log[i], "request 2") << i;

    // The host echoes the request; the render brings the core there.
    EXPECT_EQ(instance.pump(), 1u);
    const double after = instance.normalized("2");
    EXPECT_GT(after, before);
    std::vector<float> in(480, 0.f);
    std::vector<float> out(480, 0.f);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    instance.render(ins, outs, 480);
    EXPECT_GT(core->parameterValueFloat(1), static_cast<float>(3.0 * before));
    for (int block = 0; block < 200; ++block)
        instance.render(ins, outs, 480);
    EXPECT_NEAR(core->parameterValueFloat(1), 3.0 * after, 1e-4);
}

// Editors of three instances on one host loop, which (like the reference host
// loop) takes one handler per descriptor, while every editor brings an
// adapter of its own: the first editor's loop holds the X connection's
// registration, and it closes first or last. Each editor draws, has its timer
// and takes a drag for its own instance while it is open, and nothing stays
// on the loop after the last. (Every order is the shared descriptors' own
// test.)
TEST_F(AaxEditorX11, EditorsOfSeveralInstancesShareTheHostLoopWhicheverClosesFirst)
{
    constexpr int count = 3;
    for (const std::vector<int>& closing : {std::vector<int>{0, 1, 2}, std::vector<int>{2, 1, 0}}) {
        std::string what = "3 editors, closed";
        for (int i : closing) {
            what += ' ';
            what += std::to_string(i);
        }
        std::vector<std::unique_ptr<Instance>> instances;
        std::vector<std::unique_ptr<ViewContainer>> containers;
        std::vector<std::unique_ptr<Editor>> editors;
        std::vector<Window> parents;
        for (int i = 0; i < count; ++i) {
            instances.push_back(std::make_unique<Instance>(StereoToStereo));
            parents.push_back(XCreateSimpleWindow(display, DefaultRootWindow(display), 40 * (i + 1), 20 * (i + 1),
                                                  kWidth, kHeight, 0, 0, 0));
            XMapWindow(display, parents.back());
            containers.push_back(std::make_unique<ViewContainer>());
            containers.back()->window = reinterpret_cast<void*>(static_cast<uintptr_t>(parents.back()));
            containers.back()->runLoop = &hostLoop;
            editors.push_back(std::make_unique<Editor>(*instances.back()));
        }
        XSync(display, False);

        std::vector<bool> open(count, false);
        // Each open editor is on the screen and drags the Drive of its own
        // instance only.
        auto expectWorking = [&](const std::string& when) {
            EXPECT_EQ(poll.getNumEventHandlers(), 2u) << what << when; // the X connection and the wake-up
            EXPECT_EQ(poll.getNumTimers(), static_cast<size_t>(std::count(open.begin(), open.end(), true)))
                << what << when;
            for (int i = 0; i < count; ++i) {
                if (!open[i])
                    continue;
                EXPECT_GT(drawnShare(parents[i]), 0.9) << what << when << ": editor " << i;
                std::vector<size_t> before;
                for (auto& in : instances)
                    before.push_back(gesturesOf(*in).size());
                const Window editorWindow = childOf(parents[i]);
                const size_t calls = containers[i]->mouseCalls.size();
                sendButton(display, editorWindow, ButtonPress, 1, 0, kDriveX, kDriveY);
                sendMotion(display, editorWindow, Button1Mask, kDriveX, kDriveY - 30);
                sendButton(display, editorWindow, ButtonRelease, 1, Button1Mask, kDriveX, kDriveY - 30);
                EXPECT_TRUE(poll.runUntil([&] { return containers[i]->mouseCalls.size() > calls; }, 3000))
                    << what << when << ": editor " << i << " took no press";
                poll.runFor(50);
                for (int k = 0; k < count; ++k)
                    if (k == i)
                        EXPECT_GT(gesturesOf(*instances[k]).size(), before[k]) << what << when << ": editor " << i;
                    else
                        EXPECT_EQ(gesturesOf(*instances[k]).size(), before[k]) << what << when << ": editor " << i;
            }
        };

        for (int k = 0; k < count; ++k) {
            const int i = k;
            testing::internal::CaptureStderr();
            const int32_t answer = editors[i]->setContainer(containers[i].get());
            testing::internal::GetCapturedStderr();
            ASSERT_EQ(answer, AAX_SUCCESS) << what << ": editor " << i;
            open[i] = true;
        }
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(poll.runUntil([&] { return childOf(parents[i]) != 0; }, 3000)) << what;
        expectWorking("");
        for (int c : closing) {
            ASSERT_EQ(editors[c]->setContainer(nullptr), AAX_SUCCESS) << what;
            open[c] = false;
            if (std::find(open.begin(), open.end(), true) != open.end())
                expectWorking(": after closing " + std::to_string(c));
        }
        EXPECT_EQ(hostLoop.handlerCount(), 0u) << what;
        EXPECT_EQ(poll.getNumHandlers(), 0u) << what;
        editors.clear();
        for (Window w : parents)
            XDestroyWindow(display, w);
        XSync(display, False);
    }
}

// A host that closes the editor (clears the container), lets the GUI object
// go, or both, from inside a call the editor makes while a drag on the Drive
// fader is handled (the press it offers the host, which the host leaves to
// the fader, or the touch, a request or the release of the fader's edit), or
// while one wheel step on the fader is (its touch, request and release come
// in one event, the fader's code running on after each).
// The editor goes there and then, nothing of it stays on the loop, no
// assertion is reported, and the editor of another instance on the same loop
// still draws and takes a drag. The closing editor opens first, so the X
// connection's registration goes with it and must move to the other's.
TEST_F(AaxEditorX11, AnEditorClosedInsideACallItMakesGoesCleanlyAndTheOtherWorksOn)
{
    const Window second = XCreateSimpleWindow(display, DefaultRootWindow(display), 60, 30, kWidth, kHeight, 0, 0, 0);
    XMapWindow(display, second);
    XSync(display, False);
    Instance otherInstance{StereoToStereo};
    ViewContainer otherContainer;
    otherContainer.window = reinterpret_cast<void*>(static_cast<uintptr_t>(second));
    otherContainer.runLoop = &hostLoop;

    for (const bool wheel : {false, true}) {
        for (const char* during : {"down", "touch", "request", "release"}) {
            for (const bool close : {true, false}) {
                for (const bool release : {false, true}) {
                    if ((!close && !release) || (wheel && *during == 'd'))
                        continue;
                    const std::string what = std::string(wheel ? "wheel" : "drag") + ", inside " + during +
                                             (close ? ", closed" : "") + (release ? ", released" : "");
                    open();
                    Editor witness(otherInstance);
                    testing::internal::CaptureStderr();
                    ASSERT_EQ(witness.setContainer(&otherContainer), AAX_SUCCESS) << what;
                    testing::internal::GetCapturedStderr();
                    ASSERT_TRUE(poll.runUntil([&] { return childOf(second) != 0; }, 3000)) << what;

                    bool acted = false;
                    size_t gesturesBeforeClosing = 0;
                    auto act = [&](const std::string& call) {
                        if (acted || call.rfind(during, 0) != 0)
                            return;
                        acted = true;
                        gesturesBeforeClosing = gestures().size();
                        if (close)
                            editor->setContainer(nullptr);
                        if (release)
                            editor->releaseOnly();
                    };
                    container.downAnswer = 1; // the host leaves the press to the fader
                    container.onMouseDown = [&] { act("down"); };
                    instance.controller.onGesture = act;
                    // One input event at a time, each handled before the next (it
                    // may call the host), and none once the editor has gone.
                    auto step = [&](const std::function<void()>& send) {
                        if (acted)
                            return;
                        const size_t before = container.mouseCalls.size() + gestures().size();
                        send();
                        poll.runUntil(
                            [&] { return acted || container.mouseCalls.size() + gestures().size() > before; }, 60);
                    };
                    if (wheel) {
                        step([&] {
                            button(ButtonPress, 4, 0, kDriveX, kDriveY);
                            button(ButtonRelease, 4, Button4Mask, kDriveX, kDriveY);
                        });
                    } else {
                        step([&] { button(ButtonPress, 1, 0, kDriveX, kDriveY); });
                        for (int dy : {10, 20})
                            step([&] { motion(Button1Mask, kDriveX, kDriveY - dy); });
                        step([&] { button(ButtonRelease, 1, Button1Mask, kDriveX, kDriveY - 20); });
                    }
                    poll.runUntil([&] { return acted; }, 2000);
                    container.onMouseDown = nullptr;
                    instance.controller.onGesture = nullptr;
                    ASSERT_TRUE(acted) << what << ": no such call";
                    // (The server may take our query before the plug-in's requests.)
                    EXPECT_TRUE(poll.runUntil([&] { return childOf(parent) == 0; }, 2000))
                        << what << ": the editor's window stayed";
                    const std::vector<std::string> log = gestures();
                    for (size_t i = gesturesBeforeClosing; i < log.size(); ++i)
                        EXPECT_EQ(log[i].rfind("release ", 0), 0u)
                            << what << ": after closing the host heard " << log[i];
                    EXPECT_EQ(Module::get().services.count(), 0u) << what;

                    EXPECT_GT(drawnShare(second), 0.9) << what << ": the other editor";
                    const size_t calls = otherContainer.mouseCalls.size();
                    const size_t touches = gesturesOf(otherInstance).size();
                    const Window otherEditor = childOf(second);
                    sendButton(display, otherEditor, ButtonPress, 1, 0, kDriveX, kDriveY);
                    sendMotion(display, otherEditor, Button1Mask, kDriveX, kDriveY - 30);
                    sendButton(display, otherEditor, ButtonRelease, 1, Button1Mask, kDriveX, kDriveY - 30);
                    EXPECT_TRUE(poll.runUntil([&] { return otherContainer.mouseCalls.size() > calls; }, 3000))
                        << what << ": the other editor took no press";
                    poll.runFor(50);
                    EXPECT_GT(gesturesOf(otherInstance).size(), touches) << what << ": the other editor";

                    ASSERT_EQ(witness.setContainer(nullptr), AAX_SUCCESS) << what;
                    editor.reset();
                    EXPECT_EQ(hostLoop.handlerCount(), 0u) << what;
                    EXPECT_EQ(poll.getNumHandlers(), 0u) << what;
                }
            }
        }
    }
    XDestroyWindow(display, second);
}

// A loop that refuses the X connection for its own reasons: the host is told,
// and nothing of the editor stays in its window or on its loop.
TEST_F(AaxEditorX11, ALoopThatRefusesTheConnectionIsAnError)
{
    editor = std::make_unique<Editor>(instance);
    poll.refuseEventHandlers = true;
    EXPECT_EQ(editor->setContainer(&container), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(childOf(parent), 0u);
    EXPECT_EQ(poll.getNumHandlers(), 0u);
    EXPECT_EQ(editor->setContainer(nullptr), AAX_SUCCESS);
    poll.refuseEventHandlers = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(editor->setContainer(&container), AAX_SUCCESS);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(poll.runUntil([&] { return childOf(parent) != 0; }, 3000));
}
