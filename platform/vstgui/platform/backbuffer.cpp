#include "vstgui/platform/backbuffer.h"

#include "vstgui/cdrawcontext.h"

#include <cairo.h>

#include <cmath>

namespace VSTGUI {
namespace BackBuffer {

namespace {

// Overlapping, or sharing a stretch of edge (a common corner alone does not count).
bool touches (const CRect& a, const CRect& b)
{
	const bool overlapX = a.left < b.right && b.left < a.right;
	const bool overlapY = a.top < b.bottom && b.top < a.bottom;
	const bool meetX = a.left <= b.right && b.left <= a.right;
	const bool meetY = a.top <= b.bottom && b.top <= a.bottom;
	return (overlapX && meetY) || (meetX && overlapY);
}

} // namespace

bool DirtyRegion::add (const CRect& rect, int32 width, int32 height)
{
	CRect r (std::floor (rect.left), std::floor (rect.top), std::ceil (rect.right), std::ceil (rect.bottom));
	r.bound (CRect (0, 0, width, height));
	if (!(r.left < r.right && r.top < r.bottom)) // also NaN
		return false;
	// Each merge may reach rectangles the smaller one did not: look again
	// until none is left that meets it.
	for (size_t i = 0; i < count;)
	{
		if (touches (rects[i], r))
		{
			r.unite (rects[i]);
			rects[i] = rects[--count];
			i = 0;
		}
		else
			++i;
	}
	if (count == kMaxRects)
	{
		for (size_t i = 0; i < count; ++i)
			r.unite (rects[i]);
		count = 0;
	}
	rects[count++] = r;
	return true;
}

void DirtyRegion::setAll (int32 width, int32 height)
{
	rects[0] = CRect (0, 0, width, height);
	count = 1;
}

CRect DirtyRegion::bounds () const
{
	CRect box;
	for (const CRect& r : *this)
		box.unite (r);
	return box;
}

uint64 DirtyRegion::area () const
{
	uint64 pixels = 0;
	for (const CRect& r : *this)
		pixels += static_cast<uint64> (r.getWidth ()) * static_cast<uint64> (r.getHeight ());
	return pixels;
}

cairo_surface_t* resize (cairo_surface_t* old, int32 width, int32 height)
{
	cairo_surface_t* next = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, width, height);
	cairo_t* cr = cairo_create (next);
	cairo_set_source_surface (cr, old, 0, 0);
	cairo_paint (cr);
	cairo_destroy (cr);
	cairo_surface_destroy (old);
	return next;
}

void drawRegion (cairo_surface_t* surface, int32 width, int32 height, const DirtyRegion& region,
                 IPlatformFrameCallback* frame, DrawRecorder* recorder)
{
	cairo_t* cr = cairo_create (surface);
	{
		CDrawContext context (cr, CRect (0, 0, width, height));
		context.setDrawRecorder (recorder);
		for (const CRect& area : region)
		{
			context.clearRect (area);
			frame->platformDrawRect (&context, area);
		}
	}
	cairo_destroy (cr);
	cairo_surface_flush (surface);
}

} // BackBuffer
} // VSTGUI
