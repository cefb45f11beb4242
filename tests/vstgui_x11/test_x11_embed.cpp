// A frame embedded into a parent X window through the X11 backend, driven by
// a poll() run loop of the kind a VST3 host offers. Needs Xvfb: each test
// process starts its own server; without one the tests skip, or fail when
// TARVIK_REQUIRE_X11=1.

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"
#include "vstgui/cvstguitimer.h"
#include "vstgui/platform/offscreen/offscreenframe.h"
#include "vstgui/platform/x11/x11display.h"
#include "vstgui/platform/x11/x11frame.h"
#include "vstgui/platform/x11/x11runloop.h"

#include "pollrunloop.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// after everything else: Xlib defines None, Bool, Status, ...
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include "x11input.h"

using namespace VSTGUI;
using TarvikTest::PollRunLoop;
using TarvikTest::XvfbServer;
using TarvikTest::sendButton;
using TarvikTest::sendKeyPress;
using TarvikTest::sendToWindow;

namespace {

//------------------------------------------------------------------------
class CountingView : public CView
{
public:
	using CView::CView;
	void draw (CDrawContext* context) override
	{
		context->setFillColor (color);
		context->drawRect (getViewSize (), kDrawFilled);
		++draws;
		setDirty (false);
	}
	bool onWheel (const CPoint&, const CMouseWheelAxis& axis, const float& distance,
	              const CButtonState& buttons) override
	{
		wheelAxis = axis;
		wheelDistance = distance;
		wheelButtons = buttons;
		++wheels;
		return true;
	}
	CColor color {230, 200, 20};
	int draws {0};
	int wheels {0};
	CMouseWheelAxis wheelAxis {kMouseWheelAxisX};
	float wheelDistance {0.f};
	int32 wheelButtons {0};
};

struct EventLog : IMouseObserver, IKeyboardHook
{
	void onMouseEntered (CView*, CFrame*) override {}
	void onMouseExited (CView*, CFrame*) override {}
	CMouseEventResult onMouseDown (CFrame*, const CPoint& where, const CButtonState& buttons) override
	{
		downs.push_back ({where, buttons});
		return kMouseEventNotHandled;
	}
	int32 onKeyDown (const VstKeyCode& code, CFrame*) override
	{
		keys.push_back (code);
		return -1;
	}
	int32 onKeyUp (const VstKeyCode&, CFrame*) override { return -1; }

	std::vector<std::pair<CPoint, int32>> downs;
	std::vector<VstKeyCode> keys;
};

constexpr double kScale = 1.5;
constexpr double kContentWidth = 80.5;
constexpr double kContentHeight = 60.3;
constexpr int kWindowWidth = 120; // 80.5 * 1.5 = 120.75, truncated
constexpr int kWindowHeight = 90; // 60.3 * 1.5 = 90.45, truncated

// Coloured container, a container with a four-colour bitmap background and
// a plain view, all under the frame's 1.5 scale.
CountingView* populate (CFrame* frame)
{
	auto* root = new CViewContainer (CRect (0, 0, kContentWidth, kContentHeight));
	root->setBackgroundColor (CColor (40, 90, 160));
	root->setBackgroundColorDrawStyle (kDrawFilled);

	auto* bitmap = new CBitmap (24, 20);
	{
		COffscreenContext context (bitmap);
		const CColor colours[4] = {CColor (255, 0, 0), CColor (0, 200, 0), CColor (20, 20, 255), CColor (250, 250, 250)};
		for (int i = 0; i < 4; ++i)
		{
			context.setFillColor (colours[i]);
			context.drawRect (CRect (0, 0, 12, 10).offset ((i % 2) * 12, (i / 2) * 10), kDrawFilled);
		}
	}
	auto* picture = new CViewContainer (CRect (8, 6, 32, 26));
	picture->setBackground (bitmap);
	bitmap->forget ();
	root->addView (picture);

	auto* counter = new CountingView (CRect (40, 30, 70, 50));
	root->addView (counter);

	frame->addView (root);
	frame->setTransform (CGraphicsTransform ().scale (kScale, kScale));
	frame->setSize (kContentWidth * kScale, kContentHeight * kScale);
	return counter;
}

X11PlatformFrame* x11Of (CFrame* frame)
{
	return dynamic_cast<X11PlatformFrame*> (frame->getPlatformFrame ());
}

//------------------------------------------------------------------------
class X11Embed : public ::testing::Test
{
protected:
	void SetUp () override
	{
		TARVIK_REQUIRE_XVFB (server);
		host = XOpenDisplay (server->getName ().c_str ());
		ASSERT_NE (host, nullptr);
		adapter = std::make_unique<X11HostRunLoop> (&loop);
		scopedRunLoop = std::make_unique<ScopedRunLoop> (adapter.get ());
	}

