/*
 * Drives windows in tests by two routes. The send functions build an XEvent with the default root
 * window, a window-relative pixel, a modifier/button state and same_screen set, and pass it to
 * sendToWindow, which stamps the target window and display on it, sends it and flushes. The fake
 * functions go through the XTEST extension, so the server routes their input by pointer position
 * and keyboard focus; hasXTest tells whether the server offers that extension at all. onlyChildOf
 * syncs first so that windows made by requests already issued are seen.
 */
#include "x11input.h"

#include <X11/extensions/XTest.h>

namespace TarvikTest {

void sendToWindow (Display* display, Window window, XEvent event, long mask)
{
	event.xany.window = window;
	event.xany.display = display;
	// With propagate False the event goes only to the target window, and only to clients that
	// selected one of the mask's events there.
	XSendEvent (display, window, False, mask, &event);
	// Without the flush the request can sit in Xlib's output buffer and never reach the server
	// before the test checks its effect.
	XFlush (display);
}

void sendButton (Display* display, Window window, int type, unsigned int number, unsigned int state, int x, int y)
{
	XEvent e {};
	e.xbutton.type = type;
	e.xbutton.root = DefaultRootWindow (display);
	e.xbutton.button = number;
	e.xbutton.state = state;
	e.xbutton.x = x;
	e.xbutton.y = y;
	e.xbutton.same_screen = True;
	// Any type other than ButtonPress is sent under ButtonReleaseMask.
	sendToWindow (display, window, e, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
}

void sendMotion (Display* display, Window window, unsigned int state, int x, int y)
{
	XEvent e {};
	e.xmotion.type = MotionNotify;
	e.xmotion.root = DefaultRootWindow (display);
	e.xmotion.state = state;
	e.xmotion.x = x;
	e.xmotion.y = y;
	e.xmotion.same_screen = True;
	sendToWindow (display, window, e, PointerMotionMask);
}

void sendKeyPress (Display* display, Window window, KeySym sym, unsigned int state)
{
	XEvent e {};
	e.xkey.type = KeyPress;
	e.xkey.root = DefaultRootWindow (display);
	// The keycode comes from the server's current keyboard map; a symbol with no key maps to 0.
	e.xkey.keycode = XKeysymToKeycode (display, sym);
	e.xkey.state = state;
	e.xkey.same_screen = True;
	sendToWindow (display, window, e, KeyPressMask);
}

bool hasXTest (Display* display)
{
	int eventBase = 0, errorBase = 0, major = 0, minor = 0;
	return XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor);
}

void fakeClick (Display* display, int rootX, int rootY, unsigned int button)
{
	// The pointer is moved first so that the press and release land where the click is meant to
	// be.
	XTestFakeMotionEvent (display, DefaultScreen (display), rootX, rootY, CurrentTime);
	XTestFakeButtonEvent (display, button, True, CurrentTime);
	XTestFakeButtonEvent (display, button, False, CurrentTime);
	XFlush (display);
}

void fakeMotion (Display* display, int rootX, int rootY)
{
	XTestFakeMotionEvent (display, DefaultScreen (display), rootX, rootY, CurrentTime);
	XFlush (display);
}

void fakeButton (Display* display, unsigned int button, bool down)
{
	XTestFakeButtonEvent (display, button, down ? True : False, CurrentTime);
	XFlush (display);
}

void fakeKey (Display* display, KeySym sym)
{
	const KeyCode code = XKeysymToKeycode (display, sym);
	XTestFakeKeyEvent (display, code, True, CurrentTime);
	XTestFakeKeyEvent (display, code, False, CurrentTime);
	XFlush (display);
}

Window onlyChildOf (Display* display, Window window)
{
	// XSync waits until the server has handled every queued request, such as a child being created
	// or reparented, before the tree is read.
	XSync (display, False);
	Window root = 0, parent = 0;
	Window* kids = nullptr;
	unsigned int count = 0;
	if (!XQueryTree (display, window, &root, &parent, &kids, &count))
		return 0;
	// Zero children and several children both give 0.
	const Window only = count == 1 ? kids[0] : 0;
	// With no children the list can be null, so it is freed only when present.
	if (kids)
		XFree (kids);
	return only;
}

} // namespace TarvikTest
