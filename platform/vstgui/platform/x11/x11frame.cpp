#include "vstgui/platform/x11/x11frame.h"

#include "vstgui/platform/backbuffer.h"
#include "vstgui/platform/cairo/cairographics.h"
#include "vstgui/platform/x11/x11display.h"
#include "vstgui/platform/x11/x11events.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <cstdint>

namespace VSTGUI {
namespace {

constexpr long kXEmbedVersion = 0;
constexpr long kXEmbedMapped = 1;

constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask |
                            LeaveWindowMask;

} // namespace

X11PlatformFrame* X11PlatformFrame::create (IPlatformFrameCallback* frame, const CRect& size, unsigned long parent)
{
	if (!frame || parent == 0 || !getCurrentRunLoop ())
		return nullptr;
	X11Display* display = X11Display::acquire ();
	if (!display)
		return nullptr;
	auto* result = new X11PlatformFrame (frame, display);
	if (!result->open (size, parent))
	{
		delete result;
		return nullptr;
	}
	return result;
}

X11PlatformFrame::X11PlatformFrame (IPlatformFrameCallback* f, X11Display* d)
: frame (f), display (d), keyboardFocus (*d, *this)
{
}

bool X11PlatformFrame::open (const CRect& size, unsigned long parent)
{
	Display* d = display->get ();
	width = BackBuffer::windowPixels (size.getWidth ());
	height = BackBuffer::windowPixels (size.getHeight ());

	X11Display::ErrorTrap trap (*display);
	XWindowAttributes parentAttributes {};
	if (!XGetWindowAttributes (d, parent, &parentAttributes) || trap.failed ())
		return false;

	XSetWindowAttributes attributes {};
	attributes.event_mask = kEventMask;
	attributes.background_pixmap = None; // the back buffer paints everything
	attributes.bit_gravity = NorthWestGravity;
	window = XCreateWindow (d, parent, 0, 0, static_cast<unsigned> (width), static_cast<unsigned> (height), 0,
	                        CopyFromParent, InputOutput, CopyFromParent,
	                        CWEventMask | CWBackPixmap | CWBitGravity, &attributes);
	const long info[2] = {kXEmbedVersion, kXEmbedMapped};
	const Atom infoAtom = display->getXEmbedInfoAtom ();
	XChangeProperty (d, window, infoAtom, infoAtom, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (info),
	                 2);
	XMapWindow (d, window);
	if (trap.failed ())
	{
		// the window may exist anyway (an error after its creation)
		XDestroyWindow (d, window);
		XSync (d, False);
		window = 0;
		return false;
	}
	parentWindow = parent;

	windowSurface = cairo_xlib_surface_create (d, window, parentAttributes.visual, width, height);
	display->setCairoDevice (cairo_surface_get_device (windowSurface));
	backBuffer = PlatformGraphics::createBitmap (width, height);
	dirty.setAll (width, height);

	// One registration of the connection, shared with the other frames; when
	// it is made here, a loop that refuses it fails the open.
	if (!display->addFrame (this, getCurrentRunLoop ()))
		return false;
	requestPaint ();
	return true;
}

X11PlatformFrame::~X11PlatformFrame ()
{
	ungrabPointer ();
	display->removeFrame (this);
	if (windowSurface)
		cairo_surface_destroy (windowSurface);
	backBuffer.reset ();
	if (window)
	{
		// Fails harmlessly (the error is trapped) when the host destroyed its
		// window, and ours with it, first.
		XDestroyWindow (display->get (), window);
		XFlush (display->get ());
		display->checkQueue ();
	}
	display->release ();
}

void* X11PlatformFrame::getPlatformRepresentation () const
{
	return reinterpret_cast<void*> (static_cast<uintptr_t> (window));
}

bool X11PlatformFrame::getSize (CRect& size) const
{
	size = CRect (0, 0, width, height);
	return true;
}

bool X11PlatformFrame::setSize (const CRect& newSize)
{
	const int32 w = BackBuffer::windowPixels (newSize.getWidth ());
	const int32 h = BackBuffer::windowPixels (newSize.getHeight ());
	if (w == width && h == height)
		return true;
	width = w;
	height = h;
	XResizeWindow (display->get (), window, static_cast<unsigned> (width), static_cast<unsigned> (height));
	XFlush (display->get ()); // the host sees the new size at once
	resizeBackBuffer ();
	requestPaint ();
	display->checkQueue ();
	return true;
}

void X11PlatformFrame::resizeBackBuffer ()
{
	cairo_xlib_surface_set_size (windowSurface, width, height);
	// Keep what was drawn at the top left; the whole frame repaints anyway.
	backBuffer = BackBuffer::resize (backBuffer.get (), width, height);
	dirty.setAll (width, height);
}

bool X11PlatformFrame::invalidRect (const CRect& rect)
{
	if (!dirty.add (rect, width, height))
		return false;
	requestPaint ();
	return true;
}

void X11PlatformFrame::requestPaint ()
{
	// Inside a dispatch the paint follows anyway.
	if (!display->isDispatching ())
		display->requestDispatch ();
}

bool X11PlatformFrame::paint ()
{
	if (dirty.isEmpty ())
		return false;
	const BackBuffer::DirtyRegion region = dirty;
	// invalidations made while drawing belong to the next pass
	dirty.clear ();
	BackBuffer::drawRegion (backBuffer.get (), region, frame);
	showRects (region.begin (), region.end ());
	++paintPasses;
	pixelsPainted += region.area ();
	if (!dirty.isEmpty ())
		display->requestDispatch ();
	return true;
}

void X11PlatformFrame::showRects (const CRect* first, const CRect* last)
{
	cairo_surface_t* source = backBuffer ? CairoGraphics::getSurface (*backBuffer) : nullptr;
	if (!source)
		return;
	cairo_t* cr = cairo_create (windowSurface);
	cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_surface (cr, source, 0, 0);
	for (const CRect* rect = first; rect != last; ++rect)
		cairo_rectangle (cr, rect->left, rect->top, rect->getWidth (), rect->getHeight ());
	cairo_fill (cr);
	cairo_destroy (cr);
	cairo_surface_flush (windowSurface);
}

CPoint X11PlatformFrame::eventPoint (int x, int y) const
{
	return CPoint (x, y);
}

bool X11PlatformFrame::queryPointer (int& x, int& y, unsigned int& mask) const
{
	Window root, child;
	int rootX, rootY;
	const bool ok = XQueryPointer (display->get (), window, &root, &child, &rootX, &rootY, &x, &y, &mask);
	display->checkQueue ();
	return ok;
}

bool X11PlatformFrame::getCurrentMousePosition (CPoint& mousePosition) const
{
	int x, y;
	unsigned int mask;
	if (!queryPointer (x, y, mask))
		return false;
	mousePosition = eventPoint (x, y);
	return true;
}

bool X11PlatformFrame::getCurrentMouseButtons (CButtonState& buttons) const
{
	int x, y;
	unsigned int mask;
	if (!queryPointer (x, y, mask))
		return false;
	buttons = CButtonState (X11::heldButtonsFromState (mask) | extraButtons |
	                        X11::modifiersFromState (mask, display->getModifierMasks ()));
	return true;
}

bool X11PlatformFrame::receivesEvents () const
{
	return display->receivesEvents ();
}

void X11PlatformFrame::takeFocus ()
{
	keyboardFocus.take ();
}

void X11PlatformFrame::releaseFocus ()
{
	keyboardFocus.release ();
}

void X11PlatformFrame::noteEventTime (unsigned long time)
{
	// Sent events may carry no time (CurrentTime): the last real one stays.
	if (time != CurrentTime)
		eventTime = time;
}

bool X11PlatformFrame::grabPointer ()
{
	if (pointerGrab != PointerGrab::none)
	{
		pointerGrab = PointerGrab::held;
		return true;
	}
	constexpr unsigned int mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
	X11Display::ErrorTrap trap (*display);
	const int status = XGrabPointer (display->get (), window, False, mask, GrabModeAsync, GrabModeAsync, None, None,
	                                 eventTime);
	if (status == GrabSuccess && !trap.failed ())
		pointerGrab = PointerGrab::held;
	display->checkQueue ();
	return pointerGrab == PointerGrab::held;
}

void X11PlatformFrame::releasePointer ()
{
	if (pointerGrab != PointerGrab::held)
		return;
	// A press that closes the list (a click elsewhere, a choice) still holds
	// its button: its release must come to us too, not to the window under
	// the pointer. X tells whether a button is down; when its release is
	// already on its way, it comes to us anyway.
	int x, y;
	unsigned int mask = 0;
	if (queryPointer (x, y, mask) && (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0)
		pointerGrab = PointerGrab::untilRelease;
	else
		ungrabPointer ();
}

void X11PlatformFrame::ungrabPointer ()
{
	if (pointerGrab == PointerGrab::none)
		return;
	pointerGrab = PointerGrab::none;
	XUngrabPointer (display->get (), eventTime);
	XFlush (display->get ());
}

void X11PlatformFrame::reportFocusLost ()
{
	frame->platformOnActivate (false);
	frame->platformOnFocusLost ();
}

void X11PlatformFrame::handleEvent (XEvent& event)
{
	const auto& masks = display->getModifierMasks ();
	// Calls into the frame come last in each case: the frame may close (and
	// delete this backend) while it handles the event.
	switch (event.type)
	{
		case Expose:
		{
			// From the back buffer: no view draws again for a window-system repaint.
			const auto& e = event.xexpose;
			const CRect exposed (e.x, e.y, e.x + e.width, e.y + e.height);
			showRects (&exposed, &exposed + 1);
			break;
		}
		case ConfigureNotify:
		{
			// Someone else (the host) resized the window.
			const auto& e = event.xconfigure;
			if (e.width > 0 && e.height > 0 && (e.width != width || e.height != height))
			{
				width = e.width;
				height = e.height;
				resizeBackBuffer ();
			}
			break;
		}
		case ButtonPress:
		{
			const auto& e = event.xbutton;
			noteEventTime (e.time);
			CPoint where = eventPoint (e.x, e.y);
			const int32 modifiers = X11::modifiersFromState (e.state, masks);
			CMouseWheelAxis axis;
			float distance;
			if (X11::wheelFromXButton (e.button, axis, distance))
			{
				const CButtonState state (X11::heldButtonsFromState (e.state) | extraButtons | modifiers);
				frame->platformOnMouseWheel (where, axis, distance, state);
				break;
			}
			const int32 button = X11::buttonFromXButton (e.button);
			if (button == 0)
				break;
			extraButtons |= button & (kButton4 | kButton5);
			keyboardFocus.buttonPressed ();
			frame->platformOnMouseDown (where, CButtonState (button | modifiers));
			break;
		}
		case ButtonRelease:
		{
			const auto& e = event.xbutton;
			noteEventTime (e.time);
			// The state holds the buttons down before this release.
			if (pointerGrab == PointerGrab::untilRelease &&
			    (X11::heldButtonsFromState (e.state) & ~X11::buttonFromXButton (e.button)) == 0)
				ungrabPointer ();
			const int32 button = X11::buttonFromXButton (e.button);
			if (button == 0)
				break; // wheel buttons: the press did it
			extraButtons &= ~button;
			keyboardFocus.buttonReleased ();
			CPoint where = eventPoint (e.x, e.y);
			frame->platformOnMouseUp (where, CButtonState (button | X11::modifiersFromState (e.state, masks)));
			break;
		}
		case MotionNotify:
		{
			const auto& e = event.xmotion;
			CPoint where = eventPoint (e.x, e.y);
			const CButtonState state (X11::heldButtonsFromState (e.state) | extraButtons |
			                          X11::modifiersFromState (e.state, masks));
			frame->platformOnMouseMoved (where, state);
			break;
		}
		case LeaveNotify:
		{
			const auto& e = event.xcrossing;
			if (e.mode != NotifyNormal)
				break;
			CPoint where = eventPoint (e.x, e.y);
			const CButtonState state (X11::heldButtonsFromState (e.state) | extraButtons |
			                          X11::modifiersFromState (e.state, masks));
			frame->platformOnMouseExited (where, state);
			break;
		}
		case KeyPress:
		case KeyRelease:
		{
			noteEventTime (event.xkey.time);
			char text[16];
			KeySym keySym = NoSymbol;
			XLookupString (&event.xkey, text, sizeof (text), &keySym, nullptr);
			VstKeyCode code;
			if (!X11::keyCodeFromKeySym (keySym, event.xkey.state, code, masks))
				break;
			if (event.type == KeyPress)
				frame->platformOnKeyDown (code);
			else
				frame->platformOnKeyUp (code);
			break;
		}
		case FocusIn:
		{
			if (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed)
				frame->platformOnActivate (true);
			break;
		}
		case FocusOut:
		{
			const auto& e = event.xfocus;
			// A grab (a drag in the host) or focus moving within our window is
			// not a loss of focus.
			if (e.mode == NotifyGrab || e.detail == NotifyInferior || e.detail == NotifyPointer)
				break;
			// Out of date, or caused by a click in our window: the focus is
			// (again) ours.
			if (keyboardFocus.focusLost ())
				reportFocusLost ();
			break;
		}
		default:
			break;
	}
}

//------------------------------------------------------------------------
IPlatformFrame* createX11PlatformFrame (IPlatformFrameCallback* frame, const CRect& size, void* parent,
                                        PlatformType type, IPlatformFrameConfig* /*config*/)
{
	if (type != kX11EmbedWindowID)
		return nullptr;
	return X11PlatformFrame::create (frame, size, static_cast<unsigned long> (reinterpret_cast<uintptr_t> (parent)));
}

void registerX11PlatformFrameFactory ()
{
	registerPlatformFrameFactory (kX11EmbedWindowID, createX11PlatformFrame);
}

} // VSTGUI