	void TearDown () override
	{
		scopedRunLoop.reset ();
		adapter.reset ();
		if (host)
			XCloseDisplay (host);
	}

	Window makeParent (int x = 0)
	{
		Window w = XCreateSimpleWindow (host, DefaultRootWindow (host), x, 0, 150, 110, 0, 0, 0);
		XMapWindow (host, w);
		XSync (host, False);
		return w;
	}

	void* asParent (Window w) { return reinterpret_cast<void*> (static_cast<uintptr_t> (w)); }

	XWindowAttributes attributesOf (Window w)
	{
		XWindowAttributes a {};
		XGetWindowAttributes (host, w, &a);
		return a;
	}

	// Pixels of the child window that differ from the offscreen render
	// (premultiplied ARGB, shown over black); -1 when the window cannot be read.
	int countMismatches (Window child, const IPlatformBitmap* reference)
	{
		const auto a = attributesOf (child);
		if (a.width != kWindowWidth || a.height != kWindowHeight)
			return -1;
		XImage* image = XGetImage (host, child, 0, 0, kWindowWidth, kWindowHeight, AllPlanes, ZPixmap);
		if (!image)
			return -1;
		const std::vector<uint32> pixels = reference->readPixels ();
		int mismatches = 0;
		for (int y = 0; y < kWindowHeight; ++y)
		{
			for (int x = 0; x < kWindowWidth; ++x)
			{
				const uint32_t expected = pixels[static_cast<std::size_t> (y) * kWindowWidth + x] & 0xffffff;
				const unsigned long actual = XGetPixel (image, x, y) & 0xffffff;
				if (actual != expected)
					++mismatches;
			}
		}
		XDestroyImage (image);
		return mismatches;
	}

	// Waits (bounded) until the window shows the reference, but for the given
	// number of pixels.
	bool showsReference (Window child, const IPlatformBitmap* reference, int except = 0)
	{
		int last = -1;
		loop.runUntil ([&] { return (last = countMismatches (child, reference)) == except; }, 3000);
		EXPECT_EQ (last, except) << "pixels that differ from the offscreen render";
		return last == except;
	}

	XvfbServer* server {nullptr};
	Display* host {nullptr};
	PollRunLoop loop;
	std::unique_ptr<X11HostRunLoop> adapter;
	std::unique_ptr<ScopedRunLoop> scopedRunLoop;
};

} // namespace

