#include "vstgui/platform/x11/x11keyboardfocus.h"

#include "vstgui/platform/x11/x11display.h"
#include "vstgui/platform/x11/x11frame.h"

#include <X11/Xlib.h>

#include <vector>

namespace VSTGUI {
namespace {

// Ancestors deeper than this are not followed (a window tree is never so
// deep; a broken answer must not loop).
constexpr int kMaxDepth = 64;

// The parent of window, 0 at the root or when the window is gone.
Window parentOf (Display* d, Window window, Window& root)
{
	Window parent = 0;
	Window* children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree (d, window, &root, &parent, &children, &count))
		return 0;
	if (children)
		XFree (children);
	return parent == root ? 0 : parent;
}

// window and its ancestors below the root, innermost first.
std::vector<Window> ancestry (Display* d, Window window)
{
	std::vector<Window> chain;
	Window root = 0;
	for (int depth = 0; window != 0 && depth < kMaxDepth; ++depth)
	{
		chain.push_back (window);
		window = parentOf (d, window, root);
	}
	return chain;
}

bool isWindowId (unsigned long window)
{
	return window != None && window != PointerRoot;
}

} // namespace

X11KeyboardFocus::X11KeyboardFocus (X11Display& d, X11PlatformFrame& f)
: display (d), frame (f), runLoop (getCurrentRunLoop ()), pressWait (*this)
{
}

X11KeyboardFocus::~X11KeyboardFocus ()
{
	stopWaitingForPress ();
}

unsigned long X11KeyboardFocus::inputFocus () const
{
	Window focus = 0;
	int revert = 0;
	XGetInputFocus (display.get (), &focus, &revert);
	return focus;
}

void X11KeyboardFocus::setInputFocus (unsigned long target)
{
	// Errors (a window that went away meanwhile) are the connection's quiet ones.
	XSetInputFocus (display.get (), target, RevertToParent, CurrentTime);
	XFlush (display.get ());
}

unsigned long X11KeyboardFocus::returnWindowFor (unsigned long focus) const
{
	if (!isWindowId (focus) || focus == frame.getWindow ())
		return 0;
	// Another of our frames had it for a field of its own, which closes now:
	// the focus goes back to where that one got it from.
	if (auto* other = display.findFrame (focus))
		return other->getKeyboardFocus ().getReturnWindow ();
	return focus;
}

void X11KeyboardFocus::take ()
{
	const unsigned long focus = inputFocus ();
	if (!wanted)
	{
		wanted = true;
		returnWindow = returnWindowFor (focus);
	}
	if (focus != frame.getWindow ())
		setInputFocus (frame.getWindow ());
	display.checkQueue ();
}

void X11KeyboardFocus::release ()
{
	stopWaitingForPress ();
	if (!wanted)
		return;
	wanted = false;
	if (inputFocus () == frame.getWindow ())
	{
		const unsigned long target = isViewable (returnWindow) ? returnWindow : topLevelWindow ();
		if (target != 0)
		{
			setInputFocus (target);
			offerFocus (target);
		}
	}
	returnWindow = 0;
	display.checkQueue ();
}

void X11KeyboardFocus::offerFocus (unsigned long target)
{
	// A top-level window that takes part in the focus protocol (a toolkit's
	// window) gets WM_TAKE_FOCUS, as from a window manager: its toolkit then
	// puts the focus where it handles keys (often a window of its own inside).
	Display* d = display.get ();
	X11Display::ErrorTrap trap (display);
	const Atom protocolsAtom = XInternAtom (d, "WM_PROTOCOLS", False);
	const Atom takeFocusAtom = XInternAtom (d, "WM_TAKE_FOCUS", False);
	Atom* protocols = nullptr;
	int count = 0;
	bool takesFocus = false;
	if (XGetWMProtocols (d, target, &protocols, &count))
	{
		for (int i = 0; i < count; ++i)
			takesFocus = takesFocus || protocols[i] == takeFocusAtom;
		XFree (protocols);
	}
	if (!takesFocus || trap.failed ())
		return;
	XEvent event {};
	event.xclient.type = ClientMessage;
	event.xclient.window = target;
	event.xclient.message_type = protocolsAtom;
	event.xclient.format = 32;
	event.xclient.data.l[0] = static_cast<long> (takeFocusAtom);
	event.xclient.data.l[1] = CurrentTime;
	XSendEvent (d, target, False, NoEventMask, &event);
	XFlush (d);
}

