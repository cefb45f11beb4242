/*
 * Drives real Windows windows for tests: a window class whose procedure counts left presses and
 * paints a gray background, a host window with an edit field below its client area, and a message
 * pump. Input goes through SendInput, so each input helper pumps messages for a few milliseconds
 * afterwards to let the system deliver it to the window under the pointer or with the focus.
 * windowPixels copies a window's client area into a top-down 32-bit bitmap. canMakeWindows probes
 * once with a tiny window of the same class.
 */
#include "win32host.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace TarvikTest {
namespace {

// Shared by every window of the class, since the procedure keeps no per-window state; presses ()
// returns this total.
int hostPresses = 0;

LRESULT CALLBACK hostProcedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (message == WM_LBUTTONDOWN)
		++hostPresses;
	if (message == WM_ERASEBKGND)
	{
		RECT r;
		GetClientRect (window, &r);
		FillRect (reinterpret_cast<HDC> (wParam), &r, static_cast<HBRUSH> (GetStockObject (GRAY_BRUSH)));
		// Returning 1 marks the background as erased after the gray fill.
		return 1;
	}
	return DefWindowProcW (window, message, wParam, lParam);
}

const wchar_t* hostClass ()
{
	// Registered once, on first use, by a static initializer; the name is returned even if
	// registration fails, and creating a window then fails.
	static const wchar_t* name = [] {
		WNDCLASSEXW c {};
		c.cbSize = sizeof (c);
		c.lpfnWndProc = hostProcedure;
		c.hInstance = GetModuleHandleW (nullptr);
		c.hCursor = LoadCursorW (nullptr, reinterpret_cast<LPCWSTR> (IDC_ARROW));
		c.lpszClassName = L"TarvikTestHost";
		RegisterClassExW (&c);
		return L"TarvikTestHost";
	}();
	return name;
}

constexpr int kFieldHeight = 24;

void sendMouse (DWORD flags, LONG x = 0, LONG y = 0, DWORD data = 0)
{
	INPUT input {};
	input.type = INPUT_MOUSE;
	input.mi.dx = x;
	input.mi.dy = y;
	input.mi.mouseData = data;
	input.mi.dwFlags = flags;
	SendInput (1, &input, sizeof (INPUT));
}

void sendKey (WORD vk, bool up, WORD unicode = 0)
{
	INPUT input {};
	input.type = INPUT_KEYBOARD;
	if (unicode)
	{
		// With KEYEVENTF_UNICODE the character goes in wScan and wVk stays zero, so it arrives as
		// a character rather than a key.
		input.ki.wScan = unicode;
		input.ki.dwFlags = KEYEVENTF_UNICODE;
	}
	else
	{
		input.ki.wVk = vk;
		input.ki.wScan = static_cast<WORD> (MapVirtualKeyW (vk, MAPVK_VK_TO_VSC));
		// These keys share scan codes with the numeric keypad; without the extended flag they
		// would arrive as keypad keys.
		switch (vk)
		{
			case VK_LEFT:
			case VK_RIGHT:
			case VK_UP:
			case VK_DOWN:
			case VK_HOME:
			case VK_END:
			case VK_PRIOR:
			case VK_NEXT:
			case VK_INSERT:
			case VK_DELETE:
			case VK_RWIN:
			case VK_LWIN: input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY; break;
			default: break;
		}
	}
	if (up)
		input.ki.dwFlags |= KEYEVENTF_KEYUP;
	SendInput (1, &input, sizeof (INPUT));
}

DWORD buttonFlag (int button, bool up)
{
	switch (button)
	{
		case VK_RBUTTON: return up ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_RIGHTDOWN;
		case VK_MBUTTON: return up ? MOUSEEVENTF_MIDDLEUP : MOUSEEVENTF_MIDDLEDOWN;
		// Any other value, VK_LBUTTON included, means the left button.
		default: return up ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
	}
}

} // namespace