TEST_F (X11Embed, PaintsWhatTheOffscreenRenderShowsAndRepaintsExposuresFromTheBackBuffer)
{
	const Window parent = makeParent ();

	// The reference: the same views in an offscreen frame
	auto* reference = new CFrame (CRect (0, 0, 0, 0), nullptr);
	reference->setTransparency (true);
	ASSERT_TRUE (reference->open (nullptr));
	populate (reference);
	auto* offscreen = OffscreenPlatformFrame::of (reference);
	ASSERT_NE (offscreen, nullptr);
	offscreen->renderAll ();
	ASSERT_EQ (offscreen->getWidth (), kWindowWidth);

	// Opened with an empty rectangle, as the editor does, then sized
	auto* frame = new CFrame (CRect (0, 0, 0, 0), nullptr);
	frame->setTransparency (true);
	ASSERT_TRUE (frame->open (asParent (parent), kDefaultNative));
	auto* backend = x11Of (frame);
	ASSERT_NE (backend, nullptr);
	const Window child = backend->getWindow ();
	EXPECT_EQ (backend->getParentWindow (), parent);
	{
		const auto a = attributesOf (child);
		EXPECT_EQ (a.width, 1);
		EXPECT_EQ (a.height, 1);
		EXPECT_EQ (a.map_state, IsViewable);
	}
	{
		Atom type = 0;
		int format = 0;
		unsigned long count = 0, after = 0;
		unsigned char* data = nullptr;
		const Atom info = XInternAtom (host, "_XEMBED_INFO", False);
		ASSERT_EQ (XGetWindowProperty (host, child, info, 0, 2, False, info, &type, &format, &count, &after, &data),
		           Success);
		ASSERT_EQ (count, 2u);
		const long* values = reinterpret_cast<const long*> (data);
		EXPECT_EQ (values[0], 0);  // version
		EXPECT_EQ (values[1], 1);  // mapped
		XFree (data);
	}

	CountingView* counter = populate (frame);
	ASSERT_TRUE (loop.runUntil (
	    [&] {
		    const auto a = attributesOf (child);
		    return a.width == kWindowWidth && a.height == kWindowHeight;
	    },
	    3000))
	    << "the window takes the frame's size, truncated";
	ASSERT_TRUE (showsReference (child, offscreen->getBitmap ()));
	const int drawsAfterFirstPaint = counter->draws;
	EXPECT_GE (drawsAfterFirstPaint, 1);

	// Another client scribbles over the window and exposes it: the backend
	// repairs it from its back buffer without drawing a view again.
	GC gc = XCreateGC (host, child, 0, nullptr);
	XSetForeground (host, gc, WhitePixel (host, DefaultScreen (host)));
	XFillRectangle (host, child, gc, 0, 0, kWindowWidth, kWindowHeight);
	XFreeGC (host, gc);
	XClearArea (host, child, 0, 0, 0, 0, True);
	XFlush (host);
	ASSERT_TRUE (showsReference (child, offscreen->getBitmap ()));
	EXPECT_EQ (counter->draws, drawsAfterFirstPaint);

	// A view invalidated several times, the whole frame included, is drawn
	// once in the next pass.
	const uint32_t passes = backend->getNumPaintPasses ();
	counter->invalid ();
	frame->invalid ();
	counter->invalid ();
	ASSERT_TRUE (loop.runUntil ([&] { return backend->getNumPaintPasses () > passes; }, 3000));
	loop.runFor (50);
	EXPECT_EQ (backend->getNumPaintPasses (), passes + 1);
	EXPECT_EQ (counter->draws, drawsAfterFirstPaint + 1);

	frame->forget ();
	reference->forget ();
	EXPECT_EQ (X11Display::current (), nullptr);
	EXPECT_EQ (loop.getNumHandlers (), 0u);
	XDestroyWindow (host, parent);
	XSync (host, False);
}

TEST_F (X11Embed, EachTimerTickThroughTheHostLoopPaintsTheInvalidatedViewOnce)
{
	const Window parent = makeParent ();
	auto* frame = new CFrame (CRect (0, 0, 0, 0), nullptr);
	ASSERT_TRUE (frame->open (asParent (parent), kDefaultNative));
	CountingView* counter = populate (frame);
	auto* backend = x11Of (frame);
	ASSERT_TRUE (loop.runUntil ([&] { return backend->getNumPaintPasses () > 0 && backend->getDirtyRect ().isEmpty (); },
	                            3000));
	const int drawsBefore = counter->draws;

	// An editor-style timer: every tick marks the view for a redraw (twice,
	// and the frame's idle on top).
	int ticks = 0;
	auto* timer = new CVSTGUITimer (
	    [&] (CVSTGUITimer*) {
		    ++ticks;
		    counter->invalid ();
		    counter->setDirty (true);
		    frame->idle ();
	    },
	    20, true);
	ASSERT_TRUE (timer->isRunning ());
	EXPECT_TRUE (loop.runUntil ([&] { return ticks >= 6; }, 3000));
	timer->stop ();
	timer->forget ();
	ASSERT_TRUE (loop.runUntil ([&] { return backend->getDirtyRect ().isEmpty (); }, 3000));
	loop.runFor (30);
	EXPECT_EQ (counter->draws - drawsBefore, ticks);

	frame->forget ();
	EXPECT_EQ (loop.getNumHandlers (), 0u);
	XDestroyWindow (host, parent);
	XSync (host, False);
}

