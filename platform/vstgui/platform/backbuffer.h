#pragma once

// What the backends that paint into a back buffer (an ARGB image in whole
// pixels) share: the dirty region, resizing, and the drawing pass.

#include "vstgui/platform/iplatformframe.h"

#include <cstddef>
#include <memory>

namespace VSTGUI {

class DrawRecorder;
class IPlatformBitmap;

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

// A window's side in whole pixels: truncated, at least 1 (no window system
// takes a window of 0 x 0), at most 32767 (X11's largest).
int32 windowPixels (CCoord extent);

// A new width x height image with the old one's content at its top left
// (the old one may be null); null when it cannot be made.
std::shared_ptr<IPlatformBitmap> resize (const IPlatformBitmap* old, int32 width, int32 height);

// One drawing pass: for each rectangle of region, clears it in the image and
// lets the frame draw it there; the image holds the result on return. A view
// is drawn once for every rectangle it meets, so a view that was invalidated
// as a whole is drawn once. The recorder, when given, hears every drawing
// call. Without an image nothing is drawn.
void drawRegion (IPlatformBitmap* image, const DirtyRegion& region, IPlatformFrameCallback* frame,
                 DrawRecorder* recorder = nullptr);

} // BackBuffer
} // VSTGUI
