#include "vstgui/platform/backbuffer.h"

#include "vstgui/cdrawcontext.h"

#include <cairo.h>

#include <cmath>

namespace VSTGUI {
namespace BackBuffer {

bool addDirtyRect (CRect& dirty, const CRect& rect, int32 width, int32 height)
{
	CRect r (std::floor (rect.left), std::floor (rect.top), std::ceil (rect.right), std::ceil (rect.bottom));
	r.bound (CRect (0, 0, width, height));
	if (r.isEmpty ())
		return false;
	dirty.unite (r);
	return true;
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

void drawArea (cairo_surface_t* surface, int32 width, int32 height, const CRect& area,
               IPlatformFrameCallback* frame, DrawRecorder* recorder)
{
	cairo_t* cr = cairo_create (surface);
	{
		CDrawContext context (cr, CRect (0, 0, width, height));
		context.setDrawRecorder (recorder);
		context.clearRect (area);
		frame->platformDrawRect (&context, area);
	}
	cairo_destroy (cr);
	cairo_surface_flush (surface);
}

} // BackBuffer
} // VSTGUI