//------------------------------------------------------------------------
HostWindow::HostWindow (int x, int y, int width, int height)
{
	// The window is kFieldHeight taller than asked for, the edit field filling the strip below;
	// AdjustWindowRect turns the client size into the outer size, e.g. 400 x 300 asked gives a 400
	// x 324 client area plus caption and borders.
	RECT r {0, 0, width, height + kFieldHeight};
	const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
	AdjustWindowRect (&r, style, FALSE);
	window = CreateWindowExW (0, hostClass (), L"Host", style, x, y, r.right - r.left, r.bottom - r.top, nullptr,
	                          nullptr, GetModuleHandleW (nullptr), nullptr);
	if (!window)
		return;
	hostField = CreateWindowExW (0, L"EDIT", L"host", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, height, width, kFieldHeight,
	                             window, nullptr, GetModuleHandleW (nullptr), nullptr);
	ShowWindow (window, SW_SHOWNORMAL);
	UpdateWindow (window);
	activate ();
	// Pumps for 100 ms so the window is shown and focused before the test goes on.
	pumpFor (100);
}

HostWindow::~HostWindow ()
{
	destroy ();
}

void HostWindow::destroy ()
{
	// IsWindow skips a window already destroyed; both handles become null, so a second call does
	// nothing.
	if (window && IsWindow (window))
		DestroyWindow (window);
	window = nullptr;
	hostField = nullptr;
}

void HostWindow::activate ()
{
	if (!window)
		return;
	SetForegroundWindow (window);
	SetActiveWindow (window);
	if (hostField)
		SetFocus (hostField);
}

int HostWindow::presses () const
{
	return hostPresses;
}

//------------------------------------------------------------------------
bool pumpUntil (const std::function<bool ()>& done, int timeoutMs)
{
	const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (timeoutMs);
	while (true)
	{
		MSG message;
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		{
			TranslateMessage (&message);
			DispatchMessageW (&message);
		}
		// done is checked after each drain, so a condition met by a dispatched message ends the
		// pump without waiting.
		if (done && done ())
			return true;
		const auto now = std::chrono::steady_clock::now ();
		if (now >= end)
			return done ? done () : true;
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - now).count ();
		// Sleeps until new input arrives or up to 10 ms, whichever comes first.
		MsgWaitForMultipleObjects (0, nullptr, FALSE, static_cast<DWORD> (std::min<long long> (left, 10)),
		                           QS_ALLINPUT);
	}
}

void pumpFor (int ms)
{
	pumpUntil (nullptr, ms);
}

void moveTo (HWND window, int x, int y)
{
	POINT p {x, y};
	ClientToScreen (window, &p);
	// The 64-bit product keeps large coordinates from overflowing, e.g. x 960 on a 1920-pixel-wide
	// screen gives (960 × 65536 + 32768) / 1920 = 32785.
	const int w = GetSystemMetrics (SM_CXSCREEN);
	const int h = GetSystemMetrics (SM_CYSCREEN);
	// normalised to 0..65535 over the screen, at the pixel's centre
	const LONG nx = static_cast<LONG> ((p.x * 65536LL + 32768) / w);
	const LONG ny = static_cast<LONG> ((p.y * 65536LL + 32768) / h);
	sendMouse (MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, nx, ny);
	pumpFor (20);
}

void press (HWND window, int x, int y, int button)
{
	moveTo (window, x, y);
	// Button events carry no position: moveTo has already placed the pointer.
	sendMouse (buttonFlag (button, false));
	pumpFor (30);
}

void release (HWND window, int x, int y, int button)
{
	moveTo (window, x, y);
	sendMouse (buttonFlag (button, true));
	pumpFor (30);
}

void click (HWND window, int x, int y, int button)
{
	press (window, x, y, button);
	release (window, x, y, button);
}

void drag (HWND window, int x, int y, int dx, int dy, int steps)
{
	press (window, x, y);
	for (int i = 1; i <= steps; ++i)
		moveTo (window, x + dx * i / steps, y + dy * i / steps);
	release (window, x + dx, y + dy);
}

