// Keyboard focus of an embedded frame with real input (XTEST) in a host-like
// window tree: a top-level window holding a 1 x 1 focus window of its own
// (as toolkits keep one) and the window the frame is embedded in. A text
// field and a list take the focus while they are open and give it back when
// they close; a click opens a field every time, also when something else
// moves the focus on every press. Needs Xvfb (skips without one, fails with
// TARVIK_REQUIRE_X11=1).

#include "vstgui/cframe.h"
#include "vstgui/controls/coptionmenu.h"
#include "vstgui/controls/ctextedit.h"
#include "vstgui/platform/x11/x11display.h"
#include "vstgui/platform/x11/x11frame.h"
#include "vstgui/platform/x11/x11runloop.h"

#include "pollrunloop.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// after everything else: Xlib defines None, Bool, Status, ...
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include "x11input.h"

using namespace VSTGUI;
using TarvikTest::PollRunLoop;
using TarvikTest::XvfbServer;

namespace {

struct ChangeCounter : IControlListener
{
	void valueChanged (CControl*) override { ++changes; }
	int changes {0};
};

// A second X client that acts on every button press in the top-level window
// like a click-to-focus window manager and the host's answer to it: it
// focuses the top-level window (with the press's time) before it lets the
// press through, and once the frame has taken the focus for the click it
// moves the focus to the top-level window again.
class FocusOnPressClient
{
public:
	FocusOnPressClient (const std::string& displayName, Window topLevel, Window frameWindow)
	: topLevel (topLevel), frameWindow (frameWindow)
	{
		display = XOpenDisplay (displayName.c_str ());
		if (!display)
			return;
		XGrabButton (display, AnyButton, AnyModifier, topLevel, False, ButtonPressMask, GrabModeSync, GrabModeAsync,
		             0, 0);
		XSync (display, False);
		thread = std::thread ([this] { run (); });
	}
	~FocusOnPressClient ()
	{
		stop = true;
		if (thread.joinable ())
			thread.join ();
		if (display)
			XCloseDisplay (display);
	}
	bool isRunning () const { return display != nullptr; }
	// Presses handled so far; each counts once the second focus move is done.
	int getPresses () const { return presses.load (); }

private:
	void run ()
	{
		struct pollfd fd {ConnectionNumber (display), POLLIN, 0};
		while (!stop)
		{
			while (XPending (display))
			{
				XEvent event;
				XNextEvent (display, &event);
				if (event.type == ButtonPress)
					onPress (event.xbutton.time);
			}
			poll (&fd, 1, 10);
		}
	}

	void onPress (Time time)
	{
		XSetInputFocus (display, topLevel, RevertToParent, time);
		XAllowEvents (display, ReplayPointer, time);
		XSync (display, False);
		const auto deadline = std::chrono::steady_clock::now () + std::chrono::milliseconds (500);
		while (std::chrono::steady_clock::now () < deadline)
		{
			Window focus = 0;
			int revert = 0;
			XGetInputFocus (display, &focus, &revert);
			if (focus == frameWindow)
				break;
			std::this_thread::sleep_for (std::chrono::microseconds (200));
		}
		XSetInputFocus (display, topLevel, RevertToParent, CurrentTime);
		XSync (display, False);
		++presses;
	}

	Display* display {nullptr};
	Window topLevel;
	Window frameWindow;
	std::thread thread;
	std::atomic<bool> stop {false};
	std::atomic<int> presses {0};
};

//------------------------------------------------------------------------
class X11Focus : public ::testing::Test
{
protected:
	static constexpr int kSocketY = 20; // the frame's window in the top-level one