// Two views at the sides and one between them, under the same scale as populate.
struct SidesAndMiddle
{
	explicit SidesAndMiddle (CFrame* frame)
	{
		auto* root = new CViewContainer (CRect (0, 0, kContentWidth, kContentHeight));
		root->setBackgroundColor (CColor (40, 90, 160));
		left = new CountingView (CRect (2, 2, 12, 58));
		right = new CountingView (CRect (68, 2, 78, 58));
		middle = new CountingView (CRect (30, 20, 50, 40));
		root->addView (left);
		root->addView (right);
		root->addView (middle);
		frame->addView (root);
		frame->setTransform (CGraphicsTransform ().scale (kScale, kScale));
		frame->setSize (kContentWidth * kScale, kContentHeight * kScale);
	}
	void recolourSides (const CColor& colour)
	{
		left->color = right->color = colour;
		left->invalid ();
		right->invalid ();
	}
	CountingView* left;
	CountingView* right;
	CountingView* middle;
};

TEST_F (X11Embed, ViewsAtTheSidesRepaintAndShowOnlyThemselves)
{
	const Window parent = makeParent ();
	auto* reference = new CFrame (CRect (0, 0, 0, 0), nullptr);
	ASSERT_TRUE (reference->open (nullptr));
	SidesAndMiddle referenceViews (reference);
	auto* offscreen = OffscreenPlatformFrame::of (reference);
	offscreen->renderAll ();

	auto* frame = new CFrame (CRect (0, 0, 0, 0), nullptr);
	ASSERT_TRUE (frame->open (asParent (parent), kDefaultNative));
	SidesAndMiddle views (frame);
	auto* backend = x11Of (frame);
	ASSERT_NE (backend, nullptr);
	const Window child = backend->getWindow ();
	ASSERT_TRUE (showsReference (child, offscreen->getBitmap ()));

	// Another client paints over the middle view, without an exposure: what
	// the next pass shows must leave it alone.
	GC gc = XCreateGC (host, child, 0, nullptr);
	XSetForeground (host, gc, WhitePixel (host, DefaultScreen (host)));
	XFillRectangle (host, child, gc, 45, 30, 30, 30); // the middle view, scaled by 1.5
	XFreeGC (host, gc);
	XSync (host, False);

	const CColor green (20, 220, 60);
	referenceViews.recolourSides (green);
	offscreen->render ();
	const uint32_t passes = backend->getNumPaintPasses ();
	const uint64 painted = backend->getPixelsPainted ();
	const int middleDraws = views.middle->draws;
	views.recolourSides (green);
	EXPECT_EQ (backend->getDirtyRegion ().size (), 2u);
	ASSERT_TRUE (loop.runUntil ([&] { return backend->getNumPaintPasses () > passes; }, 3000));
	EXPECT_EQ (backend->getNumPaintPasses (), passes + 1);
	EXPECT_EQ (backend->getPixelsPainted () - painted, 2u * 15u * 84u); // 10 x 56 each, scaled
	EXPECT_EQ (views.middle->draws, middleDraws);
	ASSERT_TRUE (showsReference (child, offscreen->getBitmap (), 30 * 30));

	// An exposure shows the back buffer, which holds nothing stale.
	XClearArea (host, child, 0, 0, 0, 0, True);
	XFlush (host);
	ASSERT_TRUE (showsReference (child, offscreen->getBitmap ()));
	EXPECT_EQ (views.middle->draws, middleDraws);

	frame->forget ();
	reference->forget ();
	XDestroyWindow (host, parent);
	XSync (host, False);
}

