// Keyboard focus of an embedded frame with real input (XTEST) in a host-like
// window tree: a top-level window holding a 1 x 1 focus window of its own
// (as toolkits keep one) and the window the frame is embedded in. A text
// field and a list take the focus while they are open and give it back when
// they close; a click opens a field every time, also when a click-to-focus
// client moves the focus on every press and answers our taking it, while a
// focus move that is not the click's own closes the field. An open list
// holds the pointer. Needs Xvfb (skips without one, fails with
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
// like a click-to-focus window manager, with the host's answer to it: it
// focuses the top-level window before the press goes on to the window under
// the pointer; once the frame has taken the focus for the click, it moves
// the focus to the top-level window again. Every focus move carries the
// press's time, as the protocol asks.
class ClickToFocusClient
{
public:
	enum class Mode
	{
		answerOnce,  // one answer per press
		keepAnswering, // answers every time the frame takes the focus (for 1 s)
		// holds the pointer for the whole click (the press's own grab) and
		// sends the press on to the frame; answers once after the release
		forwardPress,
		// answers once, a click's settle time after the release (a busy host)
		answerLate,
	};

	ClickToFocusClient (const std::string& displayName, Window topLevel, Window frameWindow, Mode mode)
	: topLevel (topLevel), frameWindow (frameWindow), mode (mode)
	{
		display = XOpenDisplay (displayName.c_str ());
		if (!display)
			return;
		const bool forward = mode == Mode::forwardPress;
		XGrabButton (display, AnyButton, AnyModifier, topLevel, False, ButtonPressMask | ButtonReleaseMask,
		             forward ? GrabModeAsync : GrabModeSync, GrabModeAsync, 0, 0);
		XSync (display, False);
		thread = std::thread ([this] { run (); });
	}
	~ClickToFocusClient ()
	{
		stop = true;
		if (thread.joinable ())
			thread.join ();
		if (display)
			XCloseDisplay (display);
	}
	bool isRunning () const { return display != nullptr; }
	// Presses handled so far; each counts once its answers are done.
	int getPresses () const { return presses.load (); }
	int getAnswers () const { return answers.load (); }
	// Answers that the X server carried out (the others were older than the
	// frame's last request).
	int getAnswersTaken () const { return answersTaken.load (); }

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
					onPress (event.xbutton);
			}
			poll (&fd, 1, 10);
		}
	}

	Window inputFocus ()
	{
		Window focus = 0;
		int revert = 0;
		XGetInputFocus (display, &focus, &revert);
		return focus;
	}
	bool buttonsHeld ()
	{
		Window root = 0, child = 0;
		int rootX = 0, rootY = 0, x = 0, y = 0;
		unsigned int mask = 0;
		XQueryPointer (display, topLevel, &root, &child, &rootX, &rootY, &x, &y, &mask);
		return (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
	}

	void onPress (const XButtonEvent& press)
	{
		XSetInputFocus (display, topLevel, RevertToParent, press.time);
		if (mode == Mode::forwardPress)
		{
			XEvent forwarded {};
			forwarded.xbutton = press;
			forwarded.xbutton.window = frameWindow;
			forwarded.xbutton.subwindow = 0;
			forwarded.xbutton.y = press.y - kSocketY;
			XSendEvent (display, frameWindow, False, ButtonPressMask, &forwarded);
			XEvent release;
			while (!stop && !XCheckWindowEvent (display, topLevel, ButtonReleaseMask, &release))
				std::this_thread::sleep_for (std::chrono::milliseconds (1));
		}
		else
			XAllowEvents (display, ReplayPointer, press.time);
		XSync (display, False);
		if (mode == Mode::answerLate)
		{
			while (!stop && buttonsHeld ())
				std::this_thread::sleep_for (std::chrono::milliseconds (1));
			std::this_thread::sleep_for (X11KeyboardFocus::kClickSettleTime + std::chrono::milliseconds (100));
		}
		const auto deadline =
		    std::chrono::steady_clock::now () + std::chrono::milliseconds (mode == Mode::keepAnswering ? 1000 : 500);
		while (std::chrono::steady_clock::now () < deadline && !stop)
		{
			if (inputFocus () == frameWindow)
			{
				XSetInputFocus (display, topLevel, RevertToParent, press.time);
				++answers;
				answersTaken += inputFocus () == topLevel ? 1 : 0;
				if (mode != Mode::keepAnswering)
					break;
			}
			std::this_thread::sleep_for (std::chrono::microseconds (200));
		}
		++presses;
	}

public:
	static constexpr int kSocketY = 20; // the frame's window in the top-level one

private:
	Display* display {nullptr};
	Window topLevel;
	Window frameWindow;
	Mode mode;
	std::thread thread;
	std::atomic<bool> stop {false};
	std::atomic<int> presses {0};
	std::atomic<int> answers {0};
	std::atomic<int> answersTaken {0};
};