	void SetUp () override
	{
		TARVIK_REQUIRE_XVFB (server);
		host = XOpenDisplay (server->getName ().c_str ());
		ASSERT_NE (host, nullptr);
		ASSERT_TRUE (TarvikTest::hasXTest (host)) << "the X server has no XTEST extension";
		adapter = std::make_unique<X11HostRunLoop> (&loop);
		scopedRunLoop = std::make_unique<ScopedRunLoop> (adapter.get ());

		topLevel = XCreateSimpleWindow (host, DefaultRootWindow (host), 0, 0, 240, 220, 0, 0, 0);
		hostFocus = XCreateSimpleWindow (host, topLevel, 230, 0, 1, 1, 0, 0, 0);
		socket = XCreateSimpleWindow (host, topLevel, 0, kSocketY, 200, 180, 0, 0, 0);
		// The top-level window takes part in the focus protocol, as a toolkit's does.
		takeFocusAtom = XInternAtom (host, "WM_TAKE_FOCUS", False);
		XSetWMProtocols (host, topLevel, &takeFocusAtom, 1);
		XMapWindow (host, hostFocus);
		XMapWindow (host, socket);
		XMapWindow (host, topLevel);
		XSync (host, False);

		frame = new CFrame (CRect (0, 0, 200, 180), nullptr);
		ASSERT_TRUE (frame->open (reinterpret_cast<void*> (static_cast<uintptr_t> (socket)), kDefaultNative));
		field = new CTextEdit (CRect (10, 10, 110, 30), &listener, 1, "500.00");
		frame->addView (field);
		menu = new COptionMenu (CRect (10, 60, 110, 80), &listener, 2);
		for (const char* title : {"ONE", "TWO", "THREE"})
			menu->addEntry (title);
		menu->setCurrent (0);
		frame->addView (menu);
		auto* backend = dynamic_cast<X11PlatformFrame*> (frame->getPlatformFrame ());
		ASSERT_NE (backend, nullptr);
		frameWindow = backend->getWindow ();
		ASSERT_TRUE (loop.runUntil ([&] { return backend->getNumPaintPasses () > 0; }, 3000));
	}

	void TearDown () override
	{
		if (frame)
			frame->forget ();
		if (host)
		{
			if (topLevel)
				XDestroyWindow (host, topLevel);
			XCloseDisplay (host);
		}
		scopedRunLoop.reset ();
		adapter.reset ();
	}

	Window inputFocus ()
	{
		Window focus = 0;
		int revert = 0;
		XGetInputFocus (host, &focus, &revert);
		return focus;
	}
	void focusOn (Window window)
	{
		XSetInputFocus (host, window, RevertToParent, CurrentTime);
		XSync (host, False);
	}
	// A click at a frame pixel (the top-level window is at the root's origin).
	void click (int x, int y) { TarvikTest::fakeClick (host, x, kSocketY + y); }
	void key (KeySym sym) { TarvikTest::fakeKey (host, sym); }
	bool waitFor (const std::function<bool ()>& done, int ms = 2000) { return loop.runUntil (done, ms); }
	// WM_TAKE_FOCUS messages the top-level window got since the last call.
	int takeFocusOffers ()
	{
		XSync (host, False);
		int offers = 0;
		XEvent event;
		while (XCheckTypedWindowEvent (host, topLevel, ClientMessage, &event))
			offers += static_cast<Atom> (event.xclient.data.l[0]) == takeFocusAtom ? 1 : 0;
		return offers;
	}

	bool fieldOpenWithFocus ()
	{
		return waitFor ([&] { return field->isOpen () && inputFocus () == frameWindow; });
	}
	bool closedWithFocusOn (Window window, const std::function<bool ()>& closed)
	{
		return waitFor ([&] { return closed () && inputFocus () == window; });
	}

	XvfbServer* server {nullptr};
	Display* host {nullptr};
	PollRunLoop loop;
	std::unique_ptr<X11HostRunLoop> adapter;
	std::unique_ptr<ScopedRunLoop> scopedRunLoop;
	Atom takeFocusAtom {0};
	Window topLevel {0};
	Window hostFocus {0};
	Window socket {0};
	Window frameWindow {0};
	CFrame* frame {nullptr};
	CTextEdit* field {nullptr};
	COptionMenu* menu {nullptr};
	ChangeCounter listener;
};

} // namespace

