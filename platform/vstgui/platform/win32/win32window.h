#pragma once

// Window classes of the layer's windows. A class belongs to the module it
// is registered from: the instance handle the module entry gave the layer
// (setModuleHandle), or else the module that holds this code. Its name
// carries that handle, so two modules of ours in one process (the VST3 and
// the AAX module) never share a class. It is registered when its first
// window is made and unregistered after its last one has gone, so that a
// module can be unloaded and loaded again.

#include <windows.h>

namespace VSTGUI {
namespace Win32 {

// The instance the layer's windows and resources belong to.
HINSTANCE moduleInstance ();

class WindowClass
{
public:
	// prefix: the start of the class name; style: CS_* bits.
	WindowClass (const wchar_t* prefix, WNDPROC procedure, UINT style);

	// Registers the class (or counts one more user); null on failure.
	const wchar_t* acquire ();
	// One user less; the last one unregisters the class.
	void release ();
	HINSTANCE instance () const { return registeredFor; }

private:
	const wchar_t* prefix;
	WNDPROC procedure;
	UINT style;
	wchar_t name[64] {};
	HINSTANCE registeredFor {nullptr};
	int users {0};
};

// A window's object of type T, stored with the window (GWLP_USERDATA) by
// WM_NCCREATE from the creation parameter; null after WM_NCDESTROY.
template <class T>
T* windowObject (HWND window, UINT message, LPARAM lParam)
{
	if (message == WM_NCCREATE)
	{
		auto* object = static_cast<T*> (reinterpret_cast<CREATESTRUCTW*> (lParam)->lpCreateParams);
		SetWindowLongPtrW (window, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (object));
		return object;
	}
	return reinterpret_cast<T*> (GetWindowLongPtrW (window, GWLP_USERDATA));
}

} // Win32
} // VSTGUI
