// The process-wide table of shared decoded images (declared in
// resources.h). A file of its own: code that only registers resources (a
// plug-in module without an open editor) pulls in no image library.

#include "vstgui/resources.h"

#include <cairo.h>

#include <map>
#include <mutex>
#include <string>

namespace VSTGUI {
namespace {

const cairo_user_data_key_t sharedImageKey {};

// Rides on each shared surface and takes its entry out of the table when
// the surface's last reference goes.
struct SharedImageTag
{
	std::string key;
	cairo_surface_t* surface;
	bool orphaned {false}; // the table went first (process or module exit)
};

struct SharedImages
{
	std::mutex mutex;
	std::map<std::string, cairo_surface_t*, std::less<>> images;

	// Surfaces still alive now (leaked by their users) must not reach back
	// into a destroyed table.
	~SharedImages ()
	{
		for (auto& entry : images)
			if (auto* tag = static_cast<SharedImageTag*> (cairo_surface_get_user_data (entry.second, &sharedImageKey)))
				tag->orphaned = true;
	}
};

SharedImages& sharedImages ()
{
	static SharedImages table;
	return table;
}

void forgetSharedImage (void* data)
{
	auto* tag = static_cast<SharedImageTag*> (data);
	if (!tag->orphaned)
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

} // VSTGUI