TEST_F (X11Focus, AFieldGivesTheFocusBackToTheWindowThatHeldItHoweverItCloses)
{
	struct Case
	{
		const char* name;
		std::function<void ()> close;
	};
	const Case cases[] = {
	    {"Return", [&] { key (XK_Return); }},
	    {"Enter", [&] { key (XK_KP_Enter); }},
	    {"Escape", [&] { key (XK_Escape); }},
	    {"a click elsewhere in the editor", [&] { click (150, 150); }},
	    {"closed by its owner", [&] { field->cancel (); }},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.name);
		focusOn (hostFocus);
		click (60, 20);
		ASSERT_TRUE (fieldOpenWithFocus ());
		c.close ();
		EXPECT_TRUE (closedWithFocusOn (hostFocus, [&] { return !field->isOpen (); }))
		    << "focus on 0x" << std::hex << inputFocus ();
		EXPECT_EQ (takeFocusOffers (), 0);
	}

	// Typed, then Return: the value is taken and the keys are the host's again.
	click (60, 20);
	ASSERT_TRUE (fieldOpenWithFocus ());
	key (XK_3);
	key (XK_Return);
	EXPECT_TRUE (closedWithFocusOn (hostFocus, [&] { return !field->isOpen (); }));
	EXPECT_EQ (field->getText (), "3");
	EXPECT_EQ (listener.changes, 1);

	// The window that held the focus is gone, or no longer viewable: the
	// focus goes to the top-level window that contains the editor, which is
	// offered the focus as a window manager does (its toolkit then puts it
	// on a window of its own).
	for (const bool destroyed : {true, false})
	{
		SCOPED_TRACE (destroyed ? "destroyed" : "unmapped");
		const Window previous = XCreateSimpleWindow (host, topLevel, 220, 0, 1, 1, 0, 0, 0);
		XMapWindow (host, previous);
		focusOn (previous);
		click (60, 20);
		ASSERT_TRUE (fieldOpenWithFocus ());
		if (destroyed)
			XDestroyWindow (host, previous);
		else
			XUnmapWindow (host, previous);
		XSync (host, False);
		key (XK_Escape);
		EXPECT_TRUE (closedWithFocusOn (topLevel, [&] { return !field->isOpen (); }))
		    << "focus on 0x" << std::hex << inputFocus ();
		EXPECT_EQ (takeFocusOffers (), 1);
		if (!destroyed)
			XDestroyWindow (host, previous);
		XSync (host, False);
	}

	// The editor closes while the field is open.
	focusOn (hostFocus);
	click (60, 20);
	ASSERT_TRUE (fieldOpenWithFocus ());
	frame->close ();
	XSync (host, False);
	EXPECT_EQ (inputFocus (), hostFocus);
	EXPECT_EQ (listener.changes, 1);
}

TEST_F (X11Focus, FromOneEditorsFieldToAnothersTheFocusStillGoesBackToTheHost)
{
	// A second editor in a second top-level window (another plug-in window).
	const Window topLevel2 = XCreateSimpleWindow (host, DefaultRootWindow (host), 300, 0, 200, 100, 0, 0, 0);
	const Window socket2 = XCreateSimpleWindow (host, topLevel2, 0, 0, 200, 100, 0, 0, 0);
	XMapWindow (host, socket2);
	XMapWindow (host, topLevel2);
	XSync (host, False);
	auto* frame2 = new CFrame (CRect (0, 0, 200, 100), nullptr);
	ASSERT_TRUE (frame2->open (reinterpret_cast<void*> (static_cast<uintptr_t> (socket2)), kDefaultNative));
	auto* field2 = new CTextEdit (CRect (10, 10, 110, 30), &listener, 3, "1.00");
	frame2->addView (field2);
	const Window frameWindow2 = dynamic_cast<X11PlatformFrame*> (frame2->getPlatformFrame ())->getWindow ();

	focusOn (hostFocus);
	click (60, 20);
	ASSERT_TRUE (fieldOpenWithFocus ());
	TarvikTest::fakeClick (host, 300 + 60, 20);
	ASSERT_TRUE (waitFor ([&] { return !field->isOpen () && field2->isOpen () && inputFocus () == frameWindow2; }));
	key (XK_Escape);
	EXPECT_TRUE (closedWithFocusOn (hostFocus, [&] { return !field2->isOpen (); }))
	    << "focus on 0x" << std::hex << inputFocus ();

	frame2->forget ();
	XDestroyWindow (host, topLevel2);
	XSync (host, False);
}