TEST_F (X11Embed, TranslatesButtonsWheelAndKeysSentToTheWindow)
{
	const Window parent = makeParent ();
	auto* frame = new CFrame (CRect (0, 0, 0, 0), nullptr);
	ASSERT_TRUE (frame->open (asParent (parent), kDefaultNative));
	CountingView* counter = populate (frame);
	EventLog log;
	frame->registerMouseObserver (&log);
	frame->registerKeyboardHook (&log);
	const Window child = x11Of (frame)->getWindow ();

	auto send = [&] (XEvent event, long mask) { sendToWindow (host, child, event, mask); };
	auto button = [&] (int type, unsigned int number, unsigned int state, int x, int y) {
		sendButton (host, child, type, number, state, x, y);
	};
	auto key = [&] (KeySym sym, unsigned int state) { sendKeyPress (host, child, sym, state); };

	// Left press with Shift at window pixel (30, 45): the observer sees the
	// point under the inverse of the frame's 1.5 scale.
	button (ButtonPress, 1, ShiftMask, 30, 45);
	button (ButtonRelease, 1, ShiftMask | Button1Mask, 30, 45);
	ASSERT_TRUE (loop.runUntil ([&] { return !log.downs.empty (); }, 3000));
	EXPECT_EQ (log.downs[0].first, CPoint (20, 30));
	EXPECT_EQ (log.downs[0].second, kLButton | kShift);

	// Button 9 with Control and Super; button 5 over the counting view is a
	// wheel step down
	button (ButtonPress, 9, ControlMask | Mod4Mask, 5, 5);
	button (ButtonRelease, 9, ControlMask | Mod4Mask, 5, 5);
	button (ButtonPress, 5, Mod1Mask, 80, 60);
	ASSERT_TRUE (loop.runUntil ([&] { return log.downs.size () >= 2 && counter->wheels > 0; }, 3000));
	EXPECT_EQ (log.downs[1].second, kButton5 | kControl | kApple);
	EXPECT_EQ (log.downs.size (), 2u); // the wheel is no press
	EXPECT_EQ (counter->wheelAxis, kMouseWheelAxisY);
	EXPECT_EQ (counter->wheelDistance, -1.f);
	EXPECT_EQ (counter->wheelButtons, kAlt);

	// Keys through the server's keyboard map
	key (XK_a, ShiftMask);
	key (XK_Return, 0);
	ASSERT_TRUE (loop.runUntil ([&] { return log.keys.size () >= 2; }, 3000));
	EXPECT_EQ (log.keys[0].character, 'A');
	EXPECT_EQ (log.keys[0].virt, VKEY_NONE);
	EXPECT_EQ (log.keys[0].modifier, MODIFIER_SHIFT);
	EXPECT_EQ (log.keys[1].virt, VKEY_RETURN);

	// Focus: a grab (a drag in the host) keeps the focus view, a real loss
	// of focus (to another top-level window) clears it (an open text field
	// commits then).
	auto focusOut = [&] (int mode) {
		XEvent e {};
		e.xfocus.type = FocusOut;
		e.xfocus.mode = mode;
		e.xfocus.detail = NotifyNonlinear;
		send (e, FocusChangeMask);
	};
	frame->setFocusView (counter);
	focusOut (NotifyGrab);
	key (XK_b, 0); // marks the end of the events above
	ASSERT_TRUE (loop.runUntil ([&] { return log.keys.size () >= 3; }, 3000));
	EXPECT_EQ (frame->getFocusView (), counter);
	const Window other = makeParent (200);
	XSetInputFocus (host, other, RevertToParent, CurrentTime);
	XFlush (host);
	ASSERT_TRUE (loop.runUntil ([&] { return frame->getFocusView () == nullptr; }, 3000));

	frame->unregisterMouseObserver (&log);
	frame->unregisterKeyboardHook (&log);
	frame->forget ();
	XDestroyWindow (host, other);
	XDestroyWindow (host, parent);
	XSync (host, False);
}

