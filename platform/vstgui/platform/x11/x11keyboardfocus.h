#pragma once

// The keyboard focus of one embedded frame window. The window holds the X
// input focus only while something in the frame takes keys (an open text
// field, an open list); afterwards the focus goes back to the window that
// held it before, when that window still exists and is viewable, or else to
// the top-level window that contains the frame.
//
// A click that opens a field often moves the focus itself: a click-to-focus
// window manager focuses the host's top-level window on the press, and the
// host may answer by focusing a window of its own, with the press's
// timestamp. When our own focus change falls into the same server
// millisecond as the press, that answer still wins, however late it comes.
// So a loss of focus that the click caused (it arrives between the press and
// a moment after the release, or just before a press of ours that is already
// on its way, while the pointer is in our window and the focus went to a
// window inside the same top-level window) does not count: the focus is
// taken again. The release takes it again as well when it is elsewhere.

#include "vstgui/base.h"

#include <chrono>

namespace VSTGUI {

class X11Display;
class X11PlatformFrame;

class X11KeyboardFocus
{
public:
	X11KeyboardFocus (X11Display& display, const X11PlatformFrame& frame);
	X11KeyboardFocus (const X11KeyboardFocus&) = delete;
	X11KeyboardFocus& operator= (const X11KeyboardFocus&) = delete;

	// Something in the frame takes keys: the focus to our window.
	void take ();
	// Nothing takes keys any more: the focus goes back (when it is ours).
	void release ();
	bool isWanted () const { return wanted; }
	// Where release sends the focus first (0: the top-level window).
	unsigned long getReturnWindow () const { return returnWindow; }

	// A button (not the wheel) went down or up in our window.
	void buttonPressed ();
	void buttonReleased ();
	// Our window lost the focus (not to a grab, nor inside it). True when the
	// frame must treat it as lost; false when it is out of date or the
	// click's own doing (the focus is taken again then).
	bool focusLost ();

	// The time after a click's release within which a loss of focus still
	// counts as the click's.
	static constexpr std::chrono::milliseconds kClickSettleTime {500};
	// At most so many takes again per click: a host that insists wins.
	static constexpr int32 kMaxRetakesPerClick {4};

private:
	unsigned long inputFocus () const;
	void setInputFocus (unsigned long target);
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
	// A press in our window waits in the queue (after a round trip).
	bool pressQueued () const;

	X11Display& display;
	const X11PlatformFrame& frame;
	bool wanted {false};
	unsigned long returnWindow {0};
	bool buttonHeld {false};
	std::chrono::steady_clock::time_point releaseTime {};
	int32 retakes {0};
};

} // VSTGUI
