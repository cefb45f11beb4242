#include "vstgui/platform/x11/x11display.h"

#include "vstgui/platform/x11/x11frame.h"
#include "vstgui/shareddescriptors.h"

#include <X11/XKBlib.h>
#include <cairo.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace VSTGUI {
namespace {

X11Display* sharedDisplay = nullptr;

// Error handling is process-wide in Xlib, and other code in the process (the
// host, another plug-in's editor) sets handlers of its own: around ours (it
// saves the handler, sets its own and puts the saved one back) or over ours
// for longer. Ours records the errors of the shared connection (Xlib's
// default would end the host process) and passes every other error on to
// the handlers installed before it, newest first: a handler that took ours
// for its own previous and calls it gets the one before it in turn, so a
// chain through ours ends at the handler Xlib had first and never loops.
// Ours is never its own previous. Closing puts the previous handler back
// only while ours is on top (and no longer counts it as below ours, unless it
// is the first); otherwise ours stays in the chain of the one on top and
// goes on passing errors down.
constexpr int kMaxPreviousHandlers = 8;
XErrorHandler previousHandlers[kMaxPreviousHandlers] = {}; // oldest first
int numPreviousHandlers = 0;
thread_local int forwardingDepth = 0; // errors come on their connection's thread
unsigned long lastErrorSerial = 0;
bool anyError = false;

int onXError (Display* display, XErrorEvent* event)
{
	if (sharedDisplay && display == sharedDisplay->get ())
	{
		anyError = true;
		lastErrorSerial = std::max (lastErrorSerial, event->serial);
		return 0;
	}
	// Called again for the same error by a handler it went to: the one
	// before that handler gets it; past the first, it ends here.
	if (forwardingDepth >= numPreviousHandlers)
		return 0;
	const XErrorHandler next = previousHandlers[numPreviousHandlers - 1 - forwardingDepth];
	++forwardingDepth;
	const int result = next (display, event);
	--forwardingDepth;
	return result;
}

void installErrorHandler ()
{
	const XErrorHandler replaced = XSetErrorHandler (onXError);
	if (replaced == onXError ||
	    (numPreviousHandlers > 0 && previousHandlers[numPreviousHandlers - 1] == replaced))
		return;
	if (numPreviousHandlers == kMaxPreviousHandlers)
		--numPreviousHandlers; // the newest makes way; the first stays
	previousHandlers[numPreviousHandlers++] = replaced;
}

void uninstallErrorHandler ()
{
	if (numPreviousHandlers == 0)
		return;
	const XErrorHandler top = XSetErrorHandler (previousHandlers[numPreviousHandlers - 1]);
	if (top != onXError)
		XSetErrorHandler (top);
	else if (numPreviousHandlers > 1)
		--numPreviousHandlers;
}

// The connection broke (the X server went away): Xlib calls this last,
// instead of ending the host process.
void onIOErrorExit (Display* /*display*/, void* connection)
{
	static_cast<X11Display*> (connection)->connectionLost ();
}

} // namespace

X11Display* X11Display::acquire ()
{
	if (!sharedDisplay)
	{
		Display* d = XOpenDisplay (nullptr);
		if (!d)
			return nullptr;
		sharedDisplay = new X11Display (d);
		if (sharedDisplay->wakeUpFd < 0)
		{
			delete sharedDisplay;
			sharedDisplay = nullptr;
			return nullptr;
		}
	}
	++sharedDisplay->references;
	return sharedDisplay;
}

X11Display* X11Display::current ()
{
	return sharedDisplay;
}

void X11Display::release ()
{
	if (--references > 0)
		return;
	// Still the shared connection while it closes: what its last clean-up
	// sends may fail (the host destroyed its window, and the pictures drawn
	// on ours with it, first), and those errors must stay trapped.
	const bool shared = sharedDisplay == this;
	delete this;
	if (shared)
		sharedDisplay = nullptr;
}

X11Display::X11Display (Display* d) : display (d)
{
	installErrorHandler ();
	XSetIOErrorExitHandler (display, onIOErrorExit, this);
	anyError = false;
	lastErrorSerial = 0;
	wakeUpFd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
	if (wakeUpFd >= 0)
		loopRegistrations =
		    std::make_unique<SharedDescriptors> (std::vector<int> {ConnectionNumber (display), wakeUpFd}, &dispatcher);
	xembedInfoAtom = XInternAtom (display, "_XEMBED_INFO", False);
	readModifierMasks ();
}

X11Display::~X11Display ()
{
	loopRegistrations.reset ();
	if (wakeUpFd >= 0)
		close (wakeUpFd);
	if (cairoDevice)
	{
		cairo_device_finish (cairoDevice);
		cairo_device_destroy (cairoDevice);
	}
	XCloseDisplay (display);
	uninstallErrorHandler ();
}

void X11Display::connectionLost ()
{
	// The descriptors would stay readable for ever: they leave the run loops.
	if (loopRegistrations)
		loopRegistrations->clear ();
	std::fprintf (stderr, "X11 editor: the connection to the X server is lost; the open editors stay blank\n");
}