TEST_F (X11Embed, FramesShareOneConnectionAndABadParentFallsBackOffscreen)
{
	const Window parentA = makeParent (0);
	const Window parentB = makeParent (160);
	auto* a = new CFrame (CRect (0, 0, 40, 30), nullptr);
	auto* b = new CFrame (CRect (0, 0, 50, 20), nullptr);
	ASSERT_TRUE (a->open (asParent (parentA), kX11EmbedWindowID));
	ASSERT_TRUE (b->open (asParent (parentB), kDefaultNative));
	ASSERT_NE (X11Display::current (), nullptr);
	EXPECT_EQ (X11Display::current ()->getNumReferences (), 2);
	EXPECT_NE (x11Of (a)->getWindow (), x11Of (b)->getWindow ());
	EXPECT_EQ (attributesOf (x11Of (b)->getWindow ()).width, 50);

	// Both paint from the one connection, registered with the loop once (it
	// takes one handler per descriptor).
	EXPECT_EQ (loop.getNumEventHandlers (), 2u); // the connection and the wake-up
	ASSERT_TRUE (loop.runUntil (
	    [&] { return x11Of (a)->getNumPaintPasses () > 0 && x11Of (b)->getNumPaintPasses () > 0; }, 3000));

	// A frame opened with another loop: the one registration serves it too,
	// and moves to its loop once the frames of the first have closed.
	PollRunLoop otherLoop;
	X11HostRunLoop otherAdapter (&otherLoop);
	auto* other = new CFrame (CRect (0, 0, 30, 30), nullptr);
	{
		ScopedRunLoop current (&otherAdapter);
		ASSERT_TRUE (other->open (asParent (parentB), kX11EmbedWindowID));
	}
	EXPECT_EQ (otherLoop.getNumEventHandlers (), 0u);
	EXPECT_EQ (loop.getNumEventHandlers (), 2u);
	other->invalid ();
	ASSERT_TRUE (loop.runUntil ([&] { return x11Of (other)->getDirtyRegion ().isEmpty (); }, 3000));
	a->forget ();
	EXPECT_EQ (X11Display::current ()->getNumReferences (), 2);
	EXPECT_EQ (loop.getNumEventHandlers (), 2u);
	b->forget ();
	EXPECT_EQ (loop.getNumEventHandlers (), 0u);
	EXPECT_EQ (otherLoop.getNumEventHandlers (), 2u);
	EXPECT_TRUE (x11Of (other)->receivesEvents ());
	other->invalid ();
	ASSERT_TRUE (otherLoop.runUntil ([&] { return x11Of (other)->getDirtyRegion ().isEmpty (); }, 3000));
	other->forget ();
	EXPECT_EQ (otherLoop.getNumEventHandlers (), 0u);
	EXPECT_EQ (X11Display::current (), nullptr);

	// A window id that does not exist: the X error is trapped (the process
	// lives on) and the frame opens offscreen.
	auto* c = new CFrame (CRect (0, 0, 40, 30), nullptr);
	EXPECT_FALSE (c->open (reinterpret_cast<void*> (uintptr_t {0x3ffffff0}), kDefaultNative));
	ASSERT_NE (c->getPlatformFrame (), nullptr);
	EXPECT_EQ (c->getPlatformFrame ()->getPlatformType (), kOffscreen);
	EXPECT_EQ (X11Display::current (), nullptr);
	c->forget ();

	// Without a run loop nothing would drive the window: no X11 frame
	{
		ScopedRunLoop none (nullptr);
		auto* d = new CFrame (CRect (0, 0, 40, 30), nullptr);
		EXPECT_FALSE (d->open (asParent (parentA), kDefaultNative));
		d->forget ();
	}
	EXPECT_EQ (loop.getNumHandlers (), 0u);
	XDestroyWindow (host, parentA);
	XDestroyWindow (host, parentB);
	XSync (host, False);
}

// Errors of connections other than the test's own that reach the handler
// installed before the shared connection opened: errors the shared
// connection failed to trap. (Xlib's default handler would end the process.)
Display* untrappedExempt = nullptr;
std::atomic<int> untrappedErrors {0};

int countUntrapped (Display* display, XErrorEvent*)
{
	if (display != untrappedExempt)
		++untrappedErrors;
	return 0;
}

