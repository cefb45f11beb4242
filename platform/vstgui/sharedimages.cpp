// The process-wide table of shared decoded images (declared in
// resources.h). A file of its own: code that only registers resources (a
// plug-in module without an open editor) pulls in no image code.

#include "vstgui/resources.h"

#include <map>
#include <mutex>
#include <string>

namespace VSTGUI {
namespace {

struct SharedImages
{
	std::mutex mutex;
	// Entries whose image has gone are dropped on the next look-up.
	std::map<std::string, std::weak_ptr<IPlatformBitmap>, std::less<>> images;

	void dropExpired ()
	{
		for (auto it = images.begin (); it != images.end ();)
			it = it->second.expired () ? images.erase (it) : std::next (it);
	}
};

SharedImages& sharedImages ()
{
	static SharedImages table;
	return table;
}

} // namespace

std::shared_ptr<IPlatformBitmap> acquireSharedImage (const std::string& key,
                                                     const std::function<std::shared_ptr<IPlatformBitmap> ()>& decode)
{
	auto& table = sharedImages ();
	std::lock_guard<std::mutex> lock (table.mutex);
	table.dropExpired ();
	auto it = table.images.find (key);
	if (it != table.images.end ())
	{
		if (auto image = it->second.lock ())
			return image;
	}
	auto image = decode ? decode () : nullptr;
	if (image)
		table.images[key] = image;
	return image;
}

std::size_t getNumSharedImages ()
{
	auto& table = sharedImages ();
	std::lock_guard<std::mutex> lock (table.mutex);
	table.dropExpired ();
	return table.images.size ();
}

} // VSTGUI
