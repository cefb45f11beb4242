// A timer on the message loop of the thread that makes it (Windows): a
// message-only window of that thread whose WM_TIMER calls the handler, until
// the timer is destroyed. Every Windows host pumps messages on its UI thread,
// where it calls the controller, so a timer made in such a call fires once the
// host's call has returned and the host is back in its loop.
#pragma once

#include "vstgui/runloop.h"

#include <cstdint>

namespace Steinberg {
namespace Vst {
namespace Zelvo {

class Win32MessageTimer
{
public:
    /** The window class of the timers' windows (tests look for them). */
    static const wchar_t* const kWindowClass;

    /** A timer calling `handler` every `intervalMs` (at least the system's
        minimum, 10 ms) on this thread's message loop; ok () is false when the
        window or the timer could not be made. */
    Win32MessageTimer (VSTGUI::IRunLoopTimerHandler* handler, uint32_t intervalMs);
    /** No further call reaches the handler. On the thread that made the timer
        the window goes at once; on another one it is asked to go on its own
        thread (a window is destroyed only there). Safe from inside the
        handler's own call. */
    ~Win32MessageTimer ();

    Win32MessageTimer (const Win32MessageTimer&) = delete;
    Win32MessageTimer& operator= (const Win32MessageTimer&) = delete;

    bool ok () const { return window != nullptr; }

private:
    void* window = nullptr; // HWND
    unsigned long ownerThread = 0;
};

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