TEST_F (X11Embed, TheLastFrameClosingAfterTheHostDestroyedItsWindowLeavesTheProcessAlive)
{
	// The host destroys its window, and ours and the pictures drawn on it
	// with it, before it closes the editor: what the closing frame and the
	// connection's last clean-up then send fails, and must be trapped.
	untrappedExempt = host;
	untrappedErrors = 0;
	const XErrorHandler before = XSetErrorHandler (countUntrapped);
	const Window parent = makeParent ();
	auto* frame = new CFrame (CRect (0, 0, 40, 30), nullptr);
	ASSERT_TRUE (frame->open (asParent (parent), kDefaultNative));
	ASSERT_TRUE (loop.runUntil ([&] { return x11Of (frame)->getNumPaintPasses () > 0; }, 3000));
	XDestroyWindow (host, parent);
	XSync (host, False);

	// The server answers those requests only once the connection is no longer
	// the shared one, or (when it stays the shared one until it has closed)
	// after a while: a grab by another client holds our requests back. Without
	// it the answers may come while the frame closes, and be trapped by luck.
	std::atomic<bool> grabbed {false};
	std::thread holder ([&] {
		Display* other = XOpenDisplay (server->getName ().c_str ());
		if (other)
		{
			XGrabServer (other);
			XSync (other, False);
		}
		grabbed = true;
		const auto deadline = std::chrono::steady_clock::now () + std::chrono::seconds (2);
		while (X11Display::current () && std::chrono::steady_clock::now () < deadline)
			std::this_thread::sleep_for (std::chrono::milliseconds (1));
		if (other)
		{
			XUngrabServer (other);
			XCloseDisplay (other);
		}
	});
	while (!grabbed)
		std::this_thread::yield ();
	frame->forget ();
	holder.join ();
	XSetErrorHandler (before);

	EXPECT_EQ (untrappedErrors.load (), 0);
	EXPECT_EQ (X11Display::current (), nullptr);
	EXPECT_EQ (loop.getNumHandlers (), 0u);
}

// The frame holding the connection's registration closes and the loop of the
// one left refuses it: that frame gets no events and says so (a line on the
// standard error stream, receivesEvents), until a frame whose loop takes the
// registration opens and serves it again.
TEST_F (X11Embed, AFrameLeftWithoutALoopThatTakesTheConnectionSaysSo)
{
	const Window parent = makeParent ();
	PollRunLoop refusingLoop;
	X11HostRunLoop refusingAdapter (&refusingLoop);
	auto* holder = new CFrame (CRect (0, 0, 40, 30), nullptr);
	auto* left = new CFrame (CRect (0, 0, 40, 30), nullptr);
	auto* rescuer = new CFrame (CRect (0, 0, 40, 30), nullptr);
	ASSERT_TRUE (holder->open (asParent (parent), kX11EmbedWindowID));
	{
		ScopedRunLoop current (&refusingAdapter);
		ASSERT_TRUE (left->open (asParent (parent), kX11EmbedWindowID));
	}
	EXPECT_TRUE (x11Of (left)->receivesEvents ());
	refusingLoop.refuseEventHandlers = true;

	testing::internal::CaptureStderr ();
	holder->forget ();
	const std::string said = testing::internal::GetCapturedStderr ();
	EXPECT_NE (said.find ("1 editor(s) get no events"), std::string::npos) << said;
	EXPECT_FALSE (x11Of (left)->receivesEvents ());
	EXPECT_EQ (loop.getNumEventHandlers (), 0u);
	EXPECT_EQ (refusingLoop.getNumEventHandlers (), 0u);

	ASSERT_TRUE (rescuer->open (asParent (parent), kX11EmbedWindowID));
	EXPECT_TRUE (x11Of (left)->receivesEvents ());
	left->invalid ();
	EXPECT_TRUE (loop.runUntil ([&] { return x11Of (left)->getDirtyRegion ().isEmpty (); }, 3000));
	left->forget ();
	rescuer->forget ();
	EXPECT_EQ (loop.getNumHandlers (), 0u);
	XDestroyWindow (host, parent);
	XSync (host, False);
}

