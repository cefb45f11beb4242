#include "win32messagetimer.h"

#include <windows.h>

namespace Steinberg {
namespace Vst {
namespace Zelvo {

const wchar_t* const Win32MessageTimer::kWindowClass = L"TarvikMessageTimer";

namespace {

constexpr UINT_PTR kTimerId = 1;

LRESULT CALLBACK timerWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kTimerId)
    {
        // The handler may destroy this timer, window and all: nothing of it is
        // touched once the handler has returned.
        if (auto* handler = reinterpret_cast<VSTGUI::IRunLoopTimerHandler*> (GetWindowLongPtrW (window, GWLP_USERDATA)))
            handler->onTimer ();
        return 0;
    }
    if (message == WM_CLOSE)
    {
        DestroyWindow (window);
        return 0;
    }
    return DefWindowProcW (window, message, wParam, lParam);
}

// The module that holds this code: the windows' class belongs to it.
HINSTANCE thisModule ()
{
    HMODULE module = nullptr;
    GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                        reinterpret_cast<LPCWSTR> (&timerWindowProc), &module);
    return module;
}

bool registerWindowClass (HINSTANCE module)
{
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof (windowClass);
    windowClass.lpfnWndProc = timerWindowProc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = Win32MessageTimer::kWindowClass;
    return RegisterClassExW (&windowClass) != 0 || GetLastError () == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

Win32MessageTimer::Win32MessageTimer (VSTGUI::IRunLoopTimerHandler* handler, uint32_t intervalMs)
{
    HINSTANCE module = thisModule ();
    if (!handler || !module || !registerWindowClass (module))
        return;
    HWND made = CreateWindowExW (0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    if (!made)
        return;
    SetWindowLongPtrW (made, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (handler));
    if (!SetTimer (made, kTimerId, intervalMs, nullptr))
    {
        DestroyWindow (made);
        return;
    }
    window = made;
    ownerThread = GetCurrentThreadId ();
}

Win32MessageTimer::~Win32MessageTimer ()
{
    if (!window)
        return;
    HWND own = static_cast<HWND> (window);
    // From now on a WM_TIMER already queued finds no handler.
    SetWindowLongPtrW (own, GWLP_USERDATA, 0);
    if (GetCurrentThreadId () == ownerThread)
    {
        KillTimer (own, kTimerId);
        DestroyWindow (own);
    }
    else
        PostMessageW (own, WM_CLOSE, 0, 0);
}

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
