/*
 * Implements the Win32 child window behind a frame. create checks the parent and opens a window of
 * a class shared by all frames, and every message goes through windowProc into handle. handle
 * turns painting, sizing, mouse, keyboard and focus messages into calls on the
 * IPlatformFrameCallback. Invalidations collect both in the dirty region and in the window's own
 * update region; WM_PAINT empties the dirty region into the back buffer, then copies the update
 * rectangles from it to the window. A file-wide list of open frames lets the focus code tell these
 * windows from the host's, and the shared alive flag guards the one handler that touches the
 * object after calling the frame.
 */
#include "vstgui/platform/win32/win32frame.h"

#include "vstgui/platform/iplatformgraphics.h"
#include "vstgui/platform/win32/d2dgraphics.h"
#include "vstgui/platform/win32/win32window.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace VSTGUI {
namespace {

// A function-local static built on first call and shared by all frames; open pairs each successful
// acquire with one release in the destructor through classAcquired.
Win32::WindowClass& frameWindowClass ()
{
	// CS_DBLCLKS: a second click in time arrives as WM_*BUTTONDBLCLK.
	static Win32::WindowClass windowClass (L"TarvikFrame", &Win32PlatformFrame::windowProc, CS_DBLCLKS);
	return windowClass;
}

// The frames open on the UI thread, to tell our windows from the host's.
std::vector<Win32PlatformFrame*>& openFrames ()
{
	static std::vector<Win32PlatformFrame*> frames;
	return frames;
}

// Linear search; a null window matches nothing, so a frame whose window the host destroyed (window
// set to null) is never found.
Win32PlatformFrame* frameOfWindow (HWND window)
{
	for (auto* frame : openFrames ())
		if (window && frame->getWindow () == window)
			return frame;
	return nullptr;
}

// The rectangles of a window's update region (what WM_PAINT is to show).
std::vector<RECT> updateRects (HWND window)
{
	std::vector<RECT> rects;
	// An empty region for GetUpdateRgn to fill; if it cannot be made the list stays empty and
	// onPaint falls back to ps.rcPaint.
	HRGN region = CreateRectRgn (0, 0, 0, 0);
	if (!region)
		return rects;
	const int kind = GetUpdateRgn (window, region, FALSE);
	if (kind == SIMPLEREGION || kind == COMPLEXREGION)
	{
		// The first call, with no buffer, answers the size in bytes; the second fills the buffer,
		// and its data is used only when it reports that same size.
		const DWORD size = GetRegionData (region, 0, nullptr);
		std::vector<unsigned char> data (size);
		if (size >= sizeof (RGNDATAHEADER) &&
		    GetRegionData (region, size, reinterpret_cast<RGNDATA*> (data.data ())) == size)
		{
			const auto* header = reinterpret_cast<const RGNDATAHEADER*> (data.data ());
			// The RECT array starts dwSize bytes into the buffer and has nCount entries; two
			// separate dirty strips give nCount 2 and two rects.
			const auto* first = reinterpret_cast<const RECT*> (data.data () + header->dwSize);
			rects.assign (first, first + header->nCount);
		}
	}
	DeleteObject (region);
	return rects;
}

// GET_X_LPARAM and GET_Y_LPARAM sign-extend, so a captured mouse left of or above the window gives
// negative coordinates, not values near 65535.
CPoint pointOf (LPARAM lParam)
{
	return CPoint (GET_X_LPARAM (lParam), GET_Y_LPARAM (lParam));
}

} // namespace

//------------------------------------------------------------------------
Win32PlatformFrame* Win32PlatformFrame::create (IPlatformFrameCallback* frame, const CRect& size, HWND parent)
{
	// IsWindow rejects a stale handle, so nothing is allocated for a parent that is gone.
	if (!frame || !parent || !IsWindow (parent))
		return nullptr;
	auto* result = new Win32PlatformFrame (frame);
	// On failure the destructor undoes whatever open got done, as classAcquired and window record
	// it.
	if (!result->open (size, parent))
	{
		delete result;
		return nullptr;
	}
	return result;
}

// alive is shared with handlers that copy it, so their copy outlives this object and reports its
// deletion.
Win32PlatformFrame::Win32PlatformFrame (IPlatformFrameCallback* f) : frame (f), alive (std::make_shared<bool> (true))
{
}