TEST_F (X11Focus, TheListTakesTheKeysAndClosesWithNoChangeOnEscapeOrWhenTheFocusLeaves)
{
	const Window otherTopLevel = XCreateSimpleWindow (host, DefaultRootWindow (host), 300, 0, 50, 50, 0, 0, 0);
	XMapWindow (host, otherTopLevel);
	struct Case
	{
		const char* name;
		std::function<void ()> leave;
		Window focusAfter;
	};
	// A move of the focus into the host's own window right after the click
	// counts as the click's own (see the tests below); later it is the
	// host's.
	const int settled = static_cast<int> (X11KeyboardFocus::kClickSettleTime.count ()) + 100;
	const Case cases[] = {
	    {"Escape", [&] { key (XK_Escape); }, hostFocus},
	    {"focus to another top-level window", [&] { focusOn (otherTopLevel); }, otherTopLevel},
	    {"focus to the host's own window",
	     [&] {
		     loop.runFor (settled);
		     focusOn (hostFocus);
	     },
	     hostFocus},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.name);
		focusOn (hostFocus);
		click (60, 70);
		ASSERT_TRUE (waitFor ([&] { return menu->isPopupOpen () && inputFocus () == frameWindow; }));
		key (XK_Down); // a key reaches the list: it moves the highlight, no more
		loop.runFor (30);
		c.leave ();
		EXPECT_TRUE (closedWithFocusOn (c.focusAfter, [&] { return !menu->isPopupOpen (); }))
		    << "focus on 0x" << std::hex << inputFocus ();
		EXPECT_EQ (frame->getModalView (), nullptr);
		EXPECT_EQ (menu->getCurrentIndex (), 0);
		EXPECT_EQ (listener.changes, 0);
	}

	// Choosing with the mouse stays as it was; the focus goes back too.
	focusOn (hostFocus);
	click (60, 70);
	ASSERT_TRUE (waitFor ([&] { return menu->isPopupOpen (); }));
	click (60, 80 + COptionMenu::kPopupRowHeight * 1.5); // "TWO"
	EXPECT_TRUE (closedWithFocusOn (hostFocus, [&] { return !menu->isPopupOpen (); }));
	EXPECT_EQ (menu->getCurrentIndex (), 1);
	EXPECT_EQ (listener.changes, 1);
	XDestroyWindow (host, otherTopLevel);
	XSync (host, False);
}

TEST_F (X11Focus, BackToBackClicksOpenTheFieldEveryTime)
{
	constexpr int kClicks = 100;
	int opened = 0;
	for (int i = 0; i < kClicks; ++i)
	{
		focusOn (hostFocus);
		click (60, 20);
		opened += fieldOpenWithFocus () ? 1 : 0;
		key (XK_Escape);
		ASSERT_TRUE (closedWithFocusOn (hostFocus, [&] { return !field->isOpen (); })) << "click " << i;
	}
	EXPECT_EQ (opened, kClicks);
}

TEST_F (X11Focus, ClicksOpenTheFieldEveryTimeWhenEachPressMovesTheFocusToTheTopLevelWindow)
{
	FocusOnPressClient client (server->getName (), topLevel, frameWindow);
	ASSERT_TRUE (client.isRunning ());
	constexpr int kClicks = 100;
	int opened = 0;
	for (int i = 1; i <= kClicks && i - 1 - opened < 3; ++i)
	{
		click (60, 20);
		// Counted once the other client has moved the focus for this click.
		opened += waitFor ([&] {
			return client.getPresses () >= i && field->isOpen () && inputFocus () == frameWindow;
		}, 1000) ? 1 : 0;
		key (XK_Escape);
		ASSERT_TRUE (closedWithFocusOn (topLevel, [&] { return !field->isOpen (); }))
		    << "click " << i << ": focus on 0x" << std::hex << inputFocus ();
	}
	ASSERT_EQ (opened, kClicks) << "the test stops after three lost clicks";

	// A click into the open field a while later, whose press the focus move
	// precedes, places the caret: the field neither commits nor reopens.
	click (60, 20);
	ASSERT_TRUE (waitFor ([&] { return client.getPresses () > kClicks && field->isOpen (); }));
	key (XK_7);
	ASSERT_TRUE (waitFor ([&] { return field->getEditText () == "7"; }));
	loop.runFor (static_cast<int> (X11KeyboardFocus::kClickSettleTime.count ()) + 100);
	click (100, 20);
	EXPECT_TRUE (waitFor ([&] {
		return client.getPresses () > kClicks + 1 && inputFocus () == frameWindow && field->isOpen () &&
		       !field->hasSelection ();
	}));
	EXPECT_EQ (field->getEditText (), "7");
	EXPECT_EQ (listener.changes, 0);
	key (XK_Escape);
	EXPECT_TRUE (closedWithFocusOn (topLevel, [&] { return !field->isOpen (); }));
}
