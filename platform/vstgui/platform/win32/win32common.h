#pragma once

// Small helpers the Windows parts of the layer share: UTF-8 <-> UTF-16 and a
// reference to a COM object.

#include <windows.h>

#include <cstddef>
#include <string>
#include <utility>

namespace VSTGUI {
namespace Win32 {

// UTF-16 of a UTF-8 text; false for invalid UTF-8 or an embedded NUL.
inline bool widen (const std::string& text, std::wstring& wide)
{
	wide.clear ();
	if (text.empty ())
		return true;
	if (text.find ('\0') != std::string::npos || text.size () > 0x7FFFFFFF)
		return false;
	const int size = static_cast<int> (text.size ());
	const int n = MultiByteToWideChar (CP_UTF8, MB_ERR_INVALID_CHARS, text.data (), size, nullptr, 0);
	if (n <= 0)
		return false;
	wide.resize (static_cast<std::size_t> (n));
	return MultiByteToWideChar (CP_UTF8, MB_ERR_INVALID_CHARS, text.data (), size, wide.data (), n) == n;
}

// UTF-8 of a UTF-16 text (unpaired surrogates become U+FFFD).
inline std::string narrow (const wchar_t* text, int length = -1)
{
	if (!text || length == 0 || (length < 0 && !*text))
		return {};
	const int n = WideCharToMultiByte (CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
	if (n <= 0)
		return {};
	std::string utf8 (static_cast<std::size_t> (n), '\0');
	WideCharToMultiByte (CP_UTF8, 0, text, length, utf8.data (), n, nullptr, nullptr);
	if (length < 0)
		utf8.resize (static_cast<std::size_t> (n - 1)); // the terminator
	return utf8;
}

//------------------------------------------------------------------------
// One reference to a COM object.
template <class T>
class ComPtr
{
public:
	ComPtr () = default;
	ComPtr (std::nullptr_t) {}
	ComPtr (const ComPtr& other) : p (other.p)
	{
		if (p)
			p->AddRef ();
	}
	ComPtr (ComPtr&& other) noexcept : p (other.p) { other.p = nullptr; }
	~ComPtr () { reset (); }
	ComPtr& operator= (ComPtr other) noexcept
	{
		std::swap (p, other.p);
		return *this;
	}

	// Takes a reference of its own on object.
	static ComPtr share (T* object)
	{
		ComPtr result;
		result.p = object;
		if (object)
			object->AddRef ();
		return result;
	}

	T* get () const { return p; }
	T* operator-> () const { return p; }
	explicit operator bool () const { return p != nullptr; }
	// For out-parameters: releases what is held first.
	T** put ()
	{
		reset ();
		return &p;
	}
	void** putVoid () { return reinterpret_cast<void**> (put ()); }
	void reset ()
	{
		if (p)
		{
			T* old = p;
			p = nullptr;
			old->Release ();
		}
	}

private:
	T* p {nullptr};
};

} // Win32
} // VSTGUI
