/*
 * Keeps the dirty region of a back-buffered frame and runs the painting pass over it. add rounds
 * each rectangle out to whole pixels, bounds it to the frame and merges it with every stored
 * rectangle it overlaps or shares an edge with. Once the fixed array is full, the region collapses
 * into one bounding box. drawRegion clears and repaints each stored rectangle.
 */
#include "vstgui/platform/backbuffer.h"

#include "vstgui/cdrawcontext.h"
#include "vstgui/platform/iplatformgraphics.h"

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
	// Example: (0,0,10,10) and (10,0,20,10) share the edge x = 10, so meetX and overlapY hold and
	// they touch. (10,10,20,20) meets it only at a corner, so both overlaps fail.
	return (overlapX && meetY) || (meetX && overlapY);
}

} // namespace

bool DirtyRegion::add (const CRect& rect, int32 width, int32 height)
{
	// Rounding outward keeps every partly covered pixel: left 1.5 and right 3.2 become 1 and 4.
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
			// The last rectangle fills the hole. Restarting at 0 rechecks the earlier ones, which
			// the grown r may now reach.
			rects[i] = rects[--count];
			i = 0;
		}
		else
			++i;
	}
	// r touches nothing stored but there is no slot left, so everything becomes one bounding box
	// and count ends at 1.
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

int32 windowPixels (CCoord extent)
{
	// A NaN fails this comparison and also yields 1.
	if (!(extent >= 1.)) // also NaN
		return 1;
	if (extent > 32767.)
		return 32767;
	return static_cast<int32> (extent);
}

std::shared_ptr<IPlatformBitmap> resize (const IPlatformBitmap* old, int32 width, int32 height)
{
	auto next = PlatformGraphics::createBitmap (width, height);
	if (next && old)
	{
		if (auto device = next->createDrawDevice ())
			device->drawBitmap (*old, CRect (0, 0, old->getWidth (), old->getHeight ()), CPoint (0, 0), 1.);
	}
	return next;
}

void drawRegion (IPlatformBitmap* image, const DirtyRegion& region, IPlatformFrameCallback* frame,
                 DrawRecorder* recorder)
{
	if (!image)
		return;
	CDrawContext context (image->createDrawDevice (), CRect (0, 0, image->getWidth (), image->getHeight ()));
	context.setDrawRecorder (recorder);
	for (const CRect& area : region)
	{
		context.clearRect (area);
		frame->platformDrawRect (&context, area);
	}
}

} // BackBuffer
} // VSTGUI
