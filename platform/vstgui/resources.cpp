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

// The resource of type "DATA" named name, found by walking the module's
// resource directory. Windows finds a name by a binary search that expects
// the names sorted as it compares them (ignoring case, as capitals); binutils'
// resource compiler sorts them otherwise ('_' before the letters), so a name
// that differs from another first at a '_' may not be found by FindResource.
bool scanModuleResource (HMODULE module, const std::wstring& name, const void*& data, std::size_t& size)
{
	const auto* base = reinterpret_cast<const BYTE*> (module);
	const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*> (base);
	if (dos->e_magic != IMAGE_DOS_SIGNATURE)
		return false;
	const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*> (base + dos->e_lfanew);
	if (nt->Signature != IMAGE_NT_SIGNATURE)
		return false;
	const IMAGE_DATA_DIRECTORY& section = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
	if (section.VirtualAddress == 0 || section.Size == 0)
		return false;
	const BYTE* root = base + section.VirtualAddress;
	const auto entriesOf = [] (const BYTE* directory, const IMAGE_RESOURCE_DIRECTORY_ENTRY*& first) {
		const auto* header = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY*> (directory);
		first = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*> (header + 1);
		return static_cast<int> (header->NumberOfNamedEntries) + header->NumberOfIdEntries;
	};
	const auto nameIs = [&] (const IMAGE_RESOURCE_DIRECTORY_ENTRY& entry, const wchar_t* text, int length) {
		if (!entry.NameIsString)
			return false;
		const auto* string = reinterpret_cast<const IMAGE_RESOURCE_DIR_STRING_U*> (root + entry.NameOffset);
		return CompareStringOrdinal (string->NameString, string->Length, text, length, TRUE) == CSTR_EQUAL;
	};
	const IMAGE_RESOURCE_DIRECTORY_ENTRY* types = nullptr;
	const int typeCount = entriesOf (root, types);
	for (int t = 0; t < typeCount; ++t)
	{
		if (!nameIs (types[t], L"DATA", 4) || !types[t].DataIsDirectory)
			continue;
		const IMAGE_RESOURCE_DIRECTORY_ENTRY* names = nullptr;
		const int nameCount = entriesOf (root + types[t].OffsetToDirectory, names);
		for (int n = 0; n < nameCount; ++n)
		{
			if (!nameIs (names[n], name.c_str (), static_cast<int> (name.size ())) || !names[n].DataIsDirectory)
				continue;
			const IMAGE_RESOURCE_DIRECTORY_ENTRY* languages = nullptr;
			if (entriesOf (root + names[n].OffsetToDirectory, languages) < 1 || languages[0].DataIsDirectory)
				return false;
			const auto* entry =
			    reinterpret_cast<const IMAGE_RESOURCE_DATA_ENTRY*> (root + languages[0].OffsetToData);
			data = base + entry->OffsetToData;
			size = entry->Size;
			return true;
		}
	}
	return false;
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
	{
		wide.resize (static_cast<size_t> (units - 1)); // without the terminator
		return module && scanModuleResource (module, wide, data, size);
	}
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
