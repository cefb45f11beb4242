#pragma once

// The layer's run loop on Windows: timers of the user32 timer queue
// (SetTimer) on a message-only window of the thread that made the loop,
// fired by the host's message loop on that thread (every Windows host
// pumps messages on its UI thread). Windows has no descriptors to watch:
// event handlers are refused.
//
// Usage (UI thread): make one and install it (setCurrentRunLoop or
// ScopedRunLoop) before a frame is opened or a timer started, as the Linux
// build installs the host's loop; it must outlive what registered with it.

#include "vstgui/runloop.h"

#include <windows.h>

#include <vector>

namespace VSTGUI {

class Win32RunLoop : public IRunLoop
{
public:
	Win32RunLoop ();
	// Kills the timers still registered and destroys the window.
	~Win32RunLoop () override;

	Win32RunLoop (const Win32RunLoop&) = delete;
	Win32RunLoop& operator= (const Win32RunLoop&) = delete;

	// False without the window (it could not be made) and for a handler
	// already registered. Intervals below 10 ms become 10 ms (the
	// system's shortest).
	bool registerTimer (uint64_t intervalMs, IRunLoopTimerHandler* handler) override;
	bool unregisterTimer (IRunLoopTimerHandler* handler) override;
	bool registerEventHandler (int fd, IRunLoopEventHandler* handler) override;
	bool unregisterEventHandler (IRunLoopEventHandler* handler) override;

	HWND getWindow () const { return window; }
	std::size_t getNumTimers () const { return timers.size (); }

	// The procedure of the loop's window.
	static LRESULT CALLBACK windowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
	void fire (UINT_PTR id);

	struct Timer
	{
		UINT_PTR id;
		IRunLoopTimerHandler* handler;
	};

	HWND window {nullptr};
	std::vector<Timer> timers;
	// Ids are never reused: a WM_TIMER of a killed timer that was already
	// queued finds no handler.
	UINT_PTR nextId {1};
};

} // VSTGUI
