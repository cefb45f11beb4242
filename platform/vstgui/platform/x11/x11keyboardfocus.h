#pragma once

// The keyboard focus of one embedded frame window. The window holds the X
// input focus only while something in the frame takes keys (an open text
// field, an open list); afterwards the focus goes back to where it was.
//
// Every focus request, and the WM_TAKE_FOCUS offered to a top-level window,
// carries the server time of the frame's last press, release or key event,
// so the X server orders them against everyone else's: a later move by the
// host or the window manager wins, and an answer to our own press, which
// carries that press's time, loses to our request made at the release.
// Only ties (requests with the same time: the later one wins) need the
// rules below; "in a click" means a press of ours that X still reports held,
// or less than kClickSettleTime since its release.
//
//   event                  | state                             | action
//   -----------------------+-----------------------------------+------------------------------------------
//   take                   | not wanted yet                    | wanted; find the top-level window; return
//                          |                                   | window := the focus, or, when that is
//                          |                                   | another of our frames in the same
//                          |                                   | top-level window, that frame's return
//                          |                                   | window
//                          | always                            | focus to our window
//   release                | wanted, focus ours                | focus to the return window (when gone or
//                          |                                   | unmapped: the top-level window, offered
//                          |                                   | WM_TAKE_FOCUS when it takes part in it)
//   press of ours          | waiting for a press               | take again
//   release of ours        | wanted                            | take again, also when ours (the time of
//                          |                                   | the release beats answers to the press)
//   focus lost (FocusOut)  | not wanted                        | lost
//                          | focus ours again                  | nothing
//                          | in a click, retakes left          | take again (done, unless X keeps the
//                          |                                   | focus elsewhere: a newer request)
//                          | no press held, pointer in our     | wait kPressWaitMs for a press of ours,
//                          | window                            | which takes again; none comes: lost
//                          | otherwise                         | lost
//
// The rows of an event apply in order; one whose action does not settle it
// falls to the next. A take again needs the time of an event of ours (sent
// events carry none); one that X grants makes the window the focus went to
// the return window.

#include "vstgui/base.h"
#include "vstgui/runloop.h"

#include <chrono>

namespace VSTGUI {

class X11Display;
class X11PlatformFrame;

class X11KeyboardFocus
{
public:
	// Timers go to the run loop that is current now.
	X11KeyboardFocus (X11Display& display, X11PlatformFrame& frame);
	~X11KeyboardFocus ();
	X11KeyboardFocus (const X11KeyboardFocus&) = delete;
	X11KeyboardFocus& operator= (const X11KeyboardFocus&) = delete;

	// Something in the frame takes keys: the focus to our window.
	void take ();
	// Nothing takes keys any more: the focus goes back (when it is ours).
	void release ();
	// While something takes keys: where release sends the focus first (0: the
	// top-level window), and the top-level window that contains ours.
	unsigned long getReturnWindow () const { return returnWindow; }
	unsigned long getTopLevelWindow () const { return topLevel; }

	// A button (not the wheel) went down or up in our window.
	void buttonPressed ();
	void buttonReleased ();
	// Our window lost the focus (not to a grab, nor inside it). True when the
	// frame must treat it as lost now; false when it is out of date, taken
	// again, or waits for a press (when none comes, the frame hears of the
	// loss from X11PlatformFrame::reportFocusLost).
	bool focusLost ();

	// A tap's press and release can share one server millisecond, so an
	// answer to the press ties with our request at the release; a busy host
	// answers within half a second (a double click's time).
	static constexpr std::chrono::milliseconds kClickSettleTime {500};
	// A click-to-focus window manager focuses the top-level window before it
	// lets the press through to us: a round trip to it and back, far below
	// 150 ms on a loaded desktop, and a real loss shows no later than a
	// user could tell.
	static constexpr uint64_t kPressWaitMs {150};
	// A press is answered at most three times (window manager, the toolkit's
	// WM_TAKE_FOCUS answer, the host's own focus window), plus one to spare:
	// a host that moves the focus more often insists, and wins.
	static constexpr int32 kMaxRetakesPerClick {4};

private:
	unsigned long inputFocus () const;
	void setInputFocus (unsigned long target);
	// Sends WM_TAKE_FOCUS to a window that asks for it in WM_PROTOCOLS.
	void offerFocus (unsigned long target);
	// The window to give the focus back to later, for a window that has it now.
	unsigned long returnWindowFor (unsigned long focus) const;
	bool isViewable (unsigned long target) const;
	// The outermost ancestor of ours that a window manager manages (WM_STATE),
	// else the child of the root.
	unsigned long findTopLevelWindow () const;
	// Takes the focus again from focus, the window that has it; true when X
	// gave it to us.
	bool retake (unsigned long focus);
	void stopWaitingForPress ();
	void pressWaitOver ();
	void dropFocusState ();

	struct PressWait : IRunLoopTimerHandler
	{
		explicit PressWait (X11KeyboardFocus& f) : focus (f) {}
		void onTimer () override { focus.pressWaitOver (); }
		X11KeyboardFocus& focus;
	};

	X11Display& display;
	X11PlatformFrame& frame;
	IRunLoop* runLoop;
	PressWait pressWait;
	unsigned long protocolsAtom {0};
	unsigned long takeFocusAtom {0};
	unsigned long wmStateAtom {0};
	bool waitingForPress {false};
	bool wanted {false};
	unsigned long returnWindow {0};
	unsigned long topLevel {0};
	// A press of ours whose release we have not seen (it may never come when
	// someone else holds the pointer: X tells whether a button is still down).
	bool pressSeen {false};
	std::chrono::steady_clock::time_point releaseTime {};
	int32 retakes {0};
};

} // VSTGUI
