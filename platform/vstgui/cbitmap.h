#pragma once

// Bitmap: a decoded PNG (or a blank ARGB image). A bitmap that could not be
// loaded is harmless: width and height 0, draw does nothing.

#include "vstgui/base.h"
#include "vstgui/resources.h"

#include <cstddef>
#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class CDrawContext;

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

	// cairo image surface, or null when empty. The bitmap keeps ownership.
	cairo_surface_t* getSurface () const;

	// Number of live bitmaps (tests check that references are released).
	static int32 getNumInstances ();

private:
	void ensureLoaded () const;

	CResourceDescription resourceDesc;
	mutable cairo_surface_t* surface {nullptr};
	mutable bool loadTried {false};
};

} // VSTGUI