bool Win32PlatformFrame::open (const CRect& size, HWND parent)
{
	// classAcquired is set only after a successful acquire, so the destructor never releases what
	// it did not get.
	const wchar_t* className = frameWindowClass ().acquire ();
	if (!className)
		return false;
	classAcquired = true;
	width = BackBuffer::windowPixels (size.getWidth ());
	height = BackBuffer::windowPixels (size.getHeight ());
	// this travels as the creation parameter, from which windowProc finds the object for later
	// messages.
	window = CreateWindowExW (0, className, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
	                          width, height, parent, nullptr, frameWindowClass ().instance (), this);
	if (!window)
		return false;
	parentWindow = parent;
	// Listed only once its window exists, so frameOfWindow can match it.
	openFrames ().push_back (this);
	backBuffer = PlatformGraphics::createBitmap (width, height);
	// Everything dirty and the whole window invalid: the first WM_PAINT draws all views into the
	// new back buffer.
	dirty.setAll (width, height);
	InvalidateRect (window, nullptr, FALSE);
	return true;
}

Win32PlatformFrame::~Win32PlatformFrame ()
{
	*alive = false;
	auto& frames = openFrames ();
	frames.erase (std::remove (frames.begin (), frames.end (), this), frames.end ());
	if (window)
	{
		// No message reaches this object any more.
		SetWindowLongPtrW (window, GWLP_USERDATA, 0);
		if (GetCapture () == window)
			ReleaseCapture ();
		DestroyWindow (window);
		window = nullptr;
	}
	backBuffer.reset ();
	// Released last, after the window of that class has been destroyed.
	if (classAcquired)
		frameWindowClass ().release ();
}

bool Win32PlatformFrame::getSize (CRect& size) const
{
	size = CRect (0, 0, width, height);
	return true;
}

