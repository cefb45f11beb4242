/*
 * Runs the layer's timers on a message-only window: registerTimer starts a user32 timer under a
 * fresh id, WM_TIMER reaches windowProc, and fire maps the id back to its handler. The timers list
 * is the only record of live ids; unregisterTimer and the destructor kill timers and drop their
 * entries. Event handlers are always refused.
 */
#include "vstgui/platform/win32/win32runloop.h"

#include "vstgui/platform/win32/win32window.h"

#include <algorithm>

namespace VSTGUI {
namespace {

Win32::WindowClass& timerWindowClass ();

} // namespace

LRESULT CALLBACK Win32RunLoop::windowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	auto* loop = Win32::windowObject<Win32RunLoop> (window, message, lParam);
	if (message == WM_TIMER && loop)
	{
		loop->fire (static_cast<UINT_PTR> (wParam));
		return 0;
	}
	// With window null, registerTimer refuses new timers.
	if (message == WM_NCDESTROY && loop)
	{
		SetWindowLongPtrW (window, GWLP_USERDATA, 0);
		loop->window = nullptr;
	}
	return DefWindowProcW (window, message, wParam, lParam);
}

namespace {

Win32::WindowClass& timerWindowClass ()
{
	static Win32::WindowClass windowClass (L"TarvikTimers", &Win32RunLoop::windowProc, 0);
	return windowClass;
}

} // namespace

Win32RunLoop::Win32RunLoop ()
{
	const wchar_t* className = timerWindowClass ().acquire ();
	if (!className)
		return;
	// An HWND_MESSAGE parent: never shown, no broadcasts, yet it receives WM_TIMER.
	window = CreateWindowExW (0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, timerWindowClass ().instance (),
	                          this);
	// Released at once, since the destructor releases only when window is set.
	if (!window)
		timerWindowClass ().release ();
}

Win32RunLoop::~Win32RunLoop ()
{
	if (!window)
		return;
	for (const auto& timer : timers)
		KillTimer (window, timer.id);
	timers.clear ();
	DestroyWindow (window);
	window = nullptr;
	timerWindowClass ().release ();
}

bool Win32RunLoop::registerTimer (uint64_t intervalMs, IRunLoopTimerHandler* handler)
{
	// A handler registers once; registering it again fails until unregisterTimer.
	if (!window || !handler ||
	    std::any_of (timers.begin (), timers.end (), [handler] (const Timer& t) { return t.handler == handler; }))
		return false;
	// 0 or 5 ms become USER_TIMER_MINIMUM; very large intervals are capped.
	const UINT interval = static_cast<UINT> (std::clamp<uint64_t> (intervalMs, USER_TIMER_MINIMUM, 0x7FFFFFFF));
	const UINT_PTR id = nextId++;
	// A failed SetTimer still spends the id, so ids stay unique.
	if (!SetTimer (window, id, interval, nullptr))
		return false;
	timers.push_back ({id, handler});
	return true;
}

bool Win32RunLoop::unregisterTimer (IRunLoopTimerHandler* handler)
{
	auto it = std::find_if (timers.begin (), timers.end (), [handler] (const Timer& t) { return t.handler == handler; });
	if (it == timers.end ())
		return false;
	// Without a window there is nothing to kill, but the entry is still dropped.
	if (window)
		KillTimer (window, it->id);
	timers.erase (it);
	return true;
}

bool Win32RunLoop::registerEventHandler (int, IRunLoopEventHandler*)
{
	return false;
}

bool Win32RunLoop::unregisterEventHandler (IRunLoopEventHandler*)
{
	return false;
}

void Win32RunLoop::fire (UINT_PTR id)
{
	// An id no longer listed (killed after its WM_TIMER was queued) is ignored.
	auto it = std::find_if (timers.begin (), timers.end (), [id] (const Timer& t) { return t.id == id; });
	if (it == timers.end ())
		return;
	// Last: the handler may unregister timers, or destroy this loop.
	it->handler->onTimer ();
}

} // VSTGUI