bool X11KeyboardFocus::isViewable (unsigned long target) const
{
	if (!isWindowId (target))
		return false;
	X11Display::ErrorTrap trap (display);
	XWindowAttributes attributes {};
	const Status ok = XGetWindowAttributes (display.get (), target, &attributes);
	return ok && !trap.failed () && attributes.map_state == IsViewable;
}

unsigned long X11KeyboardFocus::topLevelWindow () const
{
	Display* d = display.get ();
	X11Display::ErrorTrap trap (display);
	const auto chain = ancestry (d, frame.getParentWindow ());
	if (chain.empty ())
		return 0;
	const Atom wmState = XInternAtom (d, "WM_STATE", False);
	Window managed = 0;
	for (Window window : chain)
	{
		Atom type = 0;
		int format = 0;
		unsigned long count = 0, after = 0;
		unsigned char* data = nullptr;
		if (XGetWindowProperty (d, window, wmState, 0, 0, False, AnyPropertyType, &type, &format, &count, &after,
		                        &data) == Success &&
		    type != None)
			managed = window;
		if (data)
			XFree (data);
	}
	if (trap.failed ())
		return 0;
	return managed != 0 ? managed : chain.back ();
}

bool X11KeyboardFocus::sharesTopLevel (unsigned long other) const
{
	if (!isWindowId (other))
		return false;
	Display* d = display.get ();
	X11Display::ErrorTrap trap (display);
	const auto ours = ancestry (d, frame.getWindow ());
	const auto theirs = ancestry (d, other);
	if (trap.failed () || ours.empty () || theirs.empty ())
		return false;
	// Two windows under the same child of the root lie in one top-level window.
	return ours.back () == theirs.back ();
}

bool X11KeyboardFocus::pointerInside () const
{
	Window root = 0, child = 0;
	int rootX = 0, rootY = 0, x = 0, y = 0;
	unsigned int mask = 0;
	if (!XQueryPointer (display.get (), frame.getWindow (), &root, &child, &rootX, &rootY, &x, &y, &mask))
		return false;
	return x >= 0 && y >= 0 && x < frame.getWidth () && y < frame.getHeight ();
}

bool X11KeyboardFocus::inClick () const
{
	return buttonHeld || std::chrono::steady_clock::now () - releaseTime < kClickSettleTime;
}

void X11KeyboardFocus::retake ()
{
	// The host's window that the click focused is where the focus goes back
	// to later.
	if (const unsigned long back = returnWindowFor (inputFocus ()))
		returnWindow = back;
	setInputFocus (frame.getWindow ());
}

void X11KeyboardFocus::buttonPressed ()
{
	buttonHeld = true;
	retakes = 0;
	if (waitingForPress)
	{
		// The loss of focus just before was this press's doing.
		stopWaitingForPress ();
		if (wanted && inputFocus () != frame.getWindow ())
			retake ();
	}
}

void X11KeyboardFocus::buttonReleased ()
{
	if (!buttonHeld)
		return;
	buttonHeld = false;
	releaseTime = std::chrono::steady_clock::now ();
	// Taken again now, at a later server time than the press: an answer to
	// the press that still comes with the press's timestamp no longer wins.
	if (wanted && inputFocus () != frame.getWindow ())
		retake ();
}

bool X11KeyboardFocus::focusLost ()
{
	if (!wanted)
		return true;
	const unsigned long focus = inputFocus ();
	if (focus == frame.getWindow ())
		return false; // out of date: ours again already
	if (pointerInside () && sharesTopLevel (focus))
	{
		if (inClick ())
		{
			if (retakes < kMaxRetakesPerClick)
			{
				++retakes;
				retake ();
				return false;
			}
		}
		else
		{
			// A window manager focuses the host's window before it lets the
			// press through to us: wait a moment for that press.
			if (!waitingForPress)
				waitingForPress = runLoop && runLoop->registerTimer (kPressWaitMs, &pressWait);
			if (waitingForPress)
				return false;
		}
	}
	stopWaitingForPress ();
	wanted = false;
	returnWindow = 0;
	return true;
}

void X11KeyboardFocus::stopWaitingForPress ()
{
	if (!waitingForPress)
		return;
	waitingForPress = false;
	runLoop->unregisterTimer (&pressWait);
}

void X11KeyboardFocus::pressWaitOver ()
{
	stopWaitingForPress ();
	const bool lost = wanted && inputFocus () != frame.getWindow ();
	display.checkQueue (); // the round trip may have queued events
	if (!lost)
		return;
	wanted = false;
	returnWindow = 0;
	// Last: the frame may close, and this object go with it.
	frame.reportFocusLost ();
}

} // VSTGUI
