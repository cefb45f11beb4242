#include "vstgui/resources.h"

#include "vstgui/parse_util.h"

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace VSTGUI {
namespace {

struct Entry
{
	std::string name;
	const void* data;
	std::size_t size;
};

// Function-local so that registration from static initialisers of other
// translation units finds it constructed.
std::vector<Entry>& registry ()
{
	static std::vector<Entry> entries;
	return entries;
}

Entry* findEntry (const char* name)
{
	if (!name)
		return nullptr;
	for (auto& e : registry ())
		if (equalsIgnoreCase (e.name, name))
			return &e;
	return nullptr;
}

void* moduleHandle = nullptr;

#ifdef _WIN32
// The module whose resources are meant: the handle the module entry gave, or
// else the module that holds this code (a program that links the layer).
HMODULE resourceModule ()
{
	if (moduleHandle)
		return static_cast<HMODULE> (moduleHandle);
	HMODULE self = nullptr;
	GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
	                    reinterpret_cast<LPCWSTR> (&resourceModule), &self);
	return self;
}

// A resource of type "DATA" of the module; Windows compares names ignoring case.
bool findModuleResource (const char* name, const void*& data, std::size_t& size)
{
	const int units = MultiByteToWideChar (CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
	if (units <= 1)
		return false;
	std::wstring wide (static_cast<size_t> (units), L'\0');
	MultiByteToWideChar (CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide.data (), units);
	HMODULE module = resourceModule ();
	HRSRC info = module ? FindResourceW (module, wide.c_str (), L"DATA") : nullptr;
	HGLOBAL loaded = info ? LoadResource (module, info) : nullptr;
	const void* bytes = loaded ? LockResource (loaded) : nullptr;
	if (!bytes)
		return false;
	data = bytes;
	size = SizeofResource (module, info);
	return true;
}
#endif

} // namespace

void registerEmbeddedResource (const char* name, const void* data, std::size_t size)
{
	if (!name || (!data && size))
		return;
	if (auto* e = findEntry (name))
	{
		e->data = data;
		e->size = size;
		return;
	}
	registry ().push_back ({name, data, size});
}

bool findEmbeddedResource (const char* name, const void*& data, std::size_t& size)
{
	if (auto* e = findEntry (name))
	{
		data = e->data;
		size = e->size;
		return true;
	}
#ifdef _WIN32
	if (name && findModuleResource (name, data, size))
		return true;
#endif
	return false;
}

bool unregisterEmbeddedResource (const char* name)
{
	auto& entries = registry ();
	for (auto it = entries.begin (); it != entries.end (); ++it)
	{
		if (equalsIgnoreCase (it->name, name ? name : ""))
		{
			entries.erase (it);
			return true;
		}
	}
	return false;
}

bool CResourceDescription::load (const void*& data, std::size_t& size) const
{
	if (type != kStringType || name.empty ())
		return false;
	return findEmbeddedResource (name.c_str (), data, size);
}

void setModuleHandle (void* handle)
{
	moduleHandle = handle;
}

void* getModuleHandle ()
{
	return moduleHandle;
}

} // VSTGUI
