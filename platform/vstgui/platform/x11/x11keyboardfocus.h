#pragma once

// The keyboard focus of one embedded frame window. The window holds the X
// input focus only while something in the frame takes keys (an open text
// field, an open list); afterwards the focus goes back to the window that
// held it before, when that window still exists and is viewable, or else to
// the top-level window that contains the frame. A top-level window that
// takes part in the focus protocol is also sent WM_TAKE_FOCUS then, as a
// window manager does: its toolkit handles keys only once it has put the
// focus on a window of its own (and the window that held the focus before
// is often the top-level window itself, where the window manager put it on
// the press that opened the field).
//
// A click that opens a field often moves the focus itself: a click-to-focus
// window manager focuses the host's top-level window on the press (before it
// lets the press through to us), and the host may answer by focusing a
// window of its own, with the press's timestamp. When our own focus change
// falls into the same server millisecond as the press, that answer still
// wins, however late it comes. So a loss of focus that a click in our window
// caused does not count, and the focus is taken again: one that arrives
// between the press and a moment after the release, or one that a press
// follows within a moment, while the pointer is in our window and the focus
// went to a window inside the same top-level window. The release takes the
// focus again as well when it is elsewhere.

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
	// Where release sends the focus first (0: the top-level window).
	unsigned long getReturnWindow () const { return returnWindow; }

	// A button (not the wheel) went down or up in our window.
	void buttonPressed ();
	void buttonReleased ();
	// Our window lost the focus (not to a grab, nor inside it). True when the
	// frame must treat it as lost now; false when it is out of date, the
	// click's own doing (the focus is taken again then), or waits for a
	// press (when none comes, the frame hears of the loss from
	// X11PlatformFrame::reportFocusLost).
	bool focusLost ();

	// The time after a click's release within which a loss of focus still
	// counts as the click's.
	static constexpr std::chrono::milliseconds kClickSettleTime {500};
	// The time a loss of focus waits for a press of ours that caused it.
	static constexpr uint64_t kPressWaitMs {150};
	// At most so many takes again per click: a host that insists wins.
	static constexpr int32 kMaxRetakesPerClick {4};

private:
	unsigned long inputFocus () const;
	void setInputFocus (unsigned long target);
	// Sends WM_TAKE_FOCUS to a window that asks for it in WM_PROTOCOLS.
	void offerFocus (unsigned long target);
	// The window to give the focus back to later, for a window that has it now.
	unsigned long returnWindowFor (unsigned long focus) const;
	bool isViewable (unsigned long target) const;
	// The host's top-level window that contains ours: the outermost ancestor
	// a window manager manages (WM_STATE), else the child of the root.
	unsigned long topLevelWindow () const;
	// other lies in the top-level window that contains ours.
	bool sharesTopLevel (unsigned long other) const;
	bool pointerInside () const;
	bool inClick () const;
	void retake ();
	void stopWaitingForPress ();
	void pressWaitOver ();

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
	bool waitingForPress {false};
	bool wanted {false};
	unsigned long returnWindow {0};
	bool buttonHeld {false};
	std::chrono::steady_clock::time_point releaseTime {};
	int32 retakes {0};
};

} // VSTGUI
