#include "vstgui/cbitmap.h"

#include "vstgui/cdrawcontext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace VSTGUI {
namespace {

int32 liveBitmaps = 0;

struct PngReader
{
	const unsigned char* data;
	std::size_t size;
	std::size_t pos;
};

cairo_status_t readPng (void* closure, unsigned char* out, unsigned int length)
{
	auto* reader = static_cast<PngReader*> (closure);
	if (length > reader->size - reader->pos)
		return CAIRO_STATUS_READ_ERROR;
	std::memcpy (out, reader->data + reader->pos, length);
	reader->pos += length;
	return CAIRO_STATUS_SUCCESS;
}

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A new image surface from PNG bytes, or null.
cairo_surface_t* decodePNG (const void* data, std::size_t size)
{
	if (!data || size < sizeof (kPngSignature) || std::memcmp (data, kPngSignature, sizeof (kPngSignature)) != 0)
		return nullptr;
	PngReader reader {static_cast<const unsigned char*> (data), size, 0};
	cairo_surface_t* s = cairo_image_surface_create_from_png_stream (readPng, &reader);
	if (cairo_surface_status (s) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width (s) <= 0 ||
	    cairo_image_surface_get_height (s) <= 0)
	{
		cairo_surface_destroy (s);
		return nullptr;
	}
	return s;
}

std::string hexKey (const void* data, std::size_t size)
{
	char text[64];
	std::snprintf (text, sizeof (text), "%p:%zu", data, size);
	return text;
}

} // namespace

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
	const int w = width > 0 ? static_cast<int> (width) : 0;
	const int h = height > 0 ? static_cast<int> (height) : 0;
	if (w > 0 && h > 0)
	{
		surface = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, w, h);
		if (cairo_surface_status (surface) != CAIRO_STATUS_SUCCESS)
		{
			cairo_surface_destroy (surface);
			surface = nullptr;
		}
	}
}

CBitmap::~CBitmap ()
{
	setSurface (nullptr, false);
	--liveBitmaps;
}

int32 CBitmap::getNumInstances ()
{
	return liveBitmaps;
}

void CBitmap::setSurface (cairo_surface_t* s, bool isShared)
{
	if (surface)
		cairo_surface_destroy (surface);
	surface = s;
	shared = s && isShared;
}

bool CBitmap::loadPNG (const void* data, std::size_t size)
{
	loadTried = true;
	setSurface (decodePNG (data, size), false);
	return surface != nullptr;
}

bool CBitmap::loadSharedPNG (const std::string& key,
                             const std::function<bool (std::vector<uint8_t>& png)>& readPNG)
{
	loadTried = true;
	setSurface (nullptr, false);
	cairo_surface_t* s = acquireSharedImage (key, [&] () -> cairo_surface_t* {
		std::vector<uint8_t> png;
		if (!readPNG || !readPNG (png))
			return nullptr;
		return decodePNG (png.data (), png.size ());
	});
	setSurface (s, true);
	return surface != nullptr;
}

void CBitmap::ensureLoaded () const
{
	if (loadTried)
		return;
	loadTried = true;
	const void* data = nullptr;
	std::size_t size = 0;
	if (!resourceDesc.load (data, size))
		return;
	// Linked-in bytes live as long as the process: their address names them.
	cairo_surface_t* s =
	    acquireSharedImage ("resource:" + hexKey (data, size), [&] { return decodePNG (data, size); });
	const_cast<CBitmap*> (this)->setSurface (s, true);
}

cairo_surface_t* CBitmap::getWritableSurface ()
{
	ensureLoaded ();
	if (surface && shared)
	{
		const int w = cairo_image_surface_get_width (surface);
		const int h = cairo_image_surface_get_height (surface);
		cairo_surface_t* copy = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, w, h);
		if (cairo_surface_status (copy) != CAIRO_STATUS_SUCCESS)
		{
			// never draw into the image other bitmaps show
			cairo_surface_destroy (copy);
			return nullptr;
		}
		cairo_t* cr = cairo_create (copy);
		cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
		cairo_set_source_surface (cr, surface, 0, 0);
		cairo_paint (cr);
		cairo_destroy (cr);
		cairo_surface_flush (copy);
		setSurface (copy, false);
	}
	return surface;
}

void CBitmap::draw (CDrawContext* context, const CRect& destRect, const CPoint& offset, float alpha)
{
	if (context)
		context->drawBitmap (this, destRect, offset, alpha);
}

CCoord CBitmap::getWidth () const
{
	ensureLoaded ();
	return surface ? cairo_image_surface_get_width (surface) : 0;
}

CCoord CBitmap::getHeight () const
{
	ensureLoaded ();
	return surface ? cairo_image_surface_get_height (surface) : 0;
}

bool CBitmap::isLoaded () const
{
	ensureLoaded ();
	return surface != nullptr;
}

bool CBitmap::getPixel (int32 x, int32 y, CColor& color) const
{
	ensureLoaded ();
	return surface && readSurfacePixel (surface, x, y, color);
}

cairo_surface_t* CBitmap::getSurface () const
{
	ensureLoaded ();
	return surface;
}

} // VSTGUI
