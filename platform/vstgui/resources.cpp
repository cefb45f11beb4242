#include "vstgui/resources.h"

#include "vstgui/parse_util.h"

#include <cairo.h>

#include <map>
#include <mutex>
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

struct SharedImages
{
	std::mutex mutex;
	std::map<std::string, cairo_surface_t*, std::less<>> images;
};

// Never destroyed: a surface that outlives static destruction still finds
// the table when it goes.
SharedImages& sharedImages ()
{
	static auto* table = new SharedImages;
	return *table;
}

const cairo_user_data_key_t sharedImageKey {};

struct SharedImageTag
{
	std::string key;
	cairo_surface_t* surface;
};

// Runs when a shared surface's last reference goes.
void forgetSharedImage (void* data)
{
	auto* tag = static_cast<SharedImageTag*> (data);
	{
		auto& table = sharedImages ();
		std::lock_guard<std::mutex> lock (table.mutex);
		auto it = table.images.find (tag->key);
		if (it != table.images.end () && it->second == tag->surface)
			table.images.erase (it);
	}
	delete tag;
}

} // namespace

cairo_surface_t* acquireSharedImage (const std::string& key, const std::function<cairo_surface_t* ()>& decode)
{
	auto& table = sharedImages ();
	std::lock_guard<std::mutex> lock (table.mutex);
	auto it = table.images.find (key);
	// A surface whose count already reached zero is on its way out.
	if (it != table.images.end () && cairo_surface_get_reference_count (it->second) > 0)
		return cairo_surface_reference (it->second);
	cairo_surface_t* surface = decode ? decode () : nullptr;
	if (!surface)
		return nullptr;
	auto* tag = new SharedImageTag {key, surface};
	if (cairo_surface_set_user_data (surface, &sharedImageKey, tag, forgetSharedImage) != CAIRO_STATUS_SUCCESS)
	{
		// unshared, but usable
		delete tag;
		return surface;
	}
	table.images[key] = surface;
	return surface;
}

std::size_t getNumSharedImages ()
{
	auto& table = sharedImages ();
	std::lock_guard<std::mutex> lock (table.mutex);
	return table.images.size ();
}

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