void wheel (HWND window, int x, int y, int clicks, bool horizontal)
{
	moveTo (window, x, y);
	sendMouse (horizontal ? MOUSEEVENTF_HWHEEL : MOUSEEVENTF_WHEEL, 0, 0,
	           static_cast<DWORD> (clicks * WHEEL_DELTA));
	pumpFor (30);
}

void keyDown (WORD vk)
{
	sendKey (vk, false);
	pumpFor (15);
}

void keyUp (WORD vk)
{
	sendKey (vk, true);
	pumpFor (15);
}

void tapKey (WORD vk)
{
	keyDown (vk);
	keyUp (vk);
}

void typeText (const std::wstring& text)
{
	for (wchar_t c : text)
	{
		// VkKeyScanW returns the virtual key in the low byte and the shift state in the high byte:
		// 0x100 Shift, 0x200 Ctrl, 0x400 Alt.
		const SHORT scan = VkKeyScanW (c);
		const WORD vk = static_cast<WORD> (scan & 0xFF);
		const bool shift = (scan & 0x100) != 0;
		// Characters with no key, or needing Ctrl or Alt (0x600), are sent as Unicode input
		// instead of pressing those modifiers.
		if (scan == -1 || (scan & 0x600))
		{
			sendKey (0, false, static_cast<WORD> (c));
			sendKey (0, true, static_cast<WORD> (c));
			pumpFor (15);
			continue;
		}
		if (shift)
			sendKey (VK_SHIFT, false);
		sendKey (vk, false);
		sendKey (vk, true);
		if (shift)
			sendKey (VK_SHIFT, true);
		pumpFor (15);
	}
}

std::vector<uint32_t> windowPixels (HWND window, int& width, int& height)
{
	std::vector<uint32_t> pixels;
	RECT r {};
	if (!window || !GetClientRect (window, &r))
		return pixels;
	// The client rectangle starts at 0, 0, so right and bottom are the size.
	width = r.right;
	height = r.bottom;
	if (width <= 0 || height <= 0)
		return pixels;
	HDC windowDC = GetDC (window);
	HDC memory = CreateCompatibleDC (windowDC);
	BITMAPINFO info {};
	info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
	info.bmiHeader.biWidth = width;
	// A negative height makes the bitmap top-down, so row 0 of the result is the top row.
	info.bmiHeader.biHeight = -height;
	info.bmiHeader.biPlanes = 1;
	info.bmiHeader.biBitCount = 32;
	info.bmiHeader.biCompression = BI_RGB;
	void* bits = nullptr;
	HBITMAP bitmap = CreateDIBSection (windowDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
	if (bitmap && bits)
	{
		HGDIOBJ old = SelectObject (memory, bitmap);
		if (BitBlt (memory, 0, 0, width, height, windowDC, 0, 0, SRCCOPY))
		{
			// Finishes pending GDI work before the DIB's memory is read directly.
			GdiFlush ();
			const auto* data = static_cast<const uint32_t*> (bits);
			pixels.assign (data, data + static_cast<size_t> (width) * height);
			// For 32-bit BI_RGB the bytes are blue, green, red, unused; masking the unused high
			// byte leaves 0xRRGGBB.
			for (auto& p : pixels)
				p &= 0xFFFFFF;
		}
		// The previous bitmap is selected back so the DIB is no longer held by the memory DC when
		// it is deleted.
		SelectObject (memory, old);
	}
	if (bitmap)
		DeleteObject (bitmap);
	DeleteDC (memory);
	ReleaseDC (window, windowDC);
	return pixels;
}

bool windowsRequired ()
{
	const char* value = std::getenv ("TARVIK_REQUIRE_X11");
	// Only the exact value "1" counts; any other value, or none, leaves windows optional.
	return value && std::strcmp (value, "1") == 0;
}

bool canMakeWindows ()
{
	// The probe runs once per process and its answer is cached, so a display that appears later is
	// not seen.
	static const bool can = [] {
		HWND probe = CreateWindowExW (0, hostClass (), L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
		                              GetModuleHandleW (nullptr), nullptr);
		if (!probe)
			return false;
		DestroyWindow (probe);
		return true;
	}();
	return can;
}

} // namespace TarvikTest