int X11Display::getFileDescriptor () const
{
	return ConnectionNumber (display);
}

void X11Display::readModifierMasks ()
{
	X11::ModifierMasks masks {0, 0};
	if (XModifierKeymap* map = XGetModifierMapping (display))
	{
		for (int mod = Mod1MapIndex; mod <= Mod5MapIndex; ++mod)
		{
			for (int k = 0; k < map->max_keypermod; ++k)
			{
				const KeyCode code = map->modifiermap[mod * map->max_keypermod + k];
				if (code == 0)
					continue;
				const KeySym sym = XkbKeycodeToKeysym (display, code, 0, 0);
				if (sym == XK_Alt_L || sym == XK_Alt_R)
					masks.alt |= 1u << mod;
				else if (sym == XK_Super_L || sym == XK_Super_R)
					masks.super |= 1u << mod;
			}
		}
		XFreeModifiermap (map);
	}
	// Keyboard maps without those keys keep the usual assignment.
	const X11::ModifierMasks usual;
	modifierMasks.alt = masks.alt ? masks.alt : usual.alt;
	modifierMasks.super = masks.super ? masks.super : usual.super;
}

void X11Display::setCairoDevice (cairo_device_t* device)
{
	if (cairoDevice || !device)
		return;
	cairoDevice = cairo_device_reference (device);
}

bool X11Display::addFrame (X11PlatformFrame* frame, IRunLoop* loop)
{
	if (std::find (frames.begin (), frames.end (), frame) != frames.end ())
		return false;
	if (!loopRegistrations || !loopRegistrations->add (frame, loop))
		return false;
	frames.push_back (frame);
	return true;
}

void X11Display::removeFrame (X11PlatformFrame* frame)
{
	frames.erase (std::remove (frames.begin (), frames.end (), frame), frames.end ());
	if (!loopRegistrations || !loopRegistrations->remove (frame) || !loopRegistrations->isStranded ())
		return;
	std::fprintf (stderr,
	              "X11 editor: the run loops of the open editors refuse the X connection; %zu editor(s) get no "
	              "events until another editor opens\n",
	              loopRegistrations->getNumUsers ());
}

bool X11Display::receivesEvents () const
{
	return loopRegistrations && loopRegistrations->getRegisteredLoop ();
}

IRunLoop* X11Display::getRegisteredLoop () const
{
	return loopRegistrations ? loopRegistrations->getRegisteredLoop () : nullptr;
}

X11PlatformFrame* X11Display::findFrame (unsigned long window) const
{
	for (auto* frame : frames)
		if (frame->getWindow () == window)
			return frame;
	return nullptr;
}

void X11Display::dispatchEvents ()
{
	if (dispatching)
		return;
	dispatching = true;
	++references; // a frame closed by an event must not take the connection with it
	uint64_t count;
	while (read (wakeUpFd, &count, sizeof (count)) > 0)
	{
	}
	wakeUpPending = false;

	auto frameOf = [this] (Window w) -> X11PlatformFrame* {
		for (auto* f : frames)
			if (f->getWindow () == w)
				return f;
		return nullptr;
	};

	// Reading stops at what is queued now, so a steady stream of events
	// cannot keep the UI thread here.
	for (int pending = XPending (display); pending > 0; --pending)
	{
		XEvent event;
		XNextEvent (display, &event);
		if (event.type == MappingNotify)
		{
			XRefreshKeyboardMapping (&event.xmapping);
			readModifierMasks ();
			continue;
		}
		if (event.type == MotionNotify)
		{
			// Only the latest position of a run of moves matters.
			while (pending > 1 && XPending (display))
			{
				XEvent next;
				XPeekEvent (display, &next);
				if (next.type != MotionNotify || next.xmotion.window != event.xmotion.window ||
				    next.xmotion.state != event.xmotion.state)
					break;
				XNextEvent (display, &event);
				--pending;
			}
		}
		if (auto* frame = frameOf (event.xany.window))
			frame->handleEvent (event);
	}

	for (auto* frame : std::vector<X11PlatformFrame*> (frames))
		if (std::find (frames.begin (), frames.end (), frame) != frames.end ())
			frame->paint ();
	XFlush (display);

	dispatching = false;
	checkQueue ();
	release ();
}

void X11Display::requestDispatch ()
{
	if (wakeUpPending || wakeUpFd < 0)
		return;
	const uint64_t one = 1;
	if (write (wakeUpFd, &one, sizeof (one)) == sizeof (one))
		wakeUpPending = true;
}

void X11Display::checkQueue ()
{
	if (!dispatching && XEventsQueued (display, QueuedAlready) > 0)
		requestDispatch ();
}

//------------------------------------------------------------------------
X11Display::ErrorTrap::ErrorTrap (X11Display& d) : display (d), firstSerial (NextRequest (d.get ()))
{
}

X11Display::ErrorTrap::~ErrorTrap () = default;

bool X11Display::ErrorTrap::failed ()
{
	XSync (display.get (), False);
	return anyError && lastErrorSerial >= firstSerial;
}

} // VSTGUI
