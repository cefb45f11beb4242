/*
 * Wraps a platform image in a reference-counted bitmap. Resource bitmaps decode lazily: every
 * getter calls ensureLoaded, which tries the load once and fetches a process-wide shared image by
 * key. Images from loadSharedPNG are shared the same way. Drawing goes through
 * getWritablePlatformBitmap, which copies a shared image before handing it out. A file-local
 * counter tracks live instances.
 */
#include "vstgui/cbitmap.h"

#include "vstgui/cdrawcontext.h"
#include "vstgui/platform/iplatformgraphics.h"

#include <cstdio>

namespace VSTGUI {
namespace {

// Incremented by every constructor and decremented by the destructor.
int32 liveBitmaps = 0;

std::string hexKey (const void* data, std::size_t size)
{
	char text[64];
	// The key is made from the data's address and its size.
	std::snprintf (text, sizeof (text), "%p:%zu", data, size);
	return text;
}

} // namespace

// loadTried starts true so that ensureLoaded never consults the empty resource description.
CBitmap::CBitmap () : loadTried (true)
{
	++liveBitmaps;
}

CBitmap::CBitmap (const CResourceDescription& desc) : resourceDesc (desc)
{
	++liveBitmaps;
}

CBitmap::CBitmap (CCoord width, CCoord height) : loadTried (true)
{
	++liveBitmaps;
	// Non-positive sizes become 0 and fractions truncate, so 10.7 gives 10. If either side is 0,
	// the bitmap stays without an image.
	const int32 w = width > 0 ? static_cast<int32> (width) : 0;
	const int32 h = height > 0 ? static_cast<int32> (height) : 0;
	if (w > 0 && h > 0)
		image = PlatformGraphics::createBitmap (w, h);
}

CBitmap::~CBitmap ()
{
	--liveBitmaps;
}

int32 CBitmap::getNumInstances ()
{
	return liveBitmaps;
}

void CBitmap::setImage (std::shared_ptr<IPlatformBitmap> newImage, bool isShared)
{
	image = std::move (newImage);
	// A missing image is never flagged as shared.
	shared = image && isShared;
}

bool CBitmap::loadPNG (const void* data, std::size_t size)
{
	loadTried = true;
	setImage (PlatformGraphics::decodePNG (data, size), false);
	return image != nullptr;
}

bool CBitmap::loadSharedPNG (const std::string& key,
                             const std::function<bool (std::vector<uint8_t>& png)>& readPNG)
{
	loadTried = true;
	// The previous image is released before the shared lookup runs.
	setImage (nullptr, false);
	setImage (acquireSharedImage (key,
	                              [&] () -> std::shared_ptr<IPlatformBitmap> {
		                              std::vector<uint8_t> png;
		                              // A missing reader or a failed read leaves the bitmap empty
		                              // and makes the call return false.
		                              if (!readPNG || !readPNG (png))
			                              return nullptr;
		                              return PlatformGraphics::decodePNG (png.data (), png.size ());
	                              }),
	          true);
	return image != nullptr;
}

void CBitmap::ensureLoaded () const
{
	// The load is tried at most once, even after a failure.
	if (loadTried)
		return;
	loadTried = true;
	const void* data = nullptr;
	std::size_t size = 0;
	if (!resourceDesc.load (data, size))
		return;
	// Linked-in bytes live as long as the process: their address names them.
	auto decoded = acquireSharedImage ("resource:" + hexKey (data, size),
	                                   [&] { return PlatformGraphics::decodePNG (data, size); });
	// The load happens from const getters. setImage is non-const, hence the cast.
	const_cast<CBitmap*> (this)->setImage (std::move (decoded), true);
}

std::shared_ptr<IPlatformBitmap> CBitmap::getWritablePlatformBitmap ()
{
	ensureLoaded ();
	// Copy on write: after the copy, shared is false, so later calls return the same private
	// image.
	if (image && shared)
	{
		// never draw into the image other bitmaps show
		auto copy = image->copy ();
		if (!copy)
			return nullptr;
		setImage (std::move (copy), false);
	}
	return image;
}

void CBitmap::draw (CDrawContext* context, const CRect& destRect, const CPoint& offset, float alpha)
{
	if (context)
		context->drawBitmap (this, destRect, offset, alpha);
}

CCoord CBitmap::getWidth () const
{
	// Every size and pixel query triggers the lazy load first.
	ensureLoaded ();
	return image ? image->getWidth () : 0;
}

CCoord CBitmap::getHeight () const
{
	ensureLoaded ();
	return image ? image->getHeight () : 0;
}

bool CBitmap::isLoaded () const
{
	ensureLoaded ();
	return image != nullptr;
}

bool CBitmap::getPixel (int32 x, int32 y, CColor& color) const
{
	ensureLoaded ();
	return image && image->getPixel (x, y, color);
}

IPlatformBitmap* CBitmap::getPlatformBitmap () const
{
	ensureLoaded ();
	return image.get ();
}

} // VSTGUI
