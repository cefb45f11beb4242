// The host's UI-thread message loop, for tests that play a Windows host: there
// the plug-in's deferred calls (a restart after a program change) come from a
// timer on this thread's message loop, which a host pumps once its call has
// returned. Elsewhere there is no such loop and nothing to pump. Header-only.
#pragma once

#include <cstddef>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarviktest {

/** Windows: pumps this thread's messages until `done ()` holds or `timeoutMs`
    have passed. Answers `done ()`. Elsewhere it only answers `done ()`. */
template <typename Done>
bool pumpMessagesUntil (Done done, unsigned timeoutMs = 1000)
{
#ifdef _WIN32
    const DWORD start = GetTickCount ();
    while (!done () && GetTickCount () - start < timeoutMs)
    {
        MsgWaitForMultipleObjects (0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW (&message);
    }
#else
    (void)timeoutMs;
#endif
    return done ();
}

#ifdef _WIN32
/** The message-only windows of a window class that belong to this thread. */
inline size_t messageWindowsOfThisThread (const wchar_t* windowClass)
{
    size_t count = 0;
    HWND window = nullptr;
    while ((window = FindWindowExW (HWND_MESSAGE, window, windowClass, nullptr)))
        if (GetWindowThreadProcessId (window, nullptr) == GetCurrentThreadId ())
            ++count;
    return count;
}
#endif

} // namespace tarviktest
