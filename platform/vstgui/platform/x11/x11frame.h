#pragma once

// X11 backend of a frame: an Xlib child window of the host's window (XEmbed
// client, "_XEMBED_INFO" version 0, mapped), at least 1 x 1 pixels.
//
// Painting: invalid rectangles accumulate into one dirty region (a few
// separate rectangles). A pass draws each of its rectangles into a back
// buffer (an image of the cairo drawing back end; a view invalidated as a
// whole is drawn once per pass) and copies them to the window through
// cairo-xlib. An Expose is
// answered from the back buffer: window-system repaints never draw a view
// again.
//
// Events: every frame of the process shares one X connection
// (X11Display). The connection's descriptor and its wake-up descriptor are
// registered once, through the run loop that is current when the first frame
// opens (a run loop must outlive the frames opened with it); when the frames
// opened with it have closed, another frame's run loop takes the
// registration over. Whichever handler runs drains all pending events, hands
// them to their frames, then paints every dirty frame and flushes. A frame
// that becomes dirty outside that path signals the wake-up descriptor, so
// the paint follows promptly.

#include "vstgui/platform/backbuffer.h"
#include "vstgui/platform/x11/x11keyboardfocus.h"
#include "vstgui/runloop.h"

#include <memory>

typedef union _XEvent XEvent;
typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class X11Display;

class X11PlatformFrame : public IPlatformFrame
{
public:
	// Creates and maps the child window; null when there is no X server, no
	// current run loop, or parent is not a window.
	static X11PlatformFrame* create (IPlatformFrameCallback* frame, const CRect& size, unsigned long parent);
	~X11PlatformFrame () override;

	X11PlatformFrame (const X11PlatformFrame&) = delete;
	X11PlatformFrame& operator= (const X11PlatformFrame&) = delete;

	// IPlatformFrame
	PlatformType getPlatformType () const override { return kX11EmbedWindowID; }
	// The child window's XID.
	void* getPlatformRepresentation () const override;
	bool getSize (CRect& size) const override;
	// Truncates to whole pixels (at least 1 x 1) and resizes the window.
	bool setSize (const CRect& newSize) override;
	bool invalidRect (const CRect& rect) override;
	bool getCurrentMousePosition (CPoint& mousePosition) const override;
	bool getCurrentMouseButtons (CButtonState& buttons) const override;
	// The input focus to our window while a field or list is open, and back
	// where it came from afterwards (see X11KeyboardFocus).
	void takeFocus () override;
	void releaseFocus () override;
	// An active grab of the pointer for our window (no owner events: presses
	// on other windows of ours, other frames included, come here too).
	bool grabPointer () override;
	void releasePointer () override;

	unsigned long getWindow () const { return window; }
	unsigned long getParentWindow () const { return parentWindow; }
	int32 getWidth () const { return width; }
	int32 getHeight () const { return height; }
	const BackBuffer::DirtyRegion& getDirtyRegion () const { return dirty; }
	CRect getDirtyRect () const { return dirty.bounds (); }
	uint32 getNumPaintPasses () const { return paintPasses; }
	// Pixels drawn and shown by all paint passes so far.
	uint64 getPixelsPainted () const { return pixelsPainted; }
	const X11KeyboardFocus& getKeyboardFocus () const { return keyboardFocus; }
	// The server time of the last press, release or key event of this window
	// (0, X's CurrentTime, before the first): the time of every focus request
	// and grab the frame makes.
	unsigned long getEventTime () const { return eventTime; }

	// False when no run loop takes the X connection any more (the loops of
	// the open frames refused it when the frame holding it closed): the frame
	// gets no events and does not paint.
	bool receivesEvents () const;

	// Used by X11Display.
	void handleEvent (XEvent& event);
	// Used by X11KeyboardFocus: the window's focus is lost (the frame commits
	// an open field, closes an open list). The frame may close meanwhile.
	void reportFocusLost ();
	// Draws the dirty region into the back buffer and shows it. False when
	// nothing was dirty.
	bool paint ();

private:
	X11PlatformFrame (IPlatformFrameCallback* frame, X11Display* display);
	bool open (const CRect& size, unsigned long parent);
	void resizeBackBuffer ();
	// Copies the rectangles [first, last) of the back buffer to the window.
	void showRects (const CRect* first, const CRect* last);
	void requestPaint ();
	CPoint eventPoint (int x, int y) const;
	// The pointer in window coordinates and the button and modifier mask;
	// false when the pointer is on another screen.
	bool queryPointer (int& x, int& y, unsigned int& mask) const;
	void noteEventTime (unsigned long time);
	void ungrabPointer ();

	IPlatformFrameCallback* frame;
	X11Display* display;
	unsigned long window {0};
	unsigned long parentWindow {0};
	int32 width {1};
	int32 height {1};
	std::shared_ptr<IPlatformBitmap> backBuffer;
	cairo_surface_t* windowSurface {nullptr};
	BackBuffer::DirtyRegion dirty;
	int32 extraButtons {0}; // kButton4 / kButton5 while held
	unsigned long eventTime {0};
	// held: while a list is open; untilRelease: the list closed while a
	// button was down, the grab ends with the button's release.
	enum class PointerGrab
	{
		none,
		held,
		untilRelease
	};
	PointerGrab pointerGrab {PointerGrab::none};
	uint32 paintPasses {0};
	uint64 pixelsPainted {0};
	X11KeyboardFocus keyboardFocus;
};

// Factory for CFrame::open (type kX11EmbedWindowID, parent = the host's XID).
IPlatformFrame* createX11PlatformFrame (IPlatformFrameCallback* frame, const CRect& size, void* parent,
                                        PlatformType type, IPlatformFrameConfig* config);
// Installs that factory for kX11EmbedWindowID (idempotent).
void registerX11PlatformFrameFactory ();

} // VSTGUI
