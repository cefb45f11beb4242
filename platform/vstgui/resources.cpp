#include "vstgui/resources.h"

#include "vstgui/parse_util.h"

#include <string>
#include <vector>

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
