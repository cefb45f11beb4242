#include "vstgui/platform/win32/win32window.h"

#include "vstgui/resources.h"

#include <cwchar>

namespace VSTGUI {
namespace Win32 {

HINSTANCE moduleInstance ()
{
	if (void* handle = getModuleHandle ())
		return static_cast<HINSTANCE> (handle);
	HMODULE self = nullptr;
	GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
	                    reinterpret_cast<LPCWSTR> (&moduleInstance), &self);
	return self;
}

WindowClass::WindowClass (const wchar_t* p, WNDPROC proc, UINT s) : prefix (p), procedure (proc), style (s) {}

const wchar_t* WindowClass::acquire ()
{
	// All windows of the layer live on the host's UI thread.
	if (users > 0)
	{
		++users;
		return name;
	}
	HINSTANCE instance = moduleInstance ();
	std::swprintf (name, sizeof (name) / sizeof (name[0]), L"%ls%p", prefix, static_cast<void*> (instance));
	WNDCLASSEXW windowClass {};
	windowClass.cbSize = sizeof (windowClass);
	windowClass.style = style;
	windowClass.lpfnWndProc = procedure;
	windowClass.hInstance = instance;
	windowClass.hCursor = LoadCursorW (nullptr, reinterpret_cast<LPCWSTR> (IDC_ARROW));
	windowClass.lpszClassName = name;
	if (!RegisterClassExW (&windowClass))
	{
		// Left registered by an earlier load of this module that was not
		// unloaded cleanly: replaced by ours.
		if (GetLastError () != ERROR_CLASS_ALREADY_EXISTS || !UnregisterClassW (name, instance) ||
		    !RegisterClassExW (&windowClass))
			return nullptr;
	}
	registeredFor = instance;
	users = 1;
	return name;
}

void WindowClass::release ()
{
	if (users <= 0 || --users > 0)
		return;
	UnregisterClassW (name, registeredFor);
	registeredFor = nullptr;
}

} // Win32
} // VSTGUI
