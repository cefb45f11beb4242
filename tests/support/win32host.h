#pragma once

// What the Windows window tests share: a host's window of the test's own, the
// thread's message loop, real input through SendInput (the mouse moves the
// pointer, keys go to the window with the focus and are translated to
// characters as in a host's loop) and the pixels a window shows.
//
// Under wine, windows need an X display: the test programs run under
// tests/support/wine-display.sh (the Windows stage's display, or an Xvfb of
// their own). Without a display no window can be made: the tests skip then,
// or fail when TARVIK_REQUIRE_X11=1 (as CI sets it).

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TarvikTest {

// A top-level window standing in for a host's editor window: visible at
// (x, y) on the screen with a client area of width x height, and with a
// text field of the host's own below that area (the host window that has
// the keyboard focus in most tests).
class HostWindow
{
public:
	HostWindow (int x, int y, int width, int height);
	~HostWindow ();
	HostWindow (const HostWindow&) = delete;
	HostWindow& operator= (const HostWindow&) = delete;

	// Null when the window could not be made (no display).
	HWND get () const { return window; }
	// The host's own text field (a child of the window).
	HWND field () const { return hostField; }
	// Destroys the window (and every child) now.
	void destroy ();
	// Brings the window to the front and gives its text field the focus.
	void activate ();
	// Presses of the left button on the host window itself (not its
	// children) so far.
	int presses () const;

private:
	HWND window {nullptr};
	HWND hostField {nullptr};
};

// Runs the thread's message loop (with TranslateMessage, as hosts do) until
// done answers true or timeoutMs have passed; answers done's last answer.
bool pumpUntil (const std::function<bool ()>& done, int timeoutMs);
void pumpFor (int ms);

// Real input. Points are client coordinates of window.
void moveTo (HWND window, int x, int y);
// Presses and releases a button (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON) there,
// pumping messages after each step.
void click (HWND window, int x, int y, int button = VK_LBUTTON);
void press (HWND window, int x, int y, int button = VK_LBUTTON);
void release (HWND window, int x, int y, int button = VK_LBUTTON);
// Presses at (x, y), moves by (dx, dy) in steps, releases.
void drag (HWND window, int x, int y, int dx, int dy, int steps = 8);
// Wheel clicks (positive: away from the user, or to the right) over (x, y).
void wheel (HWND window, int x, int y, int clicks, bool horizontal = false);
void keyDown (WORD vk);
void keyUp (WORD vk);
void tapKey (WORD vk);
// Types text key by key (the keys of the keyboard layout where there are
// any, else Unicode input).
void typeText (const std::wstring& text);

// The pixels window shows, row by row, as 0xRRGGBB; empty when they cannot
// be read.
std::vector<uint32_t> windowPixels (HWND window, int& width, int& height);

// True when TARVIK_REQUIRE_X11 is set to 1.
bool windowsRequired ();
// Whether a window can be made at all (a display is there).
bool canMakeWindows ();

} // namespace TarvikTest

// In a test body or SetUp: skips the test, or fails it when windows are
// required, unless windows can be made.
#define TARVIK_REQUIRE_WINDOWS()                                                                     \
	do                                                                                               \
	{                                                                                                \
		if (!::TarvikTest::canMakeWindows ())                                                        \
		{                                                                                            \
			if (::TarvikTest::windowsRequired ())                                                    \
				FAIL () << "no display: no window can be made and TARVIK_REQUIRE_X11=1";             \
			else                                                                                     \
				GTEST_SKIP () << "no display: no window can be made";                                \
		}                                                                                            \
	} while (0)
