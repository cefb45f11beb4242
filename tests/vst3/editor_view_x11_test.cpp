// The editor view through the bundle's exports, as a Linux VST3 host sees it:
// a host frame that offers its run loop, a parent window of the host's own on
// a private X server. What the host is told, what stays registered in its
// loop, and what the screen shows.
#include "harness.h"

#include "plugincore.h"
#include "pollrunloop.h"
#include "xvfbserver.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// after everything else: Xlib defines None, Bool, Status, ...
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include "x11input.h"

using namespace harness;
using TarvikTest::PollRunLoop;
using TarvikTest::XvfbServer;

namespace {

constexpr int kWidth = 749;
constexpr int kHeight = 617;
// The Low Gain knob's rectangle in the shipped layout.
constexpr int kKnobX = 526, kKnobY = 24, kKnobW = 113, kKnobH = 107;

// The host's side of a view: it records resize requests and offers its loop.
class HostFrame : public Steinberg::IPlugFrame
{
public:
    explicit HostFrame (Steinberg::Linux::IRunLoop* loop) : loop (loop) {}
    tresult PLUGIN_API resizeView (Steinberg::IPlugView*, Steinberg::ViewRect* r) override
    {
        resizes.push_back (*r);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (loop && FUnknownPrivate::iidEqual (iid, Steinberg::Linux::IRunLoop::iid))
        {
            loop->addRef ();
            *obj = loop;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef () override { return 1; }
    uint32 PLUGIN_API release () override { return 1; }
    Steinberg::Linux::IRunLoop* loop;
    std::vector<Steinberg::ViewRect> resizes;
};

bool sameRect (const Steinberg::ViewRect& r, int l, int t, int rr, int b)
{
    return r.left == l && r.top == t && r.right == rr && r.bottom == b;
}

class EditorView : public ::testing::Test
{
protected:
    void SetUp () override
    {
        TARVIK_REQUIRE_XVFB (server, TarvikTest::XvfbScreen {1024, 768, 24});
        display = XOpenDisplay (server->getName ().c_str ());
        ASSERT_NE (display, nullptr);
        parent = makeParent (0);
    }
    void TearDown () override
    {
        if (!display)
            return;
        for (Window w : parents)
            XDestroyWindow (display, w);
        XCloseDisplay (display);
    }

    // Parents lie wholly on the screen, so their pixels can be read.
    Window makeParent (int offset)
    {
        Window w = XCreateSimpleWindow (display, DefaultRootWindow (display), offset, offset / 2, kWidth, kHeight, 0,
                                        0, 0);
        XMapWindow (display, w);
        XSync (display, False);
        parents.push_back (w);
        return w;
    }
    static void* asParent (Window w) { return reinterpret_cast<void*> (static_cast<uintptr_t> (w)); }

    int children (Window w)
    {
        XSync (display, False);
        Window root = 0, up = 0;
        Window* kids = nullptr;
        unsigned int count = 0;
        if (!XQueryTree (display, w, &root, &up, &kids, &count))
            return -1;
        if (kids)
            XFree (kids);
        return static_cast<int> (count);
    }

    // The pixels of a window as the screen shows them (0xRRGGBB), or empty.
    std::vector<uint32_t> pixels (Window w)
    {
        XSync (display, False);
        XImage* image = XGetImage (display, w, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (!image)
            return {};
        std::vector<uint32_t> out (static_cast<size_t> (kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                out[static_cast<size_t> (y) * kWidth + x] = XGetPixel (image, x, y) & 0xffffff;
        XDestroyImage (image);
        return out;
    }
    static int differing (const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int x0, int y0, int w, int h)
    {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                n += a[static_cast<size_t> (y) * kWidth + x] != b[static_cast<size_t> (y) * kWidth + x];
        return n;
    }
    static bool isIvory (uint32_t rgb)
    {
        const int r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
        return r > 180 && g > 170 && b < r;
    }
    // Runs the host's loop until the panel shows in the parent.
    // Raised first: the X server exposes what other windows hid, and the editor repaints.
    bool waitForPanel (PollRunLoop& runLoop, Window w)
    {
        XRaiseWindow (display, w);
        XSync (display, False);
        runLoop.runFor (120);
        return runLoop.runUntil (
            [&] {
                std::vector<uint32_t> p = pixels (w);
                return !p.empty () && isIvory (p[static_cast<size_t> (600) * kWidth + 60]);
            },
            5000);
    }

    // The editor's own window in a parent, or 0.
    Window childOf (Window w) { return TarvikTest::onlyChildOf (display, w); }

    // One wheel click on the Low Gain knob of the editor in w, towards the
    // middle of the range: the plug-in of that editor takes the new value and
    // the editor shows it; the other plug-in (if any) keeps its value.
    void wheelLowGain (PollRunLoop& runLoop, Window w, Plugin& plugin, Plugin* other, const std::string& what)
    {
        ASSERT_TRUE (waitForPanel (runLoop, w)) << what;
        const double before = plugin.controller->getParamNormalized (3);
        const double otherBefore = other ? other->controller->getParamNormalized (3) : 0.0;
        const std::vector<uint32_t> shown = pixels (w);
        const unsigned int button = before > 0.5 ? 5 : 4;
        const int x = kKnobX + kKnobW / 2, y = kKnobY + kKnobH / 2;
        TarvikTest::sendButton (display, childOf (w), ButtonPress, button, 0, x, y);
        TarvikTest::sendButton (display, childOf (w), ButtonRelease, button, 0, x, y);
        EXPECT_TRUE (runLoop.runUntil ([&] { return plugin.controller->getParamNormalized (3) != before; }, 3000))
            << what << ": the editor took no wheel event";
        EXPECT_TRUE (runLoop.runUntil (
            [&] { return differing (shown, pixels (w), kKnobX, kKnobY, kKnobW, kKnobH) > 0; }, 3000))
            << what << ": the editor did not draw the change";
        if (other) {
            EXPECT_EQ (other->controller->getParamNormalized (3), otherBefore) << what;
        }
    }

    IPlugView* makeView (Plugin& plugin)
    {
        IPlugView* view = plugin.controller->createView ("editor");
        EXPECT_NE (view, nullptr);
        return view;
    }

    XvfbServer* server = nullptr;
    Display* display = nullptr;
    Window parent = 0;
    std::vector<Window> parents;
};

} // namespace

TEST_F (EditorView, CreateViewAndPlatformTypes)
{
    Plugin plugin;
    struct Case
    {
        const char* name;
        bool view;
    };
    for (const Case& c : {Case {"editor", true}, Case {"Editor", false}, Case {"", false}, Case {"editor ", false},
                          Case {nullptr, false}})
    {
        IPlugView* view = plugin.controller->createView (c.name);
        EXPECT_EQ (view != nullptr, c.view) << (c.name ? c.name : "(null)");
        if (view)
            view->release ();
    }

    // Before initialize there is no core, and so no view.
    IEditController* bare = nullptr;
    ASSERT_EQ (Module::get ().createInstance (IEditController::iid, reinterpret_cast<void**> (&bare)), kResultOk);
    EXPECT_EQ (bare->createView ("editor"), nullptr);
    bare->release ();

    IPlugView* view = makeView (plugin);
    ASSERT_NE (view, nullptr);
    struct Type
    {
        const char* type;
        tresult answer;
    };
    for (const Type& t : {Type {kPlatformTypeX11EmbedWindowID, kResultTrue}, Type {"X11EmbedWindowIDx", kInvalidArgument},
                          Type {"X11EmbedWindow", kInvalidArgument}, Type {kPlatformTypeHWND, kInvalidArgument},
                          Type {kPlatformTypeNSView, kInvalidArgument}, Type {"", kInvalidArgument},
                          Type {nullptr, kInvalidArgument}})
        EXPECT_EQ (view->isPlatformTypeSupported (t.type), t.answer) << (t.type ? t.type : "(null)");
    view->release ();
}

TEST_F (EditorView, SizeBeforeAttachAndSizeConstraints)
{
    Plugin plugin;
    IPlugView* view = makeView (plugin);
    ASSERT_NE (view, nullptr);
    ViewRect r;
    ASSERT_EQ (view->getSize (&r), kResultOk);
    EXPECT_TRUE (sameRect (r, 0, 0, kWidth, kHeight));
    EXPECT_EQ (view->getSize (nullptr), kInvalidArgument);
    EXPECT_EQ (view->canResize (), kResultFalse);

    ViewRect moved (10, 10, 900, 700);
    EXPECT_EQ (view->checkSizeConstraint (&moved), kResultFalse);
    EXPECT_TRUE (sameRect (moved, 10, 10, 10 + kWidth, 10 + kHeight));
    ViewRect atOrigin (0, 0, 300, 200);
    EXPECT_EQ (view->checkSizeConstraint (&atOrigin), kResultFalse);
    EXPECT_TRUE (sameRect (atOrigin, 0, 0, kWidth, kHeight));
    view->release ();
}

TEST_F (EditorView, AttachedShowsThePanelRunsOnTheHostLoopAndRemovedLeavesNothing)
{
    Plugin plugin;
    PollRunLoop runLoop;
    HostFrame frame (&runLoop);
    IPlugView* view = makeView (plugin);
    ASSERT_NE (view, nullptr);
    ASSERT_EQ (view->setFrame (&frame), kResultOk);

    for (int round = 0; round < 2; ++round) // attach again after removed
    {
        frame.resizes.clear ();
        ASSERT_EQ (view->attached (asParent (parent), kPlatformTypeX11EmbedWindowID), kResultOk);
        ASSERT_EQ (frame.resizes.size (), 1u);
        EXPECT_TRUE (sameRect (frame.resizes[0], 0, 0, kWidth, kHeight));
        EXPECT_EQ (runLoop.getTimerIntervals (), std::vector<Steinberg::Linux::TimerInterval> {50});
        EXPECT_GE (runLoop.getNumEventHandlers (), 1u);
        EXPECT_EQ (children (parent), 1);
        ASSERT_TRUE (waitForPanel (runLoop, parent));

        // A change through the controller shows in the knob's rectangle.
        std::vector<uint32_t> before = pixels (parent);
        plugin.controller->setParamNormalized (3, round == 0 ? 1.0 : 0.0);
        runLoop.runUntil ([&] { return differing (before, pixels (parent), kKnobX, kKnobY, kKnobW, kKnobH) > 0; },
                          3000);
        std::vector<uint32_t> after = pixels (parent);
        EXPECT_GT (differing (before, after, kKnobX, kKnobY, kKnobW, kKnobH), 0);
        EXPECT_EQ (differing (before, after, 0, 0, 60, 60), 0);

        EXPECT_EQ (view->removed (), kResultOk);
        EXPECT_EQ (runLoop.getNumHandlers (), 0u);
        EXPECT_EQ (children (parent), 0);
    }
    EXPECT_EQ (view->removed (), kResultFalse); // not attached
    view->release ();
}

TEST_F (EditorView, AttachFailuresAnswerAndLeaveNothingRegistered)
{
    Plugin plugin;
    PollRunLoop runLoop;
    HostFrame withLoop (&runLoop);
    HostFrame withoutLoop (nullptr);
    struct Case
    {
        const char* what;
        IPlugFrame* frame;
        bool nullParent;
        const char* type;
        bool badWindow;
        tresult answer;
    };
    const Case cases[] = {
        {"null parent", &withLoop, true, kPlatformTypeX11EmbedWindowID, false, kInvalidArgument},
        {"other type", &withLoop, false, kPlatformTypeHWND, false, kInvalidArgument},
        {"null type", &withLoop, false, nullptr, false, kInvalidArgument},
        {"no host frame", nullptr, false, kPlatformTypeX11EmbedWindowID, false, kResultFalse},
        {"no run loop", &withoutLoop, false, kPlatformTypeX11EmbedWindowID, false, kResultFalse},
        {"no such window", &withLoop, false, kPlatformTypeX11EmbedWindowID, true, kResultFalse},
    };
    for (const Case& c : cases)
    {
        IPlugView* view = makeView (plugin);
        ASSERT_NE (view, nullptr);
        view->setFrame (c.frame);
        void* where = c.nullParent ? nullptr : c.badWindow ? asParent (0x7ffffff0) : asParent (parent);
        EXPECT_EQ (view->attached (where, c.type), c.answer) << c.what;
        EXPECT_EQ (runLoop.getNumHandlers (), 0u) << c.what;
        EXPECT_EQ (children (parent), 0) << c.what;
        EXPECT_EQ (view->removed (), kResultFalse) << c.what;
        view->release ();
    }

    // Attaching an attached view.
    IPlugView* view = makeView (plugin);
    view->setFrame (&withLoop);
    ASSERT_EQ (view->attached (asParent (parent), kPlatformTypeX11EmbedWindowID), kResultOk);
    const size_t handlers = runLoop.getNumHandlers ();
    EXPECT_EQ (view->attached (asParent (parent), kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ (runLoop.getNumHandlers (), handlers);
    EXPECT_EQ (children (parent), 1);

    // Released while attached: the view closes itself; later changes reach nothing.
    view->release ();
    EXPECT_EQ (runLoop.getNumHandlers (), 0u);
    EXPECT_EQ (children (parent), 0);
    for (int32 i = 0; i < plugin.controller->getParameterCount (); ++i)
    {
        ParameterInfo info {};
        plugin.controller->getParameterInfo (i, info);
        plugin.controller->setParamNormalized (info.id, 0.7);
    }
}

TEST_F (EditorView, TerminateClosesLiveViews)
{
    auto plugin = std::make_unique<Plugin> ();
    PollRunLoop runLoop;
    HostFrame frame (&runLoop);
    IPlugView* view = makeView (*plugin);
    view->setFrame (&frame);
    ASSERT_EQ (view->attached (asParent (parent), kPlatformTypeX11EmbedWindowID), kResultOk);

    ASSERT_EQ (plugin->component->terminate (), kResultOk);
    EXPECT_EQ (runLoop.getNumHandlers (), 0u);
    EXPECT_EQ (children (parent), 0);
    // The host goes on as usual: the view has nothing left to close or open.
    EXPECT_EQ (view->removed (), kResultFalse);
    EXPECT_EQ (view->attached (asParent (parent), kPlatformTypeX11EmbedWindowID), kResultFalse);
    ViewRect r;
    EXPECT_EQ (view->getSize (&r), kResultOk);
    view->release ();
    EXPECT_EQ (plugin->component->initialize (nullptr), kResultOk); // the destructor terminates again
}

TEST_F (EditorView, TwoViewsAtOnceAndClosingOneLeavesTheOtherTicking)
{
    Window second = makeParent (100);
    Window third = makeParent (200);
    Plugin one;
    Plugin other;
    PollRunLoop runLoop;
    HostFrame frame (&runLoop);
    IPlugView* a = makeView (one);
    IPlugView* b = makeView (one);
    IPlugView* c = makeView (other);
    for (IPlugView* v : {a, b, c})
        v->setFrame (&frame);
    ASSERT_EQ (a->attached (asParent (parent), kPlatformTypeX11EmbedWindowID), kResultOk);
    ASSERT_EQ (b->attached (asParent (second), kPlatformTypeX11EmbedWindowID), kResultOk);
    ASSERT_EQ (c->attached (asParent (third), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ (runLoop.getNumTimers (), 3u);
    ASSERT_TRUE (waitForPanel (runLoop, parent));
    ASSERT_TRUE (waitForPanel (runLoop, second));
    ASSERT_TRUE (waitForPanel (runLoop, third));

    EXPECT_EQ (a->removed (), kResultOk);
    EXPECT_EQ (runLoop.getNumTimers (), 2u);
    const std::uint64_t ticks = runLoop.getNumTimerCalls ();
    runLoop.runFor (200);
    EXPECT_GE (runLoop.getNumTimerCalls (), ticks + 4);

    // Both remaining editors still paint what their plug-ins change.
    for (auto [plugin, window] : {std::pair<Plugin*, Window> {&one, second}, std::pair<Plugin*, Window> {&other, third}})
    {
        ASSERT_TRUE (waitForPanel (runLoop, window));
        std::vector<uint32_t> before = pixels (window);
        plugin->controller->setParamNormalized (3, 1.0);
        runLoop.runUntil ([&] { return differing (before, pixels (window), kKnobX, kKnobY, kKnobW, kKnobH) > 0; },
                          3000);
        EXPECT_GT (differing (before, pixels (window), kKnobX, kKnobY, kKnobW, kKnobH), 0);
    }
    EXPECT_EQ (c->removed (), kResultOk);
    EXPECT_EQ (b->removed (), kResultOk);
    EXPECT_EQ (runLoop.getNumHandlers (), 0u);
    for (IPlugView* v : {a, b, c})
        v->release ();
}

// The host's loop, as a host may hand it to each view: another object (and
// another identity) over the one descriptor table, which takes one handler
// per descriptor.
class LoopFace : public Steinberg::Linux::IRunLoop
{
public:
    explicit LoopFace (PollRunLoop& loop) : loop (loop) {}
    tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* h, Steinberg::Linux::FileDescriptor fd) override
    {
        return loop.registerEventHandler (h, fd);
    }
    tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* h) override
    {
        return loop.unregisterEventHandler (h);
    }
    tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* h, Steinberg::Linux::TimerInterval ms) override
    {
        return loop.registerTimer (h, ms);
    }
    tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* h) override { return loop.unregisterTimer (h); }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IRunLoop::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef () override { return 1000; }
    uint32 PLUGIN_API release () override { return 1000; }

private:
    PollRunLoop& loop;
};

// Three views open on one host loop at once, each view's editor opened with
// an adapter of its own: the X connection is registered once (the loop
// refuses a descriptor twice), each editor draws and takes its events while it
// is open, also after the one whose loop holds the registration (the first)
// has closed, and nothing is left after the last. The order matrix is the
// shared descriptors' own test; here the orders a host meets: the holder
// closes first or last (each view handing out a loop object of its own, as
// a host opening a second window of an instance may), and views of two
// instances on one loop object.
struct SharedLoopCase
{
    const char* name;
    bool twoInstances;
    bool loopObjectPerView;
    std::vector<int> closing;
};

void PrintTo (const SharedLoopCase& c, std::ostream* os)
{
    *os << c.name;
}

class ViewsOnOneLoop : public EditorView, public ::testing::WithParamInterface<SharedLoopCase>
{
};

TEST_P (ViewsOnOneLoop, DrawAndTakeEventsWhateverClosesFirst)
{
    const SharedLoopCase& c = GetParam ();
    constexpr int kCount = 3;
    while (static_cast<int> (parents.size ()) < kCount)
        makeParent (100 * static_cast<int> (parents.size ()));
    Plugin one;
    Plugin other;
    PollRunLoop runLoop;
    std::vector<std::unique_ptr<LoopFace>> faces;
    std::vector<std::unique_ptr<HostFrame>> frames;
    std::vector<Plugin*> owners (kCount, &one);
    if (c.twoInstances)
        owners.back () = &other;
    auto otherOf = [&] (int i) -> Plugin* { return c.twoInstances ? (owners[i] == &one ? &other : &one) : nullptr; };
    std::vector<IPlugView*> views;
    for (int i = 0; i < kCount; ++i)
    {
        faces.push_back (std::make_unique<LoopFace> (runLoop));
        frames.push_back (std::make_unique<HostFrame> (c.loopObjectPerView ? faces.back ().get ()
                                                                            : static_cast<Steinberg::Linux::IRunLoop*> (&runLoop)));
        views.push_back (makeView (*owners[i]));
        views.back ()->setFrame (frames.back ().get ());
        ASSERT_EQ (views.back ()->attached (asParent (parents[i]), kPlatformTypeX11EmbedWindowID), kResultOk)
            << "view " << i;
        EXPECT_EQ (runLoop.getNumEventHandlers (), 2u) << "view " << i;
    }
    for (int i = 0; i < kCount; ++i)
        wheelLowGain (runLoop, parents[i], *owners[i], otherOf (i), "view " + std::to_string (i));
    std::vector<bool> open (kCount, true);
    for (int closing : c.closing)
    {
        EXPECT_EQ (views[closing]->removed (), kResultOk);
        open[closing] = false;
        const auto left = std::count (open.begin (), open.end (), true);
        EXPECT_EQ (runLoop.getNumEventHandlers (), left > 0 ? 2u : 0u) << "after closing " << closing;
        EXPECT_EQ (runLoop.getNumTimers (), static_cast<size_t> (left)) << "after closing " << closing;
        for (int i = 0; i < kCount; ++i)
            if (open[i])
                wheelLowGain (runLoop, parents[i], *owners[i], otherOf (i),
                              "view " + std::to_string (i) + " after closing " + std::to_string (closing));
    }
    EXPECT_EQ (runLoop.getNumHandlers (), 0u);
    for (IPlugView* v : views)
        v->release ();
}

INSTANTIATE_TEST_SUITE_P (
    EditorView, ViewsOnOneLoop,
    ::testing::Values (SharedLoopCase {"HolderClosesFirst", false, true, {0, 1, 2}},
                       SharedLoopCase {"HolderClosesLast", false, true, {2, 1, 0}},
                       SharedLoopCase {"TwoInstancesHolderFirst", true, false, {0, 2, 1}}),
    [] (const ::testing::TestParamInfo<SharedLoopCase>& info) { return std::string (info.param.name); });

// A loop that refuses the X connection for its own reasons: attached answers
// so, and the view is not left blank in the host's window.
TEST_F (EditorView, ALoopThatRefusesTheConnectionFailsTheAttach)
{
    Plugin plugin;
    PollRunLoop runLoop;
    HostFrame frame (&runLoop);
    IPlugView* view = makeView (plugin);
    view->setFrame (&frame);
    runLoop.refuseEventHandlers = true;
    EXPECT_EQ (view->attached (asParent (parent), kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ (runLoop.getNumHandlers (), 0u);
    EXPECT_EQ (children (parent), 0);
    runLoop.refuseEventHandlers = false;
    EXPECT_EQ (view->attached (asParent (parent), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ (view->removed (), kResultOk);
    view->release ();
}

// A host that offers its run loop on the editor's frame only (as JUCE-built
// hosts do): a program change's restart waits for that loop, and a view that
// goes first hands it on to another view's loop, or to the host's next query.
TEST_F (EditorView, RestartGoesOutOnTheFramesLoopAndMovesWhenTheViewGoes)
{
    constexpr ParamID kPrograms = 0x70727374;
    Window second = makeParent (100);
    Plugin plugin;
    PollRunLoop loopA;
    PollRunLoop loopB;
    HostFrame frameA (&loopA);
    HostFrame frameB (&loopB);
    IPlugView* a = makeView (plugin);
    IPlugView* b = makeView (plugin);
    a->setFrame (&frameA);
    b->setFrame (&frameB);
    ASSERT_EQ (a->attached (asParent (parent), kPlatformTypeX11EmbedWindowID), kResultOk);
    ASSERT_EQ (b->attached (asParent (second), kPlatformTypeX11EmbedWindowID), kResultOk);
    const size_t editorTimers = loopA.getNumTimers ();
    const std::vector<int32> one {kParamValuesChanged};

    plugin.controller->setParamNormalized (kPrograms, 0.4);
    EXPECT_TRUE (plugin.handler.restarts.empty ());
    EXPECT_EQ (loopA.getNumTimers (), editorTimers + 1);
    plugin.controller->getParamNormalized (1); // the armed timer sends it, not a query
    EXPECT_TRUE (plugin.handler.restarts.empty ());
    loopA.runUntil ([&] { return !plugin.handler.restarts.empty (); }, 2000);
    EXPECT_EQ (plugin.handler.restarts, one);
    EXPECT_EQ (loopA.getNumTimers (), editorTimers);

    // The view whose loop holds the timer goes: the other view's loop takes it.
    plugin.handler.restarts.clear ();
    plugin.controller->setParamNormalized (kPrograms, 0.2);
    EXPECT_EQ (loopA.getNumTimers (), editorTimers + 1);
    EXPECT_EQ (a->removed (), kResultOk);
    EXPECT_EQ (loopA.getNumHandlers (), 0u);
    EXPECT_EQ (loopB.getNumTimers (), editorTimers + 1);
    loopB.runUntil ([&] { return !plugin.handler.restarts.empty (); }, 2000);
    EXPECT_EQ (plugin.handler.restarts, one);
    EXPECT_EQ (loopB.getNumTimers (), editorTimers);

    // The last view goes: this host offers no loop and no frame outside its
    // views, so the restart goes out as its call that removed the view returns.
    plugin.handler.restarts.clear ();
    plugin.controller->setParamNormalized (kPrograms, 0.3);
    EXPECT_EQ (b->removed (), kResultOk);
    EXPECT_EQ (loopB.getNumHandlers (), 0u);
    EXPECT_EQ (plugin.handler.restarts, one);
    plugin.controller->getParamNormalized (1);
    EXPECT_EQ (plugin.handler.restarts, one);
    a->release ();
    b->release ();
}

// A host that closes or releases the view from inside an edit that the
// editor reports: the begin, a change or the end of a drag on the Drive
// fader; a value typed into Low Gain's field and taken with Return, or by
// the focus going to another window of the host; or one that closes the view
// on every edit call it hears, the end that the closing itself sends too. The
// view closes there and then, the host hears nothing more of it but the end
// of the edit it had open, nothing is left on the loop, and an editor of
// another instance on the same loop still draws and takes its input. The
// closing view opens first, so the X connection's registration goes with it
// and must move to the other's.
enum class Trigger
{
    Drag,
    Return,
    FocusLoss
};

void PrintTo (Trigger trigger, std::ostream* os)
{
    *os << (trigger == Trigger::Drag ? "drag" : trigger == Trigger::Return ? "Return" : "focus loss");
}

class ViewClosedInsideItsOwnEdit : public EditorView, public ::testing::WithParamInterface<Trigger>
{
};

TEST_P (ViewClosedInsideItsOwnEdit, ClosesCleanlyAndTheOtherEditorWorksOn)
{
    constexpr int kFieldX = 41, kFieldY = 146; // Low Gain's value field
    constexpr int kDriveX = 313, kDriveY = 440;
    const Trigger trigger = GetParam ();
    const Window second = makeParent (100);
    const Window elsewhere = makeParent (200);
    Plugin closing;
    Plugin other;
    PollRunLoop runLoop;
    HostFrame frame (&runLoop);
    int round = 0;
    for (const char* during : {"begin", "perform", "end", ""})
    {
        for (const bool close : {true, false})
        {
            for (const bool release : {false, true})
            {
                if (!close && !release)
                    continue;
                const std::string what = std::string ("inside ") + (*during ? during : "every call") +
                                         (close ? ", closed" : "") + (release ? ", released" : "");
                ++round;
                IPlugView* view = makeView (closing);
                IPlugView* witness = makeView (other);
                view->setFrame (&frame);
                witness->setFrame (&frame);
                ASSERT_EQ (view->attached (asParent (parent), kPlatformTypeX11EmbedWindowID), kResultOk) << what;
                ASSERT_EQ (witness->attached (asParent (second), kPlatformTypeX11EmbedWindowID), kResultOk) << what;
                const Window editor = childOf (parent);

                bool acted = false;
                bool released = false;
                size_t callsBeforeClosing = 0;
                closing.handler.onCall = [&] (const std::string& call) {
                    if (released || call.rfind (during, 0) != 0 || (acted && *during))
                        return;
                    if (!acted)
                        callsBeforeClosing = closing.handler.calls.size ();
                    acted = true;
                    if (close)
                        view->removed (); // may call back in here
                    if (release && !released)
                    {
                        released = true;
                        view->release ();
                    }
                };
                // One input event at a time, each handled before the next (it
                // may edit), and none once the editor has gone.
                auto step = [&] (const std::function<void ()>& send) {
                    if (acted)
                        return;
                    const size_t before = closing.handler.calls.size ();
                    send ();
                    runLoop.runUntil ([&] { return acted || closing.handler.calls.size () > before; }, 60);
                };
                const size_t edits = closing.handler.calls.size ();
                if (trigger == Trigger::Drag)
                {
                    step ([&] { TarvikTest::sendButton (display, editor, ButtonPress, 1, 0, kDriveX, kDriveY); });
                    for (int dy : {10, 20})
                        step ([&] { TarvikTest::sendMotion (display, editor, Button1Mask, kDriveX, kDriveY - dy); });
                    step ([&] {
                        TarvikTest::sendButton (display, editor, ButtonRelease, 1, Button1Mask, kDriveX, kDriveY - 20);
                    });
                }
                else
                {
                    step ([&] {
                        TarvikTest::sendButton (display, editor, ButtonPress, 1, 0, kFieldX, kFieldY);
                        TarvikTest::sendButton (display, editor, ButtonRelease, 1, Button1Mask, kFieldX, kFieldY);
                    });
                    ASSERT_EQ (closing.handler.calls.size (), edits) << what << ": opening the field edited";
                    step ([&] { TarvikTest::sendKeyPress (display, editor, XK_1 + round % 9, 0); });
                    step ([&] {
                        if (trigger == Trigger::Return)
                            TarvikTest::sendKeyPress (display, editor, XK_Return, 0);
                        else
                        {
                            XSetInputFocus (display, elsewhere, RevertToParent, CurrentTime);
                            XFlush (display);
                        }
                    });
                }
                runLoop.runUntil ([&] { return acted; }, 2000);
                closing.handler.onCall = nullptr;
                ASSERT_TRUE (acted) << what << ": no such edit";
                // (The server may take our query before the plug-in's requests.)
                EXPECT_TRUE (runLoop.runUntil ([&] { return children (parent) == 0; }, 2000))
                    << what << ": the editor's window stayed";
                for (size_t i = callsBeforeClosing; i < closing.handler.calls.size (); ++i)
                    EXPECT_EQ (closing.handler.calls[i].rfind ("end ", 0), 0u)
                        << what << ": after closing the host heard " << closing.handler.calls[i];

                wheelLowGain (runLoop, second, other, &closing, what + ": the other editor");
                EXPECT_EQ (witness->removed (), kResultOk) << what;
                witness->release ();
                if (!release)
                    view->release ();
                EXPECT_EQ (runLoop.getNumHandlers (), 0u) << what;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EditorView, ViewClosedInsideItsOwnEdit,
                          ::testing::Values (Trigger::Drag, Trigger::Return, Trigger::FocusLoss),
                          [] (const ::testing::TestParamInfo<Trigger>& info) {
                              return std::string (info.param == Trigger::Drag     ? "Drag"
                                                  : info.param == Trigger::Return ? "Return"
                                                                                  : "FocusLoss");
                          });

// A host that closes the view on its own while a drag on it is held: the
// closing ends the drag's edit, and the host lets the view go inside that
// end, after closing it once more there or not. The view lives until its
// closing is done.
TEST_F (EditorView, AHostClosingTheViewMidDragMayLetItGoInsideTheEndItHears)
{
    constexpr int kDriveX = 313, kDriveY = 440;
    Plugin plugin;
    PollRunLoop runLoop;
    HostFrame frame (&runLoop);
    for (const bool closeAgain : {false, true})
    {
        IPlugView* view = makeView (plugin);
        view->setFrame (&frame);
        ASSERT_EQ (view->attached (asParent (parent), kPlatformTypeX11EmbedWindowID), kResultOk);
        const Window editor = childOf (parent);
        plugin.handler.calls.clear ();
        TarvikTest::sendButton (display, editor, ButtonPress, 1, 0, kDriveX, kDriveY);
        TarvikTest::sendMotion (display, editor, Button1Mask, kDriveX, kDriveY - 10);
        ASSERT_TRUE (runLoop.runUntil (
            [&] { return !plugin.handler.calls.empty () && plugin.handler.calls.back ().rfind ("perform", 0) == 0; },
            2000));
        bool released = false;
        plugin.handler.onCall = [&] (const std::string& call) {
            if (released || call.rfind ("end", 0) != 0)
                return;
            if (closeAgain)
                view->removed ();
            released = true;
            view->release ();
        };
        EXPECT_EQ (view->removed (), kResultOk);
        plugin.handler.onCall = nullptr;
        EXPECT_TRUE (released) << "the closing ended no edit";
        EXPECT_TRUE (runLoop.runUntil ([&] { return children (parent) == 0; }, 2000));
        EXPECT_EQ (runLoop.getNumHandlers (), 0u);
    }
}

// The X server goes away while three editors are open, in a host that set
// its own handlers to survive that (a process-wide I/O error handler that
// returns, an exit handler on its own connection): the process lives on, the
// editors' descriptors leave the host's loop (which would spin on them), a
// line says what happened, the editors stay blank and close cleanly, and an
// editor opens and draws again on a server that is there.
TEST_F (EditorView, TheXServerGoingAwayWithThreeEditorsOpenLeavesTheHostRunning)
{
    XvfbServer doomed (TarvikTest::XvfbScreen {1024, 768, 24});
    ASSERT_TRUE (doomed.start ());
    const std::string sharedName = server->getName ();
    setenv ("DISPLAY", doomed.getName ().c_str (), 1); // where the plug-in connects
    Display* own = XOpenDisplay (doomed.getName ().c_str ());
    ASSERT_NE (own, nullptr);
    XSetIOErrorExitHandler (own, [] (Display*, void*) {}, nullptr);
    const XIOErrorHandler previousHandler = XSetIOErrorHandler ([] (Display*) { return 0; });

    Plugin plugin;
    PollRunLoop runLoop;
    HostFrame frame (&runLoop);
    std::vector<IPlugView*> views;
    std::vector<Window> windows;
    for (int i = 0; i < 3; ++i)
    {
        windows.push_back (XCreateSimpleWindow (own, DefaultRootWindow (own), 50 * i, 0, kWidth, kHeight, 0, 0, 0));
        XMapWindow (own, windows.back ());
        XSync (own, False);
        views.push_back (makeView (plugin));
        views.back ()->setFrame (&frame);
        ASSERT_EQ (views.back ()->attached (asParent (windows.back ()), kPlatformTypeX11EmbedWindowID), kResultOk);
    }
    runLoop.runFor (200);
    EXPECT_EQ (runLoop.getNumEventHandlers (), 2u);

    // The editors have a knob to repaint when the server goes.
    plugin.controller->setParamNormalized (3, plugin.controller->getParamNormalized (3) > 0.5 ? 0.0 : 1.0);
    testing::internal::CaptureStderr ();
    doomed.stop ();
    const bool left = runLoop.runUntil ([&] { return runLoop.getNumEventHandlers () == 0; }, 5000);
    runLoop.runFor (200); // the editors' timers tick on
    const std::string said = testing::internal::GetCapturedStderr ();
    EXPECT_TRUE (left) << "the dead connection stays on the host's loop";
    EXPECT_NE (said.find ("connection to the X server is lost"), std::string::npos) << said;
    EXPECT_EQ (runLoop.getNumTimers (), 3u);
    for (IPlugView* view : views)
    {
        EXPECT_EQ (view->removed (), kResultOk);
        view->release ();
    }
    EXPECT_EQ (runLoop.getNumHandlers (), 0u);
    XCloseDisplay (own);
    XSetIOErrorHandler (previousHandler);

    setenv ("DISPLAY", sharedName.c_str (), 1);
    IPlugView* again = makeView (plugin);
    again->setFrame (&frame);
    ASSERT_EQ (again->attached (asParent (parent), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_TRUE (waitForPanel (runLoop, parent));
    EXPECT_EQ (again->removed (), kResultOk);
    again->release ();
}

namespace {

std::vector<std::string> commandLines (const std::string& command)
{
    std::vector<std::string> lines;
    FILE* pipe = popen (command.c_str (), "r");
    if (!pipe)
        return lines;
    char buffer[512];
    while (std::fgets (buffer, sizeof buffer, pipe))
    {
        std::string line (buffer);
        while (!line.empty () && (line.back () == '\n' || line.back () == ' '))
            line.pop_back ();
        lines.push_back (line);
    }
    pclose (pipe);
    return lines;
}

} // namespace

TEST (ModuleDynamicSection, ExportsTheEntryPointsAndNeedsSystemLibrariesOnly)
{
    const std::string module = TARVIK_VST3_MODULE;
    std::set<std::string> exported;
    for (const std::string& line : commandLines ("nm -D --defined-only '" + module + "'"))
    {
        const auto space = line.rfind (' ');
        if (space != std::string::npos)
            exported.insert (line.substr (space + 1));
    }
    EXPECT_EQ (exported, (std::set<std::string> {"GetPluginFactory", "ModuleEntry", "ModuleExit"}));

    // (The dynamic loader itself serves thread-local variables.)
    const std::set<std::string> system {"libX11.so.6", "libcairo.so.2", "libexpat.so.1", "libstdc++.so.6",
                                        "libm.so.6",   "libgcc_s.so.1", "libc.so.6",     "ld-linux-x86-64.so.2"};
    std::set<std::string> needed;
    for (const std::string& line : commandLines ("readelf -d '" + module + "'"))
    {
        const auto open = line.find ("Shared library: [");
        if (open != std::string::npos)
            needed.insert (line.substr (open + 17, line.find (']', open) - open - 17));
    }
    EXPECT_TRUE (needed.count ("libX11.so.6") && needed.count ("libcairo.so.2") && needed.count ("libexpat.so.1"));
    // The sanitizer build adds its runtimes; they are no dependency of the product.
    for (const std::string& library : needed)
        EXPECT_TRUE (system.count (library) || library.rfind ("libasan.", 0) == 0 ||
                     library.rfind ("libubsan.", 0) == 0 || library.rfind ("libtsan.", 0) == 0)
            << library;
}

TEST_F (EditorView, AnOpenPresetsListHoldsThePointerUntilTheViewIsRemovedOrReleased)
{
    // While the Presets list is open the editor holds the pointer, so that a
    // click elsewhere only closes the list; a host that removes the view, or
    // releases it still attached, while the list is open gets it back.
    auto pointerIsFree = [&] {
        const int status = XGrabPointer (display, DefaultRootWindow (display), False, ButtonPressMask, GrabModeAsync,
                                         GrabModeAsync, 0, 0, CurrentTime);
        XUngrabPointer (display, CurrentTime);
        XSync (display, False);
        return status == GrabSuccess;
    };
    constexpr int kMenuX = 127 + 110, kMenuY = 179 + 14; // the Presets menu's middle
    for (const bool removedFirst : {true, false})
    {
        SCOPED_TRACE (removedFirst ? "removed, then released" : "released while attached");
        Plugin plugin;
        PollRunLoop runLoop;
        HostFrame frame (&runLoop);
        IPlugView* view = makeView (plugin);
        ASSERT_NE (view, nullptr);
        view->setFrame (&frame);
        ASSERT_EQ (view->attached (asParent (parent), kPlatformTypeX11EmbedWindowID), kResultOk);
        ASSERT_TRUE (waitForPanel (runLoop, parent));
        const std::vector<uint32_t> shown = pixels (parent);
        TarvikTest::fakeClick (display, kMenuX, kMenuY);
        // The list shows below the menu (another client's grab before ours
        // would make ours fail: it would be newer than the click).
        ASSERT_TRUE (runLoop.runUntil (
            [&] { return differing (shown, pixels (parent), 127, 179 + 29, 220, 100) > 0; }, 3000));
        EXPECT_FALSE (pointerIsFree ());
        if (removedFirst)
        {
            EXPECT_EQ (view->removed (), kResultOk);
        }
        view->release ();
        EXPECT_TRUE (pointerIsFree ());
        EXPECT_EQ (runLoop.getNumHandlers (), 0u);
    }
}