bool Win32PlatformFrame::setSize (const CRect& newSize)
{
	const int32 w = BackBuffer::windowPixels (newSize.getWidth ());
	const int32 h = BackBuffer::windowPixels (newSize.getHeight ());
	if (w == width && h == height)
		return true;
	width = w;
	height = h;
	// Resized before SetWindowPos, whose WM_SIZE then finds width and height already equal and
	// leaves the back buffer alone.
	resizeBackBuffer ();
	if (window)
		SetWindowPos (window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
	return true;
}

void Win32PlatformFrame::resizeBackBuffer ()
{
	// Keep what was drawn at the top left; the whole frame repaints anyway.
	backBuffer = BackBuffer::resize (backBuffer.get (), width, height);
	dirty.setAll (width, height);
	if (window)
		InvalidateRect (window, nullptr, FALSE);
}

bool Win32PlatformFrame::invalidRect (const CRect& rect)
{
	if (!dirty.add (rect, width, height))
		return false;
	if (window)
	{
		// Whole pixels, as the region has them.
		CRect r (std::floor (rect.left), std::floor (rect.top), std::ceil (rect.right), std::ceil (rect.bottom));
		// Rounded outward, then clamped; e.g. (-2.5, 3.2, 10.1, 400) in a 300 x 200 frame becomes
		// (-3, 3, 11, 400), then (0, 3, 11, 200).
		r.bound (CRect (0, 0, width, height));
		const RECT area {static_cast<LONG> (r.left), static_cast<LONG> (r.top), static_cast<LONG> (r.right),
		                 static_cast<LONG> (r.bottom)};
		InvalidateRect (window, &area, FALSE);
	}
	return true;
}

bool Win32PlatformFrame::paint ()
{
	// Nothing dirty: onPaint still presents the back buffer for the update rectangles, so an
	// exposure costs no drawing.
	if (dirty.isEmpty ())
		return false;
	const BackBuffer::DirtyRegion region = dirty;
	// invalidations made while drawing belong to the next pass
	dirty.clear ();
	BackBuffer::drawRegion (backBuffer.get (), region, frame);
	// Counted only for passes that drew; region.area gives the pixels of the region copied above.
	++paintPasses;
	pixelsPainted += region.area ();
	return true;
}

void Win32PlatformFrame::onPaint ()
{
	// Read before BeginPaint, which validates the window and would leave the update region empty.
	std::vector<RECT> rects = updateRects (window);
	PAINTSTRUCT ps {};
	HDC dc = BeginPaint (window, &ps);
	// When the update region could not be read, the single paint rectangle is presented instead.
	if (rects.empty ())
		rects.push_back (ps.rcPaint);
	// Drawn after BeginPaint: what becomes invalid while views draw stays
	// invalid for the next WM_PAINT.
	paint ();
	// With no DC or no back buffer nothing is shown, but EndPaint still pairs BeginPaint.
	if (dc && backBuffer)
		D2DGraphics::present (*backBuffer, dc, rects.data (), rects.size ());
	EndPaint (window, &ps);
}

bool Win32PlatformFrame::getCurrentMousePosition (CPoint& mousePosition) const
{
	POINT p {};
	// Fails without a window; the point may lie outside the client area, negative included.
	if (!window || !GetCursorPos (&p) || !ScreenToClient (window, &p))
		return false;
	mousePosition = CPoint (p.x, p.y);
	return true;
}

bool Win32PlatformFrame::getCurrentMouseButtons (CButtonState& buttons) const
{
	// The high bit of GetKeyState: down as of the message being handled, not as the hardware is
	// now.
	const auto down = [] (int vk) { return (GetKeyState (vk) & 0x8000) != 0; };
	// Modifiers first, button bits ORed in; Shift with left and X1 down gives kShift | kLButton |
	// kButton4.
	int32 state = Win32::modifiersOf (Win32::heldKeys ());
	if (down (VK_LBUTTON))
		state |= kLButton;
	if (down (VK_MBUTTON))
		state |= kMButton;
	if (down (VK_RBUTTON))
		state |= kRButton;
	if (down (VK_XBUTTON1))
		state |= kButton4;
	if (down (VK_XBUTTON2))
		state |= kButton5;
	buttons = CButtonState (state);
	return true;
}

//------------------------------------------------------------------------
HWND Win32PlatformFrame::returnWindowFor (HWND focus) const
{
	// Null when nothing had the focus or this window already had it; releaseFocus then picks the
	// top-level window.
	if (!focus || focus == window)
		return nullptr;
	// Another of our frames had it for a field of its own, which closes now:
	// the focus goes back to where that one got it from.
	if (auto* other = frameOfWindow (focus))
		return other->getReturnWindow ();
	return focus;
}

void Win32PlatformFrame::setFocusTo (HWND target)
{
	// Our own doing: the loss of the focus it causes is not reported.
	movingFocus = true;
	// SetFocus sends WM_KILLFOCUS to the old focus window before it returns, so the flag is still
	// set when that handler checks it.
	SetFocus (target);
	movingFocus = false;
}

void Win32PlatformFrame::takeFocus ()
{
	if (!window)
		return;
	const HWND focus = GetFocus ();
	// Only the first takeFocus of a hold records the return window; repeated calls while holding
	// keep it.
	if (!focusWanted)
	{
		focusWanted = true;
		returnWindow = returnWindowFor (focus);
	}
	if (focus != window)
		setFocusTo (window);
}

void Win32PlatformFrame::releaseFocus ()
{
	if (!focusWanted)
		return;
	// Cleared before the focus moves, so the WM_KILLFOCUS that follows reports nothing.
	focusWanted = false;
	const HWND back = returnWindow;
	returnWindow = nullptr;
	// The focus already went elsewhere: it is not pulled back.
	if (!window || GetFocus () != window)
		return;
	// A return window that is gone or hidden is replaced by this window's top-level ancestor.
	HWND target = back && IsWindow (back) && IsWindowVisible (back) ? back : GetAncestor (window, GA_ROOT);
	if (target && target != window)
		setFocusTo (target);
}

bool Win32PlatformFrame::grabPointer ()
{
	if (!window)
		return false;
	// Set even if SetCapture fails, so button releases keep any capture while a list is open; the
	// return value says whether the capture is really held.
	pointerGrabbed = true;
	if (GetCapture () != window)
		SetCapture (window);
	return GetCapture () == window;
}

void Win32PlatformFrame::releasePointer ()
{
	if (!pointerGrabbed)
		return;
	pointerGrabbed = false;
	// A press that closes the list still holds its button: the capture ends
	// with its release, which so comes here too.
	const auto down = [] (int vk) { return (GetKeyState (vk) & 0x8000) != 0; };
	// A left, right or middle button still down keeps the capture; the button-up handler ends it
	// later, since pointerGrabbed is now false.
	if (window && GetCapture () == window && !down (VK_LBUTTON) && !down (VK_RBUTTON) && !down (VK_MBUTTON))
		ReleaseCapture ();
}

//------------------------------------------------------------------------
LRESULT CALLBACK Win32PlatformFrame::windowProc (HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
	// WM_NCCREATE goes to DefWindowProc, whose TRUE lets creation continue.
	auto* self = Win32::windowObject<Win32PlatformFrame> (hwnd, message, lParam);
	if (self && message != WM_NCCREATE)
	{
		LRESULT result = 0;
		// Once handle returns, self is not touched again: the frame may have deleted it.
		if (self->handle (message, wParam, lParam, result))
			return result;
	}
	return DefWindowProcW (hwnd, message, wParam, lParam);
}

bool Win32PlatformFrame::handle (UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
	switch (message)
	{
		case WM_PAINT:
			onPaint ();
			return true;
		case WM_ERASEBKGND:
			result = 1; // the back buffer covers everything
			return true;
		case WM_SIZE:
		{
			// The host (or setSize) resized the window.
			const int32 w = LOWORD (lParam);
			const int32 h = HIWORD (lParam);
			// A zero width or height keeps the old back buffer; a size equal to the stored one (as
			// after setSize) does nothing.
			if (w > 0 && h > 0 && (w != width || h != height))
			{
				width = w;
				height = h;
				resizeBackBuffer ();
			}
			return true;
		}
		case WM_SETCURSOR:
			// Only over the client area; other parts keep DefWindowProc's cursor.
			if (LOWORD (lParam) != HTCLIENT)
				return false;
			SetCursor (LoadCursorW (nullptr, reinterpret_cast<LPCWSTR> (IDC_ARROW)));
			result = TRUE;
			return true;
		case WM_GETDLGCODE:
			// A dialog host must not take Tab, Return or the arrows from an open field.
			result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
			return true;

		case WM_LBUTTONDOWN:
		case WM_LBUTTONDBLCLK:
		case WM_MBUTTONDOWN:
		case WM_MBUTTONDBLCLK:
		case WM_RBUTTONDOWN:
		case WM_RBUTTONDBLCLK:
		case WM_XBUTTONDOWN:
		case WM_XBUTTONDBLCLK:
		{
			// Left by default; WM_XBUTTONDOWN with XBUTTON2 in wParam's high word gives kButton5,
			// XBUTTON1 gives kButton4.
			int32 button = kLButton;
			if (message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK)
				button = kMButton;
			else if (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK)
				button = kRButton;
			else if (message == WM_XBUTTONDOWN || message == WM_XBUTTONDBLCLK)
				button = GET_XBUTTON_WPARAM (wParam) == XBUTTON2 ? kButton5 : kButton4;
			const bool doubleClick = message == WM_LBUTTONDBLCLK || message == WM_MBUTTONDBLCLK ||
			                         message == WM_RBUTTONDBLCLK || message == WM_XBUTTONDBLCLK;
			// Captured on every press, so drags outside the window and the matching release still
			// arrive here.
			if (GetCapture () != window)
				SetCapture (window);
			CPoint where = pointOf (lParam);
			const CButtonState state (button | (doubleClick ? kDoubleClick : 0) |
			                          Win32::modifiersOf (Win32::heldKeys ()));
			// X button messages answer TRUE when processed.
			result = (message == WM_XBUTTONDOWN || message == WM_XBUTTONDBLCLK) ? TRUE : 0;
			frame->platformOnMouseDown (where, state);
			return true;
		}
		case WM_LBUTTONUP:
		case WM_MBUTTONUP:
		case WM_RBUTTONUP:
		case WM_XBUTTONUP:
		{
			int32 button = kLButton;
			if (message == WM_MBUTTONUP)
				button = kMButton;
			else if (message == WM_RBUTTONUP)
				button = kRButton;
			else if (message == WM_XBUTTONUP)
				button = GET_XBUTTON_WPARAM (wParam) == XBUTTON2 ? kButton5 : kButton4;
			// wParam holds the buttons still down; an open list keeps the capture
			if (Win32::heldButtonsOf (GET_KEYSTATE_WPARAM (wParam)) == 0 && !pointerGrabbed && GetCapture () == window)
				ReleaseCapture ();
			CPoint where = pointOf (lParam);
			result = message == WM_XBUTTONUP ? TRUE : 0;
			frame->platformOnMouseUp (where, CButtonState (button | Win32::modifiersOf (Win32::heldKeys ())));
			return true;
		}
		case WM_MOUSEMOVE:
		{
			// Armed once per entry; WM_MOUSELEAVE clears trackingLeave so the next move arms it
			// again.
			if (!trackingLeave)
			{
				TRACKMOUSEEVENT track {sizeof (TRACKMOUSEEVENT), TME_LEAVE, window, 0};
				trackingLeave = TrackMouseEvent (&track) != FALSE;
			}
			CPoint where = pointOf (lParam);
			const CButtonState state (Win32::heldButtonsOf (wParam) | Win32::modifiersOf (Win32::heldKeys ()));
			frame->platformOnMouseMoved (where, state);
			return true;
		}
		case WM_CAPTURECHANGED:
			// Another window took the mouse: the list works on within the frame.
			if (reinterpret_cast<HWND> (lParam) != window)
				pointerGrabbed = false;
			return true;
		case WM_MOUSELEAVE:
		{
			trackingLeave = false;
			CPoint where;
			// Position and buttons are read live, since WM_MOUSELEAVE carries neither.
			getCurrentMousePosition (where);
			CButtonState state;
			getCurrentMouseButtons (state);
			frame->platformOnMouseExited (where, state);
			return true;
		}
		case WM_MOUSEWHEEL:
		case WM_MOUSEHWHEEL:
		{
			// Screen coordinates: only what is over the window is ours.
			POINT p {GET_X_LPARAM (lParam), GET_Y_LPARAM (lParam)};
			ScreenToClient (window, &p);
			// A 300 x 200 frame takes p.x 0 to 299 and p.y 0 to 199; false hands the wheel to
			// DefWindowProc, which passes it to the parent.
			if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height)
				return false;
			// One notch of 120 gives 1.0; a fine-grained wheel's 30 gives 0.25.
			const float steps = static_cast<float> (GET_WHEEL_DELTA_WPARAM (wParam)) / WHEEL_DELTA;
			// Windows counts a turn to the right as positive, the layer a turn to the left.
			const CMouseWheelAxis axis = message == WM_MOUSEWHEEL ? kMouseWheelAxisY : kMouseWheelAxisX;
			const float distance = message == WM_MOUSEWHEEL ? steps : -steps;
			const CButtonState state (Win32::heldButtonsOf (GET_KEYSTATE_WPARAM (wParam)) |
			                          Win32::modifiersOf (Win32::heldKeys ()));
			// Not taken: the parent may scroll.
			return frame->platformOnMouseWheel (CPoint (p.x, p.y), axis, distance, state);
		}

		case WM_KEYDOWN:
		case WM_SYSKEYDOWN:
		{
			VstKeyCode code;
			// Bit 24 of lParam is the extended-key flag, which tells the keypad's Enter from
			// Return.
			const bool extended = (lParam & (1 << 24)) != 0;
			if (!Win32::keyDownCode (static_cast<uint32_t> (wParam), extended, Win32::heldKeys (), code))
				return false;
			return frame->platformOnKeyDown (code);
		}
		case WM_KEYUP:
		case WM_SYSKEYUP:
		{
			VstKeyCode code;
			const bool extended = (lParam & (1 << 24)) != 0;
			if (!Win32::keyDownCode (static_cast<uint32_t> (wParam), extended, Win32::heldKeys (), code))
				return false;
			return frame->platformOnKeyUp (code);
		}
		case WM_CHAR:
		{
			// A high surrogate returns 0 and waits; U+D83D followed by U+DE00 gives U+1F600.
			const uint32_t codePoint = characters.add (static_cast<uint32_t> (wParam));
			VstKeyCode code;
			if (codePoint == 0 || !Win32::characterCode (codePoint, Win32::heldKeys (), code))
				return true;
			frame->platformOnKeyDown (code);
			return true;
		}

		case WM_SETFOCUS:
			frame->platformOnActivate (true);
			return true;
		case WM_KILLFOCUS:
		{
			// Nothing held, or the loss comes from setFocusTo: nothing is reported.
			if (!focusWanted || movingFocus)
				return true;
			// Another window took the keyboard: an open field commits, an
			// open list closes.
			focusWanted = false;
			returnWindow = nullptr;
			// Copied before the first frame call; if platformOnActivate deletes this backend,
			// *living is false and platformOnFocusLost is skipped without reading a member.
			const std::shared_ptr<bool> living = alive;
			frame->platformOnActivate (false);
			if (*living)
				frame->platformOnFocusLost ();
			return true;
		}
		case WM_NCDESTROY:
			// Destroyed with the host's window: the frame goes on without one.
			SetWindowLongPtrW (window, GWLP_USERDATA, 0);
			window = nullptr;
			focusWanted = false;
			returnWindow = nullptr;
			return false;
		default:
			return false;
	}
}

//------------------------------------------------------------------------
IPlatformFrame* createNativePlatformFrame (IPlatformFrameCallback* frame, const CRect& size, void* parent,
                                          PlatformType type, IPlatformFrameConfig* /*config*/)
{
	// Only an HWND parent gives a frame; any other platform type gives null.
	if (type != kHWND)
		return nullptr;
	return Win32PlatformFrame::create (frame, size, static_cast<HWND> (parent));
}

} // VSTGUI