//------------------------------------------------------------------------
class X11Focus : public ::testing::Test
{
protected:
	static constexpr int kSocketY = ClickToFocusClient::kSocketY;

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

		buildEditor ();
	}

	// The editor: a field and a list in a frame in the socket window.
	void buildEditor ()
	{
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
	// A click at a frame pixel (the top-level window is at the root's origin),
	// its button held for holdMs while the loop runs.
	void click (int x, int y, int holdMs = 0)
	{
		if (holdMs == 0)
			return TarvikTest::fakeClick (host, x, kSocketY + y);
		press (x, y);
		loop.runFor (holdMs);
		TarvikTest::fakeButton (host, 1, false);
	}
	// The left button down at a frame pixel, held.
	void press (int x, int y)
	{
		TarvikTest::fakeMotion (host, x, kSocketY + y);
		TarvikTest::fakeButton (host, 1, true);
	}
	void key (KeySym sym) { TarvikTest::fakeKey (host, sym); }
	bool waitFor (const std::function<bool ()>& done, int ms = 2000) { return loop.runUntil (done, ms); }
	// WM_TAKE_FOCUS messages the top-level window got since the last call;
	// each must carry a server time (not CurrentTime).
	int takeFocusOffers ()
	{
		XSync (host, False);
		int offers = 0;
		XEvent event;
		while (XCheckTypedWindowEvent (host, topLevel, ClientMessage, &event))
		{
			if (static_cast<Atom> (event.xclient.data.l[0]) != takeFocusAtom)
				continue;
			++offers;
			EXPECT_NE (event.xclient.data.l[1], static_cast<long> (CurrentTime));
		}
		return offers;
	}
	// Another client could grab the pointer now (and lets it go again).
	bool pointerIsFree ()
	{
		const int status = XGrabPointer (host, DefaultRootWindow (host), False, ButtonPressMask, GrabModeAsync,
		                                 GrabModeAsync, 0, 0, CurrentTime);
		XUngrabPointer (host, CurrentTime);
		XSync (host, False);
		return status == GrabSuccess;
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

TEST_F (X11Focus, FromOneEditorsFieldToAnothersTheFocusGoesBackWithinTheSecondEditorsTopLevelWindow)
{
	// A second editor beside the first in the same top-level window, or in a
	// top-level window of its own (another plug-in window, no window manager
	// to move the focus): a field opened there while the first editor's field
	// has the focus gives it back to where the first one got it from only
	// within the same top-level window; else to its own top-level window.
	const Window topLevel2 = XCreateSimpleWindow (host, DefaultRootWindow (host), 300, 0, 200, 100, 0, 0, 0);
	XMapWindow (host, topLevel2);
	XSync (host, False);
	struct Case
	{
		const char* name;
		Window parent;
		int x, y; // the socket in its parent
		int parentX, parentY; // the parent in the root window
		Window focusAfter;
	};
	const Case cases[] = {
	    {"same top-level window", topLevel, 0, 200, 0, 0, hostFocus},
	    {"another top-level window", topLevel2, 0, 0, 300, 0, topLevel2},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.name);
		const Window socket2 = XCreateSimpleWindow (host, c.parent, c.x, c.y, 200, 20, 0, 0, 0);
		XMapWindow (host, socket2);
		XSync (host, False);
		auto* frame2 = new CFrame (CRect (0, 0, 200, 20), nullptr);
		ASSERT_TRUE (frame2->open (reinterpret_cast<void*> (static_cast<uintptr_t> (socket2)), kDefaultNative));
		auto* field2 = new CTextEdit (CRect (10, 0, 110, 20), &listener, 3, "1.00");
		frame2->addView (field2);
		auto* backend2 = dynamic_cast<X11PlatformFrame*> (frame2->getPlatformFrame ());
		const Window frameWindow2 = backend2->getWindow ();
		ASSERT_TRUE (waitFor ([&] { return backend2->getNumPaintPasses () > 0; }));

		focusOn (hostFocus);
		click (60, 20);
		ASSERT_TRUE (fieldOpenWithFocus ());
		TarvikTest::fakeClick (host, c.parentX + c.x + 60, c.parentY + c.y + 10);
		ASSERT_TRUE (waitFor ([&] { return !field->isOpen () && field2->isOpen () && inputFocus () == frameWindow2; }));
		key (XK_Escape);
		EXPECT_TRUE (closedWithFocusOn (c.focusAfter, [&] { return !field2->isOpen (); }))
		    << "focus on 0x" << std::hex << inputFocus ();

		frame2->forget ();
		XDestroyWindow (host, socket2);
		XSync (host, False);
	}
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
	// A focus move made after the click that opened the list wins, also
	// right after the click: it is newer than the click.
	const Case cases[] = {
	    {"Escape", [&] { key (XK_Escape); }, hostFocus},
	    {"focus to another top-level window", [&] { focusOn (otherTopLevel); }, otherTopLevel},
	    {"focus to the host's own window", [&] { focusOn (hostFocus); }, hostFocus},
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

TEST_F (X11Focus, ClicksOpenTheFieldEveryTimeWhateverTheWindowManagerAndTheHostDoOnThePress)
{
	// With a click-to-focus client each press moves the focus to the
	// top-level window before the press reaches us, and the client answers
	// our taking the focus once more, with the press's time: during the press
	// (a held click), after its release (a tap, whose press and release may
	// share a server millisecond, so that the answer ties with our request),
	// or late, when the click is long over (that answer is older than our
	// request at the release: it never wins).
	using Mode = ClickToFocusClient::Mode;
	struct Case
	{
		const char* name;
		bool withClient;
		Mode mode;
		int holdMs; // 0: press and release back to back
		int clicks;
	};
	const int held = 2 * static_cast<int> (X11KeyboardFocus::kPressWaitMs);
	const Case cases[] = {
	    {"no other client, taps", false, Mode::answerOnce, 0, 30},
	    {"click-to-focus client, taps", true, Mode::answerOnce, 0, 30},
	    {"click-to-focus client, held clicks", true, Mode::answerOnce, held, 3},
	    {"click-to-focus client answering late", true, Mode::answerLate, 50, 2},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.name);
		std::unique_ptr<ClickToFocusClient> client;
		if (c.withClient)
		{
			client = std::make_unique<ClickToFocusClient> (server->getName (), topLevel, frameWindow, c.mode);
			ASSERT_TRUE (client->isRunning ());
		}
		// Where the field gives the focus back to: where the click put it.
		const Window back = c.withClient ? topLevel : hostFocus;
		int opened = 0;
		for (int i = 1; i <= c.clicks && i - 1 - opened < 3; ++i)
		{
			focusOn (hostFocus);
			click (60, 20, c.holdMs);
			// Counted once the other client has answered for this click.
			opened += waitFor ([&] {
				return (!client || client->getPresses () >= i) && field->isOpen () && inputFocus () == frameWindow;
			}, 2000) ? 1 : 0;
			key (XK_Escape);
			ASSERT_TRUE (closedWithFocusOn (back, [&] { return !field->isOpen (); }))
			    << "click " << i << ": focus on 0x" << std::hex << inputFocus ();
		}
		EXPECT_EQ (opened, c.clicks) << "the case stops after three lost clicks";
		if (c.mode == Mode::answerLate)
		{
			EXPECT_EQ (client->getAnswersTaken (), 0);
		}
	}

	// A click into the open field a while after it opened, whose press the
	// focus move precedes, places the caret: the field neither commits nor
	// reopens (the loss waits for our press).
	ClickToFocusClient client (server->getName (), topLevel, frameWindow, ClickToFocusClient::Mode::answerOnce);
	ASSERT_TRUE (client.isRunning ());
	click (60, 20);
	ASSERT_TRUE (waitFor ([&] { return client.getPresses () == 1 && field->isOpen (); }));
	key (XK_7);
	ASSERT_TRUE (waitFor ([&] { return field->getEditText () == "7"; }));
	loop.runFor (static_cast<int> (X11KeyboardFocus::kClickSettleTime.count ()) + 100);
	click (100, 20);
	EXPECT_TRUE (waitFor ([&] {
		return client.getPresses () == 2 && inputFocus () == frameWindow && field->isOpen () && !field->hasSelection ();
	}));
	EXPECT_EQ (field->getEditText (), "7");
	EXPECT_EQ (listener.changes, 0);
	key (XK_Escape);
	EXPECT_TRUE (closedWithFocusOn (topLevel, [&] { return !field->isOpen (); }));
}

TEST_F (X11Focus, AHostThatKeepsTakingTheFocusDuringAClickWinsAfterAFewRetakes)
{
	ClickToFocusClient client (server->getName (), topLevel, frameWindow, ClickToFocusClient::Mode::keepAnswering);
	ASSERT_TRUE (client.isRunning ());
	focusOn (hostFocus);
	// The press opens the field; while it is held, every answer ties with
	// our request, so only the number of retakes ends the contest.
	press (60, 20);
	const bool hostWon = waitFor ([&] { return client.getAnswers () > 0 && !field->isOpen (); }, 1000);
	TarvikTest::fakeButton (host, 1, false);
	EXPECT_TRUE (hostWon) << client.getAnswers () << " answers";
	EXPECT_LE (client.getAnswers (), X11KeyboardFocus::kMaxRetakesPerClick + 1);
	EXPECT_TRUE (waitFor ([&] { return client.getPresses () == 1; }));
	EXPECT_EQ (inputFocus (), topLevel);
	EXPECT_EQ (listener.changes, 0);
}

TEST_F (X11Focus, AClickInTheHostsPartOfTheTopLevelWindowCommitsTheFieldAtOnce)
{
	// The click-to-focus client moves the focus to the top-level window on
	// that press, with its time. Within a click's settle time our request
	// with the older time of our own click loses to it; later the pointer
	// outside our window tells that no press of ours is coming.
	ClickToFocusClient client (server->getName (), topLevel, frameWindow, ClickToFocusClient::Mode::answerOnce);
	ASSERT_TRUE (client.isRunning ());
	const int settled = static_cast<int> (X11KeyboardFocus::kClickSettleTime.count ()) + 100;
	int presses = 0;
	for (const int waitMs : {5, settled})
	{
		SCOPED_TRACE (waitMs);
		click (60, 20);
		++presses;
		ASSERT_TRUE (fieldOpenWithFocus ());
		key (XK_7);
		ASSERT_TRUE (waitFor ([&] { return client.getPresses () == presses && field->getEditText () == "7"; }));
		loop.runFor (waitMs); // a later server millisecond than our key
		const auto timers = loop.getNumTimers ();
		TarvikTest::fakeClick (host, 220, 100);
		++presses;
		EXPECT_TRUE (waitFor ([&] { return !field->isOpen () || loop.getNumTimers () > timers; }));
		EXPECT_FALSE (field->isOpen ());
		EXPECT_EQ (loop.getNumTimers (), timers) << "waits for a press of ours";
		EXPECT_EQ (field->getText (), "7");
		EXPECT_EQ (inputFocus (), topLevel);
		ASSERT_TRUE (waitFor ([&] { return client.getPresses () == presses; }));
		field->setText ("500.00");
	}
	EXPECT_EQ (listener.changes, 2);
}

TEST_F (X11Focus, APressWhoseReleaseGoesElsewhereEndsTheClickWhenTheButtonIsUp)
{
	// A client that holds the pointer for the whole click sends the press on
	// to the frame; the release goes to that client only. Its focus move
	// after the click, with the press's time, ties with ours: no click of
	// ours is going on (X reports the button up), so the field loses the
	// focus, as to any later move.
	ClickToFocusClient client (server->getName (), topLevel, frameWindow, ClickToFocusClient::Mode::forwardPress);
	ASSERT_TRUE (client.isRunning ());
	focusOn (hostFocus);
	press (60, 20);
	ASSERT_TRUE (fieldOpenWithFocus ());
	TarvikTest::fakeButton (host, 1, false);
	EXPECT_TRUE (closedWithFocusOn (topLevel, [&] { return client.getAnswers () == 1 && !field->isOpen (); }))
	    << "focus on 0x" << std::hex << inputFocus ();
}

TEST_F (X11Focus, TheOpenListHoldsThePointerSoThatAClickElsewhereOnlyClosesItAndLetsGoHoweverItCloses)
{
	// A window of the host beside the editor that takes presses.
	const Window sibling = XCreateSimpleWindow (host, topLevel, 205, 100, 30, 30, 0, 0, 0);
	XSelectInput (host, sibling, ButtonPressMask | ButtonReleaseMask);
	XMapWindow (host, sibling);
	const Window otherTopLevel = XCreateSimpleWindow (host, DefaultRootWindow (host), 300, 0, 50, 50, 0, 0, 0);
	XMapWindow (host, otherTopLevel);
	XSync (host, False);
	auto siblingButtonEvents = [&] {
		XSync (host, False);
		int events = 0;
		XEvent event;
		while (XCheckWindowEvent (host, sibling, ButtonPressMask | ButtonReleaseMask, &event))
			++events;
		return events;
	};
	struct Case
	{
		const char* name;
		std::function<void ()> close;
		int changes;
		bool editorGone; // the case closes or releases the menu or the whole editor
	};
	const Case cases[] = {
	    {"a click on a window of the host", [&] { TarvikTest::fakeClick (host, 220, 115); }, 0, false},
	    {"a held click on a window of the host",
	     [&] {
		     TarvikTest::fakeMotion (host, 220, 115);
		     TarvikTest::fakeButton (host, 1, true);
		     EXPECT_TRUE (waitFor ([&] { return !menu->isPopupOpen (); }));
		     // The release of the click that closed the list is ours too.
		     EXPECT_FALSE (pointerIsFree ());
		     TarvikTest::fakeButton (host, 1, false);
	     },
	     0, false},
	    {"a choice with the mouse", [&] { click (60, 80 + COptionMenu::kPopupRowHeight * 1.5); }, 1, false},
	    {"Return",
	     [&] {
		     key (XK_Down);
		     key (XK_Return);
	     },
	     1, false},
	    {"Escape", [&] { key (XK_Escape); }, 0, false},
	    {"the focus to another top-level window", [&] { focusOn (otherTopLevel); }, 0, false},
	    {"the menu removed from the editor", [&] { frame->removeView (menu); }, 0, true},
	    {"the editor closing", [&] { frame->close (); }, 0, true},
	    {"the editor released", [&] {
		     frame->forget ();
		     frame = nullptr;
	     },
	     0, true},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.name);
		focusOn (hostFocus);
		menu->setCurrent (0);
		listener.changes = 0;
		click (60, 70);
		ASSERT_TRUE (waitFor ([&] { return menu->isPopupOpen () && inputFocus () == frameWindow; }));
		EXPECT_FALSE (pointerIsFree ());
		loop.runFor (5); // a server millisecond after the click's
		c.close ();
		if (!c.editorGone)
		{
			EXPECT_TRUE (waitFor ([&] { return !menu->isPopupOpen (); }));
		}
		EXPECT_TRUE (waitFor ([&] { return pointerIsFree (); }));
		EXPECT_EQ (siblingButtonEvents (), 0);
		EXPECT_EQ (listener.changes, c.changes);
		if (c.editorGone)
		{
			if (frame)
				frame->forget ();
			buildEditor ();
		}
	}

	// Someone else holds the pointer when the list opens: it opens all the
	// same and works within the editor.
	ASSERT_EQ (XGrabPointer (host, DefaultRootWindow (host), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0,
	                         0, CurrentTime),
	           GrabSuccess);
	XSync (host, False);
	TarvikTest::sendButton (host, frameWindow, ButtonPress, 1, 0, 60, 70);
	TarvikTest::sendButton (host, frameWindow, ButtonRelease, 1, Button1Mask, 60, 70);
	ASSERT_TRUE (waitFor ([&] { return menu->isPopupOpen (); }));
	XUngrabPointer (host, CurrentTime);
	EXPECT_TRUE (pointerIsFree ());
	listener.changes = 0;
	click (60, 80 + COptionMenu::kPopupRowHeight * 2.5); // "THREE"
	EXPECT_TRUE (waitFor ([&] { return !menu->isPopupOpen (); }));
	EXPECT_EQ (menu->getCurrentIndex (), 2);
	EXPECT_EQ (listener.changes, 1);

	XDestroyWindow (host, otherTopLevel);
	XSync (host, False);
}
