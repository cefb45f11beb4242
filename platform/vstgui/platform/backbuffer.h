#pragma once

// What the backends that paint into a back buffer (an ARGB image surface in
// whole pixels) share: the dirty region, resizing, and the drawing pass.

#include "vstgui/platform/iplatformframe.h"

#include <cstddef>

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class DrawRecorder;

namespace BackBuffer {

// The part of a frame that the next pass paints: a short list of rectangles
// in whole pixels, no two of which overlap or touch. Views far apart (the
// meters at the two sides of a panel) stay separate rectangles, so what lies
// between them is neither drawn nor shown again.
class DirtyRegion
{
public:
	// Past this many separate rectangles the region becomes their bounding box.
	static constexpr size_t kMaxRects = 8;

	// Adds rect, rounded out to whole pixels and bound to width x height; it
	// merges with every rectangle it overlaps or touches. False when none of
	// it lies inside.
	bool add (const CRect& rect, int32 width, int32 height);
	// All of a width x height frame.
	void setAll (int32 width, int32 height);
	void clear () { count = 0; }

	bool isEmpty () const { return count == 0; }
	size_t size () const { return count; }
	const CRect& operator[] (size_t index) const { return rects[index]; }
	const CRect* begin () const { return rects; }
	const CRect* end () const { return rects + count; }
	// The bounding box (empty when the region is).
	CRect bounds () const;
	// The pixels the region covers.
	uint64 area () const;

private:
	CRect rects[kMaxRects];
	size_t count {0};
};

// A new width x height surface with the old one's content at its top left;
// destroys the old one.
cairo_surface_t* resize (cairo_surface_t* old, int32 width, int32 height);

// One drawing pass: for each rectangle of region, clears it on the surface
// (width x height) and lets the frame draw it there; then flushes the surface.
// A view is drawn once for every rectangle it meets, so a view that was
// invalidated as a whole is drawn once. The recorder, when given, hears every
// drawing call.
void drawRegion (cairo_surface_t* surface, int32 width, int32 height, const DirtyRegion& region,
                 IPlatformFrameCallback* frame, DrawRecorder* recorder = nullptr);

} // BackBuffer
} // VSTGUI
