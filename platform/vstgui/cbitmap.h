#pragma once

// Bitmap: a decoded PNG (or a blank ARGB image). A bitmap that could not be
// loaded is harmless: width and height 0, draw does nothing.
//
// Images from linked-in resources and from UI descriptions are decoded once
// per process and shared (see acquireSharedImage): each CBitmap is still an
// object of its own, and drawing into one (COffscreenContext) first gives it
// a private copy.

#include "vstgui/base.h"
#include "vstgui/resources.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VSTGUI {

class CDrawContext;
class IPlatformBitmap;

class CBitmap : public CBaseObject
{
public:
	// Empty bitmap (size 0).
	CBitmap ();
	// Named resource from the embedded registry, decoded on first use.
	explicit CBitmap (const CResourceDescription& desc);
	// Blank (transparent) image of that size in pixels.
	CBitmap (CCoord width, CCoord height);
	~CBitmap () override;

	CBitmap (const CBitmap&) = delete;
	CBitmap& operator= (const CBitmap&) = delete;

	// Replaces the image with a PNG in memory; false (and empty) when the data
	// is not a PNG.
	bool loadPNG (const void* data, std::size_t size);

	// Like loadPNG, but shares the decoded image with every bitmap loaded
	// under the same key; readPNG (which fills in the PNG bytes, or answers
	// false) runs only when no live bitmap holds that image.
	bool loadSharedPNG (const std::string& key, const std::function<bool (std::vector<uint8_t>& png)>& readPNG);

	// draws the region starting at offset, unscaled, into destRect (clipped to it).
	virtual void draw (CDrawContext* context, const CRect& destRect, const CPoint& offset = CPoint (0, 0),
	                   float alpha = 1.f);

	CCoord getWidth () const;
	CCoord getHeight () const;
	CPoint getSize () const { return {getWidth (), getHeight ()}; }
	bool isLoaded () const;
	const CResourceDescription& getResourceDescription () const { return resourceDesc; }

	// Pixel (unpremultiplied) at integer coordinates; false outside the image.
	bool getPixel (int32 x, int32 y, CColor& color) const;

	// The image, or null when empty. The bitmap keeps ownership. Treat it
	// as read-only: it may be shared with other bitmaps.
	IPlatformBitmap* getPlatformBitmap () const;
	// The image to draw into: a shared image is first copied, so that the
	// drawing changes this bitmap alone. Null when empty, or when the copy
	// cannot be made.
	std::shared_ptr<IPlatformBitmap> getWritablePlatformBitmap ();
	// True while the image is the process-wide shared one.
	bool isSharedImage () const { return shared; }

	// Number of live bitmaps (tests check that references are released).
	static int32 getNumInstances ();

private:
	void ensureLoaded () const;
	void setImage (std::shared_ptr<IPlatformBitmap> newImage, bool isShared);

	CResourceDescription resourceDesc;
	mutable std::shared_ptr<IPlatformBitmap> image;
	mutable bool loadTried {false};
	bool shared {false};
};

} // VSTGUI
