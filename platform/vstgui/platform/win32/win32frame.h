#pragma once

// Win32 backend of a frame: a WS_CHILD window in the host's window, of a
// window class registered for the module (see win32window.h), at least
// 1 x 1 pixels.
//
// Painting: invalid rectangles accumulate into one dirty region (a few
// separate rectangles) and are invalidated in the window as well. WM_PAINT
// draws the dirty region into a back buffer (an image of the Direct2D
// drawing back end; a view invalidated as a whole is drawn once per pass)
// and copies the rectangles of the window's update region to the window:
// what the window system asks to repaint on its own is shown from the back
// buffer, and no view draws again for it.
//
// Input: the mouse is captured from a press until the last button is
// released, and while a list is open (until the release of the click that
// closed it, when a button is down then); a double click arrives as a press with kDoubleClick; the wheel
// over the window goes to the frame (elsewhere, and when the frame does not
// take it, to the parent). Keys: function keys from WM_KEYDOWN, text from
// WM_CHAR. The window holds the keyboard focus only while something in the
// frame takes keys (an open field or list): takeFocus moves it here and
// remembers where it was, releaseFocus gives it back there (or to the
// top-level window when that window is gone), and a loss of the focus to
// another window is reported to the frame (an open field commits, an open
// list closes).
//
// The host may destroy its window, and ours with it, before it closes the
// editor: the frame then goes on without a window until it is deleted.
// Every call into the frame comes last in the handling of a message: the
// frame may close, and delete this backend, while it handles one.

#include "vstgui/platform/backbuffer.h"
#include "vstgui/platform/win32/win32events.h"

#include <windows.h>

#include <memory>

namespace VSTGUI {

class Win32PlatformFrame : public IPlatformFrame
{
public:
	// Creates the child window; null when parent is not a window or no
	// window can be made (wine without a display, say).
	static Win32PlatformFrame* create (IPlatformFrameCallback* frame, const CRect& size, HWND parent);
	~Win32PlatformFrame () override;

	Win32PlatformFrame (const Win32PlatformFrame&) = delete;
	Win32PlatformFrame& operator= (const Win32PlatformFrame&) = delete;

	// IPlatformFrame
	PlatformType getPlatformType () const override { return kHWND; }
	// The child window (null once the host has destroyed it).
	void* getPlatformRepresentation () const override { return window; }
	bool getSize (CRect& size) const override;
	// Truncates to whole pixels (at least 1 x 1) and resizes the window.
	bool setSize (const CRect& newSize) override;
	bool invalidRect (const CRect& rect) override;
	bool getCurrentMousePosition (CPoint& mousePosition) const override;
	bool getCurrentMouseButtons (CButtonState& buttons) const override;
	void takeFocus () override;
	void releaseFocus () override;
	// The mouse capture while a list is open: the presses on the host's
	// other windows come to the frame (Windows gives a capture the presses
	// over windows of the same thread; over another program's windows only
	// while a button is down).
	bool grabPointer () override;
	void releasePointer () override;

	HWND getWindow () const { return window; }
	HWND getParentWindow () const { return parentWindow; }
	int32 getWidth () const { return width; }
	int32 getHeight () const { return height; }
	const BackBuffer::DirtyRegion& getDirtyRegion () const { return dirty; }
	IPlatformBitmap* getBackBuffer () const { return backBuffer.get (); }
	uint32 getNumPaintPasses () const { return paintPasses; }
	// Pixels drawn into the back buffer by all paint passes so far.
	uint64 getPixelsPainted () const { return pixelsPainted; }
	// Where releaseFocus sends the keyboard focus (null: the top-level
	// window), while the frame holds it.
	HWND getReturnWindow () const { return returnWindow; }
	bool holdsFocus () const { return focusWanted; }

	// Draws the dirty region into the back buffer (WM_PAINT does this before
	// it shows the window's update region). False when nothing was dirty.
	bool paint ();

	// The procedure of the frame's window.
	static LRESULT CALLBACK windowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
	explicit Win32PlatformFrame (IPlatformFrameCallback* frame);
	bool open (const CRect& size, HWND parent);
	// Handles a message; false leaves it to DefWindowProc. this may be gone
	// when it returns.
	bool handle (UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
	void onPaint ();
	void resizeBackBuffer ();
	HWND returnWindowFor (HWND focus) const;
	void setFocusTo (HWND target);

	IPlatformFrameCallback* frame;
	HWND window {nullptr};
	HWND parentWindow {nullptr};
	bool classAcquired {false};
	int32 width {1};
	int32 height {1};
	std::shared_ptr<IPlatformBitmap> backBuffer;
	BackBuffer::DirtyRegion dirty;
	uint32 paintPasses {0};
	uint64 pixelsPainted {0};
	bool focusWanted {false};
	bool movingFocus {false};
	HWND returnWindow {nullptr};
	bool trackingLeave {false};
	bool pointerGrabbed {false};
	Win32::CharacterJoiner characters;
	// Set while the object lives; a message handler that called into the
	// frame checks it before it touches anything of this object again.
	std::shared_ptr<bool> alive;
};

} // VSTGUI
