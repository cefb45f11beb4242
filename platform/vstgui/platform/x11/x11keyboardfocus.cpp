#include "vstgui/platform/x11/x11keyboardfocus.h"

#include "vstgui/platform/x11/x11display.h"
#include "vstgui/platform/x11/x11frame.h"

#include <X11/Xlib.h>

namespace VSTGUI {
namespace {

// Ancestors deeper than this are not followed (a window tree is never so
// deep; a broken answer must not loop).
constexpr int kMaxDepth = 64;

constexpr unsigned int kHeldButtonsMask = Button1Mask | Button2Mask | Button3Mask;

// The parent of window, 0 at the root or when the window is gone.
Window parentOf (Display* d, Window window)
{
	Window root = 0;
	Window parent = 0;
	Window* children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree (d, window, &root, &parent, &children, &count))
		return 0;
	if (children)
		XFree (children);
	return parent == root ? 0 : parent;
}

bool isWindowId (unsigned long window)
{
	return window != None && window != PointerRoot;
}

} // namespace

X11KeyboardFocus::X11KeyboardFocus (X11Display& d, X11PlatformFrame& f)
: display (d), frame (f), runLoop (getCurrentRunLoop ()), pressWait (*this)
{
	char* names[] = {const_cast<char*> ("WM_PROTOCOLS"), const_cast<char*> ("WM_TAKE_FOCUS"),
	                 const_cast<char*> ("WM_STATE")};
	Atom atoms[3] = {0, 0, 0};
	XInternAtoms (display.get (), names, 3, False, atoms);
	protocolsAtom = atoms[0];
	takeFocusAtom = atoms[1];
	wmStateAtom = atoms[2];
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
	XSetInputFocus (display.get (), target, RevertToParent, frame.getEventTime ());
	XFlush (display.get ());
}

unsigned long X11KeyboardFocus::returnWindowFor (unsigned long focus) const
{
	if (!isWindowId (focus) || focus == frame.getWindow ())
		return 0;
	// Another of our frames had it for a field of its own, which closes now:
	// the focus goes back to where that one got it from, when it lies in our
	// top-level window too (else to ours).
	if (auto* other = display.findFrame (focus))
	{
		const auto& otherFocus = other->getKeyboardFocus ();
		return otherFocus.getTopLevelWindow () == topLevel ? otherFocus.getReturnWindow () : 0;
	}
	return focus;
}

void X11KeyboardFocus::take ()
{
	const unsigned long focus = inputFocus ();
	if (!wanted)
	{
		wanted = true;
		topLevel = findTopLevelWindow ();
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
	if (inputFocus () == frame.getWindow ())
	{
		const unsigned long target = isViewable (returnWindow) ? returnWindow : topLevel;
		if (target != 0)
		{
			setInputFocus (target);
			offerFocus (target);
		}
	}
	dropFocusState ();
	display.checkQueue ();
}

void X11KeyboardFocus::dropFocusState ()
{
	wanted = false;
	returnWindow = 0;
	topLevel = 0;
}

void X11KeyboardFocus::offerFocus (unsigned long target)
{
	// A top-level window that takes part in the focus protocol (a toolkit's
	// window) gets WM_TAKE_FOCUS, as from a window manager: its toolkit then
	// puts the focus where it handles keys (often a window of its own inside).
	Display* d = display.get ();
	X11Display::ErrorTrap trap (display);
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
	event.xclient.data.l[1] = static_cast<long> (frame.getEventTime ());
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

unsigned long X11KeyboardFocus::findTopLevelWindow () const
{
	Display* d = display.get ();
	X11Display::ErrorTrap trap (display);
	Window outermost = 0;
	Window managed = 0;
	Window window = frame.getParentWindow ();
	for (int depth = 0; window != 0 && depth < kMaxDepth; ++depth)
	{
		Atom type = 0;
		int format = 0;
		unsigned long count = 0, after = 0;
		unsigned char* data = nullptr;
		if (XGetWindowProperty (d, window, wmStateAtom, 0, 0, False, AnyPropertyType, &type, &format, &count,
		                        &after, &data) == Success &&
		    type != None)
			managed = window;
		if (data)
			XFree (data);
		outermost = window;
		window = parentOf (d, window);
	}
	if (trap.failed ())
		return 0;
	return managed != 0 ? managed : outermost;
}

bool X11KeyboardFocus::retake (unsigned long focus)
{
	// Without the time of an event of ours (sent events carry none) the
	// request could not lose to a newer one: no retake then.
	if (frame.getEventTime () == CurrentTime)
		return false;
	setInputFocus (frame.getWindow ());
	if (inputFocus () != frame.getWindow ())
		return false; // a newer request holds it
	// The host's window that the click focused is where the focus goes back
	// to later.
	if (const unsigned long back = returnWindowFor (focus))
		returnWindow = back;
	return true;
}

void X11KeyboardFocus::buttonPressed ()
{
	pressSeen = true;
	releaseTime = {}; // a new click: the last one's settle time is over
	retakes = 0;
	if (waitingForPress)
	{
		// The loss of focus just before was this press's doing.
		stopWaitingForPress ();
		const unsigned long focus = inputFocus ();
		if (wanted && focus != frame.getWindow ())
			retake (focus);
	}
}

void X11KeyboardFocus::buttonReleased ()
{
	if (!pressSeen)
		return;
	pressSeen = false;
	releaseTime = std::chrono::steady_clock::now ();
	// Taken again at the release's later time, also when it is ours: an
	// answer to the press that comes with the press's time, however late,
	// loses to it.
	if (wanted)
		retake (inputFocus ());
}

bool X11KeyboardFocus::focusLost ()
{
	if (!wanted)
		return true;
	const unsigned long focus = inputFocus ();
	if (focus == frame.getWindow ())
		return false; // out of date: ours again already
	Window root = 0, child = 0;
	int rootX = 0, rootY = 0, x = -1, y = -1;
	unsigned int buttons = 0;
	if (!XQueryPointer (display.get (), frame.getWindow (), &root, &child, &rootX, &rootY, &x, &y, &buttons))
		x = y = -1; // on another screen
	const bool pressHeld = pressSeen && (buttons & kHeldButtonsMask) != 0;
	const bool settling = std::chrono::steady_clock::now () - releaseTime < kClickSettleTime;
	const bool pointerInside = x >= 0 && y >= 0 && x < frame.getWidth () && y < frame.getHeight ();
	if ((pressHeld || settling) && retakes < kMaxRetakesPerClick)
	{
		++retakes;
		if (retake (focus))
			return false;
	}
	if (!pressHeld && pointerInside)
	{
		// A window manager focuses the host's window before it lets the press
		// through to us: wait a moment for that press.
		if (!waitingForPress)
			waitingForPress = runLoop && runLoop->registerTimer (kPressWaitMs, &pressWait);
		if (waitingForPress)
			return false;
	}
	stopWaitingForPress ();
	dropFocusState ();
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
	dropFocusState ();
	// Last: the frame may close, and this object go with it.
	frame.reportFocusLost ();
}

} // VSTGUI