namespace {

// The host's error handler, a library's that passes errors on to the one it
// replaced, and a host's trap that keeps them.
int hostErrors = 0;
int libraryErrors = 0;
XErrorHandler libraryPrevious = nullptr;

int hostHandler (Display*, XErrorEvent*)
{
	++hostErrors;
	return 0;
}

int passingHandler (Display* display, XErrorEvent* event)
{
	++libraryErrors;
	return libraryPrevious ? libraryPrevious (display, event) : 0;
}

int trapHandler (Display*, XErrorEvent*)
{
	++libraryErrors;
	return 0;
}

// One X error on a connection of the host's own, in a child process (a
// broken chain calls itself for ever): the exit status is 10 x the host
// handler's calls + the library handlers' calls; -1 when the child hangs or
// dies.
int hostErrorInChild (const std::string& displayName)
{
	const pid_t child = fork ();
	if (child == 0)
	{
		hostErrors = 0;
		libraryErrors = 0;
		Display* own = XOpenDisplay (displayName.c_str ());
		if (!own)
			_exit (99);
		XMapWindow (own, 0x3ffffff0); // no such window
		XSync (own, False);
		_exit (10 * hostErrors + libraryErrors);
	}
	const auto end = std::chrono::steady_clock::now () + std::chrono::seconds (10);
	int status = 0;
	while (waitpid (child, &status, WNOHANG) == 0)
	{
		if (std::chrono::steady_clock::now () > end)
		{
			kill (child, SIGKILL);
			waitpid (child, &status, 0);
			return -1;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (5));
	}
	return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

} // namespace

// Other code in the process sets error handlers of its own around our
// connection's close, or over ours for longer; the connection closes and
// opens again. Errors on the host's own connection then still reach the
// host's handler once (and a library's handler that passes them on, once),
// whether our connection is open or closed, and nothing hangs; errors of our
// connection stay ours.
TEST_F (X11Embed, ErrorsOfOtherConnectionsReachTheHandlersBeforeOursWhateverWasSetAroundOurClose)
{
	struct Case
	{
		const char* what;
		XErrorHandler other; // set before our close
		bool restoredAfterClose;
		int libraryCallsOpen, libraryCallsClosed; // per host error
	};
	const Case cases[] = {
	    {"a library passing errors on saves and restores around our close", passingHandler, true, 0, 0},
	    {"the host traps errors around our close", trapHandler, true, 0, 0},
	    {"a library passing errors on stays over ours", passingHandler, false, 1, 1},
	};
	const Window parent = makeParent ();
	const XErrorHandler original = XSetErrorHandler (hostHandler);
	for (const Case& c : cases)
	{
		XSetErrorHandler (hostHandler);
		auto* frame = new CFrame (CRect (0, 0, 40, 30), nullptr);
		ASSERT_TRUE (frame->open (asParent (parent), kX11EmbedWindowID)) << c.what;
		const XErrorHandler saved = XSetErrorHandler (c.other);
		libraryPrevious = saved;
		frame->forget (); // the last frame: the connection closes
		ASSERT_EQ (X11Display::current (), nullptr) << c.what;
		if (c.restoredAfterClose)
			XSetErrorHandler (saved);

		frame = new CFrame (CRect (0, 0, 40, 30), nullptr);
		ASSERT_TRUE (frame->open (asParent (parent), kX11EmbedWindowID)) << c.what;
		// Our own connection's errors stay ours.
		hostErrors = 0;
		auto* bad = new CFrame (CRect (0, 0, 40, 30), nullptr);
		EXPECT_FALSE (bad->open (reinterpret_cast<void*> (uintptr_t {0x3ffffff0}), kX11EmbedWindowID)) << c.what;
		bad->forget ();
		EXPECT_EQ (hostErrors, 0) << c.what;
		EXPECT_EQ (hostErrorInChild (server->getName ()), 10 + c.libraryCallsOpen) << c.what << ", open";
		frame->forget ();
		EXPECT_EQ (hostErrorInChild (server->getName ()), 10 + c.libraryCallsClosed) << c.what << ", closed";
	}
	XSetErrorHandler (original);
	libraryPrevious = nullptr;
	XDestroyWindow (host, parent);
	XSync (host, False);
}
